/*
 * Draws the text records of a page: plain, spread and vertical text, a memo box that wraps its
 * text, circled text, and the @ form variable. Each Draw function reads its fields from the record
 * cursor in a fixed order and caps the text at kMaxTextBytes. It then sets font, colour and
 * background on the canvas and maps record coordinates through the geometry's scale, origin and
 * offset and through ScaleH/ScaleV. Each one ends by clearing styles, colour and background so the
 * next record starts plain. Text is split into characters by lead byte, so a double-byte character
 * is never cut. @ records reuse the plain or spread drawing with fields taken from the form's
 * variables.
 */
#include "engine/TextRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/EngineContext.h"
#include "engine/EngineState.h"
#include "engine/ErrorLog.h"
#include "engine/Fonts.h"
#include "engine/FormVariables.h"
#include "engine/PageRenderer.h"
#include "platform/Cp932.h"

namespace engine {

int32_t TextFontHeight(const EngineState& state, int32_t points, int32_t dpi) {
  const double f = state.SizeFactorV;
  // A factor of 0 or 1000 means no scaling. Otherwise 10 points at 600 dpi with factor 1200 gives
  // Rnd(7200) / 72 = 100, which is returned as -100.
  if (f != 0 && f != 1000) return -(Rnd(points * dpi * f * 0.001) / 72);
  return PlainFontHeight(points, dpi);
}

namespace {

// Fields in the order ReadTextFields reads them: x, y, text, face, size, style, colour,
// background, alignment, width and centring flag.
struct TextFields {
  int32_t x = 0, y = 0;
  std::string text, face;
  int32_t size = 10;
  std::string style, colour;
  int32_t background = 0;
  std::string align;
  int32_t width = 0;
  int32_t centre = 0;
  int32_t colourValue = -1;  // a colour already looked up (form variables)
};

// A sheet shows a few thousand characters at the most: a longer text is cut (never inside a
// double-byte character), so one record cannot take the painter's memory or time.
std::string CappedText(EngineContext& engine, std::string text, const std::string& keyword) {
  // A text that fits is returned unchanged and nothing is logged.
  if (text.size() <= kMaxTextBytes) return text;
  size_t cut = 0;
  // Advances by whole characters. A lead byte at offset 16383 would end at 16385, so the cut stays
  // at 16383.
  while (cut < kMaxTextBytes) {
    const size_t n = platform::IsLeadByte(static_cast<unsigned char>(text[cut])) ? 2 : 1;
    if (cut + n > kMaxTextBytes) break;
    cut += n;
  }
  // The cut is logged quietly under the record's keyword, and the page still draws with the
  // shortened text.
  LogFailureQuietly(
      engine, "ImageOut.(" + keyword + ")",
      "a text of " + std::to_string(text.size()) + " bytes was cut to " + std::to_string(cut));
  text.resize(cut);
  return text;
}

TextFields ReadTextFields(const PageGeometry& g, RecordCursor& r) {
  TextFields t;
  t.x = r.NextInt();
  t.y = r.NextInt();
  t.text = CappedText(g.context, r.NextField(), r.Keyword());
  t.face = r.NextField();
  t.size = r.NextInt(10);
  t.style = r.NextUpper();
  t.colour = r.NextField();
  t.background = r.NextInt();
  t.align = r.NextField();
  t.width = r.NextInt();
  t.centre = r.NextInt();
  return t;
}

std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> chars;
  for (size_t i = 0; i < text.size();) {
    // A lead byte in the last position has no trail byte and is kept as a one-byte character.
    size_t n =
        platform::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    chars.push_back(text.substr(i, n));
    i += n;
  }
  return chars;
}

std::string FirstCharacter(const std::string& text) {
  if (text.empty()) return {};
  return text.substr(0, platform::IsLeadByte(static_cast<unsigned char>(text[0])) ? 2 : 1);
}

// Font, colour, background and character set of a TEXT-family record.
void ApplyTextAttributes(const PageGeometry& g, const TextFields& t) {
  Canvas& c = g.canvas;
  // Starts from the current font, so a size of 0 or less keeps the previous height.
  Font f = c.CurrentFont();
  FontStyle s = StyleOf(t.style);
  f.bold = s.bold;
  f.italic = s.italic;
  f.underline = s.underline;
  f.strikeOut = s.strikeOut;
  f.face = MapFontName(g.context.state, t.face);
  if (t.size > 0) f.height = TextFontHeight(g.context.state, t.size, g.dpi);
  f.colour = t.colourValue >= 0 ? t.colourValue : ColorOf(g.context.block, t.colour, g.kind);
  f.charset = CharsetOf(g.context.state, t.face);
  c.SetFont(f);
  // A background of 16 or more is used as a colour, giving a solid brush and an opaque background;
  // smaller values draw the text transparent.
  if (t.background >= 16) {
    c.SetBrush({t.background, BrushStyle::Solid});
    c.SetBackground(true, t.background);
  } else {
    c.SetBackground(false, 0xFFFFFF);
  }
}

// Every record of the TEXT family ends so.
void ResetTextAttributes(Canvas& c) {
  Font f = c.CurrentFont();
  // Face, height and charset carry over. Only styles and colour are cleared, and the background
  // becomes opaque white.
  f.bold = f.italic = f.underline = f.strikeOut = false;
  f.colour = 0;
  c.SetFont(f);
  c.SetBackground(true, 0xFFFFFF);
}

// The x of the text relative to the page origin, after alignment.
int32_t AlignedX(const PageGeometry& g, const TextFields& t, const std::string& text) {
  // a is the scaled record x. Alignment moves it left by all or half of the canvas text width, so
  // a 40-wide text centred at 100 starts at 80.
  const int32_t a = ScaleH(g.context.state, Rnd(t.x * g.scaleX));
  switch (AlignmentOf(t.align)) {
    case Alignment::Center:
      return a - Rnd(g.canvas.TextWidth(text) / 2.0);
    case Alignment::Right:
      return a - g.canvas.TextWidth(text);
    case Alignment::Left:
      break;
  }
  // Left-aligned text with centring 1 is centred on its first character instead.
  if (t.centre == 1) return a - Rnd(g.canvas.TextWidth(FirstCharacter(text)) * 0.5);
  return a;
}

int32_t CentringShift(const PageGeometry& g, const TextFields& t) {
  // With centring 1 the text moves up by about half the font height; a height of -100 gives
  // Rnd(49.45).
  return t.centre == 1 ? Rnd(std::abs(g.canvas.CurrentFont().height) * 0.5 - 0.55) : 0;
}

}  // namespace

