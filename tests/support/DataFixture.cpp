/*
 * Gives database tests a scratch installation, checks for and prepares a local Firebird server,
 * and reads databases back for assertions. DataModuleTest::SetUp fills core::SystemDef and only
 * then makes a new data::DM, and TearDown drops that module again. The free functions each open
 * their own connection through fixture::FixtureDb, so they see only data that another connection
 * has committed. DumpTables and Column drive a TIBQuery with the same Open, Eof, Next and Close
 * loop inside a transaction that they commit at the end.
 */
#include "support/DataFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace testsupport {

void DataModuleTest::SetUp() {
  std::filesystem::create_directories(sysDir);
  // Resetting to a default TSystemDef first keeps settings from an earlier test out of this one.
  core::SystemDef = core::TSystemDef();
  core::ConnectMode = core::kConnectLocal;
  core::SystemDef.SysDbDir = sysDir;
  core::SystemDef.DataDir = sysDir + "/0001";
  core::SystemDef.BaseDir = dir.path();
  core::SystemDef.DbUser = "KASTOR";
  core::SystemDef.DbPassword = "tovala";
  core::SystemDef.OperatorGroup = 10000;
  core::SystemDef.OperatorCode = 100009999;
  core::SystemDef.PcName = "WS-01";
  data::DM = std::make_unique<data::TDM>();
}

void DataModuleTest::TearDown() {
  data::DM.reset();
}

std::unique_ptr<fixture::FixtureDb> DataModuleTest::CreateSystemDatabase() {
  // The file goes into sysDir, the folder that SystemDef.SysDbDir names.
  return fixture::CreateSystemDatabase(sysDir);
}

std::unique_ptr<fixture::FixtureDb> DataModuleTest::CreateDataset(
    const std::string& folder, const fixture::ColumnTypes& types,
    const std::vector<std::string>& omit, bool withTusinId) {
  return fixture::CreateDatasetDatabase(folder, types, omit, withTusinId);
}

bool ServerAnswers() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(3050);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Only a completed TCP connect counts. The socket is closed on both outcomes.
  bool answers = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return answers;
}

bool GiveToServer(const std::string& path) {
  struct passwd* pw = getpwnam("firebird");
  // False when the system has no "firebird" user or when chown fails.
  return pw && chown(path.c_str(), pw->pw_uid, pw->pw_gid) == 0;
}

void GiveFolderToServer(const std::string& folder) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::all);
    // GiveToServer's result is ignored, so files that cannot be handed over are skipped silently.
    if (entry.is_regular_file()) GiveToServer(entry.path().string());
  }
  std::filesystem::permissions(folder, std::filesystem::perms::all);
}

std::vector<std::string> SpellingsOf(const std::string& parent, const std::string& name,
                                     const std::string& link) {
  const std::string folder = parent + "/" + name;
  std::filesystem::create_directory_symlink(folder, link);
  // up is the last part of parent, so the ".." spelling comes back to the same folder. For parent
  // "/tmp/a" and name "b", it gives "/tmp/a/../a/b".
  const std::string up = parent.substr(parent.find_last_of('/') + 1);
  return {folder + "/",
          folder + "/.",
          parent + "//" + name,
          parent + "/./" + name,
          parent + "/../" + up + "/" + name,
          link,
          link + "/",
          folder + "//"};
}

