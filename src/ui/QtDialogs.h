// The dialog service with real Qt windows.
#pragma once

#include <QString>

#include "platform/Dialogs.h"

namespace ui {

// Adapts the platform::Dialogs interface to Qt. Every override takes and returns std::string, and
// QtFilter turns a Windows-style filter string into the form Qt's file dialogs take.
class QtDialogs : public platform::Dialogs {
 public:
  void MessageBox(const std::string& text, const std::string& caption,
                  platform::MessageIcon icon) override;
  bool Question(const std::string& text, const std::string& caption, bool defaultYes) override;
  // The std::optional result can be empty, which is a different value from an engaged but empty
  // string.
  std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                      const std::string& defaultValue) override;
  std::optional<std::string> OpenFileName(const std::string& caption, const std::string& folder,
                                          const std::string& filter) override;
  std::optional<std::string> SaveFileName(const std::string& caption, const std::string& folder,
                                          const std::string& fileName,
                                          const std::string& filter) override;

  // "説明|*.vlm;*.vlf|すべて|*.*" as Qt's "説明 (*.vlm *.vlf);;すべて (*)".
  static QString QtFilter(const std::string& windowsFilter);
};

}  // namespace ui
