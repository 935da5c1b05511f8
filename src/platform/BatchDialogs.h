// Dialogs without a window: each box goes to standard error as "[caption] text".
#pragma once

#include <ostream>

#include "platform/Dialogs.h"

namespace platform {

class BatchDialogs : public Dialogs {
 public:
  explicit BatchDialogs(std::ostream& err);

  void MessageBox(const std::string& text, const std::string& caption, MessageIcon icon) override;
  // Writes the question and takes its default answer.
  bool Question(const std::string& text, const std::string& caption, bool defaultYes) override;
  // Takes the default value, as OK would.
  std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                      const std::string& defaultValue) override;
  // Nobody can choose a file: cancelled.
  std::optional<std::string> OpenFileName(const std::string& caption, const std::string& folder,
                                          const std::string& filter) override;
  std::optional<std::string> SaveFileName(const std::string& caption, const std::string& folder,
                                          const std::string& fileName,
                                          const std::string& filter) override;

  // "[caption] text" in UTF-8, each CR, LF or CR LF of the text one line break.
  static std::string Format(const std::string& text, const std::string& caption);
  // The text with each CR, LF or CR LF as one LF.
  static std::string LfBreaks(const std::string& text);

 private:
  std::ostream& err_;
};

}  // namespace platform
