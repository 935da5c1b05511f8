/*
 * Turns a failed check stage into the reason text. The database name and the engine's message are
 * converted from CP932 to UTF-8 and inserted as data, with or without a ": words" tail depending
 * on whether the message is empty.
 */
#include "app/UncheckedReason.h"

#include "platform/Cp932.h"

namespace app {

platform::Said UncheckedReason(TCheckStage stage, const std::string& where,
                               const std::string& why) {
  using platform::Data;
  using platform::Say;
  const platform::Said database = Data(platform::Cp932ToUtf8(where));
  // The engine's words are its own, in either language; a failure without words says none.
  const platform::Said words = Data(platform::Cp932ToUtf8(why));
  switch (stage) {
    case TCheckStage::AccountingInformation:
      return why.empty() ? Say("the accounting information could not be read from {1}", {database})
                         : Say("the accounting information could not be read from {1}: {2}",
                               {database, words});
    case TCheckStage::OpeningBalances:
      return why.empty()
                 ? Say("the opening balances could not be read from {1}", {database})
                 : Say("the opening balances could not be read from {1}: {2}", {database, words});
    // A failed connection and no stage both get the generic "could not be opened" wording below.
    case TCheckStage::Connection:
    case TCheckStage::None:
      break;
  }
  return why.empty() ? Say("the database {1} could not be opened", {database})
                     : Say("the database {1} could not be opened: {2}", {database, words});
}

// NAMED is inserted as data after conversion. REASON is inserted as already said, so its own
// wording stays intact.
platform::Said UncheckedLine(const std::string& named, const platform::Said& reason) {
  return platform::Say("{1} could not be checked: {2}",
                       {platform::Data(platform::Cp932ToUtf8(named)), reason});
}

}  // namespace app
