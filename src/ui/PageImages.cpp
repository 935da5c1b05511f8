#include "ui/PageImages.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <fstream>
#include <functional>

#include "engine/EngineContext.h"
#include "engine/EngineState.h"
#include "engine/FormVariables.h"
#include "engine/PageLocation.h"
#include "engine/PageRenderer.h"
#include "engine/PrintFile.h"
#include "engine/RunBlock.h"
#include "platform/Paths.h"
#include "ui/PainterCanvas.h"

namespace ui {

std::optional<PagePattern> PagePattern::Parse(const std::string& pattern, std::string& error) {
  PagePattern result;
  bool found = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      (found ? result.after : result.before) += pattern[i];
      continue;
    }
    size_t j = i + 1;
    const bool zeros = j < pattern.size() && pattern[j] == '0';
    if (zeros) ++j;
    int width = 0;
    while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && width < 1000) {
      width = width * 10 + (pattern[j++] - '0');
    }
    if (found || j >= pattern.size() || pattern[j] != 'd' || width > 64) {
      error = "the page name holds one %d (or %0Nd) and no other %: " + pattern;
      return std::nullopt;
    }
    found = true;
    result.zeros = zeros;
    result.width = width;
    i = j;
  }
  if (!found) {
    error = "the page name needs a %d for the page number: " + pattern;
    return std::nullopt;
  }
  return result;
}

std::string PagePattern::Name(int page) const {
  std::string number = std::to_string(page);
  if (static_cast<int>(number.size()) < width) {
    number.insert(0, static_cast<size_t>(width) - number.size(), zeros ? '0' : ' ');
  }
  return before + number + after;
}

namespace {

// A file created by the bytes of its name, which need not be UTF-8.
bool OpenForWriting(QFile& file, const std::string& osName) {
  const int fd = open(osName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    close(fd);
    return false;
  }
  return true;
}

}  // namespace

void LoadHeaderSettings(const std::string& printFile) {
  const std::string path = platform::FromOsPath(printFile);
  engine::TPVLMDEF& b = engine::VlmDef();
  auto value = [&](std::string_view key) { return engine::HeaderValue(path, key); };
  b.FormFile.Assign(value(engine::header::kFormFile));
  b.DataFile.Assign(path);
  engine::ReadHeaderSettings(value, b);
}

namespace {

struct Sheet {
  int32_t widthMm, heightMm;  // in the page's own orientation
};

// Walks the pages and hands each page's sheet and drawing to the target.
// asPrinted: the sheets a printer gives, with the trailing pages of a longer form.
int ForEachPage(
    const RenderOptions& o, bool asPrinted,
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
        engine::DrawPage(engine::ProcessContext(), engine::PageKind::FOM, form, canvas, o.dpi,
                         scale, scale, o.zoom, p % 2 == 0, 0, 0, 0);
      }
      engine::DrawPage(engine::ProcessContext(), engine::PageKind::DAT, doc, canvas, o.dpi, scale,
                       scale, o.zoom, p % 2 == 0, engine::FormPageOf(p, e.FormPageCount), 0, 0);
    };
    if (!target(p, sheet, draw)) return -1;
    ++written;
  }
  // As the printing run does: every page of a longer form is printed at least once, each on
  // a sheet of its own after the document, in the last page's orientation.
  if (asPrinted && b.PrintFom && formPages > 0 && o.firstPage == 1 && o.lastPage >= pages) {
    const int32_t lastForm = (pages - 1) % formPages + 1;
    const bool landscape =
        pages - 1 < static_cast<int32_t>(orientations.size()) && orientations[pages - 1] == 1;
    const Sheet sheet =
        landscape ? Sheet{paper.height, paper.width} : Sheet{paper.width, paper.height};
    for (int32_t f = lastForm + 1; f <= formPages; ++f) {
      auto draw = [&](QPainter& painter, bool printer) {
        PainterCanvas canvas(painter, printer);
        std::ifstream form(platform::OsPath(formFile), std::ios::binary);
        engine::SkipToPage(form, f, true);
        engine::DrawPage(engine::ProcessContext(), engine::PageKind::FOM, form, canvas, o.dpi,
                         scale, scale, o.zoom, (pages + f - lastForm) % 2 == 0, 0, 0, 0);
      };
      if (!target(pages + f - lastForm, sheet, draw)) return -1;
      ++written;
    }
  }
  return written;
}

}  // namespace

int RenderPng(const RenderOptions& o, const PagePattern& pattern) {
  return ForEachPage(o, false, [&](int page, const Sheet& sheet, const auto& draw) {
    const int w = static_cast<int>(std::lround(sheet.widthMm / 25.4 * o.dpi));
    const int h = static_cast<int>(std::lround(sheet.heightMm / 25.4 * o.dpi));
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The file says its resolution, and hatches are drawn to it (a hatch is of a size on paper).
    const int dotsPerMeter = static_cast<int>(std::lround(o.dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    {
      QPainter painter(&image);
      painter.setRenderHint(QPainter::TextAntialiasing);
      draw(painter, false);
    }
    QFile file;
    return OpenForWriting(file, pattern.Name(page)) && image.save(&file, "PNG") && file.flush();
  });
}

int RenderPdf(const RenderOptions& o, const std::string& pdfFile) {
  QFile file;
  if (!OpenForWriting(file, pdfFile)) return -1;
  QPdfWriter writer(&file);
  writer.setResolution(o.dpi);
  QPainter painter;
  bool first = true;
  int n = ForEachPage(o, true, [&](int, const Sheet& sheet, const auto& draw) {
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
  if (painter.isActive() && !painter.end()) return -1;
  if (!file.flush()) return -1;
  file.close();
  if (file.error() != QFileDevice::NoError) return -1;
  return n;
}

}  // namespace ui
