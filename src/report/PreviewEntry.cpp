/*
 * Runs the context's preview function on the block; without one, shows an error box and gives
 * false.
 */
#include "report/PreviewEntry.h"

#include "platform/Cp932.h"
#include "platform/Dialogs.h"

namespace report {

bool OpenPreview(engine::EngineContext& context, engine::TPVLMDEF& block) {
  if (!context.preview) {
    platform::ShowErrorBox(
        platform::Sjis("印刷プレビューを表示できません。プレビュー画面がありません。"));
    return false;
  }
  return context.preview(context, block);
}

}  // namespace report
