// The drawing operations of TVellomar: one record line per call, written at once.
#include "platform/Cp932.h"
#include "report/Vellomar.h"

namespace report {

// Each ';' outside a two-byte character becomes ':', so text cannot split its record's fields:
// "a;b" gives "a:b".
std::string EscapeSemicolons(const std::string& text) {
  std::string out = text;
  for (size_t i = 0; i < out.size(); ++i) {
    // Only a real second byte is passed over: a lone lead byte must not hide a ';'.
    if (IsLeadByte(static_cast<unsigned char>(out[i])) && i + 1 < out.size() &&
        platform::IsTrailByte(static_cast<unsigned char>(out[i + 1]))) {
      ++i;
    } else if (out[i] == ';') {
      out[i] = ':';
    }
  }
  return out;
}

// Replaces each CR and LF with a space and keeps the byte length: "a\r\nb" gives "a  b".
std::string OneLine(const std::string& text) {
  std::string out = text;
  // CR and LF are never the second byte of a CP932 character.
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

// A count outside 0..126 gives an empty string, so the fitters add no padding for wider widths.
std::string SpaceString(int n) {
  return n >= 0 && n <= 126 ? std::string(n, ' ') : std::string();
}

bool IsLeadByte(unsigned char c) {
  return platform::IsLeadByte(c);
}

// Walks from the start because a byte's role depends on the bytes before it. A trail byte, or a
// position past the end, gives false.
bool IsLeadByteAt(const std::string& text, size_t position) {
  for (size_t i = 0; i < text.size(); ++i) {
    bool lead = IsLeadByte(static_cast<unsigned char>(text[i]));
    if (i == position) return lead;
    if (lead) {
      if (i + 1 == position) return false;  // a second byte is never a lead byte
      ++i;
    }
  }
  return false;
}

// Widths count bytes, and a width of 0 or less leaves the text as it is. Short text is padded on
// the right. Long text is cut to the width, or one byte less when the last kept byte would start a
// two-byte character.
std::string FitLeft(const std::string& text, int width) {
  if (width <= 0) return text;
  size_t n = static_cast<size_t>(width);
  if (text.size() < n) return (text + SpaceString(width)).substr(0, n);
  if (IsLeadByteAt(text, n - 1)) return text.substr(0, n - 1);
  return text.substr(0, n);
}

// Pads on the left and keeps the last width bytes: "abc" at width 5 is five spaces plus "abc", cut
// to "  abc".
std::string FitRight(const std::string& text, int width) {
  if (width <= 0) return text;
  size_t n = static_cast<size_t>(width);
  std::string padded = text.size() < n ? SpaceString(width) + text : text;
  return padded.size() <= n ? padded : padded.substr(padded.size() - n);
}

// Both "OFF" and "ON" are written as "1"; any other value goes through unchanged.
std::string BackgroundCode(const std::string& background) {
  return background == "OFF" || background == "ON" ? "1" : background;
}

void TVellomar::NewPage() {
  ++PageNo;
  // With BlankPage set, a one-unit black-on-white box is written before the "E;" line that ends
  // the page, so it belongs to that page.
  if (BlankPage != 0)
    PrintBox(100, 100, 101, 101, 0, 0, platform::Sjis("黒"), platform::Sjis("白"), 1);
  WriteLine("E;");
}

void TVellomar::PrintText(int32_t X, int32_t Y, const std::string& Text,
                          const std::string& FontName, int32_t FontSize,
                          const std::string& FontStyle, const std::string& Color,
                          const std::string& Background, const std::string& Align, int32_t Width) {
  std::string align = Align;
  for (char& c : align) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  std::string t = EscapeSemicolons(Text);
  // Alignment is upper-cased in ASCII only. CENTER or a zero width keeps the text whole, RIGHT
  // fits it right, and any other alignment fits it left.
  if (Width != 0 && align != "CENTER")
    t = align == "RIGHT" ? FitRight(t, Width) : FitLeft(t, Width);
  WriteLine("TEXT;" + std::to_string(X) + ";" + std::to_string(Y) + ";" + t + ";" + FontName + ";" +
            std::to_string(FontSize) + ";" + FontStyle + ";" + Color + ";" +
            BackgroundCode(Background) + ";" + align + ";0;0;");
}

void TVellomar::PrintLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t LineWidth,
                          int32_t PenStyle, const std::string& Color, bool Fine) {
  // Fine picks the ELINE record instead of LINE; the fields are otherwise the same.
  WriteLine(std::string(Fine ? "ELINE" : "LINE") + ";" + std::to_string(X1) + ";" +
            std::to_string(Y1) + ";" + std::to_string(X2) + ";" + std::to_string(Y2) + ";" +
            std::to_string(LineWidth) + ";" + std::to_string(PenStyle) + ";" + Color + ";");
}

void TVellomar::PrintBox(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t LineWidth,
                         int32_t PenStyle, const std::string& LineColor,
                         const std::string& FillColor, int32_t FillStyle) {
  WriteLine("BOX;" + std::to_string(X1) + ";" + std::to_string(Y1) + ";" + std::to_string(X2) +
            ";" + std::to_string(Y2) + ";" + std::to_string(LineWidth) + ";" +
            std::to_string(PenStyle) + ";" + LineColor + ";" + FillColor + ";" +
            std::to_string(FillStyle) + ";");
}

}  // namespace report
