// A system database and the data module for database tests: core::SystemDef points at a
// scratch installation, dialogs are scripted, and DM is a fresh data module.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/SystemDef.h"
#include "data/DataModule.h"
#include "fixture/FixtureDb.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSystem.h"

namespace testsupport {

// Runs a query on a connection of its own; the first column of each row as text.
std::vector<std::string> Column(const std::string& path, const std::string& sql);
int CountRows(const std::string& path, const std::string& table);
// Every row of every table of the database (NULL told from empty), a table after another by
// name and each table's rows sorted: equal dumps are equal contents.
std::string DumpTables(const std::string& path);

// Other spellings of the folder parent/name (separators at the end and doubled, "." and ".."
// steps), and the symbolic link `link` made to it, with and without a separator at the end.
std::vector<std::string> SpellingsOf(const std::string& parent, const std::string& name,
                                     const std::string& link);

// Adds `accounts` accounts (KCODE and USERCODE "L000000" on) to a dataset's database, each with
// its own row carrying an opening balance and two sub-account rows: each is a finding. The rows
// are made by the engine itself, so that large datasets are quick to make.
void AddAccountsWithFindings(const std::string& databaseName, int accounts);

// Whether a Firebird server answers on localhost:3050.
bool ServerAnswers();
// Hands a database file to the server's user, which opens it; false when that is not possible.
bool GiveToServer(const std::string& path);
// Opens a folder's tree to everyone and hands its files to the server's user.
void GiveFolderToServer(const std::string& folder);
// For a test run in a connection mode ("0" local, "1" server): the prefix of its database names
// ("" or "localhost:"), the folder given to the server in server mode; nothing when the mode
// needs a server and none answers (the test then skips).
std::optional<std::string> DatabasePrefixFor(const std::string& connect, const std::string& folder);

class DataModuleTest : public ::testing::Test {
 protected:
  TempDir dir;
  ScopedScriptedDialogs dialogs;
  std::string sysDir = dir / "DATA";

  void SetUp() override;
  void TearDown() override;

  // Creates VOSKENDEF.FDB with the system schema in sysDir.
  std::unique_ptr<fixture::FixtureDb> CreateSystemDatabase();
  // Creates VOSKEN.fdb with the dataset schema in the folder.
  std::unique_ptr<fixture::FixtureDb> CreateDataset(const std::string& folder,
                                                    const fixture::ColumnTypes& types = {},
                                                    const std::vector<std::string>& omit = {},
                                                    bool withTusinId = true);
  std::vector<std::string> Column(const std::string& path, const std::string& sql) {
    return testsupport::Column(path, sql);
  }
};

}  // namespace testsupport
