// The check run over all registered datasets (the "残高チェック" command).
#include <cstdio>

#include "app/Form1.h"
#include "app/SystemDef.h"
#include "catalogue/DataSentaku.h"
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
  switch (ConnectMode) {
    case kConnectServer:
      return Sjis("接続しました。（CS:") + SystemDef.HostName + Sjis("）");
    case kConnectSbc:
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
  int withFindings = 0;
  data::TDM& dm = *data::DM;

  if (dm.fnAccDefConnected("", true)) {
    SetStatusText(ConnectedText());
    catalogue::FDATASENTAKU->LoadDatasetList();
    const int high = catalogue::FDATASENTAKU->DatasetHigh();
    for (int i = 0; i <= high; ++i) {
      if (StopRequested) break;
      View().ProgressChanged(i, high + 1);
      catalogue::TDataSentakuRec entry = catalogue::FDATASENTAKU->GetDataset(i);
      const catalogue::TDataListRec& d = entry.Data;
      if (BlankName(d.ENTTEXT) || d.DataPath.empty()) continue;
      SystemDef.DataDir = d.DataPath;
      SetEditText(1, ReplaceAll(d.DataPath, CommonAppDataDir, "~"));
      SetEditText(2, d.SHOUGOU);
      SetEditText(3, d.PeriodText);
      app_.ProcessMessages();
      if (!dm.fnAccDatConnected("", "")) continue;
      if (dm.fnGetAccInfo() && data::AccInfo.AccVerMajor > 5) {
        std::string found = CheckOpeningBalances();
        if (!found.empty()) {
          ++withFindings;
          if (Memo1().empty()) {
            Memo1Add(FindingsHeader());
            Memo1Add("");
          }
          char rec[16];
          std::snprintf(rec, sizeof rec, "[%3d]", d.REC);
          Memo1Add(rec + std::string("[") + WithoutBlanks(d.PeriodText) + "] " + d.ENTTEXT);
          Memo1AddText(found);
          ReportList->push_back("1;" + std::to_string(d.REC) + ";" + d.PeriodText + ";" +
                                d.ENTTEXT);
          ReportList->insert(ReportList->end(), AccountList->begin(), AccountList->end());
        }
      }
      dm.IBDatabaseDAT.Close();
    }
  }

  View().ProgressChanged(0, 0);
  for (int i = 1; i <= 3; ++i) SetEditText(i, "");
  dm.IBDatabaseDEF.Close();
  if (withFindings > 0) {
    SetButton2Enabled(true);
    SetStatusText(Sjis("エラーチェックが終了しました。"));
  } else {
    SetStatusText(Sjis("残高エラーは有りませんでした。　[閉じる]をクリックしてください。"));
  }
  LastRunFindings = withFindings;
}

}  // namespace app