void AddAccountsWithFindings(const std::string& databaseName, int accounts) {
  // A derived table of ten rows whose N runs from 0 to 9.
  std::string digits = "(SELECT 0 AS N FROM RDB$DATABASE";
  for (int d = 1; d <= 9; ++d) {
    digits += " UNION ALL SELECT " + std::to_string(d) + " FROM RDB$DATABASE";
  }
  digits += ")";
  // As many decimal digits as the count needs, each a table of ten rows.
  std::string number = "0", from;
  int weight = 1, table = 0;
  // One digit table is added per power of ten until the weight reaches accounts. For 250 this
  // makes D0, D1 and D2 with weights 1, 10 and 100, and the weight ends at 1000. Their cross join
  // yields 0 to 999, and the WHERE keeps 0 to 249, which gives keys L000000 to L000249. Because
  // this is a do-while, at least one table is always made, and accounts of 0 yields no rows.
  do {
    const std::string name = "D" + std::to_string(table++);
    number += " + " + std::to_string(weight) + " * " + name + ".N";
    from += (from.empty() ? "" : ", ") + digits + " " + name;
    weight *= 10;
  } while (weight < accounts);
  const std::string numbers = "(SELECT 'L' || LPAD(" + number + ", 6, '0') AS K FROM " + from +
                              " WHERE " + number + " < " + std::to_string(accounts) + ") X";
  auto db = fixture::FixtureDb::Open(databaseName);
  db->Exec("INSERT INTO KAMOKUMST (KCODE, USERCODE, KNAME) SELECT K, K, K FROM " + numbers);
  // The cross join with three HCODE values (' ', '001', '002') gives each account three rows.
  db->Exec(
      "INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN, KISHU_KOMI, KISHU_NUKI) "
      "SELECT '0', X.K, H.H, '000', 100, 0, 0 FROM " +
      numbers +
      ", (SELECT ' ' AS H FROM RDB$DATABASE UNION ALL SELECT '001' FROM RDB$DATABASE "
      "UNION ALL SELECT '002' FROM RDB$DATABASE) H");
}

int CountRows(const std::string& path, const std::string& table) {
  // COUNT(*) always returns exactly one row, so at(0) has a value to read.
  return std::stoi(Column(path, "SELECT COUNT(*) FROM " + table).at(0));
}

std::optional<std::string> DatabasePrefixFor(const std::string& connect,
                                             const std::string& folder) {
  // Any mode other than "1" is local: the prefix is empty and no server is needed.
  if (connect != "1") return std::string();
  if (!ServerAnswers()) return std::nullopt;
  // The folder is handed to the server only once the server has been seen to answer.
  GiveFolderToServer(folder);
  return std::string("localhost:");
}

std::string DumpTables(const std::string& path) {
  auto db = fixture::FixtureDb::Open(path);
  data::TIBTransaction tr(&db->Database());
  // A single concurrency transaction means every table is read from the same snapshot.
  tr.Params = {"concurrency", "nowait", "read"};  // one snapshot of all the tables
  data::TIBQuery q(&db->Database(), &tr);
  q.SetSQL(
      "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
      "AND RDB$VIEW_BLR IS NULL ORDER BY 1");
  std::vector<std::string> tables;
  for (q.Open(); !q.Eof(); q.Next()) tables.push_back(q.Fields(0).AsString());
  q.Close();
  std::string dump;
  for (const std::string& table : tables) {
    // The name is quoted so that it is matched exactly as it is stored.
    q.SetSQL("SELECT * FROM \"" + table + "\"");
    std::vector<std::string> rows;
    for (q.Open(); !q.Eof(); q.Next()) {
      std::string row;
      for (int i = 0; i < q.FieldCount(); ++i) {
        row += (i ? "|" : "") +
               (q.Fields(i).IsNull() ? std::string("<null>") : q.Fields(i).AsString());
      }
      rows.push_back(std::move(row));
    }
    q.Close();
    // SELECT * has no ORDER BY, so the rows are sorted to make two dumps comparable.
    std::sort(rows.begin(), rows.end());
    dump += "== " + table + " (" + std::to_string(rows.size()) + " rows)\n";
    for (const std::string& row : rows) dump += row + "\n";
  }
  tr.Commit();
  return dump;
}

std::vector<std::string> Column(const std::string& path, const std::string& sql) {
  auto db = fixture::FixtureDb::Open(path);
  data::TIBTransaction tr(&db->Database());
  // Read committed sees whatever other connections have committed before the query runs.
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
