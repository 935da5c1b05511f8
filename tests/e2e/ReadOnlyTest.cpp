// --read-only: the whole check with nothing written to any database. On a catalogue whose
// databases hold no settings rows yet (a normal run writes them, and the operator's SYSDEF
// row) and on the demo installation, the read-only run finds, says and documents what a normal
// run does, and every table of every database is as it was; embedded and through the server.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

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

// Every table of every database below the folder, a database after another by name.
std::string Dumps(const std::string& folder, const std::string& prefix = "") {
  std::set<std::string> databases;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && (name == "VOSKEN.fdb" || name == "VOSKENDEF.FDB")) {
      databases.insert(e.path().string());
    }
  }
  std::string dump;
  for (const std::string& database : databases) {
    dump += "#### " + database + "\n" +
            testsupport::DumpTables(platform::Utf8ToCp932(prefix + database));
  }
  return dump;
}

// The document without its times.
json Timeless(const std::string& out) {
  json doc = json::parse(out, nullptr, false);
  if (doc.is_object()) {
    doc.erase("started");
    doc.erase("ended");
  }
  return doc;
}

class ReadOnlyTest : public ProgramTest {
 protected:
  // Runs a read-only check and a normal one (text and JSON each), the dumps taken around the
  // read-only ones; the normal ones must write, or the comparison shows nothing.
  void CompareWithANormalRun(const QProcessEnvironment& env, const std::string& folder,
                             const std::string& prefix) {
    const std::string before = Dumps(folder, prefix);
    const Result readOnly = Run({"--batch", "--read-only", "--json"}, env);
    const Result readOnlyText = Run({"--batch", "--read-only"}, env);
    EXPECT_EQ(Dumps(folder, prefix), before) << "the read-only runs wrote";
    const Result normal = Run({"--batch", "--json"}, env);
    EXPECT_NE(Dumps(folder, prefix), before) << "a normal run writes its settings rows";
    const Result normalText = Run({"--batch"}, env);

    EXPECT_EQ(readOnly.exitCode, normal.exitCode) << readOnly.err;
    const json doc = Timeless(readOnly.out);
    ASSERT_FALSE(doc.is_discarded()) << readOnly.out;
    EXPECT_GT(doc.at("summary").at("findings").get<int>(), 0);
    EXPECT_EQ(doc, Timeless(normal.out));
    EXPECT_EQ(readOnlyText.out, normalText.out);
    EXPECT_EQ(readOnlyText.err, normalText.err);
  }
};

TEST_F(ReadOnlyTest, ACatalogueWithoutSettingsRowsIsCheckedWithoutAWrite) {
  fixture::Installation inst{programData.path()};
  inst.AddDataset(fixture::SampleDataset(1, platform::Sjis("山田商店"), "100"));
  inst.AddDataset(fixture::SampleDataset(2, platform::Sjis("佐藤工務店"), "0"));
  fixture::RegisteredDataset gone = fixture::SampleDataset(3, platform::Sjis("削除済み"), "0");
  gone.createDatabase = false;
  inst.AddDataset(gone);
  for (const char* connect : {"0", "1"}) {
    SCOPED_TRACE(connect);
    const std::optional<std::string> server =
        testsupport::DatabasePrefixFor(connect, programData.path());
    if (!server) GTEST_SKIP() << "no Firebird server answers on :3050";
    const std::string& prefix = *server;
    inst.WriteIni(connect);
    // As a catalogue nobody has checked yet: no settings rows and no operator's row.
    fixture::FixtureDb::Open(prefix + inst.SystemFolder() + "/VOSKENDEF.FDB")
        ->ExecAll({"DELETE FROM SYSREG", "DELETE FROM SYSDEF"});
    for (int rec : {1, 2}) {
      fixture::FixtureDb::Open(prefix + inst.FolderOf(fixture::SampleDataset(rec, "", "0")) +
                               "/VOSKEN.fdb")
          ->Exec("DELETE FROM ACCREG");
    }
    CompareWithANormalRun(Env(), programData.path(), prefix);
  }
}

TEST_F(ReadOnlyTest, TheDemoInstallationIsCheckedWithoutAWrite) {
  const QProcessEnvironment env = DemoEnv();
  if (HasFailure()) return;
  CompareWithANormalRun(env, home.path(), "");
}

}  // namespace
