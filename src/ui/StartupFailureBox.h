// The box a window-mode start-up that fails shows before the program ends: a desktop user
// never sees standard error.
#pragma once

#include <QMessageBox>
#include <memory>
#include <string>

namespace ui {

// The box for the reason (CP932, as the start-up gives it); not shown yet.
std::unique_ptr<QMessageBox> StartupFailureBox(const std::string& cp932Reason);

}  // namespace ui
