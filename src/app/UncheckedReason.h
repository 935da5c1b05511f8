// Why a dataset could not be checked, as the operator reads it on standard error, in the
// window's box and in FB_ERROR.LOG: what failed, where, and the engine's own words.
#pragma once

#include <string>

#include "app/DatasetVisit.h"
#include "platform/Language.h"

namespace app {

// What failed at STAGE for the database WHERE (as the connection named it), with WHY (the
// failure on one line); texts are CP932, the result UTF-8.
platform::Said UncheckedReason(TCheckStage stage, const std::string& where, const std::string& why);

// "NAMED could not be checked: REASON", NAMED being "[%3d] name" (CP932).
platform::Said UncheckedLine(const std::string& named, const platform::Said& reason);

}  // namespace app
