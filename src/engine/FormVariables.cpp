/*
 * Loads a form file's variable and total definitions into the context's per-page tables.
 * HensuuYomikomi first resets all five pages, then reads the lines in order. Each E line moves on
 * to the next form page, & lines fill that page's data fields and $ lines its total fields.
 * ResetPageCounts clears counts and totals for one page when a new page starts.
 */
#include "engine/FormVariables.h"
#include "engine/EngineContext.h"

#include <fstream>

#include "engine/Colours.h"
#include "engine/EngineState.h"
#include "engine/ErrorLog.h"
#include "engine/PrintFile.h"
#include "platform/Cp932.h"
#include "platform/Paths.h"

namespace engine {

void ResetPageCounts(FormTables& tables, int32_t formPage) {
  // A page outside 0 to kFormPages - 1 is ignored.
  if (formPage < 0 || formPage >= kFormPages) return;
  for (int i = 0; i <= 100; ++i) {
    tables.Variables[formPage][i].Count = 0;
    tables.Totals[formPage][i].Total = {};
  }
}

bool HensuuYomikomi(EngineContext& context, const std::string& path, int32_t xOffset,
                    int32_t yOffset, double, double) {
  try {
    EngineState& e = context.state;
    FormTables& t = context.forms;
    e.FormPageCount = 0;
    // The next free data entry per page; entry 0 is kept for the line pitch, so numbering starts
    // at 1.
    std::array<int, kFormPages> nextNumber{};
    for (int p = 0; p < kFormPages; ++p) {
      for (int i = 0; i < kFieldEntries; ++i) {
        TDataField v;
        v.FontName = DefaultFace();
        t.Variables[p][i] = v;
        t.Totals[p][i] = TTotalField();
      }
      nextNumber[p] = 1;
    }
    // A missing form file leaves every table reset and still succeeds.
    if (!platform::FileExists(path)) return true;
    std::ifstream in(platform::OsPath(path), std::ios::binary);
    std::string line;
    int nextTotal[kFormPages] = {1, 1, 1, 1, 1};
    while (ReadLine(in, line)) {
      // A line not ending in ';' gets ";0;" appended, so the cursor always finds a closing field.
      if (line.empty() || line.back() != ';') line += ";0;";
      RecordCursor r(line);
      const std::string keyword = r.FirstField();
      const int page = e.FormPageCount;
      if (keyword == "E") {
        // The fifth E stops reading, so page 4 is the last one filled.
        if (++e.FormPageCount >= kFormPages) break;
      } else if (keyword == "&" && nextNumber[page] <= 199) {
        std::optional<VariableDefinition> d = ParseDefinition(line, xOffset, yOffset);
        TDataField v;
        v.Name = d->name;
        v.X = d->x;
        v.Y = d->y;
        v.FontName = d->face;
        v.FontSize = d->size;
        v.FontStyle = d->style;
        v.Color = ColorOf(context.block, d->colour);
        v.Background = ParseIntField(d->background, 0);
        // Centre maps to 1, right to 2, and anything else to 0.
        v.Align = static_cast<int32_t>(AlignmentOf(d->alignment) == Alignment::Center  ? 1
                                       : AlignmentOf(d->alignment) == Alignment::Right ? 2
                                                                                       : 0);
        v.Width = d->width;
        v.Once = d->once ? 1 : 0;
        v.Centre = d->centred ? 1 : 0;
        // A line-pitch definition takes entry 0 instead of a number, and a later one replaces it.
        if (d->IsLinePitch()) {
          t.Variables[page][0] = v;
        } else {
          t.Variables[page][nextNumber[page]++] = v;
        }
      } else if (keyword == "$" && nextTotal[page] < kFieldEntries) {
        std::optional<VariableDefinition> d = ParseDefinition(line, xOffset, yOffset);
        TTotalField& total = t.Totals[page][nextTotal[page]++];
        total.Name = d->name;
        total.X = d->x;
        total.Y = d->y;
      }
    }
    return true;
  } catch (const std::exception& ex) {
    LogFailure(context, "ImageOut.HensuuYomikomi", ex.what());
    // The failure is logged, then rethrown to the caller.
    throw;
  }
}

}  // namespace engine
