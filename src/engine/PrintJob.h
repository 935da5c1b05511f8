// The printer as the printing run drives it: jobs begun and ended (or aborted) between
// pages, new pages, and the canvas of the page being printed.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Canvas.h"

namespace engine {

class PrintJobDevice {
 public:
  virtual ~PrintJobDevice() = default;
  // A job on the current printer with its settings (paper, orientation, copies); the
  // title is CP932. False when the printer cannot start one.
  virtual bool BeginJob(const std::string& title) = 0;
  virtual void NewPage() = 0;
  virtual void EndJob() = 0;
  // Ends the job and discards it.
  virtual void AbortJob() = 0;
  virtual bool JobActive() const = 0;
  // The page of the current job being printed, from 1.
  virtual int32_t PageNumber() const = 0;
  virtual Canvas& PageCanvas() = 0;
  virtual int32_t PixelsPerInchX() const = 0;
  virtual int32_t PixelsPerInchY() const = 0;
};

}  // namespace engine
