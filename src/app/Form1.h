// The main window's logic: its state and handlers. The Qt window (ui/MainWindow)
// and batch mode are thin views over it, so tests drive it directly.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/DatasetVisit.h"
#include "app/OwnRowsReading.h"
#include "app/StartupFailure.h"
#include "data/DataModule.h"
#include "platform/AppControl.h"
#include "platform/Language.h"
#include "platform/SystemInfo.h"
#include "report/Vellomar.h"

namespace app {

using TStringList = std::vector<std::string>;

// What the last check run came to, beyond what the window shows.
struct TCheckRunOutcome {
  int Findings = 0;       // datasets with findings
  TStringList Unchecked;  // "[%3d] %s" of each selected dataset that could not be checked
  std::vector<platform::Said> UncheckedWhy;  // for each, what failed, where and why
  bool UncheckedLogged = true;               // and all of them went into FB_ERROR.LOG
  bool SystemDatabaseFailed = false;
  bool DatasetListFailed = false;          // the catalogue was read only in part, or not at all
  bool Stopped = false;                    // left the list before its end at a stop request
  int Visited = 0;                         // catalogue entries reached
  int Total = 0;                           // catalogue entries loaded
  std::vector<TDatasetVisit> Datasets;     // each entry finished, in catalogue order
  std::vector<TDatasetVisit> NotSelected;  // registered entries the list leaves out
};

// What a view shows of the window; every text is CP932.
class TForm1View {
 public:
  virtual ~TForm1View() = default;
  virtual void Memo1Cleared() {}
  virtual void Memo1LineAdded(const std::string& /*line*/) {}
  // The same lines as they were added, before a CR LF inside one (from a name in a database)
  // split it on the screen: what the batch output shows, one line each, with the department
  // of a listed account (empty for other lines), which only the batch output names.
  virtual void Memo1EntryAdded(const std::string& /*line*/, const std::string& /*department*/) {}
  virtual void StatusTextChanged(const std::string& /*text*/) {}
  virtual void EditTextChanged(int /*index 1 to 3*/, const std::string& /*text*/) {}
  virtual void Button2EnabledChanged(bool /*enabled*/) {}
  // The check run's progress: done of total datasets; total 0 when no run is going.
  virtual void ProgressChanged(int /*done*/, int /*total*/) {}
  // A check run began (true) or ended (false).
  virtual void RunningChanged(bool /*running*/) {}
  // A catalogue entry finished (also one passed over), as LastRun.Datasets records it.
  virtual void DatasetFinished(const TDatasetVisit& /*visit*/) {}
  // A run ended with datasets it could not check: the text says which and why (CP932). The
  // window shows it in a box; batch mode says the same in its reasons.
  virtual void UncheckedExplained(const std::string& /*text*/) {}
  // A worker took up a named entry, began a stage of its check or finished it; called on the
  // worker's thread, beside the window's, before the entry's DatasetFinished.
  virtual void DatasetInHand(const TDatasetInHand& /*entry*/) {}
  // The start-up waits for the system database (text, CP932), or no more (empty): a window
  // says so in place of its status text, which the form keeps as it is.
  virtual void SystemDatabaseWait(const std::string& /*text*/) {}
};

class TForm1 {
 public:
  // The check list is composed, previewed and printed in the engine context.
  // The report component sees the installation through `reports` (the default: no fonts and
  // no printer).
  TForm1(platform::AppControl& app, platform::SystemInfo& system, engine::EngineContext& engine,
         report::TVellomarHost reports = {});

  void SetView(TForm1View* view) { view_ = view; }

  // The creation step, run once while the program entry creates the window.
  void FormCreate();
  // Asks for the end of the start-up, keeping its first failure (StartFailure).
  void EndStartUp(const StartupFailure& failure);
  // The check run over all registered datasets ("残高チェック").
  void Button1Click();
  // The check-list report of the last run ("印刷･プレビュー"): composed and previewed.
  void Button2Click();
  // Composes the check-list report into Vellomar1's print file: a fresh temporary
  // name, or the DataFile already set (batch mode's --report).
  void ComposeCheckList(bool useTempName);
  // Close: asks the application to end and stops a check run before its next dataset.
  void Button3Click();
  // False while a check run works: the close then acts as Button3 and the run ends first.
  bool FormCloseQuery();
  // Releases ReportList and AccountList; safe to call more than once.
  void FormClose();

