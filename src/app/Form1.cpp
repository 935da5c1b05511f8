/*
 * Holds the main window's logic, independent of any toolkit. FormCreate builds the lists and the
 * data module and runs the configuration step. It then fills the text area and attaches to the
 * system database, either while the window keeps running or directly on this thread, and ends the
 * start-up with the first failure it meets. The text area is kept as whole entries with a parallel
 * list of departments; Memo1 splits them at CR LF into screen lines. Every setter stores its value
 * before it tells the view, and View() falls back to a view that does nothing when none is set.
 */
#include "app/Form1.h"

#include "app/CheckListReport.h"
#include "app/Configuration.h"
#include "app/WhileTheWindowWaits.h"
#include "core/SystemDef.h"
#include "data/DataModule.h"
#include "platform/Cp932.h"
#include "platform/Language.h"
#include "platform/Paths.h"

namespace app {

using platform::Sjis;

// Built once on first use; the same list is returned on every call.
const TStringList& DescriptionLines() {
  static const TStringList lines = {
      Sjis("CORVANTルミナⅢ財務データコンバート(Ver1.0.7)でコンバートしたデータの開始残高が適正で"
           "ない場合リスト表示します。"),
      "",
      Sjis("【対象データ】"),
      Sjis("　① 前々期、前期のいずれかで期中から始まっているデータ。"),
      Sjis("　② コンバート時に集約される科目に開始残高があるデータ。"),
      "",
      Sjis("　※過年度残高登録で補正済みのデータも表示対象になります。"),
  };
  return lines;
}

std::string SystemDatabaseWaitText() {
  return core::ConnectMode == core::kConnectServer
             ? platform::T932("システムデータベースに接続しています。（CS:{1}）",
                              {core::SystemDef.HostName})
             : platform::T932("システムデータベースに接続しています。（SA）");
}

const std::string& StartStatusText() {
  static const std::string text =
      platform::T932("[残高チェック]をクリックしてください。エラーリストを表示します。");
  return text;
}

TForm1::TForm1(platform::AppControl& app, platform::SystemInfo& system,
               engine::EngineContext& engine, report::TVellomarHost reports)
    : Vellomar1(std::make_unique<report::TVellomar>(std::move(reports))),
      app_(app),
      engine_(engine),
      system_(system) {
  ApplyStoredSettings(*Vellomar1);
}

void TForm1::FormCreate() {
  ReportList = std::make_unique<TStringList>();
  AccountList = std::make_unique<TStringList>();
  data::DM = std::make_unique<data::TDM>();
  // The data module takes these options here, before any connection, so later changes to the
  // form's fields do not reach it.
  data::DM->ReadAtOnce = ReadAtOnce;
  data::DM->ReadOnly = ReadOnly;

  // RunConfiguration expects the mode to be local (0) on entry.
  core::ConnectMode = core::kConnectLocal;
  ConfigurationResult config = RunConfiguration(system_, core::SystemDef, core::ConnectMode);
  CommonAppDataDir = config.CommonAppDataDir;
  // EndStartUp only asks for the end: FormCreate goes on, and later failures do not replace the
  // first one kept.
  if (config.EndRequested) EndStartUp(config.EndFailure);

  Memo1Clear();
  for (const std::string& line : DescriptionLines()) Memo1Add(line);
  SetStatusText(StartStatusText());

  // Failures are reported by the data module; what is left is to end the start-up. The window
  // shows meanwhile and says what it waits for when the attach takes its time (a far server,
  // or a silent one until its time-out).
  Starting = true;
  bool waited = false, connected = false, defined = false;
  data::TDM& dm = *data::DM;
  // Captures by reference so both paths below leave their results in connected and defined.
  const auto open = [&dm, &connected, &defined] {
    connected = dm.fnAccDefConnected("", true);
    defined = dm.fnGetSysDef();
  };
  if (StartInBackground) {
    // The second callback runs only when the wait becomes visible; waited records it so the wait
    // text can be taken down afterwards.
    WhileTheWindowWaits(app_, open, [this, &waited] {
      waited = true;
      View().SystemDatabaseWait(SystemDatabaseWaitText());
    });
  } else {
    open();
  }
  // An empty text tells the view the wait is over.
  if (waited) View().SystemDatabaseWait({});
  Starting = false;
  // Describes where the system database was looked for, for the failure texts; the host is left
  // empty when the data module attaches locally only.
  const SystemDatabasePlace place = {
      platform::JoinPath(core::SystemDef.SysDbDir, data::kSystemDatabaseFile),
      dm.IBDatabaseDEF.LocalOnly ? std::string() : core::SystemDef.HostName,
      core::ConnectMode == core::kConnectSbc      ? "SBC"
      : core::ConnectMode == core::kConnectServer ? "SERVER"
                                                  : "LOCAL",
      core::SystemDef.IniFileName,
      config.IniMissing,
      core::SystemDef.ConnectTimeout};
  // If both steps fail, the connection failure is the one kept in StartFailure.
  if (!connected) {
    EndStartUp(SystemDatabaseUnopened(dm.LastConnectProblem, place, dm.LastConnectError));
  }
  if (!defined) EndStartUp(SystemDefinitionsUnloaded(place));
}

void TForm1::EndStartUp(const StartupFailure& failure) {
  // Only the first failure is stored, but each call asks for termination with its own reason.
  if (!StartFailure) StartFailure = failure;
  app_.RequestTerminate(failure.reason);
}

void TForm1::Button3Click() {
  StopRequested = true;
  app_.RequestTerminate();
}

// While a run or the start-up attach is going, the close is refused and turned into a stop; a
// later close succeeds once both flags are down.
bool TForm1::FormCloseQuery() {
  // The attach of the start-up cannot be cut short: the end comes when it returns.
  if (!Running && !Starting) return true;
  Button3Click();
  return false;
}

void TForm1::FormClose() {
  ReportList.reset();
  AccountList.reset();
}

namespace {

// Calls take(piece) for each piece of the entry between its CR LFs.
template <typename Take>
void ForEachLineOf(const std::string& entry, Take take) {
  // "a\r\nb" gives "a" and "b", "a\r\n" gives "a" and "", and an empty entry gives one empty
  // piece; substr with npos takes the rest.
  for (size_t start = 0;;) {
    const size_t end = entry.find("\r\n", start);
    take(entry.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return;
    start = end + 2;
  }
}

}  // namespace

TStringList TForm1::Memo1() const {
  TStringList lines;
  lines.reserve(memo1Entries_.size());
  for (const std::string& entry : memo1Entries_) {
    ForEachLineOf(entry, [&lines](std::string piece) { lines.push_back(std::move(piece)); });
  }
  return lines;
}

void TForm1::Memo1Clear() {
  memo1Entries_.clear();
  memo1Departments_.clear();
  View().Memo1Cleared();
}

// The whole line goes to the view as one screen line, without the CR LF split that Memo1AddEntry
// makes.
void TForm1::Memo1Add(const std::string& line) {
  View().Memo1LineAdded(line);
  memo1Entries_.push_back(line);
  // An empty department keeps memo1Departments_ the same length as memo1Entries_.
  memo1Departments_.emplace_back();
  View().Memo1EntryAdded(line, {});
}

void TForm1::Memo1AddEntry(const std::string& line, const std::string& department) {
  ForEachLineOf(line, [this](const std::string& piece) { View().Memo1LineAdded(piece); });
  memo1Entries_.push_back(line);
  memo1Departments_.push_back(department);
  View().Memo1EntryAdded(line, department);
}

void TForm1::SetStatusText(const std::string& text) {
  statusText_ = text;
  View().StatusTextChanged(text);
}

void TForm1::SetEditText(int index, const std::string& text) {
  // The index is 1-based; at() throws outside 1 to 3, before the view is told.
  edits_.at(index - 1) = text;
  View().EditTextChanged(index, text);
}

void TForm1::SetButton2Enabled(bool enabled) {
  button2Enabled_ = enabled;
  View().Button2EnabledChanged(enabled);
}

}  // namespace app