void DrawSecondUnderline(const EngineState& state, Canvas& canvas, int32_t x, int32_t y,
                         double scaleY, int32_t n) {
  // Only counts from 1 to 126 draw blanks; zero, negative or larger counts draw nothing.
  if (n <= 0 || n >= 127) return;
  // The blanks sit Rnd(4 * scaleY) below y, and both coordinates are scaled here.
  canvas.TextOut({ScaleH(state, x), ScaleV(state, Rnd(scaleY * 4) + y)}, std::string(n, ' '));
}

namespace {

// TEXT's drawing; a negative vertical adjustment moves TAB lines up (@ records).
void DrawTextFields(const PageGeometry& g, const TextFields& t, int32_t verticalAdjust) {
  Canvas& c = g.canvas;
  ApplyTextAttributes(g, t);
  if (!t.text.empty()) {
    const int32_t aligned = AlignedX(g, t, t.text);
    // The page origin and offset are scaled on their own, and then the already scaled aligned x is
    // added.
    const int32_t x = ScaleH(g.context.state, g.originX + g.offsetX) + aligned;
    const int32_t shift = CentringShift(g, t);
    const int32_t top = Rnd(t.y * g.scaleY) + g.originY + g.offsetY;
    if (t.style == "DU") {
      // The second underline gets unscaled page coordinates because DrawSecondUnderline scales
      // them itself; its count is in bytes, not characters.
      DrawSecondUnderline(g.context.state, c, g.originX + aligned + g.offsetX, top, g.scaleY,
                          static_cast<int32_t>(t.text.size()));
    }
    if (t.text.find('\t') == std::string::npos) {
      c.TextOut({x, ScaleV(g.context.state, top - shift)}, t.text);
    } else {
      // Each tab starts a new line one text height lower. Empty pieces draw nothing but still take
      // their line, so "A\t\tB" puts B two lines down.
      const int32_t h = c.TextHeight(t.text);
      // Only a negative adjustment applies, scaled vertically; a positive one is ignored.
      const int32_t up = verticalAdjust < 0 ? Rnd(verticalAdjust * g.scaleY) : 0;
      size_t start = 0;
      for (int32_t j = 0;; ++j) {
        size_t tab = t.text.find('\t', start);
        std::string piece =
            t.text.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        if (!piece.empty()) {
          // The sum is computed in 64 bits and saturated, so many lines or large offsets cannot
          // overflow int32_t.
          c.TextOut(
              {x, ScaleV(g.context.state, Saturate(int64_t{top} + int64_t{j} * h - shift + up))},
              piece);
        }
        if (tab == std::string::npos) break;
        start = tab + 1;
      }
    }
  }
  ResetTextAttributes(c);
}

// UTEXT's drawing; for @ records a first character wider than a step shrinks the font once.
void SpreadTextFields(const PageGeometry& g, const TextFields& t, bool variable) {
  Canvas& c = g.canvas;
  ApplyTextAttributes(g, t);
  std::vector<std::string> chars = Characters(t.text);
  if (!chars.empty()) {
    const size_t bytes = t.text.size();
    double step = 0;
    if (chars.size() > 1) {
      const std::string& last = chars.back();
      const double lastWidth = c.TextWidth(last) / g.scaleX;
      // The step spreads the space left after the last character over the bytes before it, in
      // record units. A width of 100 for "ABCDE" with 10-unit characters and scaleX 1 gives 90 / 4
      // = 22.5, so the characters start at 0, 22.5, 45, 67.5 and 90.
      step = (t.width - lastWidth) / static_cast<double>(bytes - (last.size() == 2 ? 2 : 1));
    }
    // The shrink uses PlainFontHeight, without the size factor, and happens at most once, before
    // any character is drawn. A single character has step 0, so it shrinks whenever its width is
    // positive.
    if (variable && c.TextWidth(chars[0]) / g.scaleX > step && t.size - 1 > 0) {
      Font f = c.CurrentFont();
      f.height = PlainFontHeight(t.size - 1, g.dpi);
      c.SetFont(f);
    }
    const int32_t top = Rnd(t.y * g.scaleY) + g.originY + g.offsetY;
    // A step of 0 or less, from one character or a text wider than the width, falls back to one
    // aligned TextOut without the centring shift.
    if (step > 0) {
      const int32_t shift = CentringShift(g, t);
      double p = t.x;
      for (const std::string& ch : chars) {
        c.TextOut({ScaleH(g.context.state, Rnd(p * g.scaleX) + g.originX + g.offsetX),
                   ScaleV(g.context.state, top - shift)},
                  ch);
        p += ch.size() == 2 ? 2 * step : step;
      }
    } else {
      c.TextOut({ScaleH(g.context.state, g.originX + g.offsetX) + AlignedX(g, t, t.text),
                 ScaleV(g.context.state, top)},
                t.text);
    }
  }
  ResetTextAttributes(c);
}

}  // namespace

