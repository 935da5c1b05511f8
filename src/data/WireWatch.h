// A bound on how long one call on a server connection may wait for its answer. The client
// library has none, so a server gone silent would hold a call (even the detach) for ever; a
// call past the bound has its connection's client side closed, and it fails as a lost
// connection does.
#pragma once

namespace data {

class TIBDatabase;

// Held around each call that waits for the server.
class WireCall {
 public:
  explicit WireCall(TIBDatabase* database);
  ~WireCall();
  WireCall(const WireCall&) = delete;
  WireCall& operator=(const WireCall&) = delete;

 private:
  TIBDatabase* database_ = nullptr;  // set while the call is watched
};

}  // namespace data
