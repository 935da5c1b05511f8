/*
 * Reads and interprets the print-file and form-file format. ReadLine splits a stream at CR LF, LF
 * or a lone CR, and the other readers build on it. Header values come from the first line that
 * starts with a key. Numbers go through TryParseIntField. RecordCursor splits a record once, so
 * callers walk its fields in order after FirstField. The colour, style, alignment and definition
 * helpers turn those fields into typed values, and ParseDefinition strings them together for form
 * lines.
 */
#include "engine/PrintFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "platform/Cp932.h"
#include "platform/Paths.h"

namespace engine {

using platform::Sjis;

// NextField returns this once the fields run out; being static, the reference it gives never
// dangles.
const std::string RecordCursor::kEmpty;

bool ReadLine(std::istream& in, std::string& line) {
  line.clear();
  std::streambuf* buf = in.rdbuf();
  bool any = false;
  // Bytes gather in a small block before they join the line: a byte at a time costs more
  // than the reading itself on large files.
  char block[512];
  // Bytes in block not yet appended to line; flush sets it back to 0.
  size_t held = 0;
  auto flush = [&] {
    // Past the cap the line is still read to its end, so lines keep their places.
    const size_t room = kMaxLineBytes > line.size() ? kMaxLineBytes - line.size() : 0;
    // Example: with line at kMaxLineBytes - 100 and 512 bytes held, 100 bytes join and the other
    // 412 are dropped, while the loop keeps consuming up to the line end.
    line.append(block, std::min(held, room));
    held = 0;
  };
  for (;;) {
    int c = buf->sbumpc();
    // The variable any tells whether this call consumed a byte. A last line without a line end
    // still returns true, and only a call that read nothing sets eofbit and returns false.
    if (c == std::char_traits<char>::eof()) {
      flush();
      if (!any) in.setstate(std::ios::eofbit);
      return any;
    }
    any = true;
    if (c == '\n') break;
    // A CR also takes a following LF, so CR LF is one break; a lone CR leaves the next byte for
    // the next call.
    if (c == '\r') {
      if (buf->sgetc() == '\n') buf->sbumpc();
      break;
    }
    block[held++] = static_cast<char>(c);
    if (held == sizeof block) flush();
  }
  // Appends what is still held when a line break ended the loop.
  flush();
  return true;
}

std::vector<std::string> ReadAllLines(const std::string& cp932Path) {
  std::ifstream in(platform::OsPath(cp932Path), std::ios::binary);
  // An unopened file leaves in false before the first read, so the list is empty.
  std::vector<std::string> lines;
  std::string line;
  while (in && ReadLine(in, line)) lines.push_back(line);
  return lines;
}

// The same test as PageEndAt in the mapped page scan, so counts and readers agree on page ends.
bool IsPageEnd(std::string_view line) {
  return line.size() >= 2 && (line[0] == 'E' || line[0] == 'e') && line[1] == ';';
}

bool IsPrintFileMagic(std::string_view firstLine) {
  return firstLine.substr(0, 10) == "*VELLOMAR*";
}

namespace {

std::string TrimBlanks(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

}  // namespace

// Case matters, and the key must start the line. A line shorter than the key compares unequal, and
// every line is searched, not only the header.
std::string HeaderValue(const std::vector<std::string>& lines, std::string_view key) {
  for (const std::string& line : lines) {
    if (line.compare(0, key.size(), key) == 0)
      return TrimBlanks(std::string_view(line).substr(key.size()));
  }
  return {};
}

// Streams the file and stops at the first match; an unopened file gives an empty string.
std::string HeaderValue(const std::string& cp932Path, std::string_view key) {
  std::ifstream in(platform::OsPath(cp932Path), std::ios::binary);
  std::string line;
  while (in && ReadLine(in, line)) {
    if (line.compare(0, key.size(), key) == 0)
      return TrimBlanks(std::string_view(line).substr(key.size()));
  }
  return {};
}

bool TryParseIntField(std::string_view field, int32_t& out) {
  std::string text = TrimBlanks(field);
  const char* p = text.c_str();
  bool negative = false;
  // A sign may come before "$", so "-$10" gives -16.
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int base = 10;
  if (*p == '$') {
    base = 16;
    ++p;
  }
  // Demands a digit at once, so an empty field, a lone "$" or a second sign fails here rather than
  // inside strtoull.
  if (!std::isxdigit(static_cast<unsigned char>(*p))) return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(p, &end, base);
  // Trailing characters such as "12a" or a decimal "1A", or a value past 64 bits, fail.
  if (*end != '\0' || errno == ERANGE) return false;
  if (base == 16) {
    if (value > 0xFFFFFFFFull) return false;
    // Hexadecimal takes all 32 bits as given, so "$FFFFFFFF" gives -1.
    int32_t v = static_cast<int32_t>(static_cast<uint32_t>(value));
    out = negative ? -v : v;
    return true;
  }
  // The negative limit is one larger, so "-2147483648" fits; the negation goes through int64_t so
  // it cannot overflow in int32_t.
  if (value > (negative ? 2147483648ull : 2147483647ull)) return false;
  out = negative ? static_cast<int32_t>(-static_cast<int64_t>(value)) : static_cast<int32_t>(value);
  return true;
}

int32_t ParseIntField(std::string_view field, int32_t defaultValue) {
  int32_t value;
  return TryParseIntField(field, value) ? value : defaultValue;
}

// Quotes are dropped anywhere, not just at field edges, so they cannot shield a ";". For example,
// T;"a;b" becomes keyword "T" with fields "a" and "b".
RecordCursor::RecordCursor(std::string_view line) {
  std::string text;
  text.reserve(line.size() + 1);
  for (char c : line) {
    if (c != '"') text += c;
  }
  // Closes the last field. An empty line becomes ";", giving an empty keyword and no fields.
  if (text.empty() || text.back() != ';') text += ';';
  size_t start = 0;
  bool first = true;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ';') continue;
    std::string field = text.substr(start, i - start);
    if (first) {
      keyword_ = platform::UpperAscii(field);
      first = false;
    } else {
      fields_.push_back(std::move(field));
    }
    start = i + 1;
  }
}

