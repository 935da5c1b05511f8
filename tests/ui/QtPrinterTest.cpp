// The printer-settings record reaches Qt's printer: print quality as the resolution, scale as
// the painter's scale from the page's origin (checked on the PDF a job writes), and the
// duplex chosen reaches the job of a real CUPS queue.
#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include "engine/EngineContext.h"
#include "engine/EngineState.h"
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

// The options of the job the test queue PDF kept under the title (scripts/cups.sh), once
// it is there.
QString JobOptions(const QString& title) {
  const QDir folder(QString::fromLocal8Bit(getpwuid(getuid())->pw_dir) + QStringLiteral("/PDF"));
  for (int i = 0; i < 600; ++i) {
    const QStringList kept =
        folder.entryList({title + QStringLiteral("-job_*.options")}, QDir::Files);
    if (!kept.isEmpty() && !folder.entryList({title + QStringLiteral("-job_*.pdf")}).isEmpty()) {
      QFile f(folder.filePath(kept.first()));
      if (f.open(QIODevice::ReadOnly)) return QString::fromUtf8(f.readAll()).trimmed();
    }
    QThread::msleep(100);
  }
  return {};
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

  // The record's duplex code becomes the job's sides on the queue; with the record's duplex
  // left as the printer gave it, the job is printed as the printer's own setting says.
  void aChosenDuplexReachesTheCupsJob() {
    ui::QtPrinterBackend probe;
    const int queue = probe.PrinterNames().indexOf(QStringLiteral("PDF"));
    if (queue < 0) QSKIP("no CUPS queue PDF (scripts/cups.sh)");
    probe.SelectPrinter(queue);
    QCOMPARE(probe.Settings().dmDuplex, 1);  // the queue's own: one-sided
    const struct {
      int32_t code;
      const char* sides;
    } cases[] = {{2, "sides=two-sided-long-edge"},
                 {3, "sides=two-sided-short-edge"},
                 {1, "sides=one-sided"}};
    for (const auto& c : cases) {
      ui::QtPrinterBackend backend;
      backend.SelectPrinter(queue);
      backend.Settings().dmDuplex = c.code;
      const QString title = QStringLiteral("bc-duplex-%1-%2").arg(getpid()).arg(c.code);
      QVERIFY(backend.BeginJob(title.toStdString()));
      backend.PageCanvas().TextOut({100, 100}, "duplex");
      backend.NewPage();
      backend.PageCanvas().TextOut({100, 100}, "back");
      backend.EndJob();
      const QString options = JobOptions(title);
      QVERIFY2(options.split(QLatin1Char(' ')).contains(QLatin1String(c.sides)),
               qPrintable(QStringLiteral("%1: %2").arg(c.sides, options)));
    }
  }

  // Each engine has its printer: a queue chosen in one context leaves the other's as it was,
  // and an engine started without its printer makes one only when a paper asks for its area.
  void eachEngineHasItsOwnPrinter() {
    engine::EngineContext first, second, drawing;
    QVERIFY(!ui::EnginePrinter(first));
    ui::StartEngine(first);
    ui::StartEngine(second);
    ui::StartEngine(drawing, ui::EngineStart::WithoutPrinter);
    QVERIFY(first.state.EngineReady && second.state.EngineReady);
    QVERIFY(ui::EnginePrinter(first) && ui::EnginePrinter(second));
    QVERIFY(ui::EnginePrinter(first) != ui::EnginePrinter(second));
    QVERIFY(!ui::EnginePrinter(drawing));
    drawing.printableArea();
    QVERIFY(ui::EnginePrinter(drawing));
    const int queues = int(ui::EnginePrinter(first)->PrinterNames().size());
    if (queues < 1) return;
    ui::EnginePrinter(first)->SelectPrinter(queues - 1);
    ui::EnginePrinter(second)->SelectDefaultPrinter();
    QCOMPARE(ui::EnginePrinter(first)->CurrentPrinterIndex(), queues - 1);
    QCOMPARE(ui::EnginePrinter(second)->CurrentPrinterIndex(),
             ui::QtPrinterBackend().CurrentPrinterIndex());
    engine::EngineShutDown(first);
    engine::EngineShutDown(second);
  }
};

QTEST_MAIN(QtPrinterTest)
#include "QtPrinterTest.moc"
