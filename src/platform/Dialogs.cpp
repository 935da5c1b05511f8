#include "platform/Dialogs.h"

#include <stdexcept>

#include "platform/Cp932.h"

namespace platform {
namespace {
Dialogs* current = nullptr;
}

Dialogs& CurrentDialogs() {
  if (!current) throw std::logic_error("no dialog service set");
  return *current;
}

void SetCurrentDialogs(Dialogs* dialogs) {
  current = dialogs;
}

void ShowInformation(const std::string& text) {
  CurrentDialogs().MessageBox(text, Sjis("情報"), MessageIcon::Information);
}

void ShowErrorBox(const std::string& text) {
  CurrentDialogs().MessageBox(text, Sjis("エラー"), MessageIcon::Error);
}

}  // namespace platform
