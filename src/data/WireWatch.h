// A bound on how long one call on a server connection may wait for its answer. The client
// library has none, so a server gone silent would hold a call (even the detach) for ever; a
// call past the bound has its connection's client side closed, and it fails as a lost
// connection does. An attachment, which has no connection to close yet, is bounded too: past
// its bound the sockets it opened are shut down.
#pragma once

namespace data {

class TIBDatabase;

// The watch's record of one connection: the deadline of its call in progress. A call arms and
// disarms it with two atomic stores, without a lock and without waking the watch, which sleeps
// until the earliest deadline it has seen or until a call begun after it looked could be due.
struct WireSlot;

// Held around each call that waits for the server.
class WireCall {
 public:
  explicit WireCall(TIBDatabase* database);
  ~WireCall();
  WireCall(const WireCall&) = delete;
  WireCall& operator=(const WireCall&) = delete;

 private:
  TIBDatabase* database_ = nullptr;  // set while the call is watched
  WireSlot* slot_ = nullptr;
};

// Held around an attachment to a server on the thread that attaches: the sockets the client
// library connects meanwhile on this thread are noted, and shut down once `seconds` have
// passed. The server freezing after the connection was made would otherwise hold the
// attachment for ever (the connect time-out covers only the connection itself).
class AttachCall {
 public:
  explicit AttachCall(int seconds);  // 0: not watched
  ~AttachCall();
  AttachCall(const AttachCall&) = delete;
  AttachCall& operator=(const AttachCall&) = delete;

  // Whether the attachment was cut off at its bound.
  bool CutOff() const;

 private:
  bool watched_ = false;
};

}  // namespace data
