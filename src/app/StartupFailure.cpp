#include "app/StartupFailure.h"

#include "platform/Cp932.h"
#include "platform/Paths.h"

namespace app {

using data::ConnectProblem;
using platform::Sjis;

namespace {

const char* const kEnded = "起動できなかったため終了します。";

StartupFailure Failure(std::string reason, std::vector<std::string> lines) {
  StartupFailure failure;
  failure.reason = std::move(reason);
  failure.lines = std::move(lines);
  return failure;
}

std::string Detail(const std::string& detail) {
  return Sjis("[詳細情報] ") + detail;
}

// Where the system database is: a file of this computer, or one on a server.
std::string DatabaseWhere(const SystemDatabasePlace& place) {
  return place.host.empty()
             ? Sjis("システムデータベース: ") + place.file
             : Sjis("システムデータベース: サーバー ") + place.host + Sjis(" の ") + place.file;
}

// What failed and what the operator can do about it.
struct Told {
  std::string what, advice;
};

Told TellProblem(ConnectProblem problem, const SystemDatabasePlace& place) {
  const bool server = !place.host.empty();
  const std::string hostKey = "[" + place.section + Sjis("] の HOSTNAME");
  switch (problem) {
    case ConnectProblem::Missing:
      return {Sjis("システムデータベースが見つかりません。"),
              Sjis("設定ファイルのシステムフォルダー（[") + place.section +
                  Sjis("] の SYSDIR）が正しいか、そのフォルダーにシステムデータベースがあるか"
                       "確認してください。")};
    case ConnectProblem::NoAccess:
      return {Sjis("システムデータベースを開く権限がありません。"),
              server ? Sjis("サーバーの Firebird がこのファイルとそのフォルダーを読み書きできるか"
                            "確認してください。")
                     : Sjis("このユーザーがファイルとそのフォルダーを読み書きできるか、所有者と"
                            "権限を確認してください。")};
    case ConnectProblem::NotADatabase:
      return {Sjis("システムデータベースのファイルがデータベースではないか、壊れています。"),
              Sjis("CORVANT 財務のバックアップから復元するか、CORVANT 財務のサポート窓口に"
                   "お問い合わせください。")};
    case ConnectProblem::Unreachable:
      return {Sjis("データベースサーバー ") + place.host + Sjis(" に接続できません。"),
              Sjis("サーバーの電源が入り Firebird のサービスが動いているか、サーバー名（設定"
                   "ファイルの ") +
                  hostKey + Sjis("）とネットワークを確認してください。")};
    case ConnectProblem::Silent:
      return {Sjis("データベースサーバー ") + place.host + " " + Sjis("が ") +
                  std::to_string(place.timeoutSeconds) +
                  Sjis(" 秒以内に応答しませんでした（タイムアウト）。"),
              Sjis("サーバーとネットワークの状態を確認して、もう一度起動してください。サーバー名"
                   "（設定ファイルの ") +
                  hostKey + Sjis("）も確認してください。")};
    case ConnectProblem::LoginRefused:
      return {server ? Sjis("データベースサーバー ") + place.host +
                           Sjis(" が CORVANT 財務のデータベースユーザーを受け付けませんでした。")
                     : Sjis("データベースが CORVANT 財務のデータベースユーザーを受け付けません"
                            "でした。"),
              Sjis("サーバーに CORVANT 財務のデータベースユーザーが登録されているか、管理者に"
                   "確認してください。")};
    case ConnectProblem::None:
    case ConnectProblem::Other:
      break;
  }
  return {Sjis("システムデータベースを開けません。"),
          Sjis("ファイルの場所と状態を確認してください。CORVANT 財務が動いている場合は、終了して"
               "からもう一度起動してください。")};
}

}  // namespace

std::string StartupFailure::Details() const {
  std::string text;
  for (size_t i = 1; i < lines.size(); ++i) text += (i > 1 ? "\n" : "") + lines[i];
  return text;
}

StartupFailure ProductRunning(const std::string& lockFile) {
  StartupFailure failure = Failure("the accounting product is running (" + lockFile + " is locked)",
                                   {Sjis("CORVANT 財務が起動しています。"),
                                    Sjis("CORVANT 財務を終了してから、もう一度起動してください。"),
                                    Sjis("確認したロックファイル: ") + lockFile});
  failure.information = true;
  return failure;
}

StartupFailure AlreadyRunning(const std::string& lockFile) {
  StartupFailure failure =
      Failure("another copy is running (" + lockFile + " is locked)",
              {Sjis("アプリケーションは既に起動しています。"),
               Sjis("起動しているウィンドウを使ってください。ウィンドウのない処理（--batch）が"
                    "動いている場合は、終わってからもう一度起動してください。"),
               Sjis("確認したロックファイル: ") + lockFile});
  failure.information = true;
  return failure;
}

StartupFailure LockNotCreated(const std::string& lockFile, const std::string& why) {
  return Failure("cannot create the lock file " + lockFile + ": " + why,
                 {Sjis("起動を確認するロックファイルを作成できません。"), Sjis("場所: ") + lockFile,
                  Sjis("このフォルダーがあり、このユーザーが書き込めるか確認してください"
                       "（環境変数 XDG_RUNTIME_DIR のフォルダー）。"),
                  Detail(why)});
}

StartupFailure ConfigurationUnreadable(const std::string& iniFile, const std::string& why) {
  return Failure(
      "configuration file " + iniFile + " cannot be read: " + why,
      {Sjis(kEnded), Sjis("設定ファイルを読み込めません。"), Sjis("設定ファイル: ") + iniFile,
       Sjis("CORVANT 財務の設定ファイル（通常のファイル）があり、このユーザーが読める"
            "か確認してください。"),
       Detail(why)});
}

StartupFailure ConnectValueInvalid(const std::string& iniFile, const std::string& value) {
  return Failure("configuration file " + iniFile + ": CONNECT is \"" + value + "\", not 0, 1 or 2",
                 {Sjis(kEnded),
                  Sjis("設定ファイルの接続方法（[APPLICATION] の CONNECT）が 0、1、2 のどれでも"
                       "ありません（\"") +
                      value + Sjis("\"）。"),
                  Sjis("設定ファイル: ") + iniFile,
                  Sjis("CORVANT 財務の環境設定で接続方法を設定し直してください。")});
}

StartupFailure SystemDatabaseUnopened(ConnectProblem problem, const SystemDatabasePlace& place,
                                      const std::string& detail) {
  const std::string name = place.host.empty() ? place.file : place.host + ":" + place.file;
  std::vector<std::string> lines = {Sjis(kEnded)};
  // Without a configuration the product's default folder was tried: no database there says
  // the product is not installed (or PROGRAMDATA points elsewhere) more than anything else.
  if (place.iniMissing && problem == ConnectProblem::Missing) {
    lines.push_back(
        Sjis("設定ファイルがありません。既定の場所のシステムデータベースも開けませ"
             "ん。"));
    lines.push_back(Sjis("設定ファイル: ") + place.iniFile);
    lines.push_back(DatabaseWhere(place));
    lines.push_back(
        Sjis("CORVANT 財務がこのコンピューターにインストールされているか、環境変数 "
             "PROGRAMDATA が CORVANT 財務のデータの場所を指しているか確認して"
             "ください。"));
  } else {
    const Told told = TellProblem(problem, place);
    lines.push_back(told.what);
    lines.push_back(DatabaseWhere(place));
    lines.push_back(told.advice);
  }
  if (!detail.empty()) lines.push_back(Detail(detail));
  return Failure("the system database " + name + " cannot be opened" +
                     (detail.empty() ? std::string() : ": " + detail),
                 std::move(lines));
}

StartupFailure SystemDefinitionsUnloaded(const SystemDatabasePlace& place) {
  return Failure(
      "the system definitions cannot be loaded",
      {Sjis(kEnded), Sjis("オペレーターのシステム定義を読み込めません。"), DatabaseWhere(place),
       Sjis("システムデータベースが CORVANT 財務のもので、そのバージョンに合っているか"
            "確認してください。")});
}

StartupFailure StartupStopped() {
  return Failure("the start-up was stopped by a termination signal",
                 {Sjis(kEnded), Sjis("起動の途中で終了の指示（シグナル）を受けました。"),
                  Sjis("必要なら、もう一度起動してください。")});
}

StartupFailure EngineLockFolderUnusable(const std::string& folder, const std::string& why) {
  return Failure(why, {Sjis(kEnded), Sjis("データベースエンジンのロックフォルダーを使えません。"),
                       Sjis("場所: ") + platform::FromOsPath(folder),
                       Sjis("管理者に、このユーザーをこのフォルダーのグループ（Firebird のグルー"
                            "プ）に加えるよう依頼するか、環境変数 FIREBIRD_LOCK で使えるフォルダー"
                            "を指定してください。"),
                       Detail(platform::Utf8ToCp932(why))});
}

}  // namespace app
