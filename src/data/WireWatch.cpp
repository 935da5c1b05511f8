#include "data/WireWatch.h"

#include <ibase.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "data/IBDatabase.h"

namespace data {
namespace {

using Clock = std::chrono::steady_clock;

// One thread for the process, started by the first watched call.
class Watch {
 public:
  static Watch& Instance() {
    static Watch watch;
    return watch;
  }

  // The handle is copied as the call begins: the owning thread's detach writes the handle
  // word, and the watch must never read it meanwhile.
  void Begin(TIBDatabase* database, isc_db_handle handle, Clock::time_point deadline) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_[database] = {deadline, handle};
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    changed_.notify_one();
  }

  void End(TIBDatabase* database) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.erase(database);
  }

  ~Watch() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
      if (calls_.empty()) {
        changed_.wait(lock);
        continue;
      }
      changed_.wait_for(lock, std::chrono::milliseconds(200));
      const Clock::time_point now = Clock::now();
      for (auto& [database, call] : calls_) {
        if (now < call.deadline) continue;
        // Closes the client side at once; the waiting call then fails with a network error.
        ISC_STATUS_ARRAY status;
        fb_cancel_operation(status, &call.handle, fb_cancel_abort);
        call.deadline = Clock::time_point::max();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  struct Call {
    Clock::time_point deadline;
    isc_db_handle handle;
  };
  std::map<TIBDatabase*, Call> calls_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace

WireCall::WireCall(TIBDatabase* database) {
  if (!database || database->LocalOnly || database->WireTimeout <= 0 || !database->Connected()) {
    return;
  }
  database_ = database;
  Watch::Instance().Begin(database, *database->Handle(),
                          Clock::now() + std::chrono::seconds(database->WireTimeout));
}

WireCall::~WireCall() {
  if (database_) Watch::Instance().End(database_);
}

}  // namespace data
