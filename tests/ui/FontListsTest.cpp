/*
 * Checks the engine's font lists as ui fills them, the face map that draws Windows Latin face
 * names in metric-compatible faces, and the start of the engine with its printer settings. Each
 * test that starts the engine shuts it down at its end, so the next test starts it afresh in the
 * shared process context.
 */
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QtTest>

#include "engine/EngineContext.h"
#include "engine/EngineState.h"
#include "engine/Fonts.h"
#include "engine/VdbPrint.h"
#include "platform/Cp932.h"
#include "support/ProcessEngine.h"
#include "ui/FaceMap.h"
#include "ui/QtPrinter.h"

class FontListsTest : public QObject {
  Q_OBJECT

 private slots:
  void mappedFacesCountAsInstalled() {
    // The engine is started before its font lists are filled.
    engine::EngineStartUp();
    ui::FillFontLists(engine::Engine());
    const engine::EngineState& e = engine::Engine();
    // A mapped Japanese face and an installed one both report charset 128; an unknown face reports
    // 0.
    QCOMPARE(engine::CharsetOf(e, platform::Sjis("ＭＳ 明朝")), 128);
    QCOMPARE(engine::CharsetOf(e, "IPAGothic"), 128);
    QCOMPARE(engine::CharsetOf(e, "No Such Face"), 0);
    QCOMPARE(engine::MapFontName(e, "OCR-B"), std::string("OCR-B"));
    // An empty name maps to the default face.
    QCOMPARE(engine::MapFontName(e, ""), platform::Sjis("ＭＳ 明朝"));
    QVERIFY(!engine::Engine().FontListAll.empty());
    engine::EngineShutDown();
  }

  // Latin faces of Windows documents are drawn in metric-compatible faces, proportional for
  // proportional names: right-aligned and centred text keeps its place.
  void latinFacesAreMetricCompatible() {
    ui::InstallFaceMap();
    struct Case {
      const char* face;
      const char* family;
      bool fixedPitch;
    } cases[] = {{"Arial", "Liberation Sans", false},
                 {"Times New Roman", "Liberation Serif", false},
                 {"Century", "Liberation Serif", false},
                 {"Courier New", "Liberation Mono", true}};
    for (const Case& c : cases) {
      const QFontInfo info(ui::MakeFont(QString::fromUtf8(c.face), 40));
      // Checked for each case after the font is made; a missing family skips the whole test rather
      // than failing it.
      if (!QFontDatabase::families().contains(QString::fromUtf8(c.family))) {
        QSKIP("fonts-liberation2 is not installed");
      }
      QCOMPARE(info.family(), QString::fromUtf8(c.family));
      QCOMPARE(info.fixedPitch(), c.fixedPitch);
    }
    // "Arial" at 100 px sets "Wi" as wide as Liberation Sans does, not as a monospace face.
    const QFontMetrics arial(ui::MakeFont(QStringLiteral("Arial"), 100));
    const QFontMetrics liberation(ui::MakeFont(QStringLiteral("Liberation Sans"), 100));
    // Equal widths for this wide-and-narrow pair show that Arial is set with Liberation Sans's
    // proportional metrics.
    QCOMPARE(arial.horizontalAdvance(QStringLiteral("Wi")),
             liberation.horizontalAdvance(QStringLiteral("Wi")));
  }

  void engineStartsWithFontsAndPrinterSettings() {
    ui::StartEngine(engine::ProcessContext());
    // StartEngine both marks the engine ready and creates its PrinterSettings.
    QVERIFY(engine::Engine().EngineReady);
    QVERIFY(engine::Engine().PrinterSettings);
    QCOMPARE(engine::Engine().PrinterSettings->GetPaperNumber("", 2970, 70, 2100), 9);
    QCOMPARE(engine::Engine().PrinterSettings->GetPaperNumber("", 2570, 70, 1820), 13);
    engine::EngineShutDown();
  }
};

QTEST_MAIN(FontListsTest)
#include "FontListsTest.moc"
