/*
 * Writes a self-contained copy of a print file. SavePrintFile reads the data file's lines and
 * rewrites, in turn, the form-file header, the FORM lines, the IMAGE lines and the first CHART
 * line so each names a copy beside the chosen name. It then writes the lines back and copies the
 * form file last. Referenced files are copied with failures ignored; only writing the print file
 * or copying the form file throws.
 */
#include "preview/PreviewFiles.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "engine/EngineContext.h"
#include "engine/Images.h"
#include "engine/PrintFile.h"
#include "platform/Paths.h"

namespace preview {

namespace fs = std::filesystem;

// Only the file name is searched for a dot, so "rep" becomes "rep.vlm" even inside a folder whose
// name holds a dot, and "rep.txt" stays as it is.
std::string WithDefaultExtension(const std::string& path) {
  const std::string name = platform::ExtractFileName(path);
  return name.find('.') == std::string::npos ? path + ".vlm" : path;
}

namespace {

bool StartsWith(const std::string& line, std::string_view prefix) {
  return line.rfind(prefix, 0) == 0;
}

// Overwrites an existing copy. A failed copy leaves its trace only in the error code, which is
// dropped.
void CopyIgnoringFailure(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::copy_file(platform::OsPath(from), platform::OsPath(to), fs::copy_options::overwrite_existing,
                ec);
}

std::string Ints(engine::RecordCursor& record, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::to_string(record.NextInt(0)) + ";";
  return text;
}

}  // namespace

void SavePrintFile(engine::EngineContext& context, const std::string& dataFile,
                   const std::string& formFile, const std::string& chosen) {
  std::vector<std::string> lines = engine::ReadAllLines(dataFile);
  const std::string folder = platform::ExtractFolder(chosen);
  const std::string base = platform::StripExtension(platform::ExtractFileName(chosen));
  auto target = [&](const std::string& suffix) {
    return platform::JoinPath(folder, base + suffix);
  };

  // Only the first form-file header line is rewritten; with no form file it is left naming
  // nothing.
  for (std::string& line : lines) {
    if (!StartsWith(line, engine::header::kFormFile)) continue;
    line = std::string(engine::header::kFormFile) +
           (formFile.empty() ? std::string() : target(".vlf"));
    break;
  }
  int form = 0;
  for (std::string& line : lines) {
    if (!StartsWith(line, "FORM;")) continue;
    engine::RecordCursor record(line);
    record.FirstField();
    const std::string source = record.NextField();
    const std::string field2 = record.NextField();
    // FORM copies are numbered from 1 in file order, so the third FORM line names N_FORMAT-3.vlf.
    const std::string copy = target("_FORMAT-" + std::to_string(++form) + ".vlf");
    CopyIgnoringFailure(source, copy);
    line = "FORM;" + copy + ";" + field2 + ";" + Ints(record, 2);
  }
  for (std::string& line : lines) {
    if (!StartsWith(line, "IMAGE;")) continue;
    engine::RecordCursor record(line);
    record.FirstField();
    const std::string place = Ints(record, 4);
    const std::string picture = record.NextField();
    const std::string copy = target("_" + platform::ExtractFileName(picture));
    CopyIgnoringFailure(picture, copy);
    line = "IMAGE;" + place + copy + ";0;";
  }
  // This pass runs after the IMAGE pass, so the IMAGE line it writes for the chart is not copied
  // again. The line is rewritten even when the context holds no chart to save.
  for (std::string& line : lines) {
    if (!StartsWith(line, "CHART;")) continue;
    engine::RecordCursor record(line);
    record.FirstField();
    record.NextField();
    const std::string place = Ints(record, 4);
    const std::string copy = target("_CHART.WMF");
    line = "IMAGE;" + place + copy + ";0;";
    if (auto chart = context.chartHolder) chart->SaveChartAsMetafile(copy);
    break;
  }

  const std::string printFile = target(".vlm");
  {
    std::ofstream out(platform::OsPath(printFile), std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << "\r\n";
    if (!out.flush()) throw std::runtime_error("cannot write " + printFile);
  }
  if (!formFile.empty()) {
    const std::string copy = target(".vlf");
    std::error_code ec;
    // When the target already is the form file itself, nothing is copied onto it. A target that
    // does not exist yet only sets the error code, and the copy goes ahead.
    if (fs::equivalent(platform::OsPath(formFile), platform::OsPath(copy), ec)) return;
    if (!fs::copy_file(platform::OsPath(formFile), platform::OsPath(copy),
                       fs::copy_options::overwrite_existing, ec)) {
      throw std::runtime_error("cannot write " + copy + ": " + ec.message());
    }
  }
}

}  // namespace preview
