// TVDBPrint: the printer-settings object. It reads and changes the current printer's
// device settings (a record with the fields of the platform's DEVMODE) and knows its
// papers; the platform side keeps the record and applies it to the real printer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/PrintJob.h"
#include "engine/RunBlock.h"

namespace engine {

struct EngineContext;

// Bits of dmFields.
enum : int32_t {
  DM_ORIENTATION = 0x1,
  DM_PAPERSIZE = 0x2,
  DM_PAPERLENGTH = 0x4,
  DM_PAPERWIDTH = 0x8,
  DM_SCALE = 0x10,
  DM_COPIES = 0x100,
  DM_DEFAULTSOURCE = 0x200,
  DM_PRINTQUALITY = 0x400,
  DM_COLOR = 0x800,
  DM_DUPLEX = 0x1000,
  DM_YRESOLUTION = 0x2000,
  DM_TTOPTION = 0x4000,
  DM_COLLATE = 0x8000
};

struct DevMode {
  std::string dmDeviceName;  // 32 characters at most
  std::string dmFormName;
  int32_t dmFields = 0;
  int32_t dmOrientation = 1;  // 1 portrait, 2 landscape
  int32_t dmPaperSize = 9;
  int32_t dmPaperLength = 0, dmPaperWidth = 0;  // 0.1 mm
  int32_t dmScale = 100;
  int32_t dmCopies = 1;
  int32_t dmDefaultSource = 7;
  int32_t dmPrintQuality = -4;
  int32_t dmColor = 1;
  int32_t dmDuplex = 1;
  int32_t dmYResolution = 0;
  int32_t dmTTOption = 0;
  int32_t dmCollate = 0;
  bool operator==(const DevMode&) const = default;
};

// The printable area of the printer's page in millimetres, in the page's orientation
// (the device capabilities HORZSIZE and VERTSIZE).
struct PrintableSize {
  int32_t width = 0, height = 0;
};

struct PaperInfo {
  int32_t code = 0;
  std::string name;
  int32_t width = 0, length = 0;  // 0.1 mm, portrait
};

// The platform's printer object.
class PrinterBackend {
 public:
  virtual ~PrinterBackend() = default;
  virtual void SelectDefaultPrinter() = 0;  // printer index -1
  // A printer of the list by index; -1 or an index off the list: the default printer.
  virtual void SelectPrinter(int32_t index) {
    if (index < 0) SelectDefaultPrinter();
  }
  virtual int32_t CurrentPrinterIndex() = 0;
  virtual PrintableSize PrintableArea() { return {200, 287}; }
  // Jobs on this printer; none where the platform cannot print.
  virtual PrintJobDevice* Jobs() { return nullptr; }
  virtual std::vector<PaperInfo> Papers() = 0;
  // The current printer's settings; Apply hands them back at once.
  virtual DevMode& Settings() = 0;
  virtual void Apply() = 0;
};

class TVDBPrint {
 public:
  // Selects the default printer and sets dmTTOption to 1; a failure is logged and raised.
  // Failures are logged in the log of the engine context that holds the printer object.
  TVDBPrint(PrinterBackend& printer, EngineContext& engine);

  int32_t GetPaperNumber(const std::string& name, int32_t length, int32_t defaultCode,
                         int32_t width);
  int32_t GetPaper();  // 0 when the settings cannot be read
  void SetPaper(int32_t code);
  void SetTTOption(int32_t option);
  void SetUserPaperSize(int32_t length, int32_t width);
  void ResetUserPaperSize();
  void GetDevMode(TPVLMDEF& block);
  void SetDevMode(const TPVLMDEF& block);

  // The printer object itself: which printer, its orientation (0 portrait, 1 landscape)
  // and its printable area. These pass failures on to the caller.
  void SelectPrinter(int32_t index);
  int32_t PrinterIndex();
  int32_t Orientation();
  void SetOrientation(int32_t orientation);
  PrintableSize PrintableArea();
  // Copies the printer makes of each page (the device setting, 1 to 99).
  void SetCopies(int32_t copies);
  PrintJobDevice* Jobs() { return printer_.Jobs(); }

 private:
  PrinterBackend& printer_;
  EngineContext& engine_;
};

}  // namespace engine
