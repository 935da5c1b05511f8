/*
 * CurrentDialogs picks the dialog service. On a thread with a Deferral installed it returns that
 * thread's deferring service; otherwise it returns the service the DialogsInUse scopes have left
 * in place. The deferring service records message boxes for replay and throws on anything that
 * needs an answer. BoxRecorder lists the message boxes it passes on and forwards every call to the
 * service that was current when it was built.
 */
#include "platform/Dialogs.h"

#include <stdexcept>

#include "platform/Cp932.h"
#include "platform/Deferral.h"

namespace platform {
namespace {
Dialogs* current = nullptr;

// A worker's boxes, shown later by the thread that owns the windows; a worker asks nothing.
class DeferringDialogs : public Dialogs {
 public:
  void MessageBox(const std::string& text, const std::string& caption, MessageIcon icon) override {
    // The lambda copies text, caption and icon, and looks up the service only when it is replayed,
    // on the replaying thread.
    ThreadDeferral()->Add([=] { CurrentDialogs().MessageBox(text, caption, icon); });
  }
  // A worker cannot wait for an answer, so every asking call throws logic_error.
  bool Question(const std::string&, const std::string&, bool) override { Refuse(); }
  std::optional<std::string> InputBox(const std::string&, const std::string&,
                                      const std::string&) override {
    Refuse();
  }
  std::optional<std::string> OpenFileName(const std::string&, const std::string&,
                                          const std::string&) override {
    Refuse();
  }
  std::optional<std::string> SaveFileName(const std::string&, const std::string&,
                                          const std::string&, const std::string&) override {
    Refuse();
  }

 private:
  [[noreturn]] static void Refuse() {
    throw std::logic_error("a worker thread cannot ask the user anything");
  }
};
}  // namespace

Dialogs& CurrentDialogs() {
  if (ThreadDeferral()) {
    static thread_local DeferringDialogs deferring;
    return deferring;
  }
  if (!current) throw std::logic_error("no dialog service set");
  return *current;
}

// current is one process-wide pointer, not a per-thread one; the scope restores the previous
// service on exit.
DialogsInUse::DialogsInUse(Dialogs& dialogs) : previous_(current) {
  current = &dialogs;
}

DialogsInUse::~DialogsInUse() {
  current = previous_;
}

// Every call forwards to the service that is current at construction.
BoxRecorder::BoxRecorder() : previous_(current) {}

Dialogs& BoxRecorder::Next() {
  if (!previous_) throw std::logic_error("no dialog service set");
  return *previous_;
}

void BoxRecorder::MessageBox(const std::string& text, const std::string& caption,
                             MessageIcon icon) {
  // The box is recorded before forwarding, so it stays on the list even if the forwarded call
  // throws.
  boxes_.push_back({caption, text});
  Next().MessageBox(text, caption, icon);
}

bool BoxRecorder::Question(const std::string& text, const std::string& caption, bool defaultYes) {
  return Next().Question(text, caption, defaultYes);
}

std::optional<std::string> BoxRecorder::InputBox(const std::string& caption,
                                                 const std::string& prompt,
                                                 const std::string& defaultValue) {
  return Next().InputBox(caption, prompt, defaultValue);
}

std::optional<std::string> BoxRecorder::OpenFileName(const std::string& caption,
                                                     const std::string& folder,
                                                     const std::string& filter) {
  return Next().OpenFileName(caption, folder, filter);
}

std::optional<std::string> BoxRecorder::SaveFileName(const std::string& caption,
                                                     const std::string& folder,
                                                     const std::string& fileName,
                                                     const std::string& filter) {
  return Next().SaveFileName(caption, folder, fileName, filter);
}

void ShowInformation(const std::string& text) {
  // The caption is turned into CP932 bytes, the form every kept string takes.
  CurrentDialogs().MessageBox(text, Sjis("情報"), MessageIcon::Information);
}

void ShowErrorBox(const std::string& text) {
  CurrentDialogs().MessageBox(text, Sjis("エラー"), MessageIcon::Error);
}

}  // namespace platform
