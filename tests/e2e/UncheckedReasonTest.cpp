// Every dataset the run could not check has its reason where the operator looks: a line of
// standard error each (what failed, where, and the engine's words), the JSON document, and
// FB_ERROR.LOG; for a database without the accounting tables and for a file that is no
// database alike, embedded and through the server.
#include <gtest/gtest.h>

#include <QProcess>
#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "e2e/ProgramTest.h"
#include "fixture/FixtureDb.h"
#include "fixture/Installation.h"
#include "platform/Cp932.h"
#include "support/DataFixture.h"
#include "support/TestSystem.h"

namespace {

using e2e::ProgramTest;
using e2e::Result;
using nlohmann::json;

class UncheckedReasonTest : public ProgramTest {
 protected:
  fixture::Installation inst{programData.path()};

  // The program runs from a folder of its own, so that its logs go beside that folder.
  Result RunInstalled(const QStringList& args, const QProcessEnvironment& env) {
    const std::string program = home / "tools/bin/balance-check";
    if (!std::filesystem::exists(program)) {
      std::filesystem::create_directories(home / "tools/bin");
      std::filesystem::copy_file(BALANCE_CHECK_BIN, program);
      // With its catalogues, as an installed program has them.
      std::filesystem::create_directory_symlink(
          std::filesystem::path(BALANCE_CHECK_BIN).parent_path().parent_path() / "locale",
          home / "tools/locale");
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString(program), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
  }
};

TEST_F(UncheckedReasonTest, ADatabaseWithoutTablesAndAFileThatIsNoDatabaseEachSayWhy) {
  inst.AddDataset(fixture::SampleDataset(1, platform::Sjis("山田商店"), "100"));
  const fixture::RegisteredDataset bare = fixture::SampleDataset(2, platform::Sjis("表なし"), "0");
  inst.AddDataset(bare);
  fixture::FixtureDb::Open(inst.FolderOf(bare) + "/VOSKEN.fdb")->Exec("DROP TABLE ACCDEF1");
  const fixture::RegisteredDataset garbage =
      fixture::SampleDataset(3, platform::Sjis("壊れた"), "0");
  inst.AddDataset(garbage);
  std::string noise(40000, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919) % 251);
  testsupport::WriteFile(inst.FolderOf(garbage) + "/VOSKEN.fdb", noise);

  for (const char* connect : {"0", "1"}) {
    SCOPED_TRACE(connect);
    const std::optional<std::string> server =
        testsupport::DatabasePrefixFor(connect, programData.path());
    if (!server) GTEST_SKIP() << "no Firebird server answers on :3050";
    const std::string& prefix = *server;
    inst.WriteIni(connect);
    const std::string bareDb = prefix + inst.FolderOf(bare) + "/VOSKEN.fdb";
    const std::string garbageDb = prefix + inst.FolderOf(garbage) + "/VOSKEN.fdb";
    const std::string bareLine =
        "balance-check: [  2] 表なし could not be checked: the accounting "
        "information could not be read from " +
        bareDb + ": ";
    const std::string garbageLine =
        "balance-check: [  3] 壊れた could not be checked: the "
        "database " +
        garbageDb + " could not be opened: ";
    std::filesystem::remove(home / "tools/FB_ERROR.LOG");

    const Result r = RunInstalled({"--batch", "--json"}, Env());
    EXPECT_EQ(r.exitCode, 4) << r.err;
    // A line each, the table the database lacks or what the file is, in catalogue order.
    const size_t bareAt = r.err.find(bareLine);
    ASSERT_NE(bareAt, std::string::npos) << r.err;
    const std::string bareReason = r.err.substr(bareAt, r.err.find('\n', bareAt) - bareAt);
    EXPECT_NE(bareReason.find("Table unknown; ACCDEF1"), std::string::npos) << bareReason;
    const size_t garbageAt = r.err.find(garbageLine);
    ASSERT_NE(garbageAt, std::string::npos) << r.err;
    EXPECT_GT(garbageAt, bareAt);
    const std::string garbageReason =
        r.err.substr(garbageAt, r.err.find('\n', garbageAt) - garbageAt);
    EXPECT_NE(garbageReason.find("not a valid database"), std::string::npos) << garbageReason;

    // The document: the same lines among its reasons, and each dataset's own.
    const json doc = json::parse(r.out);
    const json& reasons = doc.at("reasons");
    const std::string prefixText = "balance-check: ";
    EXPECT_NE(std::find(reasons.begin(), reasons.end(), bareReason.substr(prefixText.size())),
              reasons.end())
        << reasons;
    EXPECT_NE(std::find(reasons.begin(), reasons.end(), garbageReason.substr(prefixText.size())),
              reasons.end())
        << reasons;
    const json& datasets = doc.at("datasets");
    EXPECT_EQ(datasets.at(1).at("failedAt"), "accounting-information");
    EXPECT_NE(datasets.at(1).at("reason").get<std::string>().find("ACCDEF1"), std::string::npos);
    EXPECT_EQ(datasets.at(2).at("failedAt"), "connection");
    EXPECT_NE(datasets.at(2).at("reason").get<std::string>().find("not a valid database"),
              std::string::npos);

    // The log holds both, as standard error says them.
    const std::string log =
        platform::Cp932ToUtf8(testsupport::ReadFile(home / "tools/FB_ERROR.LOG"));
    EXPECT_NE(log.find(bareReason.substr(prefixText.size()) + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(garbageReason.substr(prefixText.size()) + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("DatabaseName[" + garbageDb + "]"), std::string::npos) << log;

    // In Japanese, the same facts in the operator's words, and the document's texts with them.
    const Result ja = RunInstalled({"--batch", "--json"}, JapaneseEnv());
    EXPECT_NE(ja.err.find("balance-check: [  2] 表なし を確認できませんでした: " + bareDb +
                          " から会計情報を読み込めませんでした: "),
              std::string::npos)
        << ja.err;
    EXPECT_NE(ja.err.find("balance-check: [  3] 壊れた を確認できませんでした: データベース " +
                          garbageDb + " を開けませんでした: "),
              std::string::npos)
        << ja.err;
    const json jaDoc = json::parse(ja.out);
    EXPECT_EQ(jaDoc.at("reasons"), reasons) << "the document's reasons stay English";
  }
}

}  // namespace
