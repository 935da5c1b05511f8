// The printer object: the current CUPS printer through QPrinter, with the device-settings
// record TVDBPrint reads and changes.
#pragma once

#include <QPainter>
#include <QPrinter>
#include <optional>

#include "engine/VdbPrint.h"
#include "ui/PainterCanvas.h"

namespace engine {
struct EngineContext;
}

namespace ui {

class QtPrinterBackend : public engine::PrinterBackend, public engine::PrintJobDevice {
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
  engine::PrintJobDevice* Jobs() override { return this; }

  // Jobs: a painter on the printer from begin to end; the job's name is the title.
  bool BeginJob(const std::string& title) override;
  void NewPage() override;
  void EndJob() override;
  void AbortJob() override;
  bool JobActive() const override { return painter_.isActive(); }
  int32_t PageNumber() const override { return page_; }
  engine::Canvas& PageCanvas() override;
  int32_t PixelsPerInchX() const override { return printer_.logicalDpiX(); }
  int32_t PixelsPerInchY() const override { return printer_.logicalDpiY(); }
  // Takes what a printer dialog changed on the printer back into the settings record.
  void ReadBack();
  // The CUPS printers and the default one, asked of the scheduler once and again after
  // the user has been in a printer dialog.
  void RefreshPrinterList();
  const QStringList& PrinterNames();

 private:
  void Choose(const QString& name);
  // A page begins with the painter at the page's origin and the record's scale.
  void StartPageTransform();

  QPrinter printer_;
  int nativeResolution_ = 0;  // the chosen printer's own, for the "high" quality
  QStringList names_;
  QString defaultName_;
  bool listed_ = false;
  bool chosen_ = false;
  engine::DevMode settings_;
  std::optional<engine::DevMode> applied_;  // what the printer was last given
  QPainter painter_;
  std::optional<PainterCanvas> canvas_;
  int32_t page_ = 0;
};

// Engine start-up with the installed fonts and the printer-settings object; the engine
// is ready only when both exist. Without the printer, pages can be drawn (into images and
// PDF files) but not previewed or printed; the printer then starts only if a paper the engine
// does not know asks for its printable area.
enum class EngineStart { WithPrinter, WithoutPrinter };
void StartEngine(engine::EngineContext& context, EngineStart start = EngineStart::WithPrinter);

// The printer of the context's engine; null before StartEngine.
QtPrinterBackend* EnginePrinter(engine::EngineContext& context);

// The index of a printer queue in CUPS's list, its name matched in any case as CUPS does;
// -1 when there is none.
int32_t QueueIndex(const std::string& queue);

}  // namespace ui
