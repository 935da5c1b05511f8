/*
 * TVDBPrint reads and changes fields of the DevMode record that its PrinterBackend keeps, and
 * calls Apply after each change so the backend hands the record back to the printer. The settings
 * operations run their bodies through Guard, which logs any std::exception under the operation's
 * context name and returns a fallback, so callers never see the failure. The printer-object
 * operations from SelectPrinter on call the backend directly and let exceptions through. The
 * constructor logs a failure and then rethrows it.
 */
#include "engine/VdbPrint.h"

#include <exception>
#include <functional>

#include "engine/ErrorLog.h"

namespace engine {
namespace {

// Every operation logs a failure under its context and returns normally.
template <typename T>
T Guard(EngineContext& engine, const char* context, T fallback, const std::function<T()>& body) {
  // Only std::exception is caught; an exception of any other type leaves Guard without being
  // logged.
  try {
    return body();
  } catch (const std::exception& e) {
    LogFailureQuietly(engine, context, e.what());
  }
  return fallback;
}

void Guard(EngineContext& engine, const char* context, const std::function<void()>& body) {
  // The void overload reuses the value form with a dummy int result, so both kinds of operation
  // log the same way.
  Guard<int>(engine, context, 0, [&] {
    body();
    return 0;
  });
}

}  // namespace

TVDBPrint::TVDBPrint(PrinterBackend& printer, EngineContext& engine)
    : printer_(printer), engine_(engine) {
  try {
    printer_.SelectDefaultPrinter();
    // dmTTOption is set on the record first and reaches the printer only through the Apply that
    // follows. A failure in any of the three steps stops the object from being built.
    printer_.Settings().dmTTOption = 1;
    printer_.Apply();
  } catch (const std::exception& e) {
    LogFailureQuietly(engine_, "Vdb.Create", e.what());
    throw;
  }
}

int32_t TVDBPrint::GetPaperNumber(const std::string& name, int32_t length, int32_t defaultCode,
                                  int32_t width) {
  return Guard<int32_t>(engine_, "Vdb.GetPaperNumber", defaultCode, [&] {
    const std::vector<PaperInfo> papers = printer_.Papers();
    // The name is tried before the size; an empty name goes straight to the size search.
    if (!name.empty()) {
      for (const PaperInfo& p : papers) {
        if (p.name == name) return p.code;
      }
    }
    if (length > 0 && width > 0) {
      for (const PaperInfo& p : papers) {
        // Both bounds are strict, so a paper matches when each side is at most 9 units off; for
        // length 2970 the accepted lengths are 2961 to 2979. Length is compared with length and
        // width with width, with no swap for orientation.
        if (p.length > length - 10 && p.length < length + 10 && p.width > width - 10 &&
            p.width < width + 10) {
          return p.code;
        }
      }
    }
    return defaultCode;
  });
}

int32_t TVDBPrint::GetPaper() {
  return Guard<int32_t>(engine_, "Vdb.GetPaper", 0,
                        [&] { return printer_.Settings().dmPaperSize; });
}

void TVDBPrint::SetPaper(int32_t code) {
  Guard(engine_, "Vdb.SetPaper", [&] {
    printer_.Settings().dmPaperSize = code;
    printer_.Apply();
  });
}

void TVDBPrint::SetTTOption(int32_t option) {
  Guard(engine_, "Vdb.SetTTOption", [&] {
    printer_.Settings().dmTTOption = option;
    printer_.Apply();
  });
}

void TVDBPrint::SetUserPaperSize(int32_t length, int32_t width) {
  Guard(engine_, "Vdb.SetUserPaperSize", [&] {
    DevMode& d = printer_.Settings();
    d.dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
    d.dmPaperLength = length;
    d.dmPaperWidth = width;
    printer_.Apply();
  });
}

void TVDBPrint::ResetUserPaperSize() {
  Guard(engine_, "Vdb.ResetUserPaperSize", [&] {
    DevMode& d = printer_.Settings();
    // DM_PAPERSIZE stays set; only the two user-size bits are cleared and their values zeroed.
    d.dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
    d.dmPaperLength = 0;
    d.dmPaperWidth = 0;
    printer_.Apply();
  });
}

void TVDBPrint::GetDevMode(TPVLMDEF& b) {
  Guard(engine_, "Vdb.GetDevMode", [&] {
    const DevMode& d = printer_.Settings();
    b.DeviceName.Assign(d.dmDeviceName.substr(0, 32));
    b.FormName.Assign(d.dmFormName.substr(0, 32));
    b.PrinterNum = printer_.CurrentPrinterIndex();
    b.PaperLength = d.dmPaperLength;
    b.PaperWidth = d.dmPaperWidth;
    // dmOrientation 1 or 2 becomes 0 or 1.
    b.Orientation = d.dmOrientation - 1;
    b.Scale = d.dmScale;
    b.Copie = d.dmCopies;
    b.PrintQuality = d.dmPrintQuality;
    b.Duplex = d.dmDuplex;
    b.Collate = d.dmCollate;
    b.BinNum = d.dmDefaultSource;
    b.YResolution = d.dmYResolution;
    b.DevFields = d.dmFields;
  });
}

void TVDBPrint::SetDevMode(const TPVLMDEF& b) {
  Guard(engine_, "Vdb.SetDevMode", [&] {
    DevMode& d = printer_.Settings();
    d.dmFields |= DM_COLLATE;
    d.dmScale = b.Scale;
    d.dmCopies = b.Copie;
    // A zero in ColorMode, Duplex or PrintQuality keeps the current setting, while Scale, Copie
    // and Collate are always copied.
    if (b.ColorMode != 0) d.dmColor = b.ColorMode;
    if (b.Duplex != 0) d.dmDuplex = b.Duplex;
    d.dmCollate = b.Collate;
    if (b.PrintQuality != 0) d.dmPrintQuality = b.PrintQuality;
    printer_.Apply();
  });
}

void TVDBPrint::SelectPrinter(int32_t index) {
  printer_.SelectPrinter(index);
}

int32_t TVDBPrint::PrinterIndex() {
  return printer_.CurrentPrinterIndex();
}

int32_t TVDBPrint::Orientation() {
  // Any value other than 2 reads as portrait (0).
  return printer_.Settings().dmOrientation == 2 ? 1 : 0;
}

void TVDBPrint::SetOrientation(int32_t orientation) {
  printer_.Settings().dmOrientation = orientation == 1 ? 2 : 1;
  printer_.Apply();
}

void TVDBPrint::SetCopies(int32_t copies) {
  printer_.Settings().dmCopies = copies;
  printer_.Settings().dmFields |= DM_COPIES;
  printer_.Apply();
}

PrintableSize TVDBPrint::PrintableArea() {
  return printer_.PrintableArea();
}

}  // namespace engine