const std::string& RecordCursor::FirstField() {
  next_ = 0;
  return keyword_;
}

// Each call past the end gives kEmpty, so trailing fields a line leaves out read as empty.
const std::string& RecordCursor::NextField() {
  if (next_ >= fields_.size()) {
    ++next_;
    return kEmpty;
  }
  return fields_[next_++];
}

int32_t RecordCursor::NextInt(int32_t defaultValue) {
  return ParseIntField(NextField(), defaultValue);
}

std::string RecordCursor::NextUpper() {
  return platform::UpperAscii(NextField());
}

namespace {

// Built once on first use. Word i names palette entry i, in PaletteColour's order, and the two
// shading words carry numbers 40 and 41.
const std::vector<std::pair<std::string, ColourField>>& JapaneseWords() {
  static const std::vector<std::pair<std::string, ColourField>> words = [] {
    const char* names[16] = {"黒", "栗", "緑",   "黄緑", "濃紺", "紫", "暗青緑", "灰",
                             "銀", "赤", "濃緑", "青",   "赤紫", "空", "白",     "黄"};
    std::vector<std::pair<std::string, ColourField>> w;
    for (int i = 0; i < 16; ++i) w.push_back({Sjis(names[i]), {ColourField::Palette, i}});
    w.push_back({Sjis("薄網掛"), {ColourField::Setting, 40, ColourSetting::Netc1}});
    w.push_back({Sjis("濃網掛"), {ColourField::Setting, 41, ColourSetting::Netc2}});
    return w;
  }();
  return words;
}

// Matched without regard to ASCII case. Only the user colours have numbers (42, 43); the OCR words
// give 0.
const std::pair<const char*, ColourSetting> kLatinWords[] = {
    {"UCOLOR1", ColourSetting::User1},       {"UCOLOR2", ColourSetting::User2},
    {"OCRGREEN", ColourSetting::OcrGreen},   {"OCRBLUE", ColourSetting::OcrBlue},
    {"OCRBROWN", ColourSetting::OcrBrown},   {"OCRPINK", ColourSetting::OcrPink},
    {"OCRORANGE", ColourSetting::OcrOrange}, {"OCRVIOLET", ColourSetting::OcrViolet},
    {"OCRPURPLE", ColourSetting::OcrPurple},
};

}  // namespace

