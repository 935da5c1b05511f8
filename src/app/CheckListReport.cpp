/*
 * Prints the check list through Vellomar1 from the semicolon-separated lines of `ReportList`.
 * `SplitText` breaks each line into fields. `CheckListPages` counts rows and starts a page, with
 * its title, column heads and rules, for the first row and after every 47. `ComposeCheckList` sets
 * up the document and writes a dataset row for each type "1" line and an account row for each type
 * "2" line. `Button2Click` composes to a temporary data file, executes it and then deletes that
 * file.
 */
#include "app/CheckListReport.h"

#include <filesystem>

#include "app/Form1.h"
#include "platform/Cp932.h"
#include "platform/Paths.h"

namespace app {

using platform::Sjis;

int SplitText(const std::string& text, const std::string& sep, TSplitArray& fields) {
  // Everything from "//" on is cut before splitting. A line starting with "//" returns 0 and
  // leaves `fields` untouched.
  std::string rest = text.substr(0, text.find("//"));
  if (rest.empty()) return 0;
  int found = 0;
  size_t next = 0;
  // Each found piece is erased from the front, so every search restarts at position 0. Example:
  // "1;7;R5;ABC" gives fields "1", "7", "R5", "ABC" and returns 3. Pieces past the 101 slots are
  // still counted but not stored.
  for (size_t pos = rest.find(sep); pos != std::string::npos; pos = rest.find(sep)) {
    if (next < fields.size()) fields[next] = rest.substr(0, pos);
    ++next;
    ++found;
    rest.erase(0, pos + sep.size());
  }
  // The text after the last separator, or the whole text when there is none, fills the next slot.
  if (next < fields.size()) fields[next] = rest;
  return found;
}

void ApplyStoredSettings(report::TVellomar& v) {
  v.SetOcrFontName("OCR-B");
  v.OcrBrown = 8323824;
  v.OcrOrange = 2302797;
  v.PaperName = "A4";
  v.PrinterNum = 0;
  v.BinNum = 0;
  v.PaperLength = 2970;
  v.PaperWidth = 2100;
  v.Permit = true;
  v.CurrentPage = true;
  v.SetPageBangoFormat("(%d/%d)");
  v.PageBangoFontName = Sjis("ＭＳ 明朝");
  v.PageBangoFontSize = 10;
  v.SetPageBangoAlignment(report::TPageBangoAlignment::Right);
}

namespace {

constexpr int kRowsPerPage = 47;

// One page's furniture and the rows on it.
class CheckListPages {
 public:
  explicit CheckListPages(report::TVellomar& v)
      : v_(v), face_(Sjis("ＭＳ 明朝")), black_(Sjis("黒")) {}

  int rowCounter = 0;

  // Counts the next row; a full page (or the first row) begins a page with its heading.
  void PrintPageHeading() {
    // Counter 0 (first row) or 47 (page full) falls through to print a heading. Counters 1 to 46
    // only count the row. Example: at 46 the row becomes 47, the last on the page; the next call
    // sees 47 and starts a new page.
    if (rowCounter != 0 && rowCounter <= kRowsPerPage - 1) {
      ++rowCounter;
      return;
    }
    // The first heading goes on the page the document opened with, so `NewPage` runs only once
    // rows have been counted.
    if (rowCounter > 0) v_.NewPage();
    Text(1050, 180, v_.Title, 16, "CENTER");
    Rule(340);
    Text(160, 360, "No", 10, "LEFT");
    Text(270, 360, Sjis("会計期間"), 10, "LEFT");
    Text(820, 360, Sjis("商号"), 10, "LEFT");
    Rule(430);
    Rule(2800);
    rowCounter = 1;
  }

  // Row 1 sits at y 455 and each further row 50 lower. Row 47 lands at 2755, just above the
  // closing rule at 2800.
  int RowY() const { return 455 + (rowCounter - 1) * 50; }

  void Text(int x, int y, const std::string& text, int size, const char* align) {
    v_.PrintText(x, y, text, face_, size, "", black_, "OFF", align, 0);
  }

 private:
  void Rule(int y) { v_.PrintLine(150, y, 2000, y, 4, 0, black_, false); }

  report::TVellomar& v_;
  std::string face_, black_;
};

}  // namespace

void TForm1::ComposeCheckList(bool useTempName) {
  report::TVellomar& v = *Vellomar1;
  v.Title = Sjis("チェックリスト");
  if (useTempName) v.DataFile = Sjis("残高チェックリスト");
  v.FormFile.clear();
  v.PaperSize = 9;
  v.OutPutPaper = 0;
  v.Orientation = 0;
  v.TopMargin = 0;
  v.LeftMargin = 0;
  v.PrnDlg = true;
  v.PrintFom = true;
  v.SetCopie(1);
  v.PrinterNum = -1;

  v.BeginDoc(useTempName);
  v.WriteHeader();
  CheckListPages pages(v);
  std::string previousType;
  TSplitArray fields;
  for (const std::string& line : *ReportList) {
    fields.fill(std::string());  // a field a line lacks prints empty, never an earlier value
    SplitText(line, ";", fields);
    // Type "1" lines carry REC, period and trade name; type "2" lines carry an account's two
    // fields. Other types print nothing but still become `previousType`.
    if (fields[0] == "1") {
      // A dataset following account rows skips one row to leave a gap. At counter 46 this makes
      // 47, so `PrintPageHeading` starts a new page rather than printing row 48.
      if (previousType == "2") ++pages.rowCounter;
      pages.PrintPageHeading();
      const int y = pages.RowY();
      pages.Text(150, y, fields[1], 10, "LEFT");
      pages.Text(250, y, fields[2], 10, "LEFT");
      pages.Text(800, y, fields[3], 10, "LEFT");
    } else if (fields[0] == "2") {
      pages.PrintPageHeading();
      const int y = pages.RowY();
      pages.Text(250, y, "[" + fields[1] + "]", 10, "LEFT");
      pages.Text(400, y, fields[2], 10, "LEFT");
    }
    previousType = fields[0];
  }
  v.EndDoc();
}

void TForm1::Button2Click() {
  // Passing true gives the document a temporary data name. That file is removed after `Execute`,
  // and a failed removal is ignored through the error code.
  ComposeCheckList(true);
  Vellomar1->Execute(engine_);
  std::error_code ignored;
  std::filesystem::remove(platform::OsPath(Vellomar1->DataFile), ignored);
}

}  // namespace app
