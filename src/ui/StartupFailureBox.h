// The box a window-mode start-up that fails shows before the program ends: a desktop user
// never sees standard error.
#pragma once

#include <QMessageBox>
#include <memory>

#include "app/StartupFailure.h"

namespace ui {

// The box for the failure: its headline, then what, where and what to do; not shown yet.
std::unique_ptr<QMessageBox> StartupFailureBox(const app::StartupFailure& failure);

}  // namespace ui
