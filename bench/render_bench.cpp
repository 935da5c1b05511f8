// (a) A dense page (a full 47-row check-list page over a 300-record form page) drawn
// into a 150 dpi QImage through DrawPage, against the same primitives issued straight
// to QPainter; (b) vlm-render --png against pdftoppm on the PDF vlm-render made.
//
//   render_bench [WORKDIR]
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ChildProcess.h"
#include "engine/EngineContext.h"
#include "engine/EngineState.h"
#include "engine/PageRenderer.h"
#include "engine/RecordingCanvas.h"
#include "platform/Cp932.h"
#include "support/ProcessEngine.h"
#include "ui/FaceMap.h"
#include "ui/PainterCanvas.h"
#include "ui/QtText.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using platform::Sjis;

namespace {

// Whole seconds as a double, so the minimum over rounds keeps fractions and the printouts can
// scale it to milliseconds.
double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// A form page of 100 repeats: a horizontal LINE at y = 450 + 23·i (450 for i = 0, 2727 for i =
// 99), a small BOX stepping 18 along x (150–160 at i = 0, 1932–1942 at i = 99) in the band y
// 2850–2900, and a TEXT of i at x 2010. Fields are ';'-separated records ended by CR LF, with
// colour and face names in Shift JIS.
std::string FormPage() {
  std::string f;
  const std::string black = Sjis("黒"), face = Sjis("ＭＳ 明朝");
  for (int i = 0; i < 100; ++i) {
    const int y = 450 + i * 23;
    f += "LINE;150;" + std::to_string(y) + ";2000;" + std::to_string(y) + ";1;0;" + black + ";\r\n";
    f += "BOX;" + std::to_string(150 + i * 18) + ";2850;" + std::to_string(160 + i * 18) +
         ";2900;1;0;" + black + ";" + Sjis("白") + ";1;\r\n";
    f += "TEXT;" + std::to_string(2010) + ";" + std::to_string(y) + ";" + std::to_string(i) + ";" +
         face + ";6;;" + Sjis("灰") + ";OFF;LEFT;0;0;\r\n";
  }
  return f;
}

// The data page: a centred title at x 1050, two width-4 rules at y 340 and 430, then 47 rows 50
// apart from y 455 (the last at 2755), each made of three TEXT records at x 150, 250 and 800.
std::string DataPage() {
  std::string d;
  const std::string black = Sjis("黒"), face = Sjis("ＭＳ 明朝");
  d += "TEXT;1050;180;" + Sjis("チェックリスト") + ";" + face + ";16;;" + black +
       ";1;CENTER;0;0;\r\n";
  d += "LINE;150;340;2000;340;4;0;" + black + ";\r\nLINE;150;430;2000;430;4;0;" + black + ";\r\n";
  for (int r = 0; r < 47; ++r) {
    const std::string y = std::to_string(455 + r * 50);
    d += "TEXT;150;" + y + ";" + std::to_string(r + 1) + ";" + face + ";10;;" + black +
         ";1;LEFT;0;0;\r\n";
    d += "TEXT;250;" + y + ";" + Sjis("2023/04/01 ～ 2024/03/31") + ";" + face + ";10;;" + black +
         ";1;LEFT;0;0;\r\n";
    d += "TEXT;800;" + y + ";" + Sjis("株式会社 山田商店 令和5年度") + ";" + face + ";10;;" +
         black + ";1;LEFT;0;0;\r\n";
  }
  return d;
}

// Form first, then data on the same canvas, so the data lands over the form; each page gets its
// own fresh stream. The scale maps 254 page units to 150 pixels, so x = 2000 falls near pixel
// 1181.
void Draw(engine::Canvas& canvas, const std::string& form, const std::string& data) {
  std::istringstream f(form), d(data);
  const double scale = 150 / 254.0;
  const engine::PagePlacement placement{.dpi = 150, .scaleX = scale, .scaleY = scale};
  engine::DrawPage(engine::ProcessContext(), engine::PageKind::FOM, f, canvas, placement);
  engine::DrawPage(engine::ProcessContext(), engine::PageKind::DAT, d, canvas, placement);
}

// The recorded calls issued straight to QPainter: the floor of drawing this page.
void Replay(QPainter& p, const std::vector<engine::CanvasCall>& calls) {
  // Each call sets its pen first, because the recording carries the pen per call and not per
  // change. Only LineTo, Rectangle and TextOut are replayed; other recorded operations are passed
  // over.
  for (const engine::CanvasCall& c : calls) {
    p.setPen(QPen(ui::PainterCanvas::ColourOf(c.pen.colour), c.pen.width));
    if (c.op == "LineTo") {
      p.drawLine(c.args[0], c.args[1], c.args[2], c.args[3]);
    } else if (c.op == "Rectangle") {
      p.setBrush(c.brush.style == engine::BrushStyle::Clear
                     ? QBrush()
                     : QBrush(ui::PainterCanvas::ColourOf(c.brush.colour)));
      // Recorded rectangles are two corners, while drawRect wants a width and height.
      p.drawRect(c.args[0], c.args[1], c.args[2] - c.args[0], c.args[3] - c.args[1]);
    } else if (c.op == "TextOut") {
      // The height is taken as its absolute value, so a negative recorded height still gives a
      // usable pixel size.
      QFont font = ui::MakeFont(ui::Q(c.font.face), std::abs(c.font.height));
      p.setFont(font);
      p.setPen(ui::PainterCanvas::ColourOf(c.font.colour));
      // drawText places text on its baseline, so the font's ascent is added to put the recorded y
      // at the top of the text.
      p.drawText(c.args[0], c.args[1] + QFontMetrics(font).ascent(), ui::Q(c.text));
    }
  }
}

// Seconds of a whole run, -1 when it failed.
double Run(const std::vector<std::string>& args) {
  // Whatever the child's status, a non-zero one gives -1; the callers test for a negative value to
  // tell a missing or failing tool.
  const bench::ChildRun run = bench::RunChild(args);
  return run.status == 0 ? run.seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps a platform the caller already set.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  ui::InstallFaceMap();
  engine::EngineStartUp();
  ui::FillFontLists(engine::Engine());
  const std::string form = FormPage(), data = DataPage();
  // 8.27 × 11.69 inches at 150 dpi.
  const int w = 1240, h = 1754;  // A4 at 150 dpi

  // Recorded once, outside the timed rounds: Replay issues this same list of calls in every round.
  engine::RecordingCanvas recorder;
  Draw(recorder, form, data);
  double viaEngine = 1e9, direct = 1e9;
  // Each figure is the best of seven rounds, and each round draws on fresh white images.
  for (int round = 0; round < 7; ++round) {
    QImage a(w, h, QImage::Format_RGB32);
    a.fill(Qt::white);
    auto t0 = Clock::now();
    {
      QPainter p(&a);
      ui::PainterCanvas canvas(p, false);
      Draw(canvas, form, data);
    }
    viaEngine = std::min(viaEngine, Seconds(Clock::now() - t0));
    QImage b(w, h, QImage::Format_RGB32);
    b.fill(Qt::white);
    t0 = Clock::now();
    {
      QPainter p(&b);
      Replay(p, recorder.calls);
    }
    direct = std::min(direct, Seconds(Clock::now() - t0));
  }
  std::printf("(a) DrawPage into QImage  %8.2f ms  (%zu canvas calls)\n", viaEngine * 1e3,
              recorder.calls.size());
  std::printf("    straight to QPainter  %8.2f ms\n", direct * 1e3);
  std::printf("    ratio                 %8.2f\n", viaEngine / direct);

  const fs::path work =
      argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "bc-render-bench";
  fs::create_directories(work);
  const std::string vlm = (work / "page.vlm").string(), vlf = (work / "form.vlf").string();
  // The header names the form file by its full path, and both files are complete before any child
  // reads them, since each temporary stream closes at the end of its statement.
  std::ofstream(vlm, std::ios::binary)
      << "*VELLOMAR****\r\n*PAPERSIZE=9\r\n*FORMFILE=" << vlf << "\r\n*FORMPRINT=TRUE\r\n"
      << data;
  std::ofstream(vlf, std::ios::binary) << form;
  const std::string pdf = (work / "page.pdf").string();
  // Made once, untimed, only as the input for pdftoppm.
  Run({VLM_RENDER_BIN, "--pdf", pdf, vlm});
  double render = 1e9, poppler = 1e9;
  for (int round = 0; round < 5; ++round) {
    render = std::min(
        render, Run({VLM_RENDER_BIN, "--png", (work / "v-%d.png").string(), "--dpi", "150", vlm}));
    // A failed or missing pdftoppm gives -1 and is skipped, so poppler stays at 1e9 and the "not
    // found" line is printed.
    double t = Run({"pdftoppm", "-r", "150", "-png", pdf, (work / "p").string()});
    if (t >= 0) poppler = std::min(poppler, t);
  }
  std::printf("(b) vlm-render --png      %8.3f s\n", render);
  if (poppler < 1e9) {
    std::printf("    pdftoppm -r 150 -png  %8.3f s\n", poppler);
    std::printf("    ratio                 %8.2f\n", render / poppler);
  } else {
    std::printf("    pdftoppm not found (poppler-utils)\n");
  }

  // (c) 40 dense pages, on one worker and on every core, against pdftoppm on their PDF.
  const std::string forty = (work / "forty.vlm").string(), fortyPdf = (work / "forty.pdf").string();
  {
    std::ofstream out(forty, std::ios::binary);
    out << "*VELLOMAR****\r\n*PAPERSIZE=9\r\n*FORMFILE=" << vlf << "\r\n*FORMPRINT=TRUE\r\n";
    // An "E;" record between pages: 39 separators for 40 pages, none after the last.
    for (int p = 0; p < 40; ++p) out << data << (p < 39 ? "E;\r\n" : "");
  }
  Run({VLM_RENDER_BIN, "--pdf", fortyPdf, forty});
  const fs::path pages = work / "forty";
  fs::create_directories(pages);
  const std::string pattern = (pages / "v-%d.png").string();
  double one = 1e9, all = 1e9, popplerForty = 1e9;
  for (int round = 0; round < 3; ++round) {
    // One worker against the renderer's default, with the same output pattern, so later rounds
    // overwrite earlier files.
    one = std::min(one, Run({VLM_RENDER_BIN, "--workers", "1", "--png", pattern, forty}));
    all = std::min(all, Run({VLM_RENDER_BIN, "--png", pattern, forty}));
    const double t = Run({"pdftoppm", "-r", "150", "-png", fortyPdf, (pages / "p").string()});
    if (t >= 0) popplerForty = std::min(popplerForty, t);
  }
  std::printf("(c) 40 pages, one worker  %8.3f s  (%.1f ms a page)\n", one, one / 40 * 1e3);
  std::printf("    every core            %8.3f s\n", all);
  if (popplerForty < 1e9) {
    std::printf("    pdftoppm -r 150 -png  %8.3f s\n", popplerForty);
    std::printf("    ratio one / pdftoppm  %8.3f\n", one / popplerForty);
    std::printf("    ratio all / pdftoppm  %8.3f\n", all / popplerForty);
  }
  // The size of the first page's PNG from the last round's all-core run.
  std::printf("    PNG of a dense page   %8.0f KB\n", fs::file_size(pages / "v-1.png") / 1000.0);
  engine::EngineShutDown();
  // A folder given on the command line is kept; only the default temporary one is removed.
  if (argc <= 1) fs::remove_all(work);
  return 0;
}
