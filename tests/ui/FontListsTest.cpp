#include <QtTest>

#include "engine/EngineState.h"
#include "engine/Fonts.h"
#include "engine/VdbPrint.h"
#include "platform/Cp932.h"
#include "ui/FaceMap.h"
#include "ui/QtPrinter.h"

class FontListsTest : public QObject {
  Q_OBJECT

 private slots:
  void mappedFacesCountAsInstalled() {
    engine::EngineStartUp();
    ui::FillFontLists();
    QCOMPARE(engine::CharsetOf(platform::Sjis("ＭＳ 明朝")), 128);
    QCOMPARE(engine::CharsetOf("IPAGothic"), 128);
    QCOMPARE(engine::CharsetOf("No Such Face"), 0);
    QCOMPARE(engine::MapFontName("OCR-B"), std::string("OCR-B"));
    QCOMPARE(engine::MapFontName(""), platform::Sjis("ＭＳ 明朝"));
    QVERIFY(!engine::Engine().FontListAll.empty());
    engine::EngineShutDown();
  }

  void engineStartsWithFontsAndPrinterSettings() {
    ui::StartEngine();
    QVERIFY(engine::Engine().EngineReady);
    QVERIFY(engine::Engine().PrinterSettings);
    QCOMPARE(engine::Engine().PrinterSettings->GetPaperNumber("", 2970, 70, 2100), 9);
    QCOMPARE(engine::Engine().PrinterSettings->GetPaperNumber("", 2570, 70, 1820), 13);
    engine::EngineShutDown();
  }
};

QTEST_MAIN(FontListsTest)
#include "FontListsTest.moc"
