/*
 * Implements the scripted dialog service. Every call first appends a ShownDialog describing the
 * dialog, then answers from its own queue in first-in first-out order. When that queue is empty it
 * falls back to the default answer, the default value or a cancel. Open and save share
 * fileAnswers, so their answers are taken in the order the two kinds of dialog are shown.
 */
#include "support/ScriptedDialogs.h"

namespace testsupport {
namespace {

// Takes the front of the queue, or returns fallback and leaves an empty queue as it is.
template <typename T>
T Next(std::deque<T>& queue, T fallback) {
  if (queue.empty()) return fallback;
  T value = queue.front();
  queue.pop_front();
  return value;
}

}  // namespace

void ScriptedDialogs::MessageBox(const std::string& text, const std::string& caption,
                                 platform::MessageIcon icon) {
  // A message box has no answer; it is only recorded.
  shown.push_back({ShownDialog::Message, caption, text, icon});
}

bool ScriptedDialogs::Question(const std::string& text, const std::string& caption,
                               bool defaultYes) {
  shown.push_back({ShownDialog::Question, caption, text, platform::MessageIcon::Question});
  return Next(questionAnswers, defaultYes);
}

std::optional<std::string> ScriptedDialogs::InputBox(const std::string& caption,
                                                     const std::string& prompt,
                                                     const std::string& defaultValue) {
  shown.push_back(
      {ShownDialog::Input, caption, prompt, platform::MessageIcon::Information, defaultValue});
  // An empty inputAnswers gives the default value back, as if accepted; a queued nullopt is
  // returned as it is.
  return Next(inputAnswers, std::optional<std::string>(defaultValue));
}

std::optional<std::string> ScriptedDialogs::OpenFileName(const std::string& caption,
                                                         const std::string& folder,
                                                         const std::string&) {
  shown.push_back({ShownDialog::OpenFile, caption, folder});
  return Next(fileAnswers, std::optional<std::string>());
}

std::optional<std::string> ScriptedDialogs::SaveFileName(const std::string& caption,
                                                         const std::string& folder,
                                                         const std::string& fileName,
                                                         const std::string&) {
  // The filter is ignored; the folder and the file name are kept in one text joined by "|", e.g.
  // "/tmp|a.csv".
  shown.push_back({ShownDialog::SaveFile, caption, folder + "|" + fileName});
  return Next(fileAnswers, std::optional<std::string>());
}

}  // namespace testsupport
