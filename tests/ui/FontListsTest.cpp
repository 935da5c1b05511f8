#include <QtTest>

#include "engine/EngineState.h"
#include "engine/Fonts.h"
#include "platform/Cp932.h"
#include "ui/FaceMap.h"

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
};

QTEST_MAIN(FontListsTest)
#include "FontListsTest.moc"
