/*
 * BatchDialogs stands in for the dialog service when no window can be shown. Every box is written
 * to the given stream as one UTF-8 line and flushed, questions and input boxes take their
 * defaults, and file choosers report a cancel.
 */
#include "platform/BatchDialogs.h"

#include "platform/Cp932.h"

namespace platform {

BatchDialogs::BatchDialogs(std::ostream& err) : err_(err) {}

std::string BatchDialogs::LfBreaks(const std::string& text) {
  std::string body;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      body += '\n';
      // A CR followed by LF is consumed as one break, and a lone LF passes through unchanged.
      // Scanning CP932 byte by byte is sound here because trail bytes start at 0x40, above CR and
      // LF.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      body += text[i];
    }
  }
  return body;
}

std::string BatchDialogs::Format(const std::string& text, const std::string& caption) {
  return "[" + Cp932ToUtf8(caption) + "] " + Cp932ToUtf8(LfBreaks(text)) + "\n";
}

void BatchDialogs::MessageBox(const std::string& text, const std::string& caption, MessageIcon) {
  err_ << Format(text, caption) << std::flush;
}

bool BatchDialogs::Question(const std::string& text, const std::string& caption, bool defaultYes) {
  err_ << Format(text, caption) << std::flush;
  return defaultYes;
}

std::optional<std::string> BatchDialogs::InputBox(const std::string& caption,
                                                  const std::string& prompt,
                                                  const std::string& defaultValue) {
  err_ << Format(prompt, caption) << std::flush;
  return defaultValue;
}

std::optional<std::string> BatchDialogs::OpenFileName(const std::string&, const std::string&,
                                                      const std::string&) {
  return std::nullopt;
}

std::optional<std::string> BatchDialogs::SaveFileName(const std::string&, const std::string&,
                                                      const std::string&, const std::string&) {
  return std::nullopt;
}

}  // namespace platform
