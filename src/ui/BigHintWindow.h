// TBigHintWindow: the program's tooltip look, a larger bold face like the product's
// "System" hint font. Installed once at start; every tooltip of the program uses it.
#pragma once

namespace ui {

void InstallBigHintWindow();

}  // namespace ui
