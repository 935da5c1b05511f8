/*
 * Checks TVDBPrint against a fake PrinterBackend that records settings and Apply calls and can be
 * made to throw. Construction configures the printer and applies it. Paper lookup searches the
 * backend's list first by name and then by size, and the device settings are copied both ways
 * between TPVLMDEF and the DevMode. Failures are written to an error log that SetUp redirects into
 * a temporary folder and TearDown points back at SpecialFolderPath(5).
 */
#include "engine/EngineContext.h"
#include "engine/VdbPrint.h"
#include "support/ProcessEngine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/ErrorLog.h"
#include "support/EngineLog.h"

using namespace engine;

namespace {

struct FakePrinter : PrinterBackend {
  DevMode settings;
  int applied = 0;
  bool failPapers = false;
  bool failSelect = false;
  void SelectDefaultPrinter() override {
    if (failSelect) throw std::runtime_error("no printer");
  }
  int32_t CurrentPrinterIndex() override { return 3; }
  std::vector<PaperInfo> Papers() override {
    if (failPapers) throw std::runtime_error("paper list");
    // Sizes are width then length in the same units GetPaperNumber compares.
    return {{1, "Letter", 2159, 2794}, {9, "A4", 2100, 2970}, {13, "B5 (JIS)", 1820, 2570}};
  }
  DevMode& Settings() override { return settings; }
  void Apply() override { ++applied; }
};

class VdbPrintTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  void SetUp() override {
    ProcessContext().errorLogFolder = ([this] { return dir.path(); });
  }
  void TearDown() override {
    ProcessContext().errorLogFolder = ([] { return SpecialFolderPath(5); });
  }
  std::string Log() {
    std::ifstream in(dir / "Vellomar_Error.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

}  // namespace

TEST_F(VdbPrintTest, CreateSetsTheTrueTypeOption) {
  FakePrinter printer;
  // Construction selects the default printer, sets the TrueType option and applies the settings
  // once. If selection throws, the message is logged under "Vdb.Create" and the exception is
  // passed on.
  TVDBPrint vdb(printer, ProcessContext());
  EXPECT_EQ(printer.settings.dmTTOption, 1);
  EXPECT_EQ(printer.applied, 1);
  FakePrinter broken;
  broken.failSelect = true;
  EXPECT_THROW((TVDBPrint{broken, ProcessContext()}), std::runtime_error);
  EXPECT_NE(Log().find("Vdb.Create:no printer"), std::string::npos);
}

TEST_F(VdbPrintTest, PaperNumberByNameThenBySize) {
  FakePrinter printer;
  TVDBPrint vdb(printer, ProcessContext());
  EXPECT_EQ(vdb.GetPaperNumber("B5 (JIS)", 0, 70, 0), 13);
  // The arguments are name, length, fallback and width. With no name match, the size must lie
  // within 10 of both sides of a listed paper. 2985 is 15 away from 2970, so the fallback 70 comes
  // back.
  EXPECT_EQ(vdb.GetPaperNumber("", 2970, 70, 2100), 9);
  EXPECT_EQ(vdb.GetPaperNumber("", 2979, 70, 2091), 9) << "within 10 either way";
  EXPECT_EQ(vdb.GetPaperNumber("", 2985, 70, 2100), 70) << "2985 is not within 10 of 2970";
  EXPECT_EQ(vdb.GetPaperNumber("Tabloid", 2794, 70, 2159), 1) << "no name match: by size";
  printer.failPapers = true;
  // When the paper list throws, the error is logged and the fallback is returned.
  EXPECT_EQ(vdb.GetPaperNumber("A4", 0, 70, 0), 70);
  EXPECT_NE(Log().find("Vdb.GetPaperNumber:paper list"), std::string::npos);
}

TEST_F(VdbPrintTest, DeviceSettingsBothWays) {
  FakePrinter printer;
  TVDBPrint vdb(printer, ProcessContext());
  vdb.SetPaper(13);
  EXPECT_EQ(vdb.GetPaper(), 13);
  vdb.SetUserPaperSize(2000, 1000);
  EXPECT_EQ(printer.settings.dmFields & (DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH),
            DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH);
  vdb.ResetUserPaperSize();
  EXPECT_EQ(printer.settings.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH), 0);
  EXPECT_EQ(printer.settings.dmPaperLength, 0);

  TPVLMDEF b;
  b.Scale = 90;
  b.Copie = 2;
  b.ColorMode = 0;
  b.Duplex = 2;
  b.Collate = 1;
  b.PrintQuality = 0;
  printer.settings.dmColor = 2;
  // A ColorMode or PrintQuality of 0 leaves what the DevMode already held. Collate sets the
  // DM_COLLATE field bit.
  vdb.SetDevMode(b);
  EXPECT_EQ(printer.settings.dmScale, 90);
  EXPECT_EQ(printer.settings.dmCopies, 2);
  EXPECT_EQ(printer.settings.dmColor, 2) << "0 leaves the printer's colour mode";
  EXPECT_EQ(printer.settings.dmDuplex, 2);
  EXPECT_EQ(printer.settings.dmPrintQuality, -4) << "0 leaves the printer's quality";
  EXPECT_TRUE(printer.settings.dmFields & DM_COLLATE);

  printer.settings.dmOrientation = 2;
  printer.settings.dmDeviceName = std::string(40, 'P');
  printer.settings.dmYResolution = 600;
  TPVLMDEF read;
  // GetDevMode truncates the 40-character device name to 32 and reports the backend's printer
  // index 3. read.PaperSize keeps the value a new TPVLMDEF starts with, not the 13 set above.
  vdb.GetDevMode(read);
  EXPECT_EQ(read.Orientation, 1);
  EXPECT_EQ(read.PrinterNum, 3);
  EXPECT_EQ(read.DeviceName.str().size(), 32u);
  EXPECT_EQ(read.YResolution, 600);
  EXPECT_EQ(read.Copie, 2);
  EXPECT_EQ(read.PaperSize, 9) << "PaperSize is not touched";
}
