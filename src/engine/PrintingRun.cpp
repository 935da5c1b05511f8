#include "engine/PrintingRun.h"

#include "engine/ErrorLog.h"
#include "platform/Cp932.h"
#include "platform/Dialogs.h"

namespace engine {
namespace {
// This build has no page loop yet: say so rather than pretend a job went out.
void Unavailable(const char* context) {
  const std::string text = platform::Sjis("この版では印刷できません。印刷機能がまだありません。");
  LogFailure(platform::Sjis(context), text);
  platform::ShowErrorBox(text);
}
}  // namespace

bool StartPrint(TPVLMDEF&) {
  Unavailable("PRINT.開始");
  return false;
}

void PrintCurrentPage(TPVLMDEF&, int32_t, int32_t) {
  Unavailable("PRINT.現在のページ");
}

}  // namespace engine
