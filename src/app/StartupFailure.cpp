/*
 * Builds the StartupFailure that the program entry shows when start-up ends. Each builder returns
 * an English one-line reason, which may carry the caller's detail, together with the box's CP932
 * lines. Failures that end the start-up begin with the shared kEnded headline. The lock-related
 * failures instead begin with their own headline, and only the two "another program runs" cases
 * are marked as information. For the system database, TellProblem turns the connection problem and
 * SystemDatabasePlace into what failed and the advice, and DatabaseWhere adds where the database
 * was looked for.
 */
#include "app/StartupFailure.h"

#include "platform/Cp932.h"
#include "platform/Language.h"
#include "platform/Paths.h"

namespace app {

using data::ConnectProblem;
using platform::T932;

namespace {

// The headline shared by every failure that ends the start-up; it is passed through T932 at each
// use.
const char* const kEnded = N_("起動できなかったため終了します。");

// Moves both values in, so information keeps its default of false unless the caller sets it
// afterwards.
StartupFailure Failure(std::string reason, std::vector<std::string> lines) {
  StartupFailure failure;
  failure.reason = std::move(reason);
  failure.lines = std::move(lines);
  return failure;
}

// Wraps the engine's or the system's own message as the last line of the box.
std::string Detail(const std::string& detail) {
  return T932("[詳細情報] {1}", {detail});
}

// Where the system database is: a file of this computer, or one on a server.
std::string DatabaseWhere(const SystemDatabasePlace& place) {
  return place.host.empty()
             ? T932("システムデータベース: {1}", {place.file})
             : T932("システムデータベース: サーバー {1} の {2}", {place.host, place.file});
}

// What failed and what the operator can do about it.
struct Told {
  std::string what, advice;
};

// Each problem gives a what line and an advice line. A server place, meaning a non-empty host,
// changes the wording for NoAccess and LoginRefused and names the host for Unreachable and Silent.
Told TellProblem(ConnectProblem problem, const SystemDatabasePlace& place) {
  const bool server = !place.host.empty();
  switch (problem) {
    case ConnectProblem::Missing:
      return {T932("システムデータベースが見つかりません。"),
              T932("設定ファイルのシステムフォルダー（[{1}] の SYSDIR）が正しいか、そのフォルダーに"
                   "システムデータベースがあるか確認してください。",
                   {place.section})};
    case ConnectProblem::NoAccess:
      return {T932("システムデータベースを開く権限がありません。"),
              server ? T932("サーバーの Firebird がこのファイルとそのフォルダーを読み書きできるか"
                            "確認してください。")
                     : T932("このユーザーがファイルとそのフォルダーを読み書きできるか、所有者と"
                            "権限を確認してください。")};
    case ConnectProblem::NotADatabase:
      return {T932("システムデータベースのファイルがデータベースではないか、壊れています。"),
              T932("CORVANT 財務のバックアップから復元するか、CORVANT 財務のサポート窓口に"
                   "お問い合わせください。")};
    case ConnectProblem::Unreachable:
      return {T932("データベースサーバー {1} に接続できません。", {place.host}),
              T932("サーバーの電源が入り Firebird のサービスが動いているか、サーバー名（設定"
                   "ファイルの [{1}] の HOSTNAME）とネットワークを確認してください。",
                   {place.section})};
    case ConnectProblem::Silent:
      // The time-out is shown as a number of seconds, for example "30" when timeoutSeconds is 30.
      return {T932("データベースサーバー {1} が {2} 秒以内に応答しませんでした（タイムアウト）。",
                   {place.host, std::to_string(place.timeoutSeconds)}),
              T932("サーバーとネットワークの状態を確認して、もう一度起動してください。サーバー名"
                   "（設定ファイルの [{1}] の HOSTNAME）も確認してください。",
                   {place.section})};
    case ConnectProblem::LoginRefused:
      return {server ? T932("データベースサーバー {1} が CORVANT 財務のデータベースユーザーを受け"
                            "付けませんでした。",
                            {place.host})
                     : T932("データベースが CORVANT 財務のデータベースユーザーを受け付けません"
                            "でした。"),
              T932("サーバーに CORVANT 財務のデータベースユーザーが登録されているか、管理者に"
                   "確認してください。")};
    // None and Other share the generic message below the switch, as would any value not listed
    // here.
    case ConnectProblem::None:
    case ConnectProblem::Other:
      break;
  }
  return {T932("システムデータベースを開けません。"),
          T932("ファイルの場所と状態を確認してください。CORVANT 財務が動いている場合は、終了して"
               "からもう一度起動してください。")};
}

}  // namespace

std::string StartupFailure::Details() const {
  std::string text;
  // Starts at 1 to skip the headline, with LF only between lines. For example, {headline, a, b}
  // gives "a\nb", and a single headline gives "".
  for (size_t i = 1; i < lines.size(); ++i) text += (i > 1 ? "\n" : "") + lines[i];
  return text;
}

StartupFailure ProductRunning(const std::string& lockFile) {
  StartupFailure failure = Failure("the accounting product is running (" + lockFile + " is locked)",
                                   {T932("CORVANT 財務が起動しています。"),
                                    T932("CORVANT 財務を終了してから、もう一度起動してください。"),
                                    T932("確認したロックファイル: {1}", {lockFile})});
  // Shown as an information box rather than an error, because another program holds the start.
  failure.information = true;
  return failure;
}

StartupFailure AlreadyRunning(const std::string& lockFile) {
  StartupFailure failure =
      Failure("another copy is running (" + lockFile + " is locked)",
              {T932("アプリケーションは既に起動しています。"),
               T932("起動しているウィンドウを使ってください。ウィンドウのない処理（--batch）が"
                    "動いている場合は、終わってからもう一度起動してください。"),
               T932("確認したロックファイル: {1}", {lockFile})});
  failure.information = true;
  return failure;
}

StartupFailure LockNotCreated(const std::string& lockFile, const std::string& why) {
  return Failure(
      "cannot create the lock file " + lockFile + ": " + why,
      {T932("起動を確認するロックファイルを作成できません。"), T932("場所: {1}", {lockFile}),
       T932("このフォルダーがあり、このユーザーが書き込めるか確認してください"
            "（環境変数 XDG_RUNTIME_DIR のフォルダー）。"),
       Detail(why)});
}

StartupFailure ConfigurationUnreadable(const std::string& iniFile, const std::string& why) {
  return Failure(
      "configuration file " + iniFile + " cannot be read: " + why,
      {T932(kEnded), T932("設定ファイルを読み込めません。"), T932("設定ファイル: {1}", {iniFile}),
       T932("CORVANT 財務の設定ファイル（通常のファイル）があり、このユーザーが読める"
            "か確認してください。"),
       Detail(why)});
}

StartupFailure ConnectValueInvalid(const std::string& iniFile, const std::string& value) {
  return Failure(
      "configuration file " + iniFile + ": CONNECT is \"" + value + "\", not 0, 1 or 2",
      {T932(kEnded),
       T932("設定ファイルの接続方法（[APPLICATION] の CONNECT）が 0、1、2 のどれでもありません"
            "（\"{1}\"）。",
            {value}),
       T932("設定ファイル: {1}", {iniFile}),
       T932("CORVANT 財務の環境設定で接続方法を設定し直してください。")});
}

StartupFailure SystemDatabaseUnopened(ConnectProblem problem, const SystemDatabasePlace& place,
                                      const std::string& detail) {
  // The reason names a server database as "host:file", for example "srv:/data/sys.fdb", and a
  // local one by its path alone.
  const std::string name = place.host.empty() ? place.file : place.host + ":" + place.file;
  std::vector<std::string> lines = {T932(kEnded)};
  // Without a configuration the product's default folder was tried: no database there says
  // the product is not installed (or PROGRAMDATA points elsewhere) more than anything else.
  if (place.iniMissing && problem == ConnectProblem::Missing) {
    lines.push_back(
        T932("設定ファイルがありません。既定の場所のシステムデータベースも開けません。"));
    lines.push_back(T932("設定ファイル: {1}", {place.iniFile}));
    lines.push_back(DatabaseWhere(place));
    lines.push_back(
        T932("CORVANT 財務がこのコンピューターにインストールされているか、環境変数 "
             "PROGRAMDATA が CORVANT 財務のデータの場所を指しているか確認して"
             "ください。"));
  } else {
    const Told told = TellProblem(problem, place);
    lines.push_back(told.what);
    lines.push_back(DatabaseWhere(place));
    lines.push_back(told.advice);
  }
  // An empty detail adds no Detail line and no ": …" to the reason.
  if (!detail.empty()) lines.push_back(Detail(detail));
  return Failure("the system database " + name + " cannot be opened" +
                     (detail.empty() ? std::string() : ": " + detail),
                 std::move(lines));
}

StartupFailure SystemDefinitionsUnloaded(const SystemDatabasePlace& place) {
  return Failure(
      "the system definitions cannot be loaded",
      {T932(kEnded), T932("オペレーターのシステム定義を読み込めません。"), DatabaseWhere(place),
       T932("システムデータベースが CORVANT 財務のもので、そのバージョンに合っているか"
            "確認してください。")});
}

StartupFailure StartupStopped() {
  return Failure("the start-up was stopped by a termination signal",
                 {T932(kEnded), T932("起動の途中で終了の指示（シグナル）を受けました。"),
                  T932("必要なら、もう一度起動してください。")});
}

StartupFailure EngineLockFolderUnusable(const std::string& folder, const std::string& why) {
  // The reason is why as given, in UTF-8. The box converts it to CP932 and turns the folder from
  // its OS form.
  return Failure(why, {T932(kEnded), T932("データベースエンジンのロックフォルダーを使えません。"),
                       T932("場所: {1}", {platform::FromOsPath(folder)}),
                       T932("管理者に、このユーザーをこのフォルダーのグループ（Firebird のグルー"
                            "プ）に加えるよう依頼するか、環境変数 FIREBIRD_LOCK で使えるフォルダー"
                            "を指定してください。"),
                       Detail(platform::Utf8ToCp932(why))});
}

}  // namespace app
