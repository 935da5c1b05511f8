// vlm-render: draws the pages of a print file through the page renderer into PNG
// images or a PDF, or prints it on a printer queue through the printing run, without a
// display.
#include <unistd.h>
#include <memory>

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include <QPrinterInfo>

#include "engine/EngineContext.h"
#include "engine/EngineState.h"
#include "engine/PrintFile.h"
#include "engine/PrintingRun.h"
#include "engine/RunBlock.h"
#include "platform/BatchDialogs.h"
#include "platform/CommandLine.h"
#include "platform/Cp932.h"
#include "platform/FileWrite.h"
#include "platform/InputFile.h"
#include "platform/Language.h"
#include "platform/Paths.h"
#include "platform/PrintSystem.h"
#include "platform/Version.h"
#include "ui/Application.h"
#include "ui/FaceMap.h"
#include "ui/PageImages.h"
#include "ui/PainterCanvas.h"
#include "ui/PrintingWindows.h"
#include "ui/QtMessages.h"
#include "ui/QtPrinter.h"

namespace {

// Marked with N_ for translation only; main passes it through T when --help prints it.
const char* const kUsage =
    N_("usage: vlm-render [--form FILE.vlf] (--png PATTERN | --pdf FILE) [--dpi N]\n"
       "                  [--pages A-B] [--zoom N] [--gray] [--workers N] PRINTFILE\n"
       "       vlm-render --print QUEUE [--title TITLE] [--copies N] [--collate] PRINTFILE\n"
       "       vlm-render --help | -h | --version\n"
       "  --form FILE.vlf   the form file the pages are drawn on (default: the print file's)\n"
       "  --png PATTERN     one PNG file a page; PATTERN holds one %d (or %0Nd): the page\n"
       "  --pdf FILE        the printed sheets as one PDF file\n"
       "  --dpi N           the resolution of PNG pages and PDF drawing (default 150)\n"
       "  --pages A-B       only pages A to B (or page A)\n"
       "  --zoom N          the zoom in tenths (default 10: 100 %)\n"
       "  --gray            draw in shades of grey\n"
       "  --workers N       PNG pages drawn at once (default: one per core)\n"
       "  --print QUEUE     print on a CUPS queue, as the preview's print button does\n"
       "  --title TITLE     the print job's title (default: the print file's)\n"
       "  --copies N        copies to print\n"
       "  --collate         collate the copies\n"
       "exit status: 0 done, 1 the file could not be read, drawn, written or printed,\n"
       "2 a wrong command line\n");

// A whole number from 1 up, all of the text; nothing otherwise.
std::optional<int> WholeNumber(const std::string& text) {
  // Values outside 1 to 1000000, or text with other characters, give nothing.
  return platform::WholeNumber(text, 1, 1000000);
}

// Prints the file as the preview's print button does, without dialogs.
bool Print(engine::EngineContext& context, const std::string& printFile, const std::string& queue,
           const std::string& title, int copies, bool collate) {
  // Negative when no queue has the name; the run stops before any settings are loaded.
  const int index = ui::QueueIndex(queue);
  if (index < 0) {
    std::cerr << "vlm-render: " << platform::Tf("no printer queue {1}", {queue}) << "\n";
    return false;
  }
  // The header's settings go into the context's block first, and the lines below overwrite the
  // ones the command line decides.
  ui::LoadHeaderSettings(context, printFile);
  engine::TPVLMDEF& b = context.block;
  const std::string path = platform::FromOsPath(printFile);
  const std::string header = engine::HeaderValue(path, engine::header::kTitle);
  // The title comes from --title (converted to CP932), else the header's title, else the file's
  // name.
  b.DocTitle.Assign(!title.empty()    ? platform::Utf8ToCp932(title)
                    : !header.empty() ? header
                                      : platform::ExtractFileName(path));
  // No print dialog: the queue found above is the printer, with the copies and collation asked
  // for.
  b.PrnDlg = false;
  b.PrinterNum = index;
  b.Copie = copies;
  b.Collate = collate ? 1 : 0;
  // printingUi points at this object only for the StartPrint call and is cleared before the object
  // is destroyed on return.
  const std::unique_ptr<engine::PrintingUi> printing = ui::MakePrintingUi(context, true);
  context.printingUi = printing.get();
  const bool printed = engine::StartPrint(context, b);
  context.printingUi = nullptr;
  return printed;
}

// The form file the pages are drawn on: --form, else the header's; empty for none.
std::optional<platform::InputFile> OpenForm(const std::string& option, const std::string& printFile,
                                            std::string& name, std::string& error) {
  // name is also an output: Render uses it to tell a run without a form from a form that failed to
  // open.
  name = option;
  if (name.empty()) {
    const std::string header =
        engine::HeaderValue(platform::FromOsPath(printFile), engine::header::kFormFile);
    // A missing or blank form entry means no form: nullopt with name left empty.
    if (header.find_first_not_of(" \t") == std::string::npos) return std::nullopt;
    name = platform::OsPath(header);
  }
  return platform::InputFile::Open(name, error);
}

// Returns the exit status: 2 for a bad PNG pattern, 1 when the print file or form cannot be opened
// or the output fails, 0 when done.
int Render(engine::EngineContext& context, ui::RenderOptions& o, const std::string& png,
           const std::string& pdf, const std::string& queue, const std::string& title, int copies,
           bool collate) {
  std::optional<ui::PagePattern> pattern;
  std::string error;
  // The pattern is checked before any file is opened, so a bad one counts as a command-line error.
  if (!png.empty() && !(pattern = ui::PagePattern::Parse(png, error))) {
    std::cerr << "vlm-render: " << error << "\n";
    return 2;
  }
  // The name as given, for messages; o.printFile is replaced below by the opened file's name.
  const std::string shownName = o.printFile;
  std::optional<platform::InputFile> input = platform::InputFile::Open(o.printFile, error);
  if (!input) {
    std::cerr << "vlm-render: " << shownName << ": " << error << "\n";
    return 1;
  }
  // The opened file's CP932 name turned back into a system path; the form lookup and the output
  // use this.
  o.printFile = platform::OsPath(input->Cp932Name());
  std::string formName;
  std::optional<platform::InputFile> form = OpenForm(o.formFile, o.printFile, formName, error);
  // Failure only when a form was named; nullopt with no name is a run without a form.
  if (!form && !formName.empty()) {
    std::cerr << "vlm-render: " << platform::Tf("the form file {1}: {2}", {formName, error})
              << "\n";
    return 1;
  }
  if (form) o.formFile = platform::OsPath(form->Cp932Name());
  // --print goes through the printing run instead of the page renderer, and nothing is rendered.
  if (!queue.empty()) {
    if (!Print(context, o.printFile, queue, title, copies, collate)) {
      std::cerr << "vlm-render: " << platform::Tf("{1} was not printed", {shownName}) << "\n";
      return 1;
    }
    std::cerr << "vlm-render: " << platform::Tf("printed on {1}", {queue}) << "\n";
    return 0;
  }
  // Each file is written whole or not at all; an earlier one of the name stays otherwise.
  std::string why;
  // RenderPdf and RenderPng return the page count, negative on failure; why may stay empty.
  const int pages = png.empty() ? ui::RenderPdf(context, o, pdf, &why)
                                : ui::RenderPng(context, o, *pattern, &why);
  if (pages < 0) {
    const std::string into = pdf.empty() ? png : pdf;
    std::cerr << "vlm-render: "
              << (why.empty()
                      ? platform::Tf("cannot render {1} into {2}", {shownName, into})
                      : platform::Tf("cannot render {1} into {2}: {3}", {shownName, into, why}))
              << "\n";
    return 1;
  }
  std::cerr << "vlm-render: " << platform::Tf("{1} page(s)", {std::to_string(pages)}) << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::ReserveStandardDescriptors();
  platform::UseLanguage(platform::LanguageAsked());
  ui::RenderOptions o;
  std::string png, pdf, queue, title;
  int copies = 1;
  bool collate = false;
  // Entries marked true take a value.
  static constexpr platform::KnownOption kOptions[] = {{"--help"},        {"-h"},
                                                       {"--version"},     {"--form", true},
                                                       {"--png", true},   {"--pdf", true},
                                                       {"--dpi", true},   {"--zoom", true},
                                                       {"--pages", true}, {"--print", true},
                                                       {"--title", true}, {"--copies", true},
                                                       {"--collate"},     {"--workers", true},
                                                       {"--gray"}};
  const platform::CommandLine line = platform::ReadCommandLine(argc, argv, kOptions);
  auto wrong = [](const std::string& why) {
    return platform::RefuseCommandLine(std::cerr, "vlm-render", why);
  };
  if (!line.error.empty()) return wrong(line.error);
  for (const platform::CommandArgument& arg : line.arguments) {
    const std::string& a = arg.option;
    const std::string& v = arg.value;
    std::optional<int> number;
    if (a == "--png" || a == "--pdf") {
      const std::string problem = platform::OutputFileProblem(arg);
      if (!problem.empty()) return wrong(problem);
    }
    // Numbers are checked before the chain below, so its branches can dereference number; --pages
    // is parsed on its own.
    if (a == "--dpi" || a == "--zoom" || a == "--copies" || a == "--workers") {
      if (!(number = WholeNumber(v))) {
        return wrong(platform::Tf("{1} takes a whole number of 1 or more", {a}));
      }
    }
    if (a == "--help" || a == "-h") {
      std::cout << platform::T(kUsage);
      return 0;
    } else if (a == "--version") {
      std::cout << "vlm-render " << platform::kVersion << "\n";
      return 0;
    } else if (a == "--form") {
      o.formFile = v;
    } else if (a == "--png") {
      png = v;
    } else if (a == "--pdf") {
      pdf = v;
    } else if (a == "--dpi") {
      o.dpi = *number;
    } else if (a == "--zoom") {
      o.zoom = *number;
    } else if (a == "--pages") {
      // 3-5 gives pages 3 to 5; 4 has no dash, so substr(0, npos) is the whole text and gives 4 to
      // 4; 5-3 and -3 are refused.
      const size_t dash = v.find('-');
      const std::optional<int> first = WholeNumber(v.substr(0, dash));
      const std::optional<int> last =
          dash == std::string::npos ? first : WholeNumber(v.substr(dash + 1));
      if (!first || !last || *last < *first) {
        return wrong(platform::T("--pages takes A-B or A, from page 1"));
      }
      o.firstPage = *first;
      o.lastPage = *last;
    } else if (a == "--print") {
      queue = v;
    } else if (a == "--title") {
      title = v;
    } else if (a == "--copies") {
      copies = *number;
    } else if (a == "--collate") {
      collate = true;
    } else if (a == "--workers") {
      o.workers = *number;
    } else if (a == "--gray") {
      o.gray = true;
    } else if (o.printFile.empty() && !v.empty()) {
      o.printFile = v;
    } else {
      return wrong(platform::Tf("unexpected argument {1}", {v}));
    }
  }
  // Each non-empty output adds one, so a total of 0 or of 2 and more is refused.
  const int outputs = !png.empty() + !pdf.empty() + !queue.empty();
  if (outputs != 1) {
    return wrong(platform::T("one of --png, --pdf and --print is needed, and only one"));
  }
  if (o.printFile.empty()) return wrong(platform::T("a PRINTFILE is needed"));
  // Qt is told to draw offscreen unless the user chose a platform; this must happen before the
  // application is made.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string shownName = o.printFile;
  if (!queue.empty()) {
    // The print system's client waits for ever on a scheduler that never answers.
    const std::string silent = platform::PrintSystemSilence();
    // A non-empty answer tells why the print system cannot be used; the run stops before Qt
    // starts.
    if (!silent.empty()) {
      std::cerr << "vlm-render: " << platform::Tf("{1} was not printed: {2}", {shownName, silent})
                << "\n";
      return 1;
    }
  }
  int status = 1;
  try {
    // Qt sees only the program's name, so the tool's options are not read as Qt's.
    int qtArgc = 1;
    ui::RouteQtMessagesToLog();
    QGuiApplication app(qtArgc, argv);
    platform::UseLanguageAgain();
    ui::InstallFaceMap();
    // The program's report engine: every page is drawn and printed in this context.
    auto context = std::make_unique<engine::EngineContext>();
    ui::InstallBitmapLoader(*context);
    // Images and PDF files need no printer.
    ui::StartEngine(*context,
                    queue.empty() ? ui::EngineStart::WithoutPrinter : ui::EngineStart::WithPrinter);
    ui::QtMessagesLog qtMessagesLog(*context);
    // Every box the engine shows goes to standard error.
    platform::BatchDialogs dialogs(std::cerr);
    const platform::DialogsInUse dialogsInUse(dialogs);
    // An error inside Render still reaches EngineShutDown below; one during setup goes to the
    // outer catch.
    try {
      status = Render(*context, o, png, pdf, queue, title, copies, collate);
    } catch (...) {
      std::cerr << "vlm-render: " << shownName << ": " << ui::CurrentExceptionText() << "\n";
      status = 1;
    }
    engine::EngineShutDown(*context);
  } catch (...) {
    std::cerr << "vlm-render: " << shownName << ": " << ui::CurrentExceptionText() << "\n";
    return 1;
  }
  return status;
}
