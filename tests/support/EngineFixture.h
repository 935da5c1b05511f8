// A fresh report-engine state for each test: started with the default run block, shut
// down afterwards, so no test sees another's settings.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/EngineContext.h"
#include "engine/EngineState.h"
#include "engine/PageRenderer.h"
#include "engine/RunBlock.h"
#include "support/ProcessEngine.h"

namespace testsupport {

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::EngineStartUp();
    engine::VlmDef() = engine::TPVLMDEF();
  }
  void TearDown() override {
    engine::EngineShutDown();
    engine::VlmDef() = engine::TPVLMDEF();
  }
  // Draws PAGE at 254 dpi, where a record unit is a device unit; DrawPage's result.
  static bool DrawPageText(const std::string& page, engine::Canvas& canvas, double scale = 1.0,
                           int zoom = 10, engine::PageKind kind = engine::PageKind::DAT) {
    std::istringstream in(page);
    return engine::DrawPage(engine::ProcessContext(), kind, in, canvas,
                            {.scaleX = scale, .scaleY = scale, .zoom = zoom});
  }
};

}  // namespace testsupport
