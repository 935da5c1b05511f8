#include "support/DataFixture.h"

#include <filesystem>

namespace testsupport {

void DataModuleTest::SetUp() {
  std::filesystem::create_directories(sysDir);
  app::SystemDef = app::TSystemDef();
  app::ConnectMode = app::kConnectLocal;
  app::SystemDef.SysDbDir = sysDir;
  app::SystemDef.DataDir = sysDir + "/0001";
  app::SystemDef.BaseDir = dir.path();
  app::SystemDef.DbUser = "KASTOR";
  app::SystemDef.DbPassword = "tovala";
  app::SystemDef.OperatorGroup = 10000;
  app::SystemDef.OperatorCode = 100009999;
  app::SystemDef.PcName = "WS-01";
  data::DM = std::make_unique<data::TDM>();
}

void DataModuleTest::TearDown() {
  data::DM.reset();
}

std::unique_ptr<fixture::FixtureDb> DataModuleTest::CreateSystemDatabase() {
  return fixture::CreateSystemDatabase(sysDir);
}

std::unique_ptr<fixture::FixtureDb> DataModuleTest::CreateDataset(
    const std::string& folder, const fixture::ColumnTypes& types,
    const std::vector<std::string>& omit, bool withTusinId) {
  return fixture::CreateDatasetDatabase(folder, types, omit, withTusinId);
}

int CountRows(const std::string& path, const std::string& table) {
  return std::stoi(Column(path, "SELECT COUNT(*) FROM " + table).at(0));
}

std::vector<std::string> Column(const std::string& path, const std::string& sql) {
  auto db = fixture::FixtureDb::Open(path);
  data::TIBTransaction tr(&db->Database());
  tr.Params = {"read_committed", "rec_version", "nowait"};
  data::TIBQuery q(&db->Database(), &tr);
  q.SetSQL(sql);
  std::vector<std::string> values;
  for (q.Open(); !q.Eof(); q.Next()) values.push_back(q.Fields(0).AsString());
  q.Close();
  tr.Commit();
  return values;
}

}  // namespace testsupport
