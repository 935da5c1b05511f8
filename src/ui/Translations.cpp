#include "ui/Translations.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <algorithm>
#include <cstring>
#include <iterator>

namespace ui {
namespace {

// The texts of Qt's print dialog that Qt's own Japanese catalogue leaves in English: the
// duplex choices and the page-list choice of the options page.
struct Text {
  const char* context;
  const char* source;
  const char* japanese;
};

// Sorted by context, then source: looked up by halves.
constexpr Text kTexts[] = {
    {"QPrintSettingsOutput", "Double Sided Printing", "両面印刷"},
    {"QPrintSettingsOutput", "Long side binding", "長辺綴じ"},
    {"QPrintSettingsOutput", "Off", "しない"},
    {"QPrintSettingsOutput", "Pages", "ページ指定"},
    {"QPrintSettingsOutput", "Short side binding", "短辺綴じ"},
};

bool Before(const Text& a, const Text& b) {
  const int context = std::strcmp(a.context, b.context);
  return context < 0 || (context == 0 && std::strcmp(a.source, b.source) < 0);
}

class OwnTexts : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                    int /*n*/) const override {
    if (!context || !source) return {};
    const Text key{context, source, nullptr};
    const Text* found = std::lower_bound(std::begin(kTexts), std::end(kTexts), key, Before);
    if (found == std::end(kTexts) || Before(key, *found)) return {};
    return QString::fromUtf8(found->japanese);
  }
};

}  // namespace

bool OwnTextsSorted() {
  return std::is_sorted(std::begin(kTexts), std::end(kTexts), Before);
}

bool InstallJapanese(QCoreApplication& app) {
  const QLocale japanese(QLocale::Japanese, QLocale::Japan);
  QLocale::setDefault(japanese);
  // "qt_ja" gathers the catalogues of Qt's modules ("qtbase_ja" holds the dialogs' texts).
  auto* translator = new QTranslator(&app);
  if (!translator->load(japanese, QStringLiteral("qt"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  // Ours after Qt's, so asked first: the few texts Qt's catalogue does not translate.
  return QCoreApplication::installTranslator(new OwnTexts(&app));
}

}  // namespace ui
