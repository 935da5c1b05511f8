#include "ui/PageImages.h"

#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "engine/EngineContext.h"
#include "engine/EngineState.h"
#include "engine/FormVariables.h"
#include "engine/PageLocation.h"
#include "engine/PageRenderer.h"
#include "engine/PageScan.h"
#include "engine/PrintFile.h"
#include "engine/RunBlock.h"
#include "platform/OrderedWorkers.h"
#include "platform/Paths.h"
#include "platform/WholeFile.h"
#include "ui/PainterCanvas.h"
#include "ui/PngEncoder.h"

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

void LoadHeaderSettings(engine::EngineContext& context, const std::string& printFile) {
  const std::string path = platform::FromOsPath(printFile);
  engine::TPVLMDEF& b = context.block;
  auto value = [&](std::string_view key) { return engine::HeaderValue(path, key); };
  b.FormFile.Assign(value(engine::header::kFormFile));
  b.DataFile.Assign(path);
  engine::ReadHeaderSettings(value, b);
}

namespace {

struct Sheet {
  int32_t widthMm, heightMm;  // in the page's own orientation
};

// A print file and its form prepared in one engine context: any of its pages can be drawn.
class PreparedDocument {
 public:
  PreparedDocument(engine::EngineContext& context, const RenderOptions& o)
      : context_(&context), dpi_(o.dpi), zoom_(o.zoom), scale_(o.dpi / 254.0) {
    LoadHeaderSettings(context, o.printFile);
    engine::TPVLMDEF& b = context.block;
    b.GrayScale = o.gray;
    printFile_ = platform::FromOsPath(o.printFile);
    formFile_ = o.formFile.empty() ? b.FormFile.str() : platform::FromOsPath(o.formFile);
    engine::SetPageNumberTotals(context, formFile_, printFile_);
    pages_ = engine::CountPages(context, printFile_, false);
    formPages_ = formFile_.empty() ? 0 : engine::CountPages(context, formFile_, false);
    if (formPages_ > 0) engine::HensuuYomikomi(context, formFile_, 0, 0, scale_, scale_);
    // One pass finds where each page begins and its orientation.
    if (engine::ScanPageMap(o.printFile, b.Orientation, map_)) {
      orientations_ = map_.orientations;
    } else {
      orientations_ = engine::PageOrientations(printFile_, b.Orientation);
    }
    paper_ = engine::PaperDimensions(context, b.PaperSize);
  }

  // The same document in a copy of its context (engine::CopyForDrawing), without reading
  // the files again.
  PreparedDocument(const PreparedDocument& prepared, engine::EngineContext& copy)
      : PreparedDocument(prepared) {
    context_ = &copy;
  }

  // Where each page begins; empty when the file could not be mapped.
  const std::vector<uint64_t>& PageStarts() const { return map_.starts; }

  int32_t Pages() const { return pages_; }
  int32_t FormPages() const { return formPages_; }
  bool PrintsForm() const { return context_->block.PrintFom && formPages_ > 0; }

  Sheet SheetOf(int32_t page) const {
    const bool landscape =
        page - 1 < static_cast<int32_t>(orientations_.size()) && orientations_[page - 1] == 1;
    return landscape ? Sheet{paper_.height, paper_.width} : Sheet{paper_.width, paper_.height};
  }

  // The page drawn at the chosen resolution and zoom.
  engine::PagePlacement Geometry(bool evenPage) const {
    return {.dpi = dpi_, .scaleX = scale_, .scaleY = scale_, .zoom = zoom_, .evenPage = evenPage};
  }

  // Page p of the document, read from doc standing at the page's start, over its form page.
  void DrawPage(QPainter& painter, bool printer, std::istream& doc, int32_t p) {
    PainterCanvas canvas(painter, printer);
    engine::EngineState& e = context_->state;
    e.CurrentPageNo = p;
    e.PageOffsetLeft = context_->block.LeftMargin;
    e.PageOffsetTop = context_->block.TopMargin;
    if (formPages_ > 0 && (!printer || context_->block.PrintFom)) {
      DrawForm(canvas, (p - 1) % formPages_ + 1, p % 2 == 0);
    }
    engine::DrawPage(*context_, engine::PageKind::DAT, doc, canvas, Geometry(p % 2 == 0),
                     engine::FormPageOf(p, e.FormPageCount));
  }

