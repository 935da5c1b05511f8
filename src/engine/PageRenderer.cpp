/*
 * Draws one page of a record file on a canvas. DrawPage builds a PageDrawer, which collects the
 * lines up to the page-end record "E;", puts a page-number TEXT record first on data pages, and
 * then draws in two passes: FRECT records with mode 1 are filled first, and then every record is
 * sent through a sorted keyword table to its handler. Record coordinates are multiplied by the
 * placement's scale, shifted by the origin and the page offsets, and passed through the engine
 * state's size factors. FORM records draw other files through nested drawers that share the
 * canvas, the context and one budget of sub-form pages. The page offsets, which margin records
 * change, are put back when the page ends.
 */
#include "engine/PageRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/EngineContext.h"
#include "engine/EngineState.h"
#include "engine/ErrorLog.h"
#include "engine/Fonts.h"
#include "engine/FormVariables.h"
#include "engine/Images.h"
#include "engine/MetafilePlayer.h"
#include "engine/PageLocation.h"
#include "engine/PageNumberFormat.h"
#include "engine/PrintFile.h"
#include "engine/RunBlock.h"
#include "engine/TextRecords.h"
#include "platform/Cp932.h"
#include "platform/Paths.h"

namespace engine {

int32_t Rnd(double value) {
  // Device coordinates stay far inside int32, so sums of a few of them cannot overflow.
  constexpr double kLimit = 1 << 28;
  // The test is written as !(value > -kLimit) so that NaN falls into it and gives 0; anything
  // beyond ±2^28, infinities included, gives the bound.
  if (!(value > -kLimit)) return std::isnan(value) ? 0 : -(1 << 28);
  if (value > kLimit) return 1 << 28;
  return static_cast<int32_t>(std::nearbyint(value));
}

int32_t Saturate(int64_t value) {
  constexpr int64_t kLimit = 1 << 28;
  return static_cast<int32_t>(std::clamp(value, -kLimit, kLimit));
}

// The size factor is in thousandths and zero means unscaled: a factor of 1500 turns 200 into 300.
int32_t ScaleV(const EngineState& state, int32_t v) {
  const double f = state.SizeFactorV;
  return f != 0 ? Rnd(f * v * 0.001) : v;
}

int32_t ScaleH(const EngineState& state, int32_t h) {
  const double f = state.SizeFactorH;
  return f != 0 ? Rnd(f * h * 0.001) : h;
}

namespace {

// A style number out of range draws solid rather than failing the record.
PenStyle PenStyleOf(int32_t n) {
  return IsValidPenStyle(n) ? static_cast<PenStyle>(n) : PenStyle::Solid;
}
BrushStyle BrushStyleOf(int32_t n) {
  return IsValidFillStyle(n) ? static_cast<BrushStyle>(n) : BrushStyle::Solid;
}

constexpr int32_t kWhite = 0xFFFFFF;

// Draws one page; a drawer is used for one Draw call, and FORM records make child drawers of their
// own.
class PageDrawer {
 public:
  PageDrawer(EngineContext& context, PageKind kind, Canvas& canvas, const PagePlacement& g,
             int32_t formPage)
      : ctx_(context),
        kind_(kind),
        c_(canvas),
        dpi_(g.dpi),
        sx_(g.scaleX),
        sy_(g.scaleY),
        zoom_(g.zoom),
        even_(g.evenPage),
        originX_(g.originX),
        originY_(g.originY) {
    formPage_ = formPage;
  }

  bool Draw(std::istream& file);

 private:
  void ComputeOrigin();
  // The record value times the scale, plus the origin (moved by BP records), plus the offset (page
  // offsets, form margins, corrections), then the size factor: with sx 2.0, x 100, origin 0 and
  // offset 50, the point lies at 250 before the size factor.
  int32_t X(int32_t x) const { return ScaleH(ctx_.state, Rnd(x * sx_) + originX_ + offsetX_); }
  int32_t Y(int32_t y) const { return ScaleV(ctx_.state, Rnd(y * sy_) + originY_ + offsetY_); }
  Rect Box(RecordCursor& r) {
    int32_t x1 = r.NextInt(), y1 = r.NextInt(), x2 = r.NextInt(), y2 = r.NextInt();
    return {X(x1), Y(y1), X(x2), Y(y2)};
  }
  void WhiteBackground() { c_.SetBackground(true, kWhite); }
  void OutlineAndFill(RecordCursor& r, int32_t defaultWidth, bool formFill);
  // A snapshot handed to the free record functions; origins and offsets changed later are not in
  // it.
  PageGeometry Geometry() const {
    return {ctx_,     c_,       kind_,    dpi_,     sx_,       sy_,
            originX_, originY_, offsetX_, offsetY_, formPage_, atLimit_};
  }
  void AddPageNumber();
  void ApplyEmptyPageRule();
  void DrawRecord(RecordCursor& r);

