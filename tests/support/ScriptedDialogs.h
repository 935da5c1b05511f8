// The dialog service for tests: records what was shown and answers from queues.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dialogs.h"

namespace testsupport {

struct ShownDialog {
  enum Kind { Message, Question, Input, OpenFile, SaveFile } kind;
  std::string caption;  // CP932
  std::string text;     // CP932; the prompt for an input box
  platform::MessageIcon icon = platform::MessageIcon::Information;
  std::string value = {};  // an input box's default value
};

class ScriptedDialogs : public platform::Dialogs {
 public:
  std::vector<ShownDialog> shown;
  std::deque<bool> questionAnswers;                     // empty: the default answer
  std::deque<std::optional<std::string>> inputAnswers;  // empty: the default value
  std::deque<std::optional<std::string>> fileAnswers;   // empty: cancelled

  void MessageBox(const std::string& text, const std::string& caption,
                  platform::MessageIcon icon) override;
  bool Question(const std::string& text, const std::string& caption, bool defaultYes) override;
  std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                      const std::string& defaultValue) override;
  std::optional<std::string> OpenFileName(const std::string& caption, const std::string& folder,
                                          const std::string& filter) override;
  std::optional<std::string> SaveFileName(const std::string& caption, const std::string& folder,
                                          const std::string& fileName,
                                          const std::string& filter) override;
};

// Installs a ScriptedDialogs as the current service for the life of the object.
class ScopedScriptedDialogs : public ScriptedDialogs {
 private:
  platform::DialogsInUse inUse_{*this};
};

}  // namespace testsupport
