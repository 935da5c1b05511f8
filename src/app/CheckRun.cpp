// The check run over all registered datasets (the "残高チェック" command).
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "app/Form1.h"
#include "app/OpeningBalanceCheck.h"
#include "app/UncheckedReason.h"
#include "catalogue/DataSentaku.h"
#include "core/SystemDef.h"
#include "data/AccInfo.h"
#include "data/DataModule.h"
#include "data/DatabaseKey.h"
#include "data/Errors.h"
#include "data/ServersSeen.h"
#include "platform/Cp932.h"
#include "platform/Dialogs.h"
#include "platform/Language.h"
#include "platform/OrderedWorkers.h"
#include "platform/Paths.h"

namespace app {

using platform::Sjis;

namespace {

// Delphi's Trim: characters up to the blank go at both ends.
bool BlankName(const std::string& s) {
  for (unsigned char c : s) {
    if (c > ' ') return false;
  }
  return true;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (size_t pos = text.find(from); pos != std::string::npos;
       pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
  return text;
}

// The period text without half-width and full-width blanks.
std::string WithoutBlanks(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (platform::IsLeadByte(c) && i + 1 < text.size()) {
      if (!(c == 0x81 && static_cast<unsigned char>(text[i + 1]) == 0x40)) out.append(text, i, 2);
      ++i;
    } else if (c != ' ') {
      out += text[i];
    }
  }
  return out;
}

std::string ConnectedText() {
  switch (core::ConnectMode) {
    case core::kConnectServer:
      return platform::T932("接続しました。（CS:{1}）", {core::SystemDef.HostName});
    case core::kConnectSbc:
      return platform::T932("接続しました。（SBC）");
    default:
      return platform::T932("接続しました。（SA）");
  }
}

}  // namespace

const std::string& FindingsHeader() {
  static const std::string header = Sjis("[ No][会計期間              ] 商号              ");
  return header;
}

const std::string& UncheckedHeader() {
  static const std::string header = Sjis("[確認できなかったデータ]");
  return header;
}

std::string EndStatusText(const TCheckRunOutcome& run) {
  using platform::Sentences932;
  using platform::T932;
  std::string text = run.Findings > 0 ? T932("エラーチェックが終了しました。") : std::string();
  std::string unchecked;
  if (run.SystemDatabaseFailed) {
    unchecked = T932("システムデータベースに接続できませんでした。");
  } else {
    if (!run.Unchecked.empty()) {
      unchecked =
          T932("確認できなかったデータが{1}件あります。", {std::to_string(run.Unchecked.size())});
    }
    if (run.DatasetListFailed) {
      unchecked = Sentences932(unchecked, T932("データ一覧を最後まで読み込めませんでした。"));
    }
  }
  text = Sentences932(text, unchecked);
  if (run.Findings == 0) {
    if (unchecked.empty()) text = T932("残高エラーは有りませんでした。");
    text += T932("　[閉じる]をクリックしてください。");
  }
  return text;
}

namespace {

// What checking one catalogue entry came to, handed from a worker to the window's thread.
struct DatasetResult {
  // Its state, where it failed and why, its data version and the accounts listed; the
  // window's thread adds what the catalogue and the boxes say.
  TDatasetVisit visit;
  std::string databaseName;  // as the connection named the dataset
  bool looked = false;       // the opening balances were checked, successfully or not
  std::optional<std::string> found;
  TStringList accounts;
  // A worker's accounting information as its read left it, for data::AccInfo.
  std::optional<data::TACCINF> info;
};

// One worker's own data module, attachment and transaction. It connects with copies of the
// system definitions and the connection mode taken before the run: the window's thread goes on
// changing core::SystemDef meanwhile.
struct CheckWorker {
  core::TSystemDef def = core::SystemDef;
  uint8_t mode = core::ConnectMode;
  data::TACCINF info;
  data::TDM dm{info, def, mode};
};

}  // namespace

int TForm1::CheckWorkerCount() const {
  if (CheckWorkers > 0) return CheckWorkers;
  // Through a server a worker mostly waits for the network: four per core keep the cores busy
  // (network_bench: at 5 ms each way the time stops falling at six to eight on two cores), and
  // eight at most keep a server shared by an office from being flooded.
  if (data::DM && data::DM->IBDatabaseDEF.Connected() && !data::DM->IBDatabaseDEF.LocalOnly) {
    return std::min(kServerWorkersPerCore * platform::CoreCount(), kServerWorkersAtMost);
  }
  return platform::CoreCount();
}

void TForm1::Button1Click() {
  // A run never starts inside another one (Button1 stays clickable while messages are handled),
  // nor before the start-up has opened the system database: it waits for its end.
  if (Starting) {
    RunAskedWhileStarting = true;
    return;
  }
  if (Running) return;
  struct RunMark {
    TForm1& form;
    explicit RunMark(TForm1& f) : form(f) {
      form.Running = true;
      form.View().RunningChanged(true);
    }
    ~RunMark() {
      form.Running = false;
      form.View().RunningChanged(false);
    }
  };
  std::optional<RunMark> mark(std::in_place, *this);

  StopRequested = false;
  Memo1Clear();
  ReportList->clear();
  LastRun = TCheckRunOutcome();
  TCheckRunOutcome& run = LastRun;
  data::TDM& dm = *data::DM;

  if (!dm.fnAccDefConnected("", true)) {
    run.SystemDatabaseFailed = true;
  } else {
    SetStatusText(ConnectedText());
    run.DatasetListFailed = !catalogue::FDATASENTAKU->LoadDatasetList();
    if (const auto left = catalogue::FDATASENTAKU->LoadNotSelected()) {
      for (const catalogue::TDataListRec& d : *left) {
        TDatasetVisit v;
        v.REC = d.REC;
        v.Name = d.ENTTEXT;
        v.TradeName = d.SHOUGOU;
        v.Period = d.PeriodText;
        v.DataPath = d.DataPath;
        v.State = TDatasetState::NotSelected;
        run.NotSelected.push_back(std::move(v));
      }
    }
    const int high = catalogue::FDATASENTAKU->DatasetHigh();
    run.Total = high + 1;
    CheckDatasets(high + 1);
  }

  if (!run.Unchecked.empty()) {
    Memo1Add(UncheckedHeader());
    for (const std::string& line : run.Unchecked) Memo1Add(line);
    Memo1Add("");
  }
  View().ProgressChanged(0, 0);
  for (int i = 1; i <= 3; ++i) SetEditText(i, "");
  dm.IBDatabaseDEF.Close();
  if (run.Findings > 0) SetButton2Enabled(true);
  SetStatusText(EndStatusText(run));
  // The run has ended when its box shows: the window idle, the focus back where it began.
  mark.reset();
  // Not after a close or a signal: the operator has gone.
  if (!run.Unchecked.empty() && !run.Stopped && !StopRequested && !StopSignalled) {
    View().UncheckedExplained(UncheckedText(run));
  }
}

std::string UncheckedText(const TCheckRunOutcome& run) {
  using platform::T932;
  std::string text =
      T932("確認できなかったデータが{1}件あります。", {std::to_string(run.Unchecked.size())}) +
      "\r";
  // A box fits on the screen: the first ones, then how many more (the log holds them all).
  const size_t shown = std::min(run.Unchecked.size(), kUncheckedInTheBox);
  for (size_t i = 0; i < shown; ++i) {
    const platform::Said why = i < run.UncheckedWhy.size() ? run.UncheckedWhy[i] : platform::Said{};
    text += "\r" + platform::Utf8ToCp932(UncheckedLine(run.Unchecked[i], why).local);
  }
  if (shown < run.Unchecked.size()) {
    text += "\r" + T932("ほかに{1}件あります。", {std::to_string(run.Unchecked.size() - shown)});
  }
  if (!run.UncheckedLogged) return text;
  const core::TSystemDef& def = core::SystemDef;
  const std::string folder = def.ErrorLogDir.empty() ? def.BaseDir : def.ErrorLogDir;
  return text + "\r\r" +
         T932("理由は {1} にも記録しました。", {platform::JoinPath(folder, "FB_ERROR.LOG")});
}

void TForm1::CheckDatasets(int count) {
  TCheckRunOutcome& run = LastRun;
  const catalogue::TFDATASENTAKU& catalogue = *catalogue::FDATASENTAKU;
  const size_t datasets = static_cast<size_t>(std::max(count, 0));
  const int workers = static_cast<int>(
      std::min<size_t>(static_cast<size_t>(CheckWorkerCount()), std::max<size_t>(datasets, 1)));
  // A server that timed out once in this run is not waited for again by any worker, and whether
  // reading at once pays goes by the shortest round trip of the whole run, not by one
  // connection's first transaction, which a busy processor may have kept waiting. It outlives
  // the workers' data modules, whose connections may still note a silence as they close.
  data::ServersSeen servers;
  // For the run the one data module notes silent servers in it, and the check of a dataset goes
  // on in the transaction its accounting information was read in (a round trip less).
  struct RunScope {
    data::TDM& dm;
    ~RunScope() {
      dm.Servers = nullptr;
      dm.IBDatabaseDAT.Servers = nullptr;
      dm.RetainAfterAccInfo = false;
    }
  } runScope{*data::DM};
  data::DM->Servers = &servers;
  data::DM->RetainAfterAccInfo = true;
  // One worker checks on this thread with the one data module, as the tool always has; more
  // check on threads of their own, each with a data module of its own.
  std::vector<std::unique_ptr<CheckWorker>> pool;
  if (workers > 1) {
    for (int w = 0; w < workers; ++w) {
      pool.push_back(std::make_unique<CheckWorker>());
      pool.back()->dm.Servers = &servers;
      pool.back()->dm.ReadAtOnce = data::DM->ReadAtOnce;
      pool.back()->dm.ReadOnly = data::DM->ReadOnly;
      pool.back()->dm.RetainAfterAccInfo = true;
    }
  }
  // A dataset's result lives from its check to its showing: a catalogue of thousands costs a
  // pointer each, not a result each.
  std::vector<std::unique_ptr<DatasetResult>> results(datasets);
  run.Datasets.reserve(datasets);
  auto named = [](const catalogue::TDataListRec& d) {
    return !BlankName(d.ENTTEXT) && !d.DataPath.empty();
  };
  // Entries that open one database (the same folder registered twice, spelt otherwise or
  // reached through a link) are checked one after the other: two workers reading one
  // dataset's settings at once would each write its default rows.
  std::vector<std::string> keys;
  if (workers > 1) {
    keys.resize(datasets);
    for (size_t i = 0; i < datasets; ++i) {
      const catalogue::TDataListRec d = catalogue.GetDataset(static_cast<int>(i)).Data;
      if (!named(d)) continue;
      keys[i] = data::DatabaseKey(core::ConnectMode, core::SystemDef.HostName, d.DataPath,
                                  data::kUserDatabaseFile);
    }
  }

  // The boxes of an entry are those shown since the entry before it finished.
  platform::BoxRecorder boxes;

  // A log that cannot be written is said once, not once a dataset.
  auto logUnchecked = [&run](const platform::Said& line, const std::string& where) {
    if (!run.UncheckedLogged) return;
    try {
      data::fnLogError({platform::Utf8ToCp932(line.local)}, where, core::SystemDef);
    } catch (const data::EFileError& e) {
      run.UncheckedLogged = false;
      data::fnShowError(platform::T932("確認できなかったデータの理由を記録できませんでした。"),
                        e.what());
    }
  };

  auto before = [&](size_t i) {
    if (StopRequested) {
      run.Stopped = true;
      return false;
    }
    View().ProgressChanged(static_cast<int>(i), count);
    const catalogue::TDataListRec d = catalogue.GetDataset(static_cast<int>(i)).Data;
    if (!named(d)) return true;
    SetEditText(1, ReplaceAll(d.DataPath, CommonAppDataDir, "~"));
    SetEditText(2, d.SHOUGOU);
    SetEditText(3, d.PeriodText);
    app_.ProcessMessages();
    return true;
  };

  auto work = [&](int worker, size_t i) {
    results[i] = std::make_unique<DatasetResult>();
    DatasetResult& r = *results[i];
    TDatasetVisit& v = r.visit;
    const catalogue::TDataListRec d = catalogue.GetDataset(static_cast<int>(i)).Data;
    if (!named(d)) return;  // Skipped
    data::TDM& dm = pool.empty() ? *data::DM : pool[static_cast<size_t>(worker)]->dm;
    // A stop that cannot wait for this worker names the entry with the stage it had reached.
    TDatasetInHand hand;
    hand.Index = i;
    hand.Entry.REC = d.REC;
    hand.Entry.Name = d.ENTTEXT;
    hand.Entry.TradeName = d.SHOUGOU;
    hand.Entry.Period = d.PeriodText;
    hand.Entry.DataPath = d.DataPath;
    auto reached = [&](TCheckStage stage) {
      hand.Stage = stage;
      View().DatasetInHand(hand);
    };
    reached(TCheckStage::Connection);
    // Not being able to look is never the same as finding nothing: such datasets are named.
    v.State = TDatasetState::Unchecked;
    v.FailedAt = TCheckStage::Connection;
    // Closed however the check ends: the connection counts against what a busy server takes,
    // and another worker may be waiting for it.
    struct Detach {
      data::TIBDatabase& db;
      ~Detach() {
        try {
          db.Close();
        } catch (...) {
        }
      }
    } detach{dm.IBDatabaseDAT};
    struct Done {
      TDatasetInHand& hand;
      TForm1View& view;
      ~Done() {
        hand.Done = true;
        view.DatasetInHand(hand);
      }
    } done{hand, View()};
    const bool connected = dm.fnAccDatConnected("", d.DataPath);
    r.databaseName = dm.IBDatabaseDAT.DatabaseName;
    if (!connected) {
      v.Why = dm.LastConnectError;
      return;
    }
    v.FailedAt = TCheckStage::AccountingInformation;
    reached(TCheckStage::AccountingInformation);
    const bool read = dm.fnGetAccInfo();
    if (!read) v.ReadError = dm.LastReadError;
    if (!pool.empty()) r.info = dm.Info;
    if (read) {
      hand.InformationRead = true;
      v.VersionRead = true;
      v.VerMajor = dm.Info.AccVerMajor;
      v.VerMinor1 = dm.Info.AccVerMinor1;
      v.VerMinor2 = dm.Info.AccVerMinor2;
      v.State = TDatasetState::NotConcerned;
      v.FailedAt = TCheckStage::None;
      if (dm.Info.AccVerMajor > 5) {
        reached(TCheckStage::OpeningBalances);
        r.looked = true;
        r.found = app::CheckOpeningBalances(dm, r.accounts, OwnRowsReadingOn(dm), &v.Accounts);
        v.State = !r.found           ? TDatasetState::Unchecked
                  : r.found->empty() ? TDatasetState::Checked
                                     : TDatasetState::Findings;
        if (!r.found) {
          v.FailedAt = TCheckStage::OpeningBalances;
          v.ReadError = dm.LastReadError;
        }
      }
    }
  };

  auto after = [&](size_t i) {
    DatasetResult r = results[i] ? std::move(*results[i]) : DatasetResult();
    results[i].reset();
    const catalogue::TDataListRec d = catalogue.GetDataset(static_cast<int>(i)).Data;
    TDatasetVisit& v = r.visit;
    v.REC = d.REC;
    v.Name = d.ENTTEXT;
    v.TradeName = d.SHOUGOU;
    v.Period = d.PeriodText;
    v.DataPath = d.DataPath;
    for (auto& box : boxes.Take()) v.Boxes.push_back({std::move(box.caption), std::move(box.text)});
    View().DatasetFinished(v);
    run.Datasets.push_back(v);
    run.Visited = static_cast<int>(run.Datasets.size());
    const TDatasetState state = v.State;
    if (state == TDatasetState::Skipped) return true;
    // The data folder of the last dataset visited, also one a worker took up ahead of a stop.
    core::SystemDef.DataDir = d.DataPath;
    // The one data module is left as checking on this thread would have left it.
    if (!pool.empty()) {
      data::DM->IBDatabaseDAT.DatabaseName = r.databaseName;
      if (v.FailedAt == TCheckStage::Connection) data::DM->LastConnectError = v.Why;
    }
    if (r.info) data::AccInfo = *r.info;
    char rec[16];
    std::snprintf(rec, sizeof rec, "[%3d]", d.REC);
    if (state == TDatasetState::Findings) {
      ++run.Findings;
      if (Memo1Entries().empty()) {
        Memo1Add(FindingsHeader());
        Memo1Add("");
      }
      Memo1Add(rec + std::string("[") + WithoutBlanks(d.PeriodText) + "] " + d.ENTTEXT);
      // The check's text, an account a line: a CR LF inside a name breaks its line on the
      // screen, never in the batch output.
      for (const TFoundAccount& a : v.Accounts) {
        Memo1AddEntry(AccountLine(a.UserCode, a.Name), a.Department);
      }
      Memo1Add("");
      ReportList->push_back("1;" + std::to_string(d.REC) + ";" + d.PeriodText + ";" + d.ENTTEXT);
      ReportList->insert(ReportList->end(), r.accounts.begin(), r.accounts.end());
    }
    if (r.looked) *AccountList = std::move(r.accounts);
    if (state == TDatasetState::Unchecked) {
      const std::string named = rec + std::string(" ") + d.ENTTEXT;
      const std::string where = r.databaseName.empty() ? d.DataPath : r.databaseName;
      const platform::Said why = UncheckedReason(
          v.FailedAt, where, v.FailedAt == TCheckStage::Connection ? v.Why : v.ReadError);
      run.Unchecked.push_back(named);
      run.UncheckedWhy.push_back(why);
      // The check's own failures are in the log with their box; the others are put there here.
      if (v.FailedAt != TCheckStage::OpeningBalances)
        logUnchecked(UncheckedLine(named, why), where);
    }
    return true;
  };

  // After a stop no worker opens another dataset; those already opened are finished and shown.
  auto stopping = [this] { return StopRequested.load() || StopSignalled.load(); };
  // While the datasets in hand take their time the window goes on painting and hears a close.
  auto waiting = [this] { app_.ProcessMessages(); };
  platform::RunInOrder(datasets, workers, static_cast<size_t>(workers),
                       {before, work, after, stopping, waiting, std::move(keys)});
}

}  // namespace app
