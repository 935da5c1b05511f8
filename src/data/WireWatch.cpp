#include "data/WireWatch.h"

#include <dlfcn.h>
#include <ibase.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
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

  // The handle is copied as the call begins: the owning thread's detach writes the handle
  // word, and the watch must never read it meanwhile.
  void Begin(TIBDatabase* database, isc_db_handle handle, Clock::time_point deadline) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_[database] = {deadline, handle, false};
    Started();
  }

  // Whether the call was cancelled for want of an answer.
  bool End(TIBDatabase* database) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = calls_.find(database);
    const bool cancelled = found != calls_.end() && found->second.cancelled;
    if (found != calls_.end()) calls_.erase(found);
    return cancelled;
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
      if (calls_.empty() && attaches_.empty()) {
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
        call.cancelled = true;
      }
      for (auto& [attach, a] : attaches_) {
        if (a.cutOff || now < a.deadline) continue;
        // The waiting attachment reads the end of its connection and fails.
        for (const Socket& s : a.sockets) ShutDown(s);
        a.cutOff = true;
      }
    }
  }

  struct Call {
    Clock::time_point deadline;
    isc_db_handle handle;
    bool cancelled = false;
  };

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<TIBDatabase*, Call> calls_;
  std::map<const AttachCall*, Attach> attaches_;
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
  if (database_ && Watch::Instance().End(database_)) database_->NoteWireTimeout();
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
