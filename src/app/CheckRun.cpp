// The check run over all registered datasets (the "残高チェック" command).
#include <cstdio>

#include "app/Form1.h"
#include "catalogue/DataSentaku.h"
#include "core/SystemDef.h"
#include "data/AccInfo.h"
#include "data/DataModule.h"
#include "platform/Cp932.h"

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
      return Sjis("接続しました。（CS:") + core::SystemDef.HostName + Sjis("）");
    case core::kConnectSbc:
      return Sjis("接続しました。（SBC）");
    default:
      return Sjis("接続しました。（SA）");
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
  std::string text = run.Findings > 0 ? Sjis("エラーチェックが終了しました。") : std::string();
  std::string unchecked;
  if (run.SystemDatabaseFailed) {
    unchecked = Sjis("システムデータベースに接続できませんでした。");
  } else {
    if (!run.Unchecked.empty()) {
      unchecked = Sjis("確認できなかったデータが") + std::to_string(run.Unchecked.size()) +
                  Sjis("件あります。");
    }
    if (run.DatasetListFailed) unchecked += Sjis("データ一覧を最後まで読み込めませんでした。");
  }
  text += unchecked;
  if (run.Findings == 0) {
    if (unchecked.empty()) text = Sjis("残高エラーは有りませんでした。");
    text += Sjis("　[閉じる]をクリックしてください。");
  }
  return text;
}

void TForm1::Button1Click() {
  // A run never starts inside another one (Button1 stays clickable while messages are handled).
  if (Running) return;
  struct RunMark {
    bool& running;
    explicit RunMark(bool& r) : running(r) { running = true; }
    ~RunMark() { running = false; }
  } mark(Running);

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
    const int high = catalogue::FDATASENTAKU->DatasetHigh();
    run.Total = high + 1;
    for (int i = 0; i <= high; ++i) {
      if (StopRequested) {
        run.Stopped = true;
        break;
      }
      run.Visited = i + 1;
      View().ProgressChanged(i, high + 1);
      catalogue::TDataSentakuRec entry = catalogue::FDATASENTAKU->GetDataset(i);
      const catalogue::TDataListRec& d = entry.Data;
      if (BlankName(d.ENTTEXT) || d.DataPath.empty()) continue;
      core::SystemDef.DataDir = d.DataPath;
      SetEditText(1, ReplaceAll(d.DataPath, CommonAppDataDir, "~"));
      SetEditText(2, d.SHOUGOU);
      SetEditText(3, d.PeriodText);
      app_.ProcessMessages();
      char rec[16];
      std::snprintf(rec, sizeof rec, "[%3d]", d.REC);
      // Not being able to look is never the same as finding nothing: such datasets are named.
      bool checked = false;
      std::string why;
      if (!dm.fnAccDatConnected("", "")) {
        why = dm.LastConnectError;
      } else {
        if (dm.fnGetAccInfo()) {
          checked = true;
          if (data::AccInfo.AccVerMajor > 5) {
            std::optional<std::string> found = CheckOpeningBalances();
            checked = found.has_value();
            if (found && !found->empty()) {
              ++run.Findings;
              if (Memo1().empty()) {
                Memo1Add(FindingsHeader());
                Memo1Add("");
              }
              Memo1Add(rec + std::string("[") + WithoutBlanks(d.PeriodText) + "] " + d.ENTTEXT);
              Memo1AddText(*found);
              ReportList->push_back("1;" + std::to_string(d.REC) + ";" + d.PeriodText + ";" +
                                    d.ENTTEXT);
              ReportList->insert(ReportList->end(), AccountList->begin(), AccountList->end());
            }
          }
        }
        dm.IBDatabaseDAT.Close();
      }
      if (!checked) {
        run.Unchecked.push_back(rec + std::string(" ") + d.ENTTEXT);
        run.UncheckedWhy.push_back(why);
      }
    }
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
}

}  // namespace app
