// The engine error log of a test: written into a scratch folder, read back whole.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "engine/EngineContext.h"
#include "engine/ErrorLog.h"
#include "support/ProcessEngine.h"
#include "support/TestSystem.h"

namespace testsupport {

class EngineLogCapture {
 public:
  EngineLogCapture() {
    engine::ProcessContext().errorLogFolder = ([this] { return dir_.path(); });
  }
  ~EngineLogCapture() {
    engine::ProcessContext().errorLogFolder = ([] { return engine::SpecialFolderPath(5); });
  }
  std::string Text() const {
    std::ifstream in(dir_ / "Vellomar_Error.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  TempDir dir_;
};

}  // namespace testsupport
