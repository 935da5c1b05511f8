#include "ui/FaceMap.h"

#include <utility>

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
};

}  // namespace

QString MappedFace(const QString& face) {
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

QFont MakeFont(const QString& face, int pixelHeight) {
  QFont font(MappedFace(face));
  font.setPixelSize(pixelHeight);
  return font;
}

}  // namespace ui