  // Form page f alone, on the sheet numbered sheetNumber.
  void DrawFormPage(QPainter& painter, bool printer, int32_t f, int32_t sheetNumber) {
    PainterCanvas canvas(painter, printer);
    DrawForm(canvas, f, sheetNumber % 2 == 0);
  }

 private:
  void DrawForm(PainterCanvas& canvas, int32_t f, bool even) {
    std::ifstream form(platform::OsPath(formFile_), std::ios::binary);
    engine::SkipToPage(form, f, true);
    engine::DrawPage(*context_, engine::PageKind::FOM, form, canvas, Geometry(even));
  }

  engine::EngineContext* context_;
  int dpi_, zoom_;
  double scale_;
  std::string printFile_, formFile_;
  int32_t pages_ = 0, formPages_ = 0;
  std::vector<int32_t> orientations_;
  engine::PaperSizeMm paper_;
  engine::PageMap map_;
};

using DrawOnto = std::function<void(QPainter&, bool printer)>;

// Walks the pages in the context and hands each page's sheet and drawing to the target.
// asPrinted: the sheets a printer gives, with the trailing pages of a longer form.
int ForEachPage(
    engine::EngineContext& context, const RenderOptions& o, bool asPrinted,
    const std::function<bool(int page, const Sheet& sheet, const DrawOnto& draw)>& target) {
  std::ifstream doc(o.printFile, std::ios::binary);
  if (!doc) return -1;
  PreparedDocument document(context, o);
  const int32_t pages = document.Pages();
  int written = 0;
  for (int32_t p = 1; p <= pages && p <= o.lastPage; ++p) {
    if (p < o.firstPage) {
      engine::SkipToPage(doc, 2, false);
      continue;
    }
    const DrawOnto draw = [&](QPainter& painter, bool printer) {
      document.DrawPage(painter, printer, doc, p);
    };
    if (!target(p, document.SheetOf(p), draw)) return -1;
    ++written;
  }
  // As the printing run does: every page of a longer form is printed at least once, each on
  // a sheet of its own after the document, in the last page's orientation.
  const int32_t formPages = document.FormPages();
  if (asPrinted && document.PrintsForm() && o.firstPage == 1 && o.lastPage >= pages) {
    const int32_t lastForm = (pages - 1) % formPages + 1;
    for (int32_t f = lastForm + 1; f <= formPages; ++f) {
      const int32_t sheet = pages + f - lastForm;
      const DrawOnto draw = [&](QPainter& painter, bool printer) {
        document.DrawFormPage(painter, printer, f, sheet);
      };
      if (!target(sheet, document.SheetOf(pages), draw)) return -1;
      ++written;
    }
  }
  return written;
}

// One page as a PNG file's bytes, drawn as the preview draws it.
bool PagePng(PreparedDocument& document, std::istream& doc, int32_t page, int dpi,
             std::string& png) {
  const Sheet sheet = document.SheetOf(page);
  const int w = static_cast<int>(std::lround(sheet.widthMm / 25.4 * dpi));
  const int h = static_cast<int>(std::lround(sheet.heightMm / 25.4 * dpi));
  QImage image(w, h, QImage::Format_RGB32);
  if (image.isNull()) return false;
  image.fill(Qt::white);
  // The file says its resolution, and hatches are drawn to it (a hatch is of a size on paper).
  const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
  image.setDotsPerMeterX(dotsPerMeter);
  image.setDotsPerMeterY(dotsPerMeter);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    document.DrawPage(painter, false, doc, page);
  }
  return EncodePng(image, png);
}

