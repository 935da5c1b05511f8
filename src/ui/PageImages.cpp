#include "ui/PageImages.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <fstream>
#include <functional>

#include "engine/EngineState.h"
#include "engine/FormVariables.h"
#include "engine/PageLocation.h"
#include "engine/PageRenderer.h"
#include "engine/PrintFile.h"
#include "engine/RunBlock.h"
#include "platform/Paths.h"
#include "ui/PainterCanvas.h"

namespace ui {

void LoadHeaderSettings(const std::string& printFile) {
  const std::string path = platform::FromOsPath(printFile);
  engine::TPVLMDEF& b = engine::VlmDef();
  auto value = [&](const char* key) { return engine::HeaderValue(path, key); };
  b.FormFile.Assign(value("*FORMFILE="));
  b.DataFile.Assign(path);
  engine::ReadHeaderSettings(value, b);
}

namespace {

struct Sheet {
  int32_t widthMm, heightMm;  // in the page's own orientation
};

// Walks the pages and hands each page's sheet and drawing to the target.
int ForEachPage(
    const RenderOptions& o,
    const std::function<bool(int page, const Sheet& sheet,
                             const std::function<void(QPainter&, bool)>& draw)>& target) {
  LoadHeaderSettings(o.printFile);
  engine::TPVLMDEF& b = engine::VlmDef();
  b.GrayScale = o.gray;
  const std::string printFile = platform::FromOsPath(o.printFile);
  const std::string formFile =
      o.formFile.empty() ? b.FormFile.str() : platform::FromOsPath(o.formFile);
  std::ifstream doc(o.printFile, std::ios::binary);
  if (!doc) return -1;
  engine::SetPageNumberTotals(formFile, printFile);
  const int32_t pages = engine::CountPages(printFile, false);
  const int32_t formPages = formFile.empty() ? 0 : engine::CountPages(formFile, false);
  if (formPages > 0) engine::HensuuYomikomi(formFile, 0, 0, o.dpi / 254.0, o.dpi / 254.0);
  std::vector<int32_t> orientations = engine::PageOrientations(printFile, b.Orientation);
  const engine::PaperSizeMm paper = engine::PaperDimensions(b.PaperSize);
  const double scale = o.dpi / 254.0;
  int written = 0;
  for (int32_t p = 1; p <= pages && p <= o.lastPage; ++p) {
    if (p < o.firstPage) {
      engine::SkipToPage(doc, 2, false);
      continue;
    }
    const bool landscape =
        p - 1 < static_cast<int32_t>(orientations.size()) && orientations[p - 1] == 1;
    Sheet sheet = landscape ? Sheet{paper.height, paper.width} : Sheet{paper.width, paper.height};
    auto draw = [&](QPainter& painter, bool printer) {
      PainterCanvas canvas(painter, printer);
      engine::EngineState& e = engine::Engine();
      e.CurrentPageNo = p;
      e.PageOffsetLeft = b.LeftMargin;
      e.PageOffsetTop = b.TopMargin;
      if (formPages > 0 && (!printer || b.PrintFom)) {
        std::ifstream form(platform::OsPath(formFile), std::ios::binary);
        engine::SkipToPage(form, (p - 1) % formPages + 1, true);
        engine::DrawPage(engine::PageKind::FOM, form, canvas, o.dpi, scale, scale, o.zoom,
                         p % 2 == 0, 0, 0, 0);
      }
      engine::DrawPage(engine::PageKind::DAT, doc, canvas, o.dpi, scale, scale, o.zoom, p % 2 == 0,
                       engine::FormPageOf(p, e.FormPageCount), 0, 0);
    };
    if (!target(p, sheet, draw)) return -1;
    ++written;
  }
  return written;
}

}  // namespace

int RenderPng(const RenderOptions& o, const std::string& pattern) {
  return ForEachPage(o, [&](int page, const Sheet& sheet, const auto& draw) {
    const int w = static_cast<int>(std::lround(sheet.widthMm / 25.4 * o.dpi));
    const int h = static_cast<int>(std::lround(sheet.heightMm / 25.4 * o.dpi));
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      painter.setRenderHint(QPainter::TextAntialiasing);
      draw(painter, false);
    }
    char name[4096];
    std::snprintf(name, sizeof name, pattern.c_str(), page);
    return image.save(QString::fromStdString(name), "PNG");
  });
}

int RenderPdf(const RenderOptions& o, const std::string& pdfFile) {
  QPdfWriter writer(QString::fromStdString(pdfFile));
  writer.setResolution(o.dpi);
  QPainter painter;
  bool first = true;
  int n = ForEachPage(o, [&](int, const Sheet& sheet, const auto& draw) {
    QPageLayout layout(QPageSize(QSizeF(sheet.widthMm, sheet.heightMm), QPageSize::Millimeter),
                       QPageLayout::Portrait, QMarginsF());
    if (first) {
      writer.setPageLayout(layout);
      if (!painter.begin(&writer)) return false;
      first = false;
    } else {
      writer.setPageLayout(layout);
      if (!writer.newPage()) return false;
    }
    painter.resetTransform();
    draw(painter, true);
    return true;
  });
  if (painter.isActive()) painter.end();
  return n;
}

}  // namespace ui
