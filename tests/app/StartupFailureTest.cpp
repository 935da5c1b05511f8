#include "app/StartupFailure.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/Cp932.h"

namespace app {
namespace {

using data::ConnectProblem;
using platform::Sjis;

// Every problem of the system database is told in its own words, after the headline, with the
// place and what to do; the engine's message last, labelled.
TEST(StartupFailureTest, EachProblemOfTheSystemDatabaseHasItsOwnWords) {
  const SystemDatabasePlace local = {"/srv/data/VOSKENDEF.FDB", "", "LOCAL", "/x/Z.INI", false, 30};
  SystemDatabasePlace server = local;
  server.host = "office";
  server.section = "SERVER";
  std::set<std::string> said;
  for (const auto& [problem, place] :
       std::initializer_list<std::pair<ConnectProblem, SystemDatabasePlace>>{
           {ConnectProblem::Missing, local},
           {ConnectProblem::NoAccess, local},
           {ConnectProblem::NoAccess, server},
           {ConnectProblem::NotADatabase, local},
           {ConnectProblem::Unreachable, server},
           {ConnectProblem::Silent, server},
           {ConnectProblem::LoginRefused, server},
           {ConnectProblem::Other, local}}) {
    SCOPED_TRACE(static_cast<int>(problem));
    const StartupFailure f = SystemDatabaseUnopened(problem, place, "engine says");
    ASSERT_EQ(f.lines.size(), 5u);
    EXPECT_EQ(f.lines[0], Sjis("起動できなかったため終了します。"));
    EXPECT_FALSE(f.information);
    EXPECT_NE(f.lines[2].find(place.file), std::string::npos) << "where";
    if (!place.host.empty()) {
      EXPECT_NE(f.lines[2].find("office"), std::string::npos);
    }
    EXPECT_TRUE(said.insert(f.lines[1] + f.lines[3]).second) << "a problem of its own";
    EXPECT_EQ(f.lines[4], Sjis("[詳細情報] engine says"));
    EXPECT_EQ(f.reason, "the system database " +
                            (place.host.empty() ? place.file : "office:" + place.file) +
                            " cannot be opened: engine says");
  }
  const StartupFailure silent = SystemDatabaseUnopened(ConnectProblem::Silent, server, "");
  EXPECT_EQ(silent.lines[1],
            Sjis("データベースサーバー office が 30 秒以内に応答しませんでした（タイムアウト）。"));
  EXPECT_EQ(silent.lines.size(), 4u) << "no detail line without a detail";
}

// Without a configuration, a missing database says the product is missing; any other problem
// of the default folder's database is told as itself.
TEST(StartupFailureTest, AMissingConfigurationIsNamedWhenTheDatabaseIsMissingToo) {
  SystemDatabasePlace place = {
      "/var/lib/DATA/VOSKENDEF.FDB", "", "LOCAL", "/var/lib/Z.INI", true, 30};
  const StartupFailure missing = SystemDatabaseUnopened(ConnectProblem::Missing, place, "");
  EXPECT_EQ(missing.lines[1],
            Sjis("設定ファイルがありません。既定の場所のシステムデータベースも開けません。"));
  EXPECT_EQ(missing.lines[2], Sjis("設定ファイル: ") + "/var/lib/Z.INI");
  const StartupFailure broken = SystemDatabaseUnopened(ConnectProblem::NotADatabase, place, "");
  EXPECT_EQ(broken.lines[1],
            Sjis("システムデータベースのファイルがデータベースではないか、壊れています。"));
}

}  // namespace
}  // namespace app
