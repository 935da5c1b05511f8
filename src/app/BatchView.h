// The main window in batch mode: every new status text goes to standard error.
#pragma once

#include <ostream>

#include "app/Form1.h"

namespace app {

class BatchView : public TForm1View {
 public:
  explicit BatchView(std::ostream& err) : err_(err) {}
  void StatusTextChanged(const std::string& text) override;

 private:
  std::ostream& err_;
};

// Memo1's lines in UTF-8, one per line.
void WriteMemoLines(const TForm1& form, std::ostream& out);

}  // namespace app
