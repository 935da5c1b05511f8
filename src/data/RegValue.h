// Typed setting values of the SYSREG and ACCREG stores, kept there as text with a type name.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Currency.h"
#include "platform/DateTime.h"

namespace data {

struct TRegValue {
  enum class Kind { Text, Boolean, Date, Integer, Currency } kind = Kind::Text;
  std::string text;
  bool boolean = false;
  platform::TDateTime date = 0;
  int32_t integer = 0;
  platform::TCurrency currency;

  static TRegValue OfText(std::string t);
  static TRegValue OfBoolean(bool b);
  static TRegValue OfDate(platform::TDateTime d);
  static TRegValue OfInteger(int32_t i);
  static TRegValue OfCurrency(platform::TCurrency c);
};

// The five type names, CP932: "文字", "論理", "日付", "整数", "金額".
const std::string& TypeText();
const std::string& TypeBoolean();
const std::string& TypeDate();
const std::string& TypeInteger();
const std::string& TypeCurrency();

enum class BooleanRule { UpperCaseOnly, AnyCase };  // SYSREG, ACCREG

// Text to value by the type name the caller passes; an empty text reads as " ".
// Another type name gives the text "Data Type Error".
TRegValue RegValueFromText(std::string text, const std::string& typeName, BooleanRule rule);

// Value to text; nothing for another type name (the stored text becomes NULL).
bool RegTextFromValue(const TRegValue& value, const std::string& typeName, std::string& text);

}  // namespace data
