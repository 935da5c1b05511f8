// Named text positions of form files ("&" lines) that "@" records of a print file fill,
// and the total fields ("$" lines), per form page.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Currency.h"

namespace engine {

struct TDataField {
  int32_t Count = 0;
  std::string Name;
  int32_t X = 0, Y = 0;
  std::string FontName;
  int32_t FontSize = 10;
  std::string FontStyle;
  int32_t Color = 0;
  int32_t Background = 0;
  int32_t Align = 0;
  int32_t Width = 0;  // entry 0: the line pitch
  int32_t Once = 0;
  int32_t Centre = 0;
  bool operator==(const TDataField&) const = default;
};

struct TTotalField {
  std::string Name;
  int32_t X = 0, Y = 0;
  platform::TCurrency Total;
  bool Found = false;
  bool operator==(const TTotalField&) const = default;
};

inline constexpr int kFormPages = 5;
inline constexpr int kFieldEntries = 202;

struct FormTables {
  std::array<std::array<TDataField, kFieldEntries>, kFormPages> Variables;
  std::array<std::array<TTotalField, kFieldEntries>, kFormPages> Totals;
  bool operator==(const FormTables&) const = default;
};

struct EngineContext;

// Reads a form file's "&" and "$" lines (at most five form pages) with the offset of
// the FORM record that places it, into the context's tables. Always true; failures are
// logged and raised.
bool HensuuYomikomi(EngineContext& context, const std::string& cp932Path, int32_t xOffset,
                    int32_t yOffset, double scaleY, double scaleX);

// The start of a page: counts and running totals of entries 0 to 100 of the form page.
void ResetPageCounts(FormTables& tables, int32_t formPage);

}  // namespace engine
