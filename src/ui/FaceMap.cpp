#include "ui/FaceMap.h"

#include <QFontDatabase>
#include <QStringList>
#include <utility>

#include "engine/EngineState.h"
#include "platform/Cp932.h"
#include "ui/QtText.h"

namespace ui {
namespace {

const std::pair<const char*, const char*> kFaceMap[] = {
    {"ＭＳ 明朝", "IPAMincho"},
    {"MS Mincho", "IPAMincho"},
    {"ＭＳ Ｐ明朝", "IPAPMincho"},
    {"MS PMincho", "IPAPMincho"},
    {"ＭＳ ゴシック", "IPAGothic"},
    {"MS Gothic", "IPAGothic"},
    {"ＭＳ Ｐゴシック", "IPAPGothic"},
    {"MS PGothic", "IPAPGothic"},
    {"OCR-B", "OCR B"},
    {"OCRB", "OCR B"},
    // The Windows Latin faces, by metric-compatible faces: text set right or centred keeps
    // its place.
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Century", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
};

}  // namespace

QString MappedFace(const QString& face) {
  // The first pair whose name matches, ignoring case, wins; an unmapped name comes back unchanged.
  for (const auto& [from, to] : kFaceMap) {
    if (face.compare(QString::fromUtf8(from), Qt::CaseInsensitive) == 0)
      return QString::fromUtf8(to);
  }
  return face;
}

void InstallFaceMap() {
  for (const auto& [from, to] : kFaceMap) {
    QFont::insertSubstitution(QString::fromUtf8(from), QString::fromUtf8(to));
  }
}

void FillFontLists(engine::EngineState& e) {
  auto fill = [](std::vector<std::string>& list, const QStringList& families) {
    list.clear();
    for (const QString& family : families) {
      std::string name = FromQ(family);
      // Only a name equal (ASCII case aside) to the one just added is dropped; duplicates further
      // apart stay.
      if (list.empty() || !platform::SameTextAscii(list.back(), name)) list.push_back(name);
    }
    // The Windows faces the map stands in for count as installed where their targets are.
    for (const auto& [from, to] : kFaceMap) {
      // These names go after the installed families: with IPAGothic present, both "ＭＳ ゴシック" and
      // "MS Gothic" are appended.
      if (families.contains(QString::fromUtf8(to))) list.push_back(FromQ(QString::fromUtf8(from)));
    }
  };
  fill(e.FontListShiftJis, QFontDatabase::families(QFontDatabase::Japanese));
  fill(e.FontListSymbol, QFontDatabase::families(QFontDatabase::Symbol));
  fill(e.FontListEastEurope, QFontDatabase::families(QFontDatabase::Latin));
  // The OEM list is left empty rather than filled from the database.
  e.FontListOem.clear();
  fill(e.FontListAll, QFontDatabase::families());
}

QFont MakeFont(const QString& face, int pixelHeight) {
  QFont font(MappedFace(face));
  font.setPixelSize(pixelHeight);
  return font;
}

}  // namespace ui
