/*
 * Converts between the text a setting is stored as and a typed TRegValue, choosing the conversion
 * by comparing the type name the caller passes with five CP932 names. RegValueFromText never
 * fails: text that does not parse as the named type becomes that kind's zero value, and an unknown
 * type name becomes a Text value. RegTextFromValue goes the other way and reports an unknown type
 * name by returning false. Each factory sets kind and the one field that kind uses, leaving the
 * others at their defaults.
 */
#include "data/RegValue.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/Cp932.h"

namespace data {

using platform::Sjis;

// kind keeps its default, Text.
TRegValue TRegValue::OfText(std::string t) {
  TRegValue v;
  v.text = std::move(t);
  return v;
}
TRegValue TRegValue::OfBoolean(bool b) {
  TRegValue v;
  v.kind = Kind::Boolean;
  v.boolean = b;
  return v;
}
TRegValue TRegValue::OfDate(platform::TDateTime d) {
  TRegValue v;
  v.kind = Kind::Date;
  v.date = d;
  return v;
}
TRegValue TRegValue::OfInteger(int32_t i) {
  TRegValue v;
  v.kind = Kind::Integer;
  v.integer = i;
  return v;
}
TRegValue TRegValue::OfCurrency(platform::TCurrency c) {
  TRegValue v;
  v.kind = Kind::Currency;
  v.currency = c;
  return v;
}

const std::string& TypeText() {
  // A function-local static is built on the first call, so comparisons against it do not depend on
  // the order in which statics in other files are initialized.
  static const std::string s = Sjis("文字");
  return s;
}
const std::string& TypeBoolean() {
  static const std::string s = Sjis("論理");
  return s;
}
const std::string& TypeDate() {
  static const std::string s = Sjis("日付");
  return s;
}
const std::string& TypeInteger() {
  static const std::string s = Sjis("整数");
  return s;
}
const std::string& TypeCurrency() {
  static const std::string s = Sjis("金額");
  return s;
}

namespace {

// A 32-bit decimal integer with an optional sign and leading blanks; anything else fails.
bool ParseInt32(const std::string& text, int32_t& out) {
  // Leading spaces are skipped and an all-blank text fails; the first character must be a digit,
  // or a sign directly followed by one, which rejects input such as a tab before the digits that
  // strtoll would otherwise skip.
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  const char* begin = text.c_str() + i;
  if (*begin == '+' || *begin == '-') {
    if (begin[1] < '0' || begin[1] > '9') return false;
  } else if (*begin < '0' || *begin > '9') {
    return false;
  }
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(begin, &end, 10);
  // Anything after the digits fails, trailing spaces included, so "12 " fails; "2147483648" fails
  // on the range check, and values beyond long long fail on ERANGE.
  if (*end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// "yyyy/m/d" in the short date format of a Japanese system.
bool ParseDate(const std::string& text, platform::TDateTime& out) {
  int y, m, d, used = 0;
  // %n records how many characters were consumed so the tail can be checked; %d also skips blanks
  // before each number, so "2024/ 3/ 5" is accepted.
  if (std::sscanf(text.c_str(), " %d/%d/%d%n", &y, &m, &d, &used) != 3) return false;
  // Only spaces may follow the day.
  if (text.find_first_not_of(' ', used) != std::string::npos) return false;
  // The day must fall within what platform::DaysInMonth gives for that year and month, so
  // "2023/2/30" fails.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > platform::DaysInMonth(y, m)) {
    return false;
  }
  out = platform::EncodeDate(y, m, d);
  return true;
}

}  // namespace

TRegValue RegValueFromText(std::string text, const std::string& typeName, BooleanRule rule) {
  // An empty text becomes " ", which a Text value keeps and which fails every other parse, giving
  // false, 0 or an empty amount.
  if (text.empty()) text = " ";
  TRegValue v;
  if (typeName == TypeText()) {
    v = TRegValue::OfText(text);
  } else if (typeName == TypeBoolean()) {
    // With UpperCaseOnly only exactly "TRUE" is true; with AnyCase "true" and "True" are as well.
    // Any other text is false.
    v = TRegValue::OfBoolean(
        rule == BooleanRule::UpperCaseOnly ? text == "TRUE" : platform::UpperAscii(text) == "TRUE");
  } else if (typeName == TypeDate()) {
    platform::TDateTime d = 0;
    // A date that does not parse reads as 0, which RegTextFromValue writes back as an empty text.
    if (!ParseDate(text, d)) d = 0;
    v = TRegValue::OfDate(d);
  } else if (typeName == TypeInteger()) {
    int32_t i = 0;
    if (!ParseInt32(text, i)) i = 0;
    v = TRegValue::OfInteger(i);
  } else if (typeName == TypeCurrency()) {
    platform::TCurrency c;
    // A text that does not parse gives a default-constructed amount.
    if (!platform::TCurrency::TryParse(text, c)) c = {};
    v = TRegValue::OfCurrency(c);
  } else {
    // The result has kind Text, so a caller sees this message instead of a typed value.
    v = TRegValue::OfText("Data Type Error");
  }
  return v;
}

bool RegTextFromValue(const TRegValue& value, const std::string& typeName, std::string& text) {
  if (typeName == TypeText()) {
    text = value.text;
  } else if (typeName == TypeBoolean()) {
    text = value.boolean ? "TRUE" : "FALSE";
  } else if (typeName == TypeDate()) {
    // A zero date is written as empty text, matching the 0 that a date failing to parse reads as.
    if (value.date == 0) {
      text.clear();
    } else {
      platform::CalendarDate d = platform::DecodeDate(value.date);
      char buffer[32];
      // Zero-padded, so 2024, 3, 5 gives "2024/03/05", which ParseDate reads back because %d
      // accepts leading zeros.
      std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d", d.year, d.month, d.day);
      text = buffer;
    }
  } else if (typeName == TypeInteger()) {
    text = std::to_string(value.integer);
  } else if (typeName == TypeCurrency()) {
    text = value.currency.ToString();
  } else {
    // text is left as it was.
    return false;
  }
  return true;
}

}  // namespace data