void DrawTextRecord(const PageGeometry& g, RecordCursor& r) {
  DrawTextFields(g, ReadTextFields(g, r), 0);
}

void DrawUTextRecord(const PageGeometry& g, RecordCursor& r) {
  SpreadTextFields(g, ReadTextFields(g, r), false);
}

void DrawVTextRecord(const PageGeometry& g, RecordCursor& r) {
  TextFields t = ReadTextFields(g, r);
  Canvas& c = g.canvas;
  ApplyTextAttributes(g, t);
  std::vector<std::string> chars = Characters(t.text);
  if (!chars.empty()) {
    // The column's x comes from aligning the first character, and every character in the column
    // uses it.
    const int32_t x = ScaleH(g.context.state, g.originX + g.offsetX) + AlignedX(g, t, chars[0]);
    const double first = c.TextHeight(chars[0]) / g.scaleX;
    const int32_t n = static_cast<int32_t>(chars.size());
    // The pitch spreads the width less the first character's height over the gaps; a width of 300,
    // a first height of 30 and four characters give Rnd(270 / 3) = 90. With one or two characters
    // the pitch is the whole remainder.
    const int32_t pitch = n > 2 ? Rnd((t.width - first) / (n - 1)) : t.width - Rnd(first);
    // A pitch under 1 leaves no room to stack the characters, so the text is drawn horizontally
    // instead.
    if (pitch < 1) {
      c.TextOut({ScaleH(g.context.state, g.originX + g.offsetX) + AlignedX(g, t, t.text),
                 ScaleV(g.context.state, Rnd(t.y * g.scaleY) + g.originY + g.offsetY)},
                t.text);
    } else {
      const int32_t shift = CentringShift(g, t);
      const std::string longVowel = platform::Sjis("ー");
      static const std::string turning =
          platform::Sjis("～－―‐…‥（）｛｝「」『』【】〔〕〈〉《》［］＝");
      static const std::string small =
          platform::Sjis("ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ");
      static const std::string stops = platform::Sjis("、。，．");
      // The sets hold double-byte characters only, so a match stands at an even offset.
      auto isOne = [](const std::string& set, const std::string& ch) {
        if (ch.size() != 2) return false;
        // Every occurrence is checked, because a match at an odd offset spans the ends of two
        // characters of the set.
        for (size_t at = set.find(ch); at != std::string::npos; at = set.find(ch, at + 1)) {
          if (at % 2 == 0) return true;
        }
        return false;
      };
      int64_t y = t.y;
      for (const std::string& ch : chars) {
        // Positions run on the horizontal scale, as stored files expect.
        const int32_t top =
            ScaleV(g.context.state, Rnd(y * g.scaleX) + g.originY + g.offsetY - shift);
        if (ch == longVowel || isOne(turning, ch)) {
          // The long-vowel mark stands upright in the vertical-writing face, and so do the
          // brackets, dashes and the like that vertical writing turns.
          Font saved = c.CurrentFont();
          Font vertical = saved;
          vertical.face = "@" + MapFontName(g.context.state, t.face);
          // The long-vowel mark also drops one point when the size allows, and this height does
          // use the size factor.
          if (ch == longVowel && t.size - 1 > 0) {
            vertical.height = TextFontHeight(g.context.state, t.size - 1, g.dpi);
          }
          c.SetFont(vertical);
          c.TextOut({x, top}, ch == longVowel ? platform::Sjis("一") : ch);
          c.SetFont(saved);
        } else if (isOne(small, ch) || isOne(stops, ch)) {
          // Small kana and the stops sit towards the upper right of their cell.
          const int32_t part = isOne(stops, ch) ? 2 : 6;
          // Stops move right and up by half their cell, small kana by a sixth.
          c.TextOut({x + c.TextWidth(ch) / part, top - c.TextHeight(ch) / part}, ch);
        } else {
          c.TextOut({x, top}, ch);
        }
        y += pitch;
      }
    }
  }
  ResetTextAttributes(c);
}

