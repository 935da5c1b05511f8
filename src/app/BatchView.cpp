#include "app/BatchView.h"

#include "platform/Cp932.h"

namespace app {

void BatchView::StatusTextChanged(const std::string& text) {
  err_ << "status: " << platform::Cp932ToUtf8(text) << '\n' << std::flush;
}

void WriteMemoLines(const TForm1& form, std::ostream& out) {
  for (const std::string& line : form.Memo1()) out << platform::Cp932ToUtf8(line) << '\n';
  out << std::flush;
}

}  // namespace app
