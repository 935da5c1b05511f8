// A printer for tests that keeps every job, page, orientation and canvas call it is asked
// for. 254 pixels per inch: one record unit is one device unit.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/RecordingCanvas.h"
#include "engine/VdbPrint.h"

namespace testsupport {

using engine::Canvas;
using engine::CanvasCall;
using engine::DevMode;
using engine::PaperInfo;
using engine::PrintableSize;
using engine::PrinterBackend;
using engine::PrintJobDevice;
using engine::RecordingCanvas;

// One print job as BeginJob saw it: orientation and copies are read from the settings at that
// moment, so later changes to the settings do not reach a job already begun.
struct Job {
  std::string title;
  int orientation = 0;  // 0 portrait, 1 landscape
  int copies = 1;
  // A deque, so that adding a page in NewPage leaves valid the references that earlier PageCanvas
  // calls returned; the first page is there from BeginJob on.
  std::deque<RecordingCanvas> pages;
  bool ended = false, aborted = false;
};

class RecordingPrinter : public PrinterBackend, public PrintJobDevice {
 public:
  DevMode settings;
  std::vector<Job> jobs;
  // Optional sink for "begin", "page", "end" and "abort" in call order; null records nothing.
  std::vector<std::string>* events = nullptr;
  // The portrait size.
  PrintableSize printable{200, 287};
  // Called after NewPage has added and logged the page, so it sees the new page as the current
  // canvas.
  std::function<void()> onNewPage;

  void SelectDefaultPrinter() override {}
  int32_t CurrentPrinterIndex() override { return 0; }
  std::vector<PaperInfo> Papers() override { return {{9, "A4", 2100, 2970}}; }
  DevMode& Settings() override { return settings; }
  void Apply() override {}
  PrintableSize PrintableArea() override {
    // dmOrientation 2 swaps the sides: {200, 287} reads back as {287, 200}.
    return settings.dmOrientation == 2 ? PrintableSize{printable.height, printable.width}
                                       : printable;
  }
  PrintJobDevice* Jobs() override { return this; }

  bool BeginJob(const std::string& title) override {
    Job job;
    job.title = title;
    // dmOrientation 2 is kept as 1; any other value is kept as 0.
    job.orientation = settings.dmOrientation == 2 ? 1 : 0;
    job.copies = settings.dmCopies;
    job.pages.emplace_back(true);
    jobs.push_back(std::move(job));
    Event("begin");
    return true;
  }
  void NewPage() override {
    // Needs a job begun: NewPage, EndJob, AbortJob, PageNumber and PageCanvas all act on
    // jobs.back().
    jobs.back().pages.emplace_back(true);
    Event("page");
    if (onNewPage) onNewPage();
  }
  void EndJob() override {
    jobs.back().ended = true;
    Event("end");
  }
  void AbortJob() override {
    jobs.back().aborted = true;
    Event("abort");
  }
  bool JobActive() const override {
    // Only the last job counts; an ended or aborted one leaves no job active.
    return !jobs.empty() && !jobs.back().ended && !jobs.back().aborted;
  }
  // Counts from 1, since BeginJob already adds the first page: 1 straight after BeginJob, 2 after
  // one NewPage.
  int32_t PageNumber() const override { return static_cast<int32_t>(jobs.back().pages.size()); }
  Canvas& PageCanvas() override { return jobs.back().pages.back(); }
  int32_t PixelsPerInchX() const override { return 254; }
  int32_t PixelsPerInchY() const override { return 254; }

  // The texts drawn on each sheet, job by job: "job 1: p1 | p2".
  std::vector<std::string> Sheets() const {
    // One string per page of every job, in order and with no job label; each holds that page's
    // TextOut texts joined by single spaces, and is empty when the page has none.
    std::vector<std::string> sheets;
    for (const Job& job : jobs) {
      for (const RecordingCanvas& page : job.pages) {
        std::string texts;
        for (const CanvasCall& call : page.Calls("TextOut"))
          texts += (texts.empty() ? "" : " ") + call.text;
        sheets.push_back(texts);
      }
    }
    return sheets;
  }

 private:
  void Event(const std::string& what) {
    if (events) events->push_back(what);
  }
};

}  // namespace testsupport
