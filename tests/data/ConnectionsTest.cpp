/*
 * Checks how database names are formed for each connect mode, and how the data module's two
 * connects behave. These are the system database through fnAccDefConnected and a dataset through
 * fnAccDatConnected, including their silent failures and their effect on a connection that is
 * already open.
 */
#include <gtest/gtest.h>

#include "core/SystemDef.h"
#include "data/DataModule.h"
#include "data/IBError.h"
#include "support/DataFixture.h"

using namespace data;

TEST(DatabaseName, FormsByModeHostAndFolder) {
  struct Case {
    uint8_t mode;
    std::string host, folder, expected;
  } cases[] = {
      {core::kConnectLocal, "", "C:\\DATA", "C:\\DATA\\VOSKENDEF.FDB"},
      {core::kConnectLocal, "SRV1", "C:\\DATA", "C:\\DATA\\VOSKENDEF.FDB"},
      {core::kConnectServer, "SRV1", "D:\\SYS", "SRV1:D:\\SYS\\VOSKENDEF.FDB"},
      {core::kConnectSbc, "SRV1", "D:\\SYS", "SRV1:D:\\SYS\\VOSKENDEF.FDB"},
      {core::kConnectServer, "127.0.0.1", "D:\\SYS", "D:\\SYS\\VOSKENDEF.FDB"},
      {core::kConnectSbc, "127.0.0.1", "/srv/data", "/srv/data/VOSKENDEF.FDB"},
      {core::kConnectServer, "127.0.0.1 ", "D:\\SYS", "127.0.0.1 :D:\\SYS\\VOSKENDEF.FDB"},
      {core::kConnectServer, "", "D:\\SYS", ":D:\\SYS\\VOSKENDEF.FDB"},
      {core::kConnectLocal, "", "C:\\DATA\\", "C:\\DATA\\\\VOSKENDEF.FDB"},
      {core::kConnectServer, "localhost", "/srv/corvant/data",
       "localhost:/srv/corvant/data/VOSKENDEF.FDB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DatabaseNameFor(c.mode, c.host, c.folder, kSystemDatabaseFile), c.expected)
        << int(c.mode) << " '" << c.host << "' " << c.folder;
  }
}

class ConnectionsTest : public testsupport::DataModuleTest {};

// The connect must set the name, exactly these three parameters and dialect 3.
TEST_F(ConnectionsTest, SystemDatabaseOpensWithTheThreeParameters) {
  CreateSystemDatabase();
  ASSERT_TRUE(DM->fnAccDefConnected("", true));
  EXPECT_EQ(DM->IBDatabaseDEF.DatabaseName, sysDir + "/VOSKENDEF.FDB");
  EXPECT_EQ(
      DM->IBDatabaseDEF.Params,
      (std::vector<std::string>{"user_name=KASTOR", "password=tovala", "lc_ctype=SJIS_0208"}));
  EXPECT_EQ(DM->IBDatabaseDEF.SQLDialect, 3);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ConnectionsTest, SecondConnectIsANoOpEvenWithAnotherHost) {
  CreateSystemDatabase();
  ASSERT_TRUE(DM->fnAccDefConnected("", true));
  // The marker shows that the open connection is left alone: a second connect does not rebuild the
  // parameters.
  DM->IBDatabaseDEF.Params.push_back("marker");
  core::ConnectMode = core::kConnectServer;
  EXPECT_TRUE(DM->fnAccDefConnected("elsewhere", true));
  EXPECT_EQ(DM->IBDatabaseDEF.Params.back(), "marker");
  EXPECT_EQ(DM->IBDatabaseDEF.DatabaseName, sysDir + "/VOSKENDEF.FDB");
}

TEST_F(ConnectionsTest, MissingSystemDatabaseFailsSilentlyOrRaisesWhenAsked) {
  // When the second argument is true, the database error is swallowed and false is returned; when
  // it is false, the error propagates as EIBError.
  EXPECT_FALSE(DM->fnAccDefConnected("", true));
  EXPECT_TRUE(dialogs.shown.empty()) << "a database error is dropped";
  EXPECT_FALSE(DM->IBDatabaseDEF.Connected());
  EXPECT_EQ(DM->IBDatabaseDEF.DatabaseName, sysDir + "/VOSKENDEF.FDB") << "the name stays set";
  EXPECT_THROW(DM->fnAccDefConnected("", false), EIBError);
}

TEST_F(ConnectionsTest, DatasetConnectClosesThePreviousOne) {
  CreateDataset(dir / "0001");
  core::SystemDef.DataDir = dir / "0001";
  // An empty folder falls back to SystemDef.DataDir.
  ASSERT_TRUE(DM->fnAccDatConnected("", ""));
  EXPECT_EQ(DM->IBDatabaseDAT.DatabaseName, dir / "0001/VOSKEN.fdb") << "SystemDef.DataDir";
  CreateDataset(dir / "0002");
  ASSERT_TRUE(DM->fnAccDatConnected("", dir / "0002"));
  EXPECT_EQ(DM->IBDatabaseDAT.DatabaseName, dir / "0002/VOSKEN.fdb");

  // A failed connect to another folder still closes the dataset that was open.
  EXPECT_FALSE(DM->fnAccDatConnected("", dir / "missing"));
  EXPECT_FALSE(DM->IBDatabaseDAT.Connected()) << "the previous dataset was closed";
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ConnectionsTest, AFileThatIsNotADatabaseIsADatabaseError) {
  testsupport::WriteFile(dir / "bad/VOSKEN.fdb", "not a database");
  EXPECT_FALSE(DM->fnAccDatConnected("", dir / "bad"));
  EXPECT_TRUE(dialogs.shown.empty());
}