void DrawMemoRecord(const PageGeometry& g, RecordCursor& r) {
  // Fields in order: the box corners, text, frame width, face, size, style or line gap, and
  // colour.
  const int32_t x1 = r.NextInt(), y1 = r.NextInt(), x2 = r.NextInt(), y2 = r.NextInt();
  const std::string text = CappedText(g.context, r.NextField(), r.Keyword());
  const int32_t frame = r.NextInt();
  const std::string face = r.NextField();
  const int32_t size = r.NextInt();
  const std::string styleWord = r.NextUpper();
  const std::string colour = r.NextField();
  Canvas& c = g.canvas;
  Font f = c.CurrentFont();
  FontStyle s = StyleOf(styleWord);
  f.bold = s.bold;
  f.italic = s.italic;
  f.underline = s.underline;
  f.strikeOut = s.strikeOut;
  f.face = MapFontName(g.context.state, face);
  // The height comes from RecordFontHeight rather than TextFontHeight.
  f.height = RecordFontHeight(size, g.dpi);
  f.colour = ColorOf(g.context.block, colour, g.kind);
  f.charset = CharsetOf(g.context.state, f.face);
  c.SetFont(f);
  c.SetBackground(false, 0xFFFFFF);
  // A negative frame draws no box. A frame of zero or more draws a white-filled rectangle 5 units
  // outside the scaled box, with a pen of frame * scaleX in the text colour.
  if (frame >= 0) {
    c.SetPen({Rnd(frame * g.scaleX), PenStyle::Solid, f.colour});
    c.SetBrush({0xFFFFFF, BrushStyle::Solid});
    c.Rectangle({g.originX + Rnd(x1 * g.scaleX) + g.offsetX - 5,
                 g.originY + Rnd(y1 * g.scaleY) + g.offsetY - 5,
                 g.originX + Rnd(x2 * g.scaleX) + g.offsetX + 5,
                 g.originY + Rnd(y2 * g.scaleY) + g.offsetY + 5});
  }
  const int32_t textHeight = c.TextHeight(text);
  // Field 9 doubles as the gap between lines when it is a number.
  int32_t number = 0;
  // A text height of 40 with no number gives a gap of 4, which is then scaled by scaleY.
  const double gap = TryParseIntField(styleWord, number) ? number : textHeight / 10.0;
  const int32_t lineHeight = textHeight + Rnd(gap * g.scaleY);
  const int32_t boxWidth = Rnd(x2 * g.scaleX) - Rnd(x1 * g.scaleX);
  // Where each character starts in the text, and the text's end.
  std::vector<size_t> at;
  // Records where each character starts, a dangling lead byte counting as one, so piece() can cut
  // by a count of characters.
  for (size_t i = 0; i < text.size();) {
    at.push_back(i);
    i += platform::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
  }
  const size_t count = at.size();
  at.push_back(text.size());
  auto piece = [&](size_t from, size_t n) {
    return text.substr(at[from], at[from + n] - at[from]);
  };
  size_t next = 0;
  for (int64_t k = 0; next < count; ++k) {
    const int64_t top = Rnd(y1 * g.scaleY) + k * lineHeight;
    // Stops once a line would not fit above the bottom of the box; the rest of the text is not
    // drawn.
    if (top >= int64_t{Rnd(y2 * g.scaleY)} - lineHeight) break;
    // The longest run of characters that fits the box (the first always goes): found by
    // doubling and then halving, as widths grow with the run, so a text wraps in about
    // n log(line) measured characters, not n^2.
    const size_t left = count - next;
    size_t fits = 1, tooMany = left + 1;
    for (size_t step = 2; step <= left; step *= 2) {
      if (c.TextWidth(piece(next, step)) > boxWidth) {
        tooMany = step;
        break;
      }
      fits = step;
    }
    // With ten characters left and a run of eight too wide, fits 4 and tooMany 8 narrow through 6
    // (too wide) and 5 (fits) to a line of 5.
    while (tooMany - fits > 1) {
      const size_t mid = fits + (tooMany - fits) / 2;
      (c.TextWidth(piece(next, mid)) <= boxWidth ? fits : tooMany) = mid;
    }
    c.TextOut({ScaleH(g.context.state, Rnd(x1 * g.scaleX) + g.originX + g.offsetX),
               ScaleV(g.context.state, Saturate(top + g.originY + g.offsetY))},
              piece(next, fits));
    // fits is at least 1, so every line uses up at least one character and the loop always moves
    // on.
    next += fits;
  }
  ResetTextAttributes(c);
}

