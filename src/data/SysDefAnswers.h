// Where fnGetSysDef takes the SYSTEMINI entries and SYSREG settings from: a statement for each,
// or what one block read beforehand. The reading itself is the same for both.
#pragma once

#include <string>
#include <vector>

#include "core/SystemDef.h"
#include "data/RegValue.h"

namespace data {

class TDM;
class TIBQuery;
struct TSystemIniRec;

// One SYSREG setting as fnGetSysDef reads it.
struct SysRegRead {
  std::string code;  // CP932
  const std::string& type;
  int32_t opCode;
  std::string defaultText;  // CP932
};

class SysDefAnswers {
 public:
  virtual ~SysDefAnswers() = default;
  // GetSysIni: the entry of rec.REC; false when it could not be read.
  virtual bool SysIni(TSystemIniRec& rec) = 0;
  // funcGetSysReg: a missing setting is written with its default; value is kept on a failure.
  virtual void SysReg(const SysRegRead& read, TRegValue& value) = 0;
};

inline constexpr int kSysRegSettings = 29;

// The SYSDEF columns fnGetSysDef reads, in its order.
std::vector<std::string> SysDefColumnNames();
// The SYSREG settings, with the operator codes and defaults of these definitions (a default
// depends on the SYSDEF row's Reserve4).
std::vector<SysRegRead> SysRegReads(const core::TSystemDef& def);

// fnGetSysDef from its SYSDEF row on: the row on which SYSDEF stands, then the answers.
void ReadSystemDefinitions(core::TSystemDef& def, TIBQuery& sysdef, SysDefAnswers& answers);
// The same for an operator without a row: the row the first run writes, taken in memory.
void ReadNewSystemDefinitions(core::TSystemDef& def, SysDefAnswers& answers);

// The definitions read with one block, the missing settings written with one more; false, having
// written nothing, where anything is not as expected.
bool ReadSysDefAtOnce(TDM& dm, core::TSystemDef& def);

}  // namespace data
