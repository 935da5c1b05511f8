// The tool's colours over the desktop's: the product's light face on a light desktop, the
// desktop's own colours on a dark one, and a warning red that reads on either face.
#include "ui/ToolPalette.h"

#include <QtTest>

namespace {

// A dark desktop: QPalette takes the button colour first and the window colour second, so buttons
// are 0x35 grey and windows 0x2A, with light text.
QPalette Dark() {
  QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x2A, 0x2A, 0x2A));
  for (QPalette::ColorRole text : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    dark.setColor(text, QColor(0xEE, 0xEE, 0xEC));
  }
  dark.setColor(QPalette::Base, QColor(0x2D, 0x2D, 0x2D));
  return dark;
}

// A light desktop with white fields and black text.
QPalette Light() {
  QPalette light(QColor(0xEF, 0xEF, 0xEF), QColor(0xEF, 0xEF, 0xEF));
  light.setColor(QPalette::Base, Qt::white);
  light.setColor(QPalette::Text, Qt::black);
  return light;
}

}  // namespace

class ToolPaletteTest : public QObject {
  Q_OBJECT

 private slots:
  void theFaceIsTheProductsOnALightDesktopAndTheDesktopsOnADarkOne() {
    QVERIFY(!ui::IsDark(Light()));
    QVERIFY(ui::IsDark(Dark()));
    // On a light desktop the face takes the product's F0F0F0 for windows and buttons, not the
    // desktop's EF.
    QCOMPARE(ui::FacePalette(Light()).color(QPalette::Window), QColor(0xF0, 0xF0, 0xF0));
    QCOMPARE(ui::FacePalette(Light()).color(QPalette::Button), QColor(0xF0, 0xF0, 0xF0));
    QCOMPARE(ui::FacePalette(Dark()), Dark());
    QCOMPARE(ui::FlatFieldsStyle(ui::FacePalette(Light())),
             QStringLiteral(
                 "QLineEdit, QPlainTextEdit { background: #F0F0F0; border: 1px solid #646464; }"));
    // The dark style takes its field background from the palette's window colour and its text
    // colour from the text role.
    QVERIFY(ui::FlatFieldsStyle(Dark()).contains(QStringLiteral("background: #2a2a2a")));
    QVERIFY(ui::FlatFieldsStyle(Dark()).contains(QStringLiteral("color: #eeeeec")));
  }

  void readOutsReadOnEitherFaceAndWarningsOnADarkOne() {
    for (const QPalette& p : {Light(), Dark()}) {
      const QPalette readOut = ui::ReadOutPalette(p);
      // 4.5 is the contrast WCAG asks for normal text.
      QVERIFY(ui::ContrastRatio(readOut.color(QPalette::Window),
                                readOut.color(QPalette::WindowText)) >= 4.5);
    }
    QVERIFY(ui::ContrastRatio(ui::WarningText(Dark()), Dark().color(QPalette::Button)) >= 4.5);
    QCOMPARE(ui::ReadOutPalette(Light()).color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(ui::WarningText(Light()), QColor(Qt::red));
  }

  void contrastIsWcags() {
    QCOMPARE(qRound(ui::ContrastRatio(Qt::black, Qt::white) * 100), 2100);
    QCOMPARE(ui::ContrastRatio(Qt::gray, Qt::gray), 1.0);
    // 0x76 grey on white comes to 4.54, just above the 4.5 floor checked above; black on white
    // gives the full 21.
    QCOMPARE(qRound(ui::ContrastRatio(QColor(0x76, 0x76, 0x76), Qt::white) * 100), 454);
  }
};

QTEST_MAIN(ToolPaletteTest)
#include "ToolPaletteTest.moc"