void DrawMarumojiRecord(const PageGeometry& g, RecordCursor& r) {
  const int32_t x = r.NextInt(), y = r.NextInt(), diameter = r.NextInt();
  const std::string text = CappedText(g.context, r.NextField(), r.Keyword()), face = r.NextField();
  const int32_t size = r.NextInt(10);
  const std::string style = r.NextUpper(), colour = r.NextField();
  Canvas& c = g.canvas;
  // A TextFields with only face, size, style and colour set reuses the text attributes; its
  // background of 0 makes the text transparent.
  TextFields t;
  t.face = face;
  t.size = size;
  t.style = style;
  t.colour = colour;
  ApplyTextAttributes(g, t);
  Font f = c.CurrentFont();
  f.height = RecordFontHeight(size, g.dpi);
  c.SetFont(f);
  c.SetBackground(false, 0xFFFFFF);
  int32_t penWidth = style == "B" ? 2 : 1;
  // Bold gives a 2-unit pen, which is scaled only on canvases that scale pen widths.
  if (c.ScalesPenWidths()) penWidth = Rnd(penWidth * g.scaleX);
  c.SetPen({penWidth, PenStyle::Solid, f.colour});
  // A clear brush keeps the ellipse, drawn after the text, from covering it.
  c.SetBrush({0xFFFFFF, BrushStyle::Clear});
  // Both axes use scaleY for the radius, so the outline is a circle around the centre of the text.
  const int32_t radius = Rnd(diameter * 0.5 * g.scaleY);
  const int32_t p = Rnd(x * g.scaleX), q = Rnd(y * g.scaleY);
  const int32_t w = c.TextWidth(text), h = c.TextHeight(text);
  auto dx = [&](int32_t v) { return ScaleH(g.context.state, v + g.originX + g.offsetX); };
  auto dy = [&](int32_t v) { return ScaleV(g.context.state, v + g.originY + g.offsetY); };
  // The text is centred on (p, q) by moving it back half its width and half its height.
  c.TextOut({dx(p - Rnd(w / 2.0)), dy(q - Rnd(h * 0.5))}, text);
  c.Ellipse({dx(p - radius), dy(q - radius), dx(p + radius), dy(q + radius)});
  ResetTextAttributes(c);
}

