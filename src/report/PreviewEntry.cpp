#include "report/PreviewEntry.h"

#include "platform/Cp932.h"
#include "platform/Dialogs.h"

namespace report {
namespace {
PreviewEntry& Entry() {
  static PreviewEntry entry;
  return entry;
}
}  // namespace

void SetPreviewEntry(PreviewEntry entry) {
  Entry() = std::move(entry);
}

bool OpenPreview(engine::EngineContext& context, engine::TPVLMDEF& block) {
  if (!Entry()) {
    platform::ShowErrorBox(
        platform::Sjis("印刷プレビューを表示できません。プレビュー画面がありません。"));
    return false;
  }
  return Entry()(context, block);
}

}  // namespace report