// A worker: its context, the document prepared in it, and its own reading of the file.
struct PngWorker {
  std::unique_ptr<engine::EngineContext> context;
  std::optional<PreparedDocument> document;
  std::ifstream doc;
};

}  // namespace

int RenderPng(engine::EngineContext& context, const RenderOptions& o, const PagePattern& pattern,
              std::string* why) {
  std::ifstream doc(o.printFile, std::ios::binary);
  if (!doc) return -1;
  PreparedDocument document(context, o);
  const int32_t last = std::min<int32_t>(document.Pages(), o.lastPage);
  const size_t count = last >= o.firstPage ? static_cast<size_t>(last - o.firstPage + 1) : 0;
  int workers = std::min<int>(o.workers > 0 ? o.workers : platform::CoreCount(),
                              static_cast<int>(std::min<size_t>(count, 64)));
  // A worker reads only its pages, from where the page map says they begin.
  const std::vector<uint64_t>& starts = document.PageStarts();
  if (starts.size() < static_cast<size_t>(std::max(last, 0))) workers = 1;
  std::vector<PngWorker> pool(static_cast<size_t>(std::max(workers, 1)));
  if (workers > 1) {
    for (PngWorker& w : pool) {
      w.context = engine::CopyForDrawing(context);
      w.document.emplace(document, *w.context);
      w.doc.open(o.printFile, std::ios::binary);
      if (!w.doc) return -1;
    }
  } else {
    engine::SkipToPage(doc, o.firstPage, false);
  }
  std::vector<std::string> files(count);
  platform::LeftTemporaries left;  // the pages' folder is read once, not once a page
  bool failed = false;
  const auto work = [&](int worker, size_t item) {
    const int32_t page = o.firstPage + static_cast<int32_t>(item);
    if (workers <= 1) {
      if (!PagePng(document, doc, page, o.dpi, files[item])) files[item].clear();
      return;
    }
    PngWorker& w = pool[static_cast<size_t>(worker)];
    w.doc.clear();
    w.doc.seekg(static_cast<std::streamoff>(starts[static_cast<size_t>(page - 1)]));
    if (!PagePng(*w.document, w.doc, page, o.dpi, files[item])) files[item].clear();
  };
  const auto deliver = [&](size_t item) {
    std::string png;
    png.swap(files[item]);
    const int32_t page = o.firstPage + static_cast<int32_t>(item);
    if (png.empty()) {
      failed = true;
    } else {
      const std::string error = platform::WriteFileWhole(
          pattern.Name(page), png, platform::WholeFileOutput::Devices::WrittenInPlace, &left);
      failed = !error.empty();
      if (failed && why) *why = pattern.Name(page) + ": " + error;
    }
    return !failed;
  };
  platform::RunInOrder(count, workers, 2 * static_cast<size_t>(workers),
                       {nullptr, work, deliver, nullptr, nullptr, {}});
  return failed ? -1 : static_cast<int>(count);
}

int RenderPdf(engine::EngineContext& context, const RenderOptions& o, const std::string& pdfFile,
              std::string* why) {
  const auto fail = [why](const std::string& error) {
    if (why) *why = error;
    return -1;
  };
  platform::WholeFileOutput output(pdfFile);
  if (!output.Error().empty()) return fail(output.Error());
  QFile file;
  if (!file.open(output.Descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
    return fail(file.errorString().toStdString());
  }
  QPdfWriter writer(&file);
  writer.setResolution(o.dpi);
  QPainter painter;
  bool first = true;
  int n = ForEachPage(context, o, true, [&](int, const Sheet& sheet, const DrawOnto& draw) {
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
  if (painter.isActive() && !painter.end()) return fail({});
  if (!file.flush()) return fail(file.errorString().toStdString());
  file.close();
  if (file.error() != QFileDevice::NoError) return fail(file.errorString().toStdString());
  if (n < 0) return n;
  const std::string error = output.Commit();
  if (!error.empty()) return fail(error);
  return n;
}

}  // namespace ui
