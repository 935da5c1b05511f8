/*
 * Implements the scope: the constructor settles ownership once, each ending call gives ownership
 * up before touching the transaction, and the destructor ends whatever is still owned in the way
 * Leave chose.
 */
#include "data/ScopedTransaction.h"

namespace data {

ScopedTransaction::ScopedTransaction(TIBTransaction& transaction, Leave leave, Own own)
    : transaction_(transaction), leave_(leave) {
  if (!transaction_.InTransaction()) {
    transaction_.StartTransaction();
    started_ = true;
  }
  // With Own::Active a transaction already running is owned too, so this scope commits or rolls
  // back work it did not start.
  owned_ = started_ || own == Own::Active;
}

ScopedTransaction::~ScopedTransaction() {
  try {
    EndQuietly(leave_ == Leave::Committing);
  } catch (...) {  // a destructor may not throw; the failure being unwound is the one that counts
  }
}

bool ScopedTransaction::Owns() const {
  // Also checks InTransaction, so a transaction that has already ended is not ended a second time.
  return owned_ && transaction_.InTransaction();
}

void ScopedTransaction::Commit() {
  if (!Owns()) return;
  // Ownership is cleared before the call, so if Commit throws, the destructor does not try to end
  // the transaction again.
  owned_ = false;
  transaction_.Commit();
}

void ScopedTransaction::CommitRetaining() {
  if (!Owns()) return;
  owned_ = false;
  transaction_.CommitRetaining();
}

void ScopedTransaction::Rollback() {
  if (!Owns()) return;
  owned_ = false;
  transaction_.Rollback();
}

void ScopedTransaction::EndQuietly(bool commit) {
  if (!Owns()) return;
  owned_ = false;
  data::EndQuietly(transaction_, commit);
}

}  // namespace data
