// What the check run came to for one catalogue entry, for the batch check's JSON document.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace app {

// An account the opening-balance check lists; every text is CP932.
struct TFoundAccount {
  std::string UserCode;    // USERCODE
  std::string Name;        // KNAME
  std::string Department;  // BCODE: an account is listed once per department
  bool operator==(const TFoundAccount&) const = default;
};

enum class TDatasetState {
  Skipped,       // no name or no data path: the run passes over the entry
  Checked,       // checked, nothing listed
  Findings,      // checked, accounts listed
  Unchecked,     // could not be checked
  NotConcerned,  // its data version (5 or below) predates the conversion
  NotSelected,   // registered, but the product's list leaves it out: never checked
};

// Where a dataset that could not be checked failed.
enum class TCheckStage { None, Connection, AccountingInformation, OpeningBalances };

struct TDatasetVisit {
  int REC = 0;
  std::string Name;  // ENTTEXT; every text is CP932
  std::string TradeName;
  std::string Period;  // as stored, with its blanks
  std::string DataPath;
  TDatasetState State = TDatasetState::Skipped;
  TCheckStage FailedAt = TCheckStage::None;
  std::string Why;        // the connection's failure
  std::string ReadError;  // a failed read's database error on one line, boxed or not
  // The message boxes shown while the entry was checked.
  struct TBox {
    std::string Caption, Text;
    bool operator==(const TBox&) const = default;
  };
  std::vector<TBox> Boxes;
  bool VersionRead = false;
  int VerMajor = 0, VerMinor1 = 0, VerMinor2 = 0;
  std::vector<TFoundAccount> Accounts;
  bool operator==(const TDatasetVisit&) const = default;
};

// An entry a worker has taken up and not yet handed on: what a stop that cannot wait for it
// names, with what the check may have written into its database by then.
struct TDatasetInHand {
  size_t Index = 0;                             // in the catalogue
  TDatasetVisit Entry;                          // its catalogue texts
  TCheckStage Stage = TCheckStage::Connection;  // the stage begun last
  // The accounting information was read: the default settings rows (ACCREG) that were
  // missing have been written.
  bool InformationRead = false;
  bool Done = false;  // the worker finished it; its result is not handed on yet
};

}  // namespace app
