// The printer-settings record reaches Qt's printer: print quality as the resolution, scale as
// the painter's scale from the page's origin (checked on the PDF a job writes).
#include <QImage>
#include <QProcess>
#include <QtTest>

#include "support/TestSystem.h"
#include "ui/FaceMap.h"
#include "ui/QtPrinter.h"

namespace {

// The width of the dark run on the sheet's row at height y (pixels of a 50 dpi rendering).
int DarkWidth(const QString& pdf, const QString& stem, int y) {
  QProcess render;
  render.start(QStringLiteral("pdftoppm"),
               {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"),
                QStringLiteral("-singlefile"), pdf, stem});
  if (!render.waitForFinished(60000) || render.exitCode() != 0) return -1;
  const QImage page(stem + QStringLiteral(".png"));
  int left = -1, right = -1;
  for (int x = 0; x < page.width(); ++x) {
    if (qGray(page.pixel(x, y)) >= 128) continue;
    if (left < 0) left = x;
    right = x;
  }
  return left < 0 ? 0 : right - left + 1;
}

}  // namespace

class QtPrinterTest : public QObject {
  Q_OBJECT

 private slots:
  void qualityAndScaleReachThePrinter() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
      QSKIP("pdftoppm is not installed");
    }
    testsupport::TempDir dir;
    int widths[2] = {0, 0};
    const int scales[2] = {100, 50};
    for (int i = 0; i < 2; ++i) {
      ui::QtPrinterBackend backend;
      const QString pdf = QString::fromStdString(dir / ("job" + std::to_string(i) + ".pdf"));
      backend.Printer().setOutputFormat(QPrinter::PdfFormat);
      backend.Printer().setOutputFileName(pdf);
      backend.Settings().dmPrintQuality = -1;  // draft
      backend.Settings().dmScale = scales[i];
      QVERIFY(backend.BeginJob("scale"));
      QCOMPARE(backend.Printer().resolution(), 150);
      engine::Canvas& canvas = backend.PageCanvas();
      canvas.SetPen({1, engine::PenStyle::Solid, 0});
      canvas.SetBrush({0, engine::BrushStyle::Solid});
      canvas.Rectangle({0, 0, 600, 600});  // 4 inches at 150 dpi
      backend.EndJob();
      widths[i] = DarkWidth(pdf, QString::fromStdString(dir / ("page" + std::to_string(i))), 80);
    }
    QVERIFY2(widths[0] > 150, "the box at full size: 4 inches, 200 pixels at 50 dpi");
    QVERIFY2(
        std::abs(widths[1] * 2 - widths[0]) <= 4,
        qPrintable(
            QStringLiteral("half as wide at 50 %: %1 against %2").arg(widths[1]).arg(widths[0])));
  }
};

QTEST_MAIN(QtPrinterTest)
#include "QtPrinterTest.moc"
