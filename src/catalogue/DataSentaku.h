// The catalogue of registered datasets (DATALIST and CHILD_DATALIST of the system
// database), held by the dataset selection holder TFDATASENTAKU.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/DateTime.h"

namespace catalogue {

struct TDataListRec {
  int32_t REC = -1;
  int32_t OperatorGroup = 0;
  std::string ENTTEXT;
  std::string SHOUGOU;
  int32_t NENDO = 0;
  std::string PeriodText;  // "yyyy/mm/dd ～ yyyy/mm/dd", empty without both dates
  platform::TDateTime KISHU = 0;
  platform::TDateTime KIMATU = 0;
  int32_t NETDRIVE = 0;
  std::string DataPath;  // folder of the dataset's database
  int32_t DATATYPE = 0;
  int32_t CODETYPE = 0;
  int32_t DATALOCK = 0;
  int32_t TANTOU = 0;
  int32_t VER_MAJOR = 0, VER_MINOR1 = 0, VER_MINOR2 = 0;
  std::string VER_TEXT;
  uint8_t GASSAN = 0;

  bool operator==(const TDataListRec&) const = default;
};

using TDataListArray = std::vector<TDataListRec>;

struct TDataSentakuRec {
  TDataListRec Data;
  int32_t ChildCount = 0;
  TDataListArray Children;

  bool operator==(const TDataSentakuRec&) const = default;
};

using TDataSentakuRecArray = std::vector<TDataSentakuRec>;

// The dataset selection holder. This tool never shows it; only its list is used.
class TFDATASENTAKU {
 public:
  // Reloads the list from the open system database; false when a database error (reported
  // here) left it incomplete.
  bool LoadDatasetList();
  // Index of the last entry; -1 for an empty list.
  int DatasetHigh() const { return static_cast<int>(list_.size()) - 1; }
  TDataSentakuRec GetDataset(int index) const { return list_.at(index); }
  // Whether the last load read the list at once.
  bool ListReadAtOnce = false;
  // The registered entries the list leaves out (shared ones not locked for sharing, and any
  // other drive kind), in REC order, from the open system database; nothing when they cannot
  // be read, which only the document misses.
  std::optional<std::vector<TDataListRec>> LoadNotSelected() const;

 private:
  TDataSentakuRecArray list_;
};

// The one holder, created by the program entry after the main window.
extern std::unique_ptr<TFDATASENTAKU> FDATASENTAKU;

// "yyyy/mm/dd ～ yyyy/mm/dd" in CP932; empty when either date is zero.
std::string PeriodText(platform::TDateTime kishu, platform::TDateTime kimatu);

}  // namespace catalogue
