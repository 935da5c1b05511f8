#include "data/WireWatch.h"

#include <dlfcn.h>
#include <ibase.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "data/IBDatabase.h"

namespace data {
namespace {

using Clock = std::chrono::steady_clock;

// A socket an attachment connected, with the peer it was connected to.
struct Socket {
  int fd;
  sockaddr_storage peer;
  socklen_t length;
};

struct Attach {
  Clock::time_point deadline;
  std::vector<Socket> sockets;
  bool cutOff = false;
};

}  // namespace

struct WireSlot {
  explicit WireSlot(int s) : seconds(s) {}
  const int seconds;
  // Nanoseconds of the steady clock: the call's deadline; 0 no call; kCancelled once the watch
  // took the call over to cancel it.
  std::atomic<int64_t> deadline{0};
  // The connection's handle as the call began: the owning thread's detach writes the handle
  // word, and the watch must never read it meanwhile.
  std::atomic<isc_db_handle> handle{0};
  // Held by the watch while it cancels: a call that ends cancelled waits for it, so that the
  // cancel never reaches the connection's next call.
  std::mutex cancelling;
};

namespace {

constexpr int64_t kCancelled = -1;

int64_t Nanoseconds(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// The attachment the calling thread is making, for the connect() below.
thread_local const AttachCall* currentAttach = nullptr;

// Shuts the socket down if it is still the one the attachment connected: the number may have
// been closed and given to another file meanwhile.
void ShutDown(const Socket& s) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (getpeername(s.fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return;
  if (length != s.length || std::memcmp(&peer, &s.peer, length) != 0) return;
  shutdown(s.fd, SHUT_RDWR);
}

// One thread for the process, started by the first watched call.
class Watch {
 public:
  static Watch& Instance() {
    static Watch watch;
    return watch;
  }

  // A connection whose calls are watched from now on; its slot is dropped once its database
  // lets go of it.
  void Add(const std::shared_ptr<WireSlot>& slot) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(slots_, [](const std::shared_ptr<WireSlot>& s) { return s.use_count() == 1; });
    slots_.push_back(slot);
    Started();
  }

  void BeginAttach(const AttachCall* attach, Clock::time_point deadline) {
    std::lock_guard<std::mutex> lock(mutex_);
    attaches_[attach] = {deadline, {}, false};
    Started();
  }

  void Connected(const AttachCall* attach, const Socket& socket) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = attaches_.find(attach);
    if (found == attaches_.end()) return;
    found->second.sockets.push_back(socket);
    // Connected after its bound: cut off at once.
    if (found->second.cutOff) ShutDown(socket);
  }

  bool CutOff(const AttachCall* attach) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = attaches_.find(attach);
    return found != attaches_.end() && found->second.cutOff;
  }

  void EndAttach(const AttachCall* attach) {
    std::lock_guard<std::mutex> lock(mutex_);
    attaches_.erase(attach);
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
  void Started() {
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    changed_.notify_one();
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
      if (slots_.empty() && attaches_.empty()) {
        changed_.wait(lock);
        continue;
      }
      const Clock::time_point now = Clock::now();
      // A call begun after this look is due no sooner than its connection's time-out from now.
      Clock::time_point wake = Clock::time_point::max();
      for (const std::shared_ptr<WireSlot>& slot : slots_) {
        wake = std::min(wake, now + std::chrono::seconds(slot->seconds));
        const int64_t deadline = slot->deadline.load(std::memory_order_acquire);
        if (deadline <= 0) continue;
        if (Nanoseconds(now) < deadline) {
          wake = std::min(wake, Clock::time_point(std::chrono::nanoseconds(deadline)));
          continue;
        }
        std::lock_guard<std::mutex> cancelling(slot->cancelling);
        int64_t expected = deadline;
        if (!slot->deadline.compare_exchange_strong(expected, kCancelled)) continue;
        // Closes the client side at once; the waiting call then fails with a network error.
        ISC_STATUS_ARRAY status;
        isc_db_handle handle = slot->handle.load();
        fb_cancel_operation(status, &handle, fb_cancel_abort);
      }
      for (auto& [attach, a] : attaches_) {
        if (a.cutOff) continue;
        if (now < a.deadline) {
          wake = std::min(wake, a.deadline);
          continue;
        }
        // The waiting attachment reads the end of its connection and fails.
        for (const Socket& s : a.sockets) ShutDown(s);
        a.cutOff = true;
      }
      if (wake == Clock::time_point::max()) {
        changed_.wait(lock);
      } else {
        changed_.wait_until(lock, wake);
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::shared_ptr<WireSlot>> slots_;
  std::map<const AttachCall*, Attach> attaches_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace

WireCall::WireCall(TIBDatabase* database) {
  if (!database || database->LocalOnly || database->WireTimeout <= 0 || !database->Connected()) {
    return;
  }
  std::shared_ptr<WireSlot>& slot = database->WireWatchSlot();
  if (!slot || slot->seconds != database->WireTimeout) {
    slot = std::make_shared<WireSlot>(database->WireTimeout);
    Watch::Instance().Add(slot);
  }
  database_ = database;
  slot_ = slot.get();
  slot_->handle.store(*database->Handle(), std::memory_order_relaxed);
  slot_->deadline.store(Nanoseconds(Clock::now() + std::chrono::seconds(database->WireTimeout)),
                        std::memory_order_release);
}

WireCall::~WireCall() {
  if (!slot_) return;
  if (slot_->deadline.exchange(0, std::memory_order_acq_rel) != kCancelled) return;
  // Cancelled for want of an answer: once the watch is done with the connection.
  { std::lock_guard<std::mutex> wait(slot_->cancelling); }
  database_->NoteWireTimeout();
}

AttachCall::AttachCall(int seconds) {
  if (seconds <= 0) return;
  watched_ = true;
  Watch::Instance().BeginAttach(this, Clock::now() + std::chrono::seconds(seconds));
  currentAttach = this;
}

AttachCall::~AttachCall() {
  if (!watched_) return;
  currentAttach = nullptr;
  Watch::Instance().EndAttach(this);
}

bool AttachCall::CutOff() const {
  return watched_ && Watch::Instance().CutOff(this);
}

}  // namespace data

// The client library's connect(), seen on the way: the sockets an attachment opens on its
// thread are noted for its watch. Everything else passes straight through.
extern "C" int connect(int fd, const sockaddr* address, socklen_t length) {
  using Connect = int (*)(int, const sockaddr*, socklen_t);
  static const Connect real = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
  if (const data::AttachCall* attach = data::currentAttach) {
    data::Socket s{fd, {}, 0};
    if (address && length <= sizeof s.peer) {
      std::memcpy(&s.peer, address, length);
      s.length = length;
      data::Watch::Instance().Connected(attach, s);
    }
  }
  return real(fd, address, length);
}
