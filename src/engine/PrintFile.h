// The print-file (*.vlm) and form-file (*.vlf) format: CP932 text, one record a line,
// fields ended by ";", pages closed by "E;". Readers take a page once into a list of
// lines and walk each record's fields with one moving cursor.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Reads the next line of a file: CR LF, LF or CR end a line, and a last line without
// a line end is a line too. False at the end of the file.
bool ReadLine(std::istream& in, std::string& line);
// Bytes of a line that ReadLine keeps; the rest of a longer line is passed over.
inline constexpr size_t kMaxLineBytes = 1 << 20;

// A whole file as lines (for small files and tests; renderers stream pages).
std::vector<std::string> ReadAllLines(const std::string& cp932Path);

// A line whose first two characters, upper-cased, are "E;".
bool IsPageEnd(std::string_view line);

// The first ten characters of the first line are "*VELLOMAR*".
bool IsPrintFileMagic(std::string_view firstLine);

// The keys of the print file's header: one line each, "*KEY=value", between the magic line
// and the closing line of asterisks.
namespace header {
inline constexpr std::string_view kPath = "*PATH=";
inline constexpr std::string_view kVersion = "*VERSION=";
inline constexpr std::string_view kDate = "*DATE=";
inline constexpr std::string_view kTitle = "*TITLE=";
inline constexpr std::string_view kFormFile = "*FORMFILE=";
inline constexpr std::string_view kPaperSize = "*PAPERSIZE=";
inline constexpr std::string_view kOutputPaper = "*OUTPUTPAPER=";
inline constexpr std::string_view kOrientation = "*ORIENTATION=";
inline constexpr std::string_view kTopMargin = "*TOPMARGIN=";
inline constexpr std::string_view kLeftMargin = "*LEFTMARGIN=";
inline constexpr std::string_view kFormTopMargin = "*FORMTOPMARGIN=";
inline constexpr std::string_view kFormLeftMargin = "*FORMLEFTMARGIN=";
inline constexpr std::string_view kNetColor1 = "*NETC1=";
inline constexpr std::string_view kNetColor2 = "*NETC2=";
inline constexpr std::string_view kUserColor1 = "*USERC1=";
inline constexpr std::string_view kUserColor2 = "*USERC2=";
inline constexpr std::string_view kFormPrint = "*FORMPRINT=";
inline constexpr std::string_view kCopies = "*COPIES=";
}  // namespace header

// The value of a header key such as header::kPaperSize: the rest of the first line that
// begins with the key exactly, without leading and trailing blanks; empty when absent.
std::string HeaderValue(const std::vector<std::string>& lines, std::string_view key);
std::string HeaderValue(const std::string& cp932Path, std::string_view key);

// An optionally signed decimal integer, or "$" and hexadecimal digits; else the default.
int32_t ParseIntField(std::string_view field, int32_t defaultValue = 0);
bool TryParseIntField(std::string_view field, int32_t& out);

// One record, split once: double quotes removed, a final ";" added when missing,
// fields split at ";". The keyword (first field) is upper-cased.
class RecordCursor {
 public:
  explicit RecordCursor(std::string_view line);

  // The keyword; rewinds the cursor to the first field after it.
  const std::string& FirstField();
  // The next field; empty once the fields are used up.
  const std::string& NextField();
  // The next field as an integer, with the field's default when empty or unparseable.
  int32_t NextInt(int32_t defaultValue = 0);
  // The next field upper-cased (ASCII letters, double-byte characters kept whole).
  std::string NextUpper();

  const std::string& Keyword() const { return keyword_; }
  size_t FieldCount() const { return fields_.size(); }  // after the keyword

 private:
  std::string keyword_;
  std::vector<std::string> fields_;
  size_t next_ = 0;
  static const std::string kEmpty;
};

// Colour words of the format, with their numbers (40 to 43 for the setting-bound words).
// Words without a number (the OCR colours) give the setting that names them.
enum class ColourSetting {
  None,
  Netc1,
  Netc2,
  User1,
  User2,
  OcrGreen,
  OcrBlue,
  OcrBrown,
  OcrPink,
  OcrOrange,
  OcrViolet,
  OcrPurple
};
struct ColourField {
  enum Kind { Palette, System, Setting, Value, Black } kind = Black;
  int32_t number = 0;  // palette index 0-15, system colour 1-20, or value
  ColourSetting setting = ColourSetting::None;
};
// What a colour field stands for: a palette entry, a system colour (16 to 35), a
// setting-bound word or number (40 to 43, OCR words), a colour value, or black.
ColourField ClassifyColour(std::string_view field);
// R + 256 G + 65536 B of palette entry 0 to 15.
int32_t PaletteColour(int index);

// Style letters: B, I, U, S, BI, BU, BS, IU, IS, BIU, BIS and DU; anything else is plain.
struct FontStyle {
  bool bold = false, italic = false, underline = false, strikeOut = false, doubleUnderline = false;
  bool operator==(const FontStyle&) const = default;
};
FontStyle StyleOf(std::string_view upperCasedWord);

enum class Alignment { Left, Center, Right };
// "CENTER" or "1", "RIGHT" or "2", anything else left; exact and case-sensitive.
Alignment AlignmentOf(std::string_view word);

// Pen styles 0 to 6 and fill styles 0 to 7 are the valid numbers.
bool IsValidPenStyle(int32_t style);
bool IsValidFillStyle(int32_t style);

// A form file's "&" (variable) or "$" (total field) line.
struct VariableDefinition {
  bool total = false;  // "$"
  int32_t x = 0, y = 0;
  std::string name;  // upper-cased
  std::string face;  // "ＭＳ 明朝" when empty
  int32_t size = 12;
  std::string style;  // upper-cased
  std::string colour;
  std::string background;
  std::string alignment;
  int32_t width = 0;
  bool once = false;
  bool centred = false;
  // "行間" or "0": the line pitch of the form page, held in width.
  bool IsLinePitch() const;
};
// Reads a definition line; nothing for any other line. (dx, dy) is the placement of the form.
std::optional<VariableDefinition> ParseDefinition(std::string_view line, int32_t dx = 0,
                                                  int32_t dy = 0);

// The face of a text record whose face field is empty, CP932.
const std::string& DefaultFace();

}  // namespace engine
