// Where the accounting information's lookups take their answers from: a statement for each,
// or what a few statements read beforehand. The reading itself is the same for both.
#pragma once

#include <string>

#include "data/RegValue.h"

namespace data {

struct TACCINF;
class TDM;

// An answer that the statements read beforehand cannot give: the dataset is read statement by
// statement instead.
struct AnswerUnknown {};

class AccInfoAnswers {
 public:
  virtual ~AccInfoAnswers() = default;
  // The name in column PLUSNAME of ACCTOTALNAME for the group.
  virtual std::string PlusName(const std::string& group) = 0;
  // The account code and user code of the account of that name; empty when there is none.
  virtual void SystemCode(const std::string& name, std::string& kcode, std::string& userCode) = 0;
  virtual std::string UserCode(const std::string& kcode) = 0;
  // Entry 1 of the holders and passwords: TUSIN_ID row 1.
  virtual void TusinId(TACCINF& a) = 0;
  // An ACCREG setting; a missing one is written with its default.
  virtual void Setting(const std::string& group, const std::string& code,
                       const std::string& typeName, const std::string& defaultText,
                       TRegValue& value) = 0;
  // The newest ACCVERSION row.
  virtual void Version(TACCINF& a) = 0;
};

// The ACCREG settings the accounting information reads, in the order it reads them.
struct DatasetSetting {
  const char* group;  // UTF-8
  const char* code;   // UTF-8
  const std::string& (*type)();
  const char* defaultText;
};
inline constexpr int kDatasetSettings = 13;
extern const DatasetSetting kDatasetSettingList[kDatasetSettings];

// The names of the system accounts looked up, and the groups of the totals' names.
inline constexpr int kSystemAccountNames = 16;
extern const char* const kSystemAccountNameList[kSystemAccountNames];
inline constexpr int kPlusNameGroups = 5;
extern const char* const kPlusNameGroupList[kPlusNameGroups];

class TIBQuery;

// Steps 3 to 12 of fnGetAccInfo: the ACCDEF1 row on which ACCDEF1 stands, and the answers.
void ReadAccInfo(TDM& dm, TACCINF& a, TIBQuery& accdef1, AccInfoAnswers& answers);

// The accounting information read with a few statements, the missing settings written with
// one; false, having written nothing, where anything is not as expected.
bool ReadAccInfoAtOnce(TDM& dm, TACCINF& a);

}  // namespace data
