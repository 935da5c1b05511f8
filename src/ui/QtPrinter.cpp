/*
 * Drives the current printer for the engine through one QPrinter and keeps it in step with a
 * DevMode record. Choosing a printer reads its state into the record (ReadBack). Apply writes the
 * record back onto the printer, and only does so when the record differs from what it last
 * applied. A job runs one QPainter on the printer from BeginJob to EndJob or AbortJob. Each page
 * gets a fresh PainterCanvas and the record's scale. StartEngine installs a printable-area
 * callback and, unless asked not to, a TVDBPrint over a backend that Printer() creates on first
 * use.
 */
#include "ui/QtPrinter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinterInfo>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "engine/EngineContext.h"
#include "engine/EngineState.h"
#include "engine/PageLocation.h"
#include "ui/FaceMap.h"
#include "ui/QtText.h"

namespace ui {

// HighResolution makes the printer work at its own device resolution rather than the screen's.
QtPrinterBackend::QtPrinterBackend() : printer_(QPrinter::HighResolution) {}

void QtPrinterBackend::RefreshPrinterList() {
  // The result is cached: listed_ makes PrinterNames query the scheduler only on its first call,
  // until RefreshPrinterList is called again.
  names_ = QPrinterInfo::availablePrinterNames();
  defaultName_ = QPrinterInfo::defaultPrinterName();
  listed_ = true;
}

const QStringList& QtPrinterBackend::PrinterNames() {
  if (!listed_) RefreshPrinterList();
  return names_;
}

void QtPrinterBackend::Choose(const QString& name) {
  // Choosing the printer in use again keeps its settings, and asks the scheduler nothing.
  if (!name.isEmpty() && name == printer_.printerName() && chosen_) return;
  // An empty name, as when no default printer exists, leaves the printer as it is but still marks
  // it chosen and reads it back.
  if (!name.isEmpty()) {
    printer_.setPrinterName(name);
    // Cleared so that the next ReadBack takes the new printer's own resolution before Apply can
    // change it.
    nativeResolution_ = 0;
  }
  chosen_ = true;
  ReadBack();
}

void QtPrinterBackend::SelectDefaultPrinter() {
  PrinterNames();
  // Called first so that defaultName_ is filled before it is used.
  Choose(defaultName_);
}

void QtPrinterBackend::SelectPrinter(int32_t index) {
  const QStringList& names = PrinterNames();
  // Any index outside the list, such as the -1 that QueueIndex or CurrentPrinterIndex return,
  // falls back to the default printer.
  if (index < 0 || index >= names.size()) {
    SelectDefaultPrinter();
    return;
  }
  Choose(names.at(index));
}

engine::PrintableSize QtPrinterBackend::PrintableArea() {
  const QRectF area = printer_.pageLayout().paintRect(QPageLayout::Millimeter);
  // The casts truncate toward zero, so a paint rect 209.9 mm wide gives 209.
  return {static_cast<int32_t>(area.width()), static_cast<int32_t>(area.height())};
}

void QtPrinterBackend::ReadBack() {
  // Clearing applied_ makes the next Apply push the record to the printer even if its values did
  // not change.
  applied_.reset();
  settings_.dmDeviceName = FromQ(printer_.printerName());
  const int id = printer_.pageLayout().pageSize().windowsId();
  // Sizes with no Windows id report 0 and are stored as paper code 9.
  settings_.dmPaperSize = id > 0 ? id : 9;
  settings_.dmOrientation = printer_.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
  settings_.dmCopies = printer_.copyCount();
  settings_.dmYResolution = printer_.resolution();
  // Taken only once per chosen printer, so a resolution that Apply sets later is never mistaken
  // for the printer's own.
  if (nativeResolution_ == 0) nativeResolution_ = printer_.resolution();
  // The printer's own colour and duplex setting (or the user's choice in a dialog), so that a
  // job never turns grey or single-sided behind the user's back.
  settings_.dmColor = printer_.colorMode() == QPrinter::Color ? 2 : 1;
  QPrinter::DuplexMode duplex = printer_.duplex();
  // An automatic duplex setting is resolved to the printer's default, so the record always holds
  // 1, 2 or 3.
  if (duplex == QPrinter::DuplexAuto) duplex = QPrinterInfo(printer_).defaultDuplexMode();
  settings_.dmDuplex = duplex == QPrinter::DuplexLongSide    ? 2
                       : duplex == QPrinter::DuplexShortSide ? 3
                                                             : 1;
}

int32_t QtPrinterBackend::CurrentPrinterIndex() {
  // indexOf gives -1 when the current printer's name is not in the list.
  return static_cast<int32_t>(PrinterNames().indexOf(printer_.printerName()));
}

std::vector<engine::PaperInfo> QtPrinterBackend::Papers() {
  QList<QPageSize> sizes = QPrinterInfo(printer_).supportedPageSizes();
  if (sizes.isEmpty()) {
    for (QPageSize::PageSizeId id : {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::JisB4,
                                     QPageSize::JisB5, QPageSize::Letter, QPageSize::Legal}) {
      sizes.append(QPageSize(id));
    }
  }
  std::vector<engine::PaperInfo> papers;
  for (const QPageSize& s : sizes) {
    const QSizeF mm = s.size(QPageSize::Millimeter);
    // Sizes are stored in tenths of a millimetre and rounded, so 210 mm becomes 2100; Apply
    // divides by 10 again.
    papers.push_back({s.windowsId(), FromQ(s.name()),
                      static_cast<int32_t>(std::lround(mm.width() * 10)),
                      static_cast<int32_t>(std::lround(mm.height() * 10))});
  }
  return papers;
}

void QtPrinterBackend::Apply() {
  // Layout asks for this on every resize; the printer is only touched when something changed.
  if (applied_ && *applied_ == settings_) return;
  applied_ = settings_;
  const engine::DevMode& d = settings_;
  // An explicit size is used only when DM_PAPERLENGTH is set and both dimensions are positive;
  // 2100 by 2970 gives 210 by 297 mm. Otherwise the paper code picks a standard size.
  QPageSize size =
      (d.dmFields & engine::DM_PAPERLENGTH) && d.dmPaperLength > 0 && d.dmPaperWidth > 0
          ? QPageSize(QSizeF(d.dmPaperWidth / 10.0, d.dmPaperLength / 10.0), QPageSize::Millimeter)
          : QPageSize(QPageSize::id(d.dmPaperSize));
  // If the size is not valid, the printer keeps its current page size.
  if (size.isValid()) printer_.setPageSize(size);
  printer_.setPageOrientation(d.dmOrientation == 2 ? QPageLayout::Landscape
                                                   : QPageLayout::Portrait);
  // A copy count of zero or less still prints one copy.
  printer_.setCopyCount(std::max(1, d.dmCopies));
  printer_.setCollateCopies(d.dmCollate == 1);
  // The inverse of ReadBack's coding: 2 means long side, 3 means short side, and any other value
  // means no duplex.
  printer_.setDuplex(d.dmDuplex == 2   ? QPrinter::DuplexLongSide
                     : d.dmDuplex == 3 ? QPrinter::DuplexShortSide
                                       : QPrinter::DuplexNone);
  // Only 1 means greyscale; every other value, 0 included, prints in colour.
  printer_.setColorMode(d.dmColor == 1 ? QPrinter::GrayScale : QPrinter::Color);
  // Print quality: dots per inch, or draft, low and medium as 150, 300 and 600; high is the
  // printer's own resolution.
  const int quality = d.dmPrintQuality > 0     ? d.dmPrintQuality
                      : d.dmPrintQuality == -1 ? 150
                      : d.dmPrintQuality == -2 ? 300
                      : d.dmPrintQuality == -3 ? 600
                                               : nativeResolution_;
  // For example, a quality of -2 gives 300. A quality of 0 uses nativeResolution_, and if that is
  // still 0 the resolution is left alone.
  if (quality > 0 && quality != printer_.resolution()) printer_.setResolution(quality);
}

void QtPrinterBackend::StartPageTransform() {
  // The transform is reset first, so the scale is not multiplied again on each new page.
  painter_.resetTransform();
  // The record's scale, as a printer driver applies it: from the page's origin.
  const int32_t scale = settings_.dmScale;
  // A scale of 50 draws at 0.5 in both directions; 0, negative values and 100 leave the transform
  // as it is.
  if (scale > 0 && scale != 100) painter_.scale(scale / 100.0, scale / 100.0);
}

QtPrinterBackend* EnginePrinter(engine::EngineContext& context) {
  // Returns null when there is no backend or when the backend is of another type.
  return dynamic_cast<QtPrinterBackend*>(context.printerBackend.get());
}

bool QtPrinterBackend::BeginJob(const std::string& title) {
  // Only one job can run at a time.
  if (painter_.isActive()) return false;
  // The record is applied before the painter begins, so the job starts with the record's page,
  // copies and resolution.
  Apply();
  printer_.setDocName(Q(title));
  // On failure no canvas is made, so PageCanvas throws.
  if (!painter_.begin(&printer_)) return false;
  painter_.setRenderHint(QPainter::TextAntialiasing);
  StartPageTransform();
  canvas_.emplace(painter_, true);
  page_ = 1;
  return true;
}

void QtPrinterBackend::NewPage() {
  if (!painter_.isActive()) return;
  printer_.newPage();
  // The page starts with the painter as a new job would have it.
  StartPageTransform();
  // Each page gets a new canvas built over the painter as it now stands.
  canvas_.emplace(painter_, true);
  ++page_;
}

void QtPrinterBackend::EndJob() {
  // The canvas is dropped first, so after the job PageCanvas throws.
  canvas_.reset();
  if (painter_.isActive()) painter_.end();
}

void QtPrinterBackend::AbortJob() {
  canvas_.reset();
  if (painter_.isActive()) {
    // The printer is aborted before the painter ends.
    printer_.abort();
    painter_.end();
  }
}

engine::Canvas& QtPrinterBackend::PageCanvas() {
  if (!canvas_) throw std::runtime_error("no print job");
  return *canvas_;
}

namespace {
// The context's printer, made when first asked for.
QtPrinterBackend& Printer(engine::EngineContext& context) {
  // The backend is created on first use. If a backend of another type is already there, the
  // reference dynamic_cast throws std::bad_cast.
  if (!context.printerBackend) context.printerBackend = std::make_unique<QtPrinterBackend>();
  return dynamic_cast<QtPrinterBackend&>(*context.printerBackend);
}
}  // namespace

void StartEngine(engine::EngineContext& context, EngineStart start) {
  engine::EngineStartUp(context);
  engine::EngineState& e = context.state;
  try {
    FillFontLists(e);
    // The printer (the print system's client) starts when it is first asked for.
    context.printableArea = [&context] {
      const engine::PrintableSize area = Printer(context).PrintableArea();
      return engine::PaperSizeMm{area.width, area.height};
    };
    // Without the printer, EngineReady is left as it was.
    if (start == EngineStart::WithoutPrinter) return;
    e.PrinterSettings = std::make_unique<engine::TVDBPrint>(Printer(context), context);
    e.PrinterSettings->SetTTOption(2);
    e.EngineReady = true;
  } catch (...) {
    e.EngineReady = false;
  }
}

int32_t QueueIndex(const std::string& queue) {
  // The scheduler is asked on each call rather than using a backend's cached list.
  const QStringList names = QPrinterInfo::availablePrinterNames();
  for (int32_t i = 0; i < static_cast<int32_t>(names.size()); ++i) {
    // The first name that matches, ignoring case, wins.
    if (names[i].compare(QString::fromStdString(queue), Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

}  // namespace ui
