// The printer object: the current CUPS printer through QPrinter, with the device-settings
// record TVDBPrint reads and changes.
#pragma once

#include <QPrinter>
#include <optional>

#include "engine/VdbPrint.h"

namespace ui {

class QtPrinterBackend : public engine::PrinterBackend {
 public:
  QtPrinterBackend();
  void SelectDefaultPrinter() override;
  void SelectPrinter(int32_t index) override;
  int32_t CurrentPrinterIndex() override;
  engine::PrintableSize PrintableArea() override;
  // The printer's papers; with no printer installed, the standard paper sizes.
  std::vector<engine::PaperInfo> Papers() override;
  engine::DevMode& Settings() override { return settings_; }
  void Apply() override;
  QPrinter& Printer() { return printer_; }
  // Takes what a printer dialog changed on the printer back into the settings record.
  void ReadBack();

 private:
  QPrinter printer_;
  engine::DevMode settings_;
  std::optional<engine::DevMode> applied_;  // what the printer was last given
};

// Engine start-up with the installed fonts and the printer-settings object; the engine
// is ready only when both exist.
void StartEngine();

// The printer object of the engine; null before StartEngine.
QtPrinterBackend* EnginePrinter();

}  // namespace ui