  // Record handlers, in the order of their keywords' table.
  void Line(RecordCursor& r, bool fine);
  void BoxRecord(RecordCursor& r);
  void Circle(RecordCursor& r);
  void RRect(RecordCursor& r);
  void FRect(RecordCursor& r);
  void Bp(RecordCursor& r);
  void LineB(RecordCursor& r);
  void SLine(RecordCursor& r);
  void Margin(RecordCursor& r, bool left);
  void Form(RecordCursor& r);
  void Image(RecordCursor& r);
  void Chart(RecordCursor& r);

  EngineContext& ctx_;
  PageKind kind_;
  Canvas& c_;
  int32_t dpi_;
  double sx_, sy_;
  int32_t zoom_;
  bool even_;
  int32_t formPage_ = 0;
  // Set in Draw to the paper's height less 10, times 10.
  int32_t atLimit_ = 0;
  int32_t originX_, originY_;
  int32_t offsetX_ = 0, offsetY_ = 0;
  // The page offsets the page began with: restored at its end and used as the base of margin
  // records.
  int32_t savedLeft_ = 0, savedTop_ = 0;
  // Turned false only by the "E" handler, so a page cut short by a stop or a failure returns true.
  bool result_ = true;
  std::vector<std::string> lines_;
  // FORM records nest and may lead back to their own file: their depth and the sub-form
  // pages one page may draw in all are bounded.
  int depth_ = 0;
  int ownFormBudget_ = kMaxFormPages;
  // A top-level drawer counts against its own budget; child drawers are pointed at their parent's
  // counter, so all sub-forms on one page share one count.
  int* formBudget_ = &ownFormBudget_;
};

// Must run again whenever the page offsets change, since X, Y and RRect read only the stored
// offsets.
void PageDrawer::ComputeOrigin() {
  const EngineState& e = ctx_.state;
  const TPVLMDEF& b = ctx_.block;
  const int32_t left = e.PageOffsetLeft + (even_ ? e.EvenPageExtra : 0);
  const int32_t top = e.PageOffsetTop;
  int32_t x = left, y = top;
  if (kind_ == PageKind::FOM) {
    x += b.FormLeftMargin;
    y += b.FormTopMargin;
  }
  if (c_.AppliesCorrections()) {
    x += b.LeftCorrect;
    y += b.TopCorrect;
  }
  offsetX_ = Rnd(sx_ * x);
  offsetY_ = Rnd(sy_ * y);
}

void PageDrawer::AddPageNumber() {
  const TPVLMDEF& b = ctx_.block;
  const TPAGEBANGO& p = b.PageBango;
  // Only data pages with page numbering on, in mode 1 or 2, get a number.
  if (kind_ != PageKind::DAT || !p.PageBango || (p.PageBangoMode != 1 && p.PageBangoMode != 2)) {
    return;
  }
  const EngineState& e = ctx_.state;
  const int32_t index = e.CurrentPageNo - 1;
  if (index < 0 || index >= static_cast<int32_t>(e.PageNumberList.size())) return;
  int32_t number = 0;
  // A page listed without a usable number gets a lone "*" line, which matches no keyword and draws
  // nothing.
  if (!TryParseIntField(e.PageNumberList[index], number) || number == 0) {
    lines_.push_back("*");
    return;
  }
  std::string text;
  std::vector<long long> values = {number};
  // Mode 2 also passes the count of numbered pages, so "(%d/%d)" on page 3 of 12 gives "(3/12)"; a
  // format that fails adds no record.
  if (p.PageBangoMode == 2) values.push_back(e.NumberedPageTotal);
  if (!FormatIntegers(p.PageBangoFormat, values, text)) return;
  // The record ends in "*AUTO*", the mark by which ApplyEmptyPageRule finds it as the first line.
  lines_.push_back("TEXT;" + std::to_string(p.PageBangoLeft) + ";" +
                   std::to_string(p.PageBangoTop) + ";" + text + ";" + p.PageBangoFontName + ";" +
                   std::to_string(p.PageBangoFontSize) + ";;" + platform::Sjis("黒") + ";OFF;" +
                   std::to_string(p.PageBangoAlignment) + ";0;0;*AUTO*");
}

// Counts include the page-end line. A leading "*" turns the number's keyword into "*TEXT", which
// the table lacks, so the number is not drawn when it is the only line or is followed by one line
// holding "ORIENTATION" or "LINE" as a substring (so "SLINE" and "ELINE" count too).
void PageDrawer::ApplyEmptyPageRule() {
  if (kind_ != PageKind::DAT || !ctx_.block.PageBango.PageBango || lines_.size() >= 3) return;
  auto isNumber = [](const std::string& l) { return l.find("*AUTO*") != std::string::npos; };
  if (lines_.size() == 1 && isNumber(lines_[0])) {
    lines_[0].insert(0, "*");
  } else if (lines_.size() == 2 && isNumber(lines_[0]) &&
             (lines_[1].find("ORIENTATION") != std::string::npos ||
              lines_[1].find("LINE") != std::string::npos)) {
    lines_[0].insert(0, "*");
  }
}

bool PageDrawer::Draw(std::istream& file) {
  EngineState& e = ctx_.state;
  // Cleared first, so after the page only a MESSAGE record from this page is pending.
  e.PendingMessage.clear();
  ComputeOrigin();
  savedLeft_ = e.PageOffsetLeft;
  savedTop_ = e.PageOffsetTop;
  atLimit_ = (PaperDimensions(ctx_, ctx_.block.PaperSize).height - 10) * 10;
  ResetPageCounts(ctx_.forms, formPage_);

  // A page-number failure leaves the page to be drawn without it.
  try {
    AddPageNumber();
  } catch (...) {
  }
  std::string line;
  size_t bytes = 0;
  bool full = false;
  while (ReadLine(file, line)) {
    // Quotes are removed and a trailing ";" is ensured, so "E" and "e;" both read as the page end.
    line.erase(std::remove(line.begin(), line.end(), '"'), line.end());
    if (line.empty() || line.back() != ';') line += ';';
    // The keyword "E" (in either case) ends the page; read without splitting the record.
    const bool pageEnd = line.size() >= 2 && (line[0] == 'E' || line[0] == 'e') && line[1] == ';';
    // A page holds what a sheet can show: past the caps its records are passed over up to the
    // page end, so that no file can take the memory or the time of the machine.
    if (!full && (lines_.size() >= kMaxPageRecords || bytes + line.size() > kMaxPageBytes)) {
      full = true;
      LogFailureQuietly(ctx_, "ImageOut.(PAGE)",
                        "more than " + std::to_string(kMaxPageRecords) + " records or " +
                            std::to_string(kMaxPageBytes) +
                            " bytes on one page; the rest is not drawn");
    }
    // Past the caps only the page-end line is still kept, so the page ends at its "E;" and reports
    // that it did.
    if (!full || pageEnd) {
      bytes += line.size();
      lines_.push_back(line);
    }
    if (pageEnd) break;
  }
  ApplyEmptyPageRule();

  std::string keyword;
  try {
    c_.SetZoom(zoom_);
    Font f = c_.CurrentFont();
    f.fixedPitch = true;
    c_.SetFont(f);
    c_.MoveTo({originX_, originY_});

    // First pass: solid fills with mode 1 go down before anything else, so every other record
    // draws over them; FRect returns on mode 1, so they are not filled twice.
    for (const std::string& l : lines_) {
      RecordCursor r(l);
      keyword = r.FirstField();
      if (keyword != "FRECT") continue;
      Rect box = Box(r);
      const std::string colour = r.NextField();
      if (r.NextInt() != 1) continue;
      c_.SetBrush({ColorOf(ctx_.block, colour, kind_), BrushStyle::Solid});
      WhiteBackground();
      c_.FillRect(box);
    }
    ComputeOrigin();
    for (const std::string& l : lines_) {
      // Checked between records: a cancelled run leaves the rest of the page, its "E;" included,
      // undrawn.
      if (ctx_.stop.stop_requested()) break;
      RecordCursor r(l);
      keyword = r.FirstField();
      DrawRecord(r);
    }
  } catch (const std::exception& ex) {
    try {
      LogFailure(ctx_, "ImageOut.(" + keyword + ")", ex.what());
    } catch (...) {
    }
  }
  // Margin records hold for their page only.
  e.PageOffsetLeft = savedLeft_;
  e.PageOffsetTop = savedTop_;
  return result_;
}

void PageDrawer::DrawRecord(RecordCursor& r) {
  using Handler = void (*)(PageDrawer&, RecordCursor&);
  struct Entry {
    const char* keyword;
    Handler draw;
  };
  // One table of the record keywords, sorted for a binary search; others draw nothing.
  static const Entry kHandlers[] = {
      {"@", [](PageDrawer& d, RecordCursor& r) { DrawVariableRecord(d.Geometry(), r); }},
      {"BOX", [](PageDrawer& d, RecordCursor& r) { d.BoxRecord(r); }},
      {"BP", [](PageDrawer& d, RecordCursor& r) { d.Bp(r); }},
      {"CHART", [](PageDrawer& d, RecordCursor& r) { d.Chart(r); }},
      {"CIRCLE", [](PageDrawer& d, RecordCursor& r) { d.Circle(r); }},
      {"E", [](PageDrawer& d, RecordCursor&) { d.result_ = false; }},
      {"ELINE", [](PageDrawer& d, RecordCursor& r) { d.Line(r, true); }},
      {"FORM", [](PageDrawer& d, RecordCursor& r) { d.Form(r); }},
      {"FRECT", [](PageDrawer& d, RecordCursor& r) { d.FRect(r); }},
      {"IMAGE", [](PageDrawer& d, RecordCursor& r) { d.Image(r); }},
      {"LEFTMARGIN", [](PageDrawer& d, RecordCursor& r) { d.Margin(r, true); }},
      {"LINE", [](PageDrawer& d, RecordCursor& r) { d.Line(r, false); }},
      {"LINEB", [](PageDrawer& d, RecordCursor& r) { d.LineB(r); }},
      {"MARUMOJI", [](PageDrawer& d, RecordCursor& r) { DrawMarumojiRecord(d.Geometry(), r); }},
      {"MEMO", [](PageDrawer& d, RecordCursor& r) { DrawMemoRecord(d.Geometry(), r); }},
      {"MESSAGE",
       [](PageDrawer& d, RecordCursor& r) {
         // Kept only on canvases that show messages; a later MESSAGE on the page replaces an
         // earlier one.
         if (d.c_.ShowsMessages()) d.ctx_.state.PendingMessage = r.NextField();
       }},
      {"NTEXT", [](PageDrawer& d, RecordCursor& r) { DrawTextRecord(d.Geometry(), r); }},
      {"RRECT", [](PageDrawer& d, RecordCursor& r) { d.RRect(r); }},
      {"SLINE", [](PageDrawer& d, RecordCursor& r) { d.SLine(r); }},
      {"TEXT", [](PageDrawer& d, RecordCursor& r) { DrawTextRecord(d.Geometry(), r); }},
      {"TOPMARGIN", [](PageDrawer& d, RecordCursor& r) { d.Margin(r, false); }},
      {"UTEXT", [](PageDrawer& d, RecordCursor& r) { DrawUTextRecord(d.Geometry(), r); }},
      {"VTEXT", [](PageDrawer& d, RecordCursor& r) { DrawVTextRecord(d.Geometry(), r); }},
  };
  const std::string& k = r.Keyword();
  const Entry* end = std::end(kHandlers);
  const Entry* found = std::lower_bound(
      std::begin(kHandlers), end, k,
      [](const Entry& e, const std::string& key) { return std::string_view(e.keyword) < key; });
  if (found != end && k == found->keyword) found->draw(*this, r);
}

void PageDrawer::Line(RecordCursor& r, bool fine) {
  const int32_t x1 = r.NextInt(), y1 = r.NextInt(), x2 = r.NextInt(), y2 = r.NextInt();
  const int32_t width = r.NextInt(1);
  const int32_t style = r.NextInt();
  const std::string colour = r.NextField();
  // ELINE widths are in tenths: a width of 5 with sx 2.0 gives a 1-pixel pen.
  c_.SetPen({Rnd(width * (fine ? 0.1 : 1.0) * sx_), PenStyleOf(style),
             ColorOf(ctx_.block, colour, kind_)});
  c_.SetCopyMode(CopyMode::Copy);
  // The background mode is switched off, so gaps in styled lines stay unpainted.
  c_.SetBackground(false, kWhite);
  c_.MoveTo({X(x1), Y(y1)});
  c_.LineTo({X(x2), Y(y2)});
}

// The pen width, pen style, pen colour, fill colour and fill style fields of a shape.
// Only BOX fills turn pale grey on a form page shown without form printing; circles and
// rounded boxes keep their fill colour there.
void PageDrawer::OutlineAndFill(RecordCursor& r, int32_t defaultWidth, bool formFill) {
  const int32_t width = r.NextInt(defaultWidth), style = r.NextInt();
  const std::string pen = r.NextField(), fill = r.NextField();
  const int32_t fillStyle = r.NextInt();
  c_.SetPen({Rnd(width * sx_), PenStyleOf(style), ColorOf(ctx_.block, pen, kind_)});
  c_.SetBrush({formFill ? ColorOf(ctx_.block, fill, kind_) : ColorOf(ctx_.block, fill),
               BrushStyleOf(fillStyle)});
  WhiteBackground();
}

void PageDrawer::BoxRecord(RecordCursor& r) {
  Rect box = Box(r);
  // Only BOX sets the copy mode; CIRCLE and RRECT draw in whatever mode an earlier record, such as
  // an IMAGE in mode And, left.
  c_.SetCopyMode(CopyMode::Copy);
  OutlineAndFill(r, 1, true);
  c_.Rectangle(box);
}

void PageDrawer::Circle(RecordCursor& r) {
  Rect box = Box(r);
  OutlineAndFill(r, 0, false);
  c_.Ellipse(box);
}

void PageDrawer::RRect(RecordCursor& r) {
  // The corners take the offsets but not the origin (stored forms rely on it).
  const int32_t x1 = r.NextInt(), y1 = r.NextInt(), x2 = r.NextInt(), y2 = r.NextInt();
  const int32_t cw = r.NextInt(), ch = r.NextInt();
  OutlineAndFill(r, 0, false);
  Rect box{
      ScaleH(ctx_.state, Rnd(x1 * sx_) + offsetX_), ScaleV(ctx_.state, Rnd(y1 * sy_) + offsetY_),
      ScaleH(ctx_.state, Rnd(x2 * sx_) + offsetX_), ScaleV(ctx_.state, Rnd(y2 * sy_) + offsetY_)};
  // Corner sizes take neither origin nor offsets, plus 1: cw 20 at sx 2.0 gives 41 before the size
  // factor.
  c_.RoundRect(box, ScaleH(ctx_.state, Rnd(cw * sx_) + 1), ScaleV(ctx_.state, Rnd(ch * sy_) + 1));
}

void PageDrawer::FRect(RecordCursor& r) {
  Rect box = Box(r);
  const std::string colour = r.NextField();
  const int32_t mode = r.NextInt();
  if (mode == 1) return;
  if (mode == 2) {
    // A single pixel of the colour, stretched: the same picture as a full bitmap.
    const uint32_t v = static_cast<uint32_t>(ColorOf(ctx_.block, colour, kind_));
    // The colour value keeps red in its low byte; the bitmap wants opaque ARGB, so 0x0000FF
    // becomes 0xFFFF0000.
    const uint32_t argb = 0xFF000000u | ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
    char name[64];
    std::snprintf(name, sizeof name, "FRECT %d;%d;%d;%d", box.left, box.top, box.right, box.bottom);
    PrintDIB(ctx_, c_, box.left, box.top, name, true, Bitmap{1, 1, {argb}}, box.right, box.bottom);
    return;
  }
  c_.SetBrush({ColorOf(ctx_.block, colour, kind_), BrushStyle::Solid});
  WhiteBackground();
  c_.FillRect(box);
}

void PageDrawer::Bp(RecordCursor& r) {
  const int32_t x = r.NextInt(), y = r.NextInt();
  const int32_t width = r.NextInt(), style = r.NextInt();
  const std::string colour = r.NextField();
  c_.SetPen({Rnd(width * sx_), PenStyleOf(style), ColorOf(ctx_.block, colour, kind_)});
  // The new origin is scaled but holds no offset, which X and Y add; the pen waits at the point
  // for LINEB records.
  originX_ = Rnd(x * sx_);
  originY_ = Rnd(y * sy_);
  c_.MoveTo({ScaleH(ctx_.state, originX_ + offsetX_), ScaleV(ctx_.state, originY_ + offsetY_)});
}

void PageDrawer::LineB(RecordCursor& r) {
  const int32_t x = r.NextInt(), y = r.NextInt();
  // Continues from the current point, such as the one a BP or an earlier LINEB left.
  c_.LineTo({X(x), Y(y)});
}

void PageDrawer::SLine(RecordCursor& r) {
  const int32_t x = r.NextInt(), y1 = r.NextInt(), y2 = r.NextInt();
  const int32_t count = r.NextInt();
  const int32_t width = r.NextInt(), style = r.NextInt();
  const std::string colour = r.NextField(), face = r.NextField();
  const int32_t size = r.NextInt();
  c_.SetPen({Rnd(width * sx_), PenStyleOf(style), ColorOf(ctx_.block, colour, kind_)});
  Font f = c_.CurrentFont();
  f.face = MapFontName(ctx_.state, face);
  f.bold = f.italic = f.underline = f.strikeOut = false;
  f.height = RecordFontHeight(size, dpi_);
  f.colour = 0;
  f.charset = CharsetOf(ctx_.state, face);
  c_.SetFont(f);
  // The rules step left by the width of "000" in the record's font; the k-th lies at right - k*d -
  // 1, so right 1000 and d 30 give 969, 939 and so on.
  const int32_t d = c_.TextWidth("000");
  const int32_t right = Rnd(x * sx_) + originX_ + offsetX_;
  // Rules off the sheet cannot be seen: those left of it end the record, and those right of
  // the widest paper (500 mm, wherever the origin stands) are skipped, so neither a huge
  // count nor a huge origin can keep a page busy.
  const int64_t widest = static_cast<int64_t>(Rnd(5000 * sx_));
  const int64_t top = Y(y1), bottom = Y(y2),
                tallest = ScaleV(ctx_.state, static_cast<int32_t>(widest));
  // Both ends above the sheet, or both below the tallest paper: nothing to draw.
  if ((top < 0 && bottom < 0) || (top > tallest && bottom > tallest)) return;
  int64_t first = 1;
  // Skips the rules right of the widest paper: right 10000, widest 1000 and d 30 give first 299,
  // whose rule at 1029 is still skipped, and k 300 draws at 999.
  if (d > 0 && right - 1 - widest > 0) first = std::max<int64_t>(1, (right - 1 - widest) / d);
  for (int64_t k = first; k <= count; ++k) {
    const int64_t before = static_cast<int64_t>(right) - k * d - 1;
    // With no step width every rule lies on the same spot, so only the first is drawn.
    if (before < 0 || (d <= 0 && k > first)) break;
    if (before > widest) continue;
    const int32_t at = ScaleH(ctx_.state, static_cast<int32_t>(before));
    c_.MoveTo({at, Y(y1)});
    c_.LineTo({at, Y(y2)});
  }
}

void PageDrawer::Margin(RecordCursor& r, bool left) {
  const int32_t value = r.NextInt();
  // Zero leaves the offset as it is.
  if (value == 0) return;
  EngineState& e = ctx_.state;
  (left ? e.PageOffsetLeft : e.PageOffsetTop) = value + (left ? savedLeft_ : savedTop_);
  ComputeOrigin();
}

void PageDrawer::Form(RecordCursor& r) {
  // A canvas that prints forms only on request skips FORM records unless the block asks for forms.
  if (!ctx_.block.PrintFom && c_.PrintsFormsOnRequest()) return;
  const std::string path = r.NextField();
  const bool readVariables = r.NextUpper() == "TRUE";
  const int32_t x = r.NextInt(), y = r.NextInt();
  if (!platform::FileExists(path)) return;
  // Variables are read before the depth and budget checks, so they are read even for a form that
  // is then refused.
  if (readVariables) HensuuYomikomi(ctx_, path, x, y, sy_, sx_);
  // Every FORM reaching here spends one of the shared budget; once it is below zero each later
  // FORM on the page throws too, ending the drawer that holds it.
  if (depth_ >= kMaxFormDepth || --*formBudget_ < 0) {
    throw std::runtime_error("FORM records nested deeper than " + std::to_string(kMaxFormDepth) +
                             " or more than " + std::to_string(kMaxFormPages) +
                             " on one page: " + path);
  }
  std::ifstream sub(platform::OsPath(path), std::ios::binary);
  // The sub-form starts at the record's point with no form page of its own; its result is not
  // used, and its own Draw restores the page offsets it changes.
  PageDrawer drawer(ctx_, PageKind::SUBFORM, c_,
                    {.dpi = dpi_,
                     .scaleX = sx_,
                     .scaleY = sy_,
                     .zoom = zoom_,
                     .evenPage = even_,
                     .originX = Rnd(x * sx_),
                     .originY = Rnd(y * sy_)},
                    0);
  drawer.depth_ = depth_ + 1;
  drawer.formBudget_ = formBudget_;
  drawer.Draw(sub);
}

void PageDrawer::Image(RecordCursor& r) {
  Rect box = Box(r);
  const std::string path = r.NextField();
  const int32_t mode = r.NextInt();
  if (!platform::FileExists(path)) return;
  // Any non-zero mode draws with And, so white parts of the picture leave what lies under them.
  const CopyMode copy = mode != 0 ? CopyMode::And : CopyMode::Copy;
  c_.SetCopyMode(copy);
  // The extension is taken after the last dot, in upper case; a path without a dot gives an empty
  // one and draws nothing.
  const std::string ext = platform::UpperAscii(path.substr(std::min(path.size(), path.rfind('.'))));
  std::optional<Bitmap> bitmap;
  if (ext == ".BMP") {
    bitmap = ctx_.bitmapLoader(path);
    if (!bitmap) throw std::runtime_error("cannot read the bitmap " + path);
  } else if (ext == ".JPG") {
    // Decoded no larger than it is drawn (at the canvas's zoom), as a picture may be huge.
    const double zoom = std::max(1.0, zoom_ / 10.0);
    bitmap = DecodeJpeg(path, c_.WantsAccurateJpeg() ? JpegMode::Accurate : JpegMode::Fast,
                        static_cast<int32_t>(std::ceil(std::abs(box.right - box.left) * zoom)),
                        static_cast<int32_t>(std::ceil(std::abs(box.bottom - box.top) * zoom)));
    if (!bitmap) throw std::runtime_error("cannot read the JPEG file " + path);
  } else if (ext == ".WMF") {
    PlayMetafile(ctx_, c_, path, box);
    return;
  } else {
    return;  // other kinds draw nothing
  }
  // Printing canvases get the bitmap through PrintDIB; others stretch it into the box.
  if (c_.PrintsBitmaps()) {
    PrintDIB(ctx_, c_, box.left, box.top, path, copy == CopyMode::And, *bitmap, box.right,
             box.bottom);
  } else {
    c_.StretchBitmap(box, *bitmap, copy);
  }
}

void PageDrawer::Chart(RecordCursor& r) {
  const std::string path = r.NextField();
  ChartFileOk(path);
  const int32_t x1 = r.NextInt(), y1 = r.NextInt(), x2 = r.NextInt(), y2 = r.NextInt();
  // Chart corners are scaled by the zoom in tenths as well: zoom 20 doubles them.
  auto zx = [&](int32_t v) {
    return ScaleH(ctx_.state, Rnd(v * sx_ * zoom_ * 0.1) + originX_ + offsetX_);
  };
  auto zy = [&](int32_t v) {
    return ScaleV(ctx_.state, Rnd(v * sy_ * zoom_ * 0.1) + originY_ + offsetY_);
  };
  std::shared_ptr<ChartHolder> holder = ctx_.chartHolder;
  // A missing chart holder fails the record, which ends the page's drawing.
  if (!holder) throw std::runtime_error("no chart to draw");
  holder->DrawChart(c_, {zx(x1), zy(y1), zx(x2), zy(y2)});
}

}  // namespace

bool DrawPage(EngineContext& context, PageKind kind, std::istream& file, Canvas& canvas,
              const PagePlacement& placement, int32_t formPage) {
  // Each call makes a fresh drawer, so each page starts with a full form budget and depth zero.
  return PageDrawer(context, kind, canvas, placement, formPage).Draw(file);
}

}  // namespace engine