  // Controls.
  // The text area's lines: its entries broken at each CR LF inside them.
  TStringList Memo1() const;
  void Memo1Clear();
  void Memo1Add(const std::string& line);
  // Adds one line, which the text area breaks at each CR LF inside it; it stays one entry. A
  // listed account's line carries its department (BCODE) for the batch output.
  void Memo1AddEntry(const std::string& line, const std::string& department = {});
  const TStringList& Memo1Entries() const { return memo1Entries_; }
  // Each entry's department, in step with Memo1Entries (empty where none).
  const TStringList& Memo1Departments() const { return memo1Departments_; }
  const std::string& StatusText() const { return statusText_; }
  void SetStatusText(const std::string& text);
  const std::string& EditText(int index) const { return edits_.at(index - 1); }
  void SetEditText(int index, const std::string& text);
  bool Button2Enabled() const { return button2Enabled_; }
  void SetButton2Enabled(bool enabled);

  // Fields.
  std::unique_ptr<TStringList> ReportList;
  std::unique_ptr<report::TVellomar> Vellomar1;
  std::unique_ptr<TStringList> AccountList;
  std::string CommonAppDataDir;
  // Set by Close (a termination signal's included, once the window's thread handles it); the
  // check run's workers read it before they open another dataset.
  std::atomic<bool> StopRequested = false;
  // Raised at once by a termination signal's watch on its own thread, before the window's
  // thread sees the signal: from then on the workers open no dataset ahead of the one in hand.
  std::atomic<bool> StopSignalled = false;
  bool Running = false;  // a check run is in progress
  // The start-up waits for the system database; a check asked for meanwhile (F5 as the window
  // appears) is run once the start-up is done.
  bool Starting = false;
  bool RunAskedWhileStarting = false;
  // The system database is opened while a shown window goes on (window mode); otherwise on
  // this thread, nothing else happening meanwhile (batch mode, where a signal waits for the
  // run).
  bool StartInBackground = false;
  // Why the start-up asked for the end, when it did: its first failure, for the program entry
  // to tell the operator.
  std::optional<StartupFailure> StartFailure;
  TCheckRunOutcome LastRun;

  // The opening-balance check of the open dataset: the result text ("     [%s] %s"
  // lines, each ended by CR LF) and AccountList; empty when nothing is listed, no text
  // when the check failed (the failure has been reported).
  std::optional<std::string> CheckOpeningBalances();
  // From how many accounts with sub-accounts a dataset's own rows are read in one statement
  // rather than one by one. The one read reads every own row, so it pays only once a good
  // part of the accounts have sub-accounts: in a dataset of 2,000 accounts from about 450
  // (check_run_bench (c)); 256 keeps the loss small in datasets of 500 to 2,000 accounts.
  size_t OwnRowsReadAtOnce = 256;
  // How the own rows of the data module's open dataset are read. Where its reads are made at
  // once (a server across a network, where every single read is a round trip), the grouped
  // query brings the own rows with it, whatever their number.
  OwnRowsReading OwnRowsReadingOn(const data::TDM& dm) const;
  // How many datasets are checked at once, each on a thread with its own data module and
  // connection; 0: one per core for local files, four per core up to eight through a server.
  // The window, the boxes and the logs show the datasets one after another in catalogue order
  // whatever the number.
  int CheckWorkers = 0;
  // How the data modules read several rows or settings (see data::TDM::ReadAtOnce); taken
  // when the window is created.
  data::TDM::Reading ReadAtOnce = data::TDM::Reading::AtOnceOverANetwork;
  // Nothing is written to any database (see data::TDM::ReadOnly); taken at FormCreate.
  bool ReadOnly = false;
  static constexpr int kServerWorkersPerCore = 4;
  static constexpr int kServerWorkersAtMost = 8;
  int CheckWorkerCount() const;

 private:
  platform::AppControl& app_;
  engine::EngineContext& engine_;
  platform::SystemInfo& system_;
  TForm1View* view_ = nullptr;
  TForm1View noView_;

  TForm1View& View() { return view_ ? *view_ : noView_; }
  // The catalogue's count entries checked, their results shown in catalogue order.
  void CheckDatasets(int count);

  // One copy of the text: a catalogue of thousands of findings is not kept twice.
  TStringList memo1Entries_;
  TStringList memo1Departments_;
  std::string statusText_;
  std::array<std::string, 3> edits_;
  bool button2Enabled_ = false;
};

// The seven description lines shown at start, CP932.
const TStringList& DescriptionLines();
// The status text shown until the first check run, CP932.
const std::string& StartStatusText();
// The status line while the start-up waits for the system database, CP932.
std::string SystemDatabaseWaitText();
// The text area's header above the first finding, CP932.
const std::string& FindingsHeader();
// The text area's header above the datasets that could not be checked, CP932.
const std::string& UncheckedHeader();
// The box that ends a window run with datasets not checked: each with what failed, where and
// why, and the log that also holds them (CP932).
std::string UncheckedText(const TCheckRunOutcome& run);
// The datasets that box names one by one; it counts the others.
inline constexpr size_t kUncheckedInTheBox = 10;
// The status text at the end of a run, CP932.
std::string EndStatusText(const TCheckRunOutcome& outcome);

}  // namespace app
