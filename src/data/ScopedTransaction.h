// A transaction scope of the client layer: starts the transaction only when none is active,
// and ends only the one it started (or, when asked to, one that was active before it too).
// Left without an explicit end, it ends what it owns quietly: rolled back by default.
#pragma once

#include "data/IBDatabase.h"

namespace data {

class ScopedTransaction {
 public:
  // How the scope ends what it owns when it is left without Commit or Rollback.
  enum class Leave { RollingBack, Committing };
  // Which transaction the scope ends: only one it started, or also one already active.
  enum class Own { Started, Active };

  explicit ScopedTransaction(TIBTransaction& transaction, Leave leave = Leave::RollingBack,
                             Own own = Own::Started);
  ~ScopedTransaction();
  ScopedTransaction(const ScopedTransaction&) = delete;
  ScopedTransaction& operator=(const ScopedTransaction&) = delete;

  // Whether this scope started the transaction.
  bool Started() const { return started_; }
  // End what the scope owns; a database error propagates.
  void Commit();
  // Commits what the scope owns and leaves the transaction going for whoever comes next.
  void CommitRetaining();
  void Rollback();
  // Ends what the scope owns in a clean-up path: a database error is dropped.
  void EndQuietly(bool commit);

 private:
  bool Owns() const;
  TIBTransaction& transaction_;
  Leave leave_;
  bool started_ = false;
  bool owned_ = false;
};

}  // namespace data