// Exact words come first, then the Latin words, then numbers. "20" gives System 5; 36 to 39,
// negatives and numbers above 43 give a Value.
ColourField ClassifyColour(std::string_view field) {
  for (const auto& [word, colour] : JapaneseWords()) {
    if (field == word) return colour;
  }
  for (const auto& [word, setting] : kLatinWords) {
    if (platform::SameTextAscii(field, word)) {
      int32_t number = setting == ColourSetting::User1   ? 42
                       : setting == ColourSetting::User2 ? 43
                                                         : 0;
      return {ColourField::Setting, number, setting};
    }
  }
  int32_t n;
  // An empty or unparseable field yields the default ColourField, kind Black.
  if (!TryParseIntField(field, n)) return {};
  if (n >= 0 && n <= 15) return {ColourField::Palette, n};
  if (n >= 16 && n <= 35) return {ColourField::System, n - 15};
  if (n == 40) return {ColourField::Setting, 40, ColourSetting::Netc1};
  if (n == 41) return {ColourField::Setting, 41, ColourSetting::Netc2};
  if (n == 42) return {ColourField::Setting, 42, ColourSetting::User1};
  if (n == 43) return {ColourField::Setting, 43, ColourSetting::User2};
  return {ColourField::Value, n};
}

int32_t PaletteColour(int index) {
  static const int32_t rgb[16][3] = {
      {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0}, {0, 0, 128}, {128, 0, 128},
      {0, 128, 128}, {128, 128, 128}, {192, 192, 192}, {255, 0, 0},   {0, 255, 0}, {0, 0, 255},
      {255, 0, 255}, {0, 255, 255},   {255, 255, 255}, {255, 255, 0}};
  // The mask keeps any index inside the table, so 17 reads entry 1. Red is the low byte: entry 9
  // gives 255, and entry 11 gives 16711680.
  const int32_t* c = rgb[index & 15];
  return c[0] + 256 * c[1] + 65536 * c[2];
}

// Only whole-word matches count, so "UB" is plain. "DU" sets both underline and doubleUnderline.
FontStyle StyleOf(std::string_view w) {
  FontStyle s;
  if (w == "B" || w == "BI" || w == "BU" || w == "BS" || w == "BIU" || w == "BIS") s.bold = true;
  if (w == "I" || w == "BI" || w == "IU" || w == "IS" || w == "BIU" || w == "BIS") s.italic = true;
  if (w == "U" || w == "BU" || w == "IU" || w == "BIU" || w == "DU") s.underline = true;
  if (w == "S" || w == "BS" || w == "IS" || w == "BIS") s.strikeOut = true;
  if (w == "DU") s.doubleUnderline = true;
  return s;
}

Alignment AlignmentOf(std::string_view word) {
  if (word == "CENTER" || word == "1") return Alignment::Center;
  if (word == "RIGHT" || word == "2") return Alignment::Right;
  return Alignment::Left;
}

bool IsValidPenStyle(int32_t style) {
  return style >= 0 && style <= 6;
}
bool IsValidFillStyle(int32_t style) {
  return style >= 0 && style <= 7;
}

const std::string& DefaultFace() {
  static const std::string face = Sjis("ＭＳ 明朝");
  return face;
}

bool VariableDefinition::IsLinePitch() const {
  return name == Sjis("行間") || name == "0";
}

// Fields in order: x, y, name, face, size, style, colour, background, alignment, width, once,
// centred. A missing x or y is 0 plus the offset.
std::optional<VariableDefinition> ParseDefinition(std::string_view line, int32_t dx, int32_t dy) {
  RecordCursor r(line);
  const std::string& keyword = r.FirstField();
  if (keyword != "&" && keyword != "$") return std::nullopt;
  VariableDefinition d;
  d.total = keyword == "$";
  d.x = r.NextInt() + dx;
  d.y = r.NextInt() + dy;
  d.name = r.NextUpper();
  d.face = r.NextField();
  if (d.face.empty()) d.face = DefaultFace();
  // An empty, unparseable or zero size falls back to 12.
  d.size = r.NextInt(0);
  if (d.size == 0) d.size = 12;
  d.style = r.NextUpper();
  d.colour = r.NextField();
  d.background = r.NextField();
  d.alignment = r.NextField();
  d.width = r.NextInt();
  // Only a field of exactly 1 sets once or centred.
  d.once = r.NextInt() == 1;
  d.centred = r.NextInt() == 1;
  return d;
}

}  // namespace engine
