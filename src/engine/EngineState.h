// The engine-wide state around the run parameter block, its start-up and the size
// factors that adapt a document to another paper.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class TVDBPrint;

// The engine's values: everything of its state but the printer object, so they can be copied
// and compared.
struct EngineValues {
  bool EngineReady = false;
  std::string FormFileName, DataFileName;
  int32_t PageOffsetLeft = 0, PageOffsetTop = 0, EvenPageExtra = 0;
  double SizeFactorV = 0, SizeFactorH = 0;  // per mille; 0 = none
  std::vector<std::string> PageNumberList;
  int32_t CurrentPageNo = 1;
  int32_t NumberedPageTotal = 1;
  int32_t PreviewPageCount = 1, PreviewPage = 1;
  std::vector<std::string> FontListShiftJis, FontListSymbol, FontListEastEurope, FontListOem,
      FontListAll;
  std::string PendingMessage;
  bool CancelRequested = false;
  int32_t FormPageCount = 0;
  bool PaperFallback = false;
  int32_t UserPaperLength = 0, UserPaperWidth = 0;
  bool operator==(const EngineValues&) const = default;
};

struct EngineState : EngineValues {
  EngineState();
  ~EngineState();
  EngineState(EngineState&&) noexcept;
  EngineState& operator=(EngineState&&) noexcept;

  std::unique_ptr<TVDBPrint> PrinterSettings;
};

// Program start of the renderer: lists empty, page counters at 1. The engine is ready
// only once the font lists and the printer-settings object exist, which the renderer
// provides; until then EngineReady stays false.
struct EngineContext;
void EngineStartUp(EngineContext& context);
void EngineShutDown(EngineContext& context);

// The printer-settings object of a state; throws when there is none.
TVDBPrint& PrinterOf(const EngineState& state);

// The size factors of a context's state for a document's paper printed on a printer's
// paper. Paper codes: 8 A3, 9 A4, 11 A5, 12 B4, 13 B5.
void ComputeSizeFactors(EngineContext& context, int32_t documentPaper, int32_t printerPaper);
// The same for the block's paper and the printer's current paper.
void ComputeSizeFactors(EngineContext& context);

}  // namespace engine