void DrawVariableRecord(const PageGeometry& g, RecordCursor& r) {
  const std::string name = r.NextUpper();
  std::string text = CappedText(g.context, r.NextField(), r.Keyword());
  const int32_t size = r.NextInt();
  const std::string style = r.NextUpper();
  const int32_t verticalAdjust = r.NextInt();
  // formPage is clamped into the range of form pages before the variables are looked up.
  auto& vars = g.context.forms.Variables[std::clamp(g.formPage, 0, kFormPages - 1)];
  int found = 0;
  // Slots 1 to 100 are searched for the name. Slot 0 is used when none matches, and its Width is
  // the repeat pitch.
  for (int i = 1; i <= 100 && found == 0; ++i) {
    if (!vars[i].Name.empty() && vars[i].Name == name) found = i;
  }
  TDataField& v = vars[found];
  // No match, an unnamed slot or a once-only variable already drawn gives an empty text, which
  // still applies and then resets the attributes.
  if (found == 0 || v.Name.empty() || (v.Once == 1 && v.Count > 0)) text.clear();
  int32_t y = v.Y;
  const int32_t pitch = vars[0].Width;
  if (pitch > 0) {
    // Each repeat moves down by Count * pitch, capped at atLimit; Y 1000, pitch 50 and Count 2
    // give 1100. The count rises after each use, on slot 0 too when nothing matched.
    y = static_cast<int32_t>(
        std::min<int64_t>(static_cast<int64_t>(y) + int64_t{v.Count} * pitch, g.atLimit));
    ++v.Count;
  }
  TextFields t;
  t.x = v.X;
  t.y = y;
  t.text = text;
  t.face = v.FontName;
  // A record size of 0 takes the variable's font size, and an empty style takes the variable's
  // style.
  t.size = size != 0 ? size : v.FontSize;
  t.style = style.empty() ? v.FontStyle : style;
  // The variable's colour is already a value, so ApplyTextAttributes skips the colour lookup when
  // it is 0 or more.
  t.colourValue = v.Color;
  t.background = v.Background;
  t.align = std::to_string(v.Align);
  t.width = v.Width;
  t.centre = v.Centre;
  // A positive width spreads the text with the one-time font shrink. Otherwise the text draws as
  // plain text with the record's vertical adjustment.
  if (t.width > 0) {
    SpreadTextFields(g, t, true);
  } else {
    DrawTextFields(g, t, verticalAdjust);
  }
}

}  // namespace engine
