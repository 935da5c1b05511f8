// The dialog service: modal message boxes, questions, the input box and file
// dialogs. Texts are CP932. Qt shows real windows; batch mode writes to
// standard error; tests answer from a script.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class MessageIcon { Information, Warning, Error, Question };

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A modal box with one "OK" button.
  virtual void MessageBox(const std::string& text, const std::string& caption,
                          MessageIcon icon) = 0;
  // A yes/no question; true for yes. defaultYes chooses the preselected answer.
  virtual bool Question(const std::string& text, const std::string& caption, bool defaultYes) = 0;
  // Returns the entered text, or nothing when cancelled.
  virtual std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                              const std::string& defaultValue) = 0;
  // filter: Windows-style "説明|*.vlm|..." pairs. Returns the chosen path, or nothing.
  virtual std::optional<std::string> OpenFileName(const std::string& caption,
                                                  const std::string& folder,
                                                  const std::string& filter) = 0;
  virtual std::optional<std::string> SaveFileName(const std::string& caption,
                                                  const std::string& folder,
                                                  const std::string& fileName,
                                                  const std::string& filter) = 0;
};

// The process-wide service: one per process, as the windows are, since every layer shows its
// boxes through it (a worker's go through its deferral).
Dialogs& CurrentDialogs();

// While it lives, the process's dialog service: the program installs its own at start for the
// whole run (a test around its case). The service it replaced comes back at its end. Made and
// ended on the thread that owns the windows.
class DialogsInUse {
 public:
  explicit DialogsInUse(Dialogs& dialogs);
  ~DialogsInUse();
  DialogsInUse(const DialogsInUse&) = delete;
  DialogsInUse& operator=(const DialogsInUse&) = delete;

 private:
  Dialogs* previous_;
};

// While it lives, the process's dialog service: it notes each message box (also one a worker's
// deferral replays) and passes everything on to the service it replaced. Made and ended on the
// thread that owns the windows, while no other thread shows anything but through a deferral.
class BoxRecorder : public Dialogs {
 public:
  struct Box {
    std::string caption, text;
  };
  BoxRecorder();
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;

  // The boxes noted since the last call.
  std::vector<Box> Take() { return std::exchange(boxes_, {}); }

  void MessageBox(const std::string& text, const std::string& caption, MessageIcon icon) override;
  bool Question(const std::string& text, const std::string& caption, bool defaultYes) override;
  std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                      const std::string& defaultValue) override;
  std::optional<std::string> OpenFileName(const std::string& caption, const std::string& folder,
                                          const std::string& filter) override;
  std::optional<std::string> SaveFileName(const std::string& caption, const std::string& folder,
                                          const std::string& fileName,
                                          const std::string& filter) override;

 private:
  Dialogs& Next();
  Dialogs* previous_;
  DialogsInUse inUse_{*this};
  std::vector<Box> boxes_;
};

// Caption "情報", information icon.
void ShowInformation(const std::string& text);
// Caption "エラー", error icon.
void ShowErrorBox(const std::string& text);

}  // namespace platform
