/*
 * Tests the database client layer against a real database file that each test creates in its own
 * temporary folder. The fixture creates client.fdb with a table T holding one column of each type,
 * then attaches db and starts work through tr. The tests cover value round trips, null reads,
 * parameter naming, engine error codes and categories, locking between two attachments, cursor
 * lifetime across commit and close, ScopedTransaction ownership, and EClientMisuse. The members
 * depend on their declaration order: dir comes before path, which is built from it, and db comes
 * before tr, which is bound to &db.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "data/Errors.h"
#include "data/IBDatabase.h"
#include "data/IBError.h"
#include "data/IBQuery.h"
#include "data/ScopedTransaction.h"
#include "platform/Cp932.h"
#include "platform/Paths.h"
#include "support/FreezingProxy.h"
#include "support/TestSystem.h"

using namespace data;
using platform::EncodeDate;
using platform::Sjis;
using platform::TCurrency;

namespace {

// Commits straight after the statement, so its rows are visible to other transactions and tr is
// left with no transaction open.
void Exec(TIBDatabase& db, TIBTransaction& tr, const std::string& sql) {
  TIBQuery q(&db, &tr);
  q.SetSQL(sql);
  q.ExecSQL();
  tr.Commit();
}

class IBClientTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  // Initialised from dir, so dir must stay declared before path.
  std::string path = dir / "client.fdb";
  TIBDatabase db;
  // Bound to db at construction, so db must be declared first. Members are destroyed in reverse
  // order, so tr goes before the database it refers to.
  TIBTransaction tr{&db};

  void SetUp() override {
    // Creates the file before any attachment, with the same user, password and character set that
    // Connect passes.
    TIBDatabase::CreateDatabase(path, "KASTOR", "tovala", "SJIS_0208");
    Connect(db, tr);
    Exec(db, tr,
         "CREATE TABLE T (ID INTEGER, S SMALLINT, I INTEGER, B BIGINT, N2 NUMERIC(15,2), "
         "N6 NUMERIC(18,6), D4 DECIMAL(9,4), F FLOAT, DP DOUBLE PRECISION, DT DATE, TS TIMESTAMP, "
         "C CHAR(10), V VARCHAR(40), BT BLOB SUB_TYPE TEXT)");
  }

  // Used for both the fixture's attachment and any second attachment to the same file. "nowait"
  // makes a conflicting write fail at once instead of waiting, which the lock tests rely on.
  void Connect(TIBDatabase& d, TIBTransaction& t) {
    d.DatabaseName = path;
    d.Params = {"user_name=KASTOR", "password=tovala", "lc_ctype=SJIS_0208"};
    d.DefaultTransaction = &t;
    t.Params = {"read_committed", "rec_version", "nowait"};
    d.Open();
  }
};

}  // namespace

TEST_F(IBClientTest, EveryColumnTypeRoundTrips) {
  TIBQuery ins(&db, &tr);
  ins.SetSQL(
      "INSERT INTO T (ID,S,I,B,N2,N6,D4,F,DP,DT,TS,C,V,BT) "
      "VALUES (:ID,:S,:I,:B,:N2,:N6,:D4,:F,:DP,:DT,:TS,:C,:V,:BT)");
  ins.ParamByName("ID").SetAsInteger(1);
  ins.ParamByName("S").SetAsInteger(-12);
  ins.ParamByName("I").SetAsInteger(100009999);
  ins.ParamByName("B").SetAsInteger(9000000000LL);
  // 123456700 units stand for 12345.67, so a currency unit is one ten-thousandth. The F check
  // below confirms this: 1.5 reads back as 15000.
  ins.ParamByName("N2").SetAsCurrency(TCurrency::FromUnits(123456700));  // 12345.67
  ins.ParamByName("N6").SetAsDouble(0.00004);
  ins.ParamByName("D4").SetAsCurrency(TCurrency::FromUnits(-1));
  ins.ParamByName("F").SetAsDouble(1.5);
  ins.ParamByName("DP").SetAsDouble(2.00005);
  ins.ParamByName("DT").SetAsDateTime(EncodeDate(2024, 2, 29));
  // Adding 0.5 of a day gives noon, which is why the timestamp reads back as 12:00:00.
  ins.ParamByName("TS").SetAsDateTime(EncodeDate(2023, 4, 1) + 0.5);
  ins.ParamByName("C").SetAsString(Sjis("表示"));
  ins.ParamByName("V").SetAsString(Sjis("株式会社 山田商店～"));
  ins.ParamByName("BT").SetAsString(Sjis("長い摘要"));
  ins.ExecSQL();
  tr.Commit();

  TIBQuery q(&db, &tr);
  q.SetSQL("SELECT * FROM T");
  q.Open();
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.FieldByName("S").AsInteger(), -12);
  EXPECT_EQ(q.FieldByName("I").AsInteger(), 100009999);
  // The BIGINT is read as text, so the check does not depend on how wide AsInteger's result is.
  EXPECT_EQ(q.FieldByName("B").AsString(), "9000000000");
  EXPECT_EQ(q.FieldByName("N2").AsCurrency().units, 123456700);
  EXPECT_EQ(q.FieldByName("N2").AsString(), "12345.67");
  // AsInteger rounds rather than truncates: 12345.67 becomes 12346.
  EXPECT_EQ(q.FieldByName("N2").AsInteger(), 12346);
  // The NUMERIC(18,6) column holds 0.00004 exactly. In currency units that is 0.4, which rounds to
  // 0.
  EXPECT_EQ(q.FieldByName("N6").AsCurrency().units, 0) << "0.00004 rounds to zero";
  EXPECT_EQ(q.FieldByName("D4").AsCurrency().units, -1);
  EXPECT_EQ(q.FieldByName("F").AsCurrency().units, 15000);
  // 2.00005 is 20000.5 units, and the half goes away from zero, to 20001.
  EXPECT_EQ(q.FieldByName("DP").AsCurrency().units, 20001) << "halves away from zero";
  EXPECT_EQ(q.FieldByName("DT").AsDateTime(), EncodeDate(2024, 2, 29));
  EXPECT_EQ(q.FieldByName("TS").AsDateTime(), EncodeDate(2023, 4, 1) + 0.5);
  EXPECT_EQ(q.FieldByName("TS").AsString(), "2023/04/01 12:00:00");
  // CHAR(10) is stored blank-padded, and AsString strips the padding.
  EXPECT_EQ(q.FieldByName("C").AsString(), Sjis("表示")) << "pad blanks removed";
  EXPECT_EQ(q.FieldByName("V").AsString(), Sjis("株式会社 山田商店～"));
  // The lower-case name finds BT, so field names match regardless of case.
  EXPECT_EQ(q.FieldByName("bt").AsString(), Sjis("長い摘要"));
  q.Next();
  EXPECT_TRUE(q.Eof());
  q.Close();
  tr.Commit();
}

// The row sets only ID, so every selected column is null. Each null reads as an empty string and
// 0, a currency of 0 units, and a date of 0.0.
TEST_F(IBClientTest, NullsReadAsEmptyOrZero) {
  Exec(db, tr, "INSERT INTO T (ID) VALUES (2)");
  TIBQuery q(&db, &tr);
  q.SetSQL("SELECT N2, DT, V, BT FROM T WHERE ID=:ID");
  q.ParamByName("ID").SetAsInteger(2);
  q.Open();
  for (int i = 0; i < q.FieldCount(); ++i) {
    EXPECT_TRUE(q.Fields(i).IsNull());
    EXPECT_EQ(q.Fields(i).AsString(), "");
    EXPECT_EQ(q.Fields(i).AsInteger(), 0);
  }
  EXPECT_EQ(q.FieldByName("N2").AsCurrency().units, 0);
  EXPECT_EQ(q.FieldByName("DT").AsDateTime(), 0.0);
}

TEST_F(IBClientTest, OneNameMayOccurSeveralTimes) {
  Exec(db, tr, "INSERT INTO T (ID, I) VALUES (3, 3)");
  TIBQuery q(&db, &tr);
  // One ParamByName call binds both :K markers, and the lower-case "k" finds them. The ':K' inside
  // quotes is a string literal, not a parameter, so the statement must still open with only K
  // bound.
  q.SetSQL("SELECT ID FROM T WHERE ID=:K AND I=:K AND V IS DISTINCT FROM ':K'");
  q.ParamByName("k").SetAsInteger(3);
  q.Open();
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.Fields(0).AsInteger(), 3);
}

// A syntax error and an unknown table carry the same engine code but different SQLCODEs, -104 and
// -204. The message spans several lines joined with CRLF.
TEST_F(IBClientTest, FailuresCarryTheEnginesCodes) {
  TIBQuery q(&db, &tr);
  q.SetSQL("SELEC * FROM T");
  try {
    q.Open();
    FAIL() << "no error";
  } catch (const EIBError& e) {
    EXPECT_EQ(e.SQLCode, -104);
    EXPECT_EQ(e.IBErrorCode, 335544569);
    EXPECT_NE(e.Message.find("\r\n"), std::string::npos) << "several lines: " << e.Message;
  }
  q.SetSQL("SELECT * FROM NO_SUCH_TABLE");
  try {
    q.Open();
    FAIL() << "no error";
  } catch (const EIBError& e) {
    EXPECT_EQ(e.SQLCode, -204);
    EXPECT_EQ(e.IBErrorCode, 335544569);
  }
}

// FindField reports a missing column with nullptr, while FieldByName throws EFieldNotFound, whose
// text names the column.
TEST_F(IBClientTest, MissingColumnNamesTheColumn) {
  TIBQuery q(&db, &tr);
  q.SetSQL("SELECT ID FROM T");
  q.Open();
  EXPECT_EQ(q.FindField("GENKA_USE"), nullptr);
  try {
    q.FieldByName("GENKA_USE");
    FAIL() << "no error";
  } catch (const EFieldNotFound& e) {
    EXPECT_NE(std::string(e.what()).find("GENKA_USE"), std::string::npos);
  }
}

TEST_F(IBClientTest, LockConflictFailsAtOnceWithoutWaiting) {
  // Another program reads T in a table-stability transaction; a no-wait writer must not block.
  Exec(db, tr, "INSERT INTO T (ID, I) VALUES (4, 0)");
  TIBDatabase db2;
  TIBTransaction tr2(&db2);
  Connect(db2, tr2);
  // Set after Connect, but the attachment starts no transaction yet, so these parameters apply
  // when tr2 starts at reader.Open. The consistency reader holds T against writers, so the no-wait
  // writer fails immediately.
  tr2.Params = {"consistency", "nowait"};
  TIBQuery reader(&db2, &tr2), writer(&db, &tr);
  reader.SetSQL("SELECT COUNT(*) FROM T");
  reader.Open();
  writer.SetSQL("INSERT INTO T (ID) VALUES (5)");
  try {
    writer.ExecSQL();
    FAIL() << "no conflict";
  } catch (const EIBError& e) {
    EXPECT_EQ(e.IBErrorCode, 335544345);
    EXPECT_EQ(e.SQLCode, -901);
    // Only the first line of the message is compared, cut at the first "\r".
    EXPECT_EQ(e.Message.substr(0, e.Message.find('\r')), "lock conflict on no wait transaction");
    EXPECT_EQ(fnIBErrorText(e.IBErrorCode, e.SQLCode),
              Sjis("（NO WAIT トランザクションのロックが衝突しています）"));
  }
  // Both transactions are rolled back so that no lock or uncommitted row outlives the test.
  tr.Rollback();
  tr2.Rollback();
}

TEST_F(IBClientTest, UpdateConflictIsReportedAsDeadlock) {
  Exec(db, tr, "INSERT INTO T (ID, I) VALUES (4, 0)");
  TIBDatabase db2;
  TIBTransaction tr2(&db2);
  Connect(db2, tr2);
  TIBQuery a(&db, &tr), b(&db2, &tr2);
  a.SetSQL("UPDATE T SET I=1 WHERE ID=4");
  b.SetSQL("UPDATE T SET I=2 WHERE ID=4");
  // a's update stays uncommitted. b then touches the same row through the second attachment and,
  // being no-wait, fails at once with the engine's deadlock code.
  a.ExecSQL();
  try {
    b.ExecSQL();
    FAIL() << "no conflict";
  } catch (const EIBError& e) {
    EXPECT_EQ(e.IBErrorCode, 335544336);
    EXPECT_EQ(e.SQLCode, -913);
  }
  tr2.Rollback();
  tr.Commit();
}

// A missing folder fails at attach as an EIBError, and the object stays disconnected.
TEST_F(IBClientTest, AttachingAMissingDatabaseIsADatabaseError) {
  TIBDatabase other;
  other.DatabaseName = dir / "missing/VOSKEN.fdb";
  other.Params = {"user_name=KASTOR", "password=tovala", "lc_ctype=SJIS_0208"};
  EXPECT_THROW(other.Open(), EIBError);
  EXPECT_FALSE(other.Connected());
}

TEST_F(IBClientTest, NamesAreTheFileSystemsAndComeBackAsTheSystemsText) {
  // The name is CP932 like every path of the system; the file on disk has its UTF-8 name.
  const std::string folder = platform::FromOsPath(dir / "経理");
  const std::string name = platform::JoinPath(folder, platform::Sjis("台帳.fdb"));
  ASSERT_TRUE(platform::ForceFolder(folder));
  TIBDatabase::CreateDatabase(name, "KASTOR", "tovala", "SJIS_0208");
  EXPECT_TRUE(std::filesystem::exists(dir / "経理/台帳.fdb"));
  TIBDatabase created;
  created.DatabaseName = name;
  created.Params = {"user_name=KASTOR", "password=tovala", "lc_ctype=SJIS_0208"};
  created.Open();
  EXPECT_TRUE(created.Connected());

  TIBDatabase missing;
  missing.DatabaseName = platform::JoinPath(folder, platform::Sjis("無い.fdb"));
  missing.Params = created.Params;
  try {
    missing.Open();
    ADD_FAILURE() << "opened a missing file";
  } catch (const EIBError& e) {
    // The engine's message repeats the file name as it was given, in CP932, so a plain substring
    // search finds it.
    EXPECT_NE(e.Message.find(missing.DatabaseName), std::string::npos)
        << "the engine's message names the file in CP932: " << platform::Cp932ToUtf8(e.Message);
  }
}

// Commit closes the open cursor. Closing the database ends the transaction and drops the
// statement's preparation, and after reopening, the next Open prepares again.
TEST_F(IBClientTest, CommitClosesOpenCursorsAndClosingTheDatabaseEndsEverything) {
  Exec(db, tr, "INSERT INTO T (ID) VALUES (5)");
  TIBQuery q(&db, &tr);
  q.SetSQL("SELECT ID FROM T");
  q.Open();
  EXPECT_TRUE(q.Active());
  tr.Commit();
  EXPECT_FALSE(q.Active());
  q.Open();
  db.Close();
  EXPECT_FALSE(q.Active());
  EXPECT_FALSE(tr.InTransaction());
  EXPECT_FALSE(q.Prepared());
  db.Open();
  q.Open();
  EXPECT_FALSE(q.Eof()) << "the statement prepares again on the new connection";
}

// The scope starts the transaction only when none is active, and ends only the one it
// started, unless it claims an active one too.
TEST_F(IBClientTest, AScopedTransactionEndsOnlyWhatItOwns) {
  // Counts through a transaction of its own, committed straight away, so it sees only the rows
  // that tr has committed.
  auto rows = [&] {
    TIBTransaction reader(&db);
    TIBQuery q(&db, &reader);
    q.SetSQL("SELECT COUNT(*) FROM T");
    q.Open();
    const int64_t n = q.Fields(0).AsInteger();
    q.Close();
    reader.Commit();
    return n;
  };
  auto insert = [&](int id) {
    TIBQuery q(&db, &tr);
    q.SetSQL("INSERT INTO T (ID) VALUES (" + std::to_string(id) + ")");
    q.ExecSQL();
  };
  {
    ScopedTransaction scope(tr);
    EXPECT_TRUE(scope.Started());
    insert(1);
  }  // left without a commit: rolled back
  EXPECT_FALSE(tr.InTransaction());
  EXPECT_EQ(rows(), 0);
  {
    ScopedTransaction scope(tr);
    insert(2);
    scope.Commit();
  }
  EXPECT_EQ(rows(), 1);

  // This scope finds a transaction already running, so it did not start it. Its Commit and
  // Rollback leave the transaction running, and insert 3 stays uncommitted, so the count is still
  // 1.
  tr.StartTransaction();  // a caller's transaction
  {
    ScopedTransaction inner(tr);
    EXPECT_FALSE(inner.Started());
    insert(3);
    inner.Commit();  // not its own: nothing ends
  }
  EXPECT_TRUE(tr.InTransaction());
  EXPECT_EQ(rows(), 1);
  {
    ScopedTransaction inner(tr);
    inner.Rollback();
  }
  EXPECT_TRUE(tr.InTransaction());
  {
    // Own::Active makes the scope claim the running transaction, and Leave::Committing commits it
    // on exit. That commits insert 3, bringing the count to 2.
    ScopedTransaction claiming(tr, ScopedTransaction::Leave::Committing,
                               ScopedTransaction::Own::Active);
    EXPECT_FALSE(claiming.Started());
  }  // left: commits the caller's transaction it claimed
  EXPECT_FALSE(tr.InTransaction());
  EXPECT_EQ(rows(), 2);

  // A failure unwinds through the scope: its work is rolled back.
  EXPECT_THROW(
      {
        ScopedTransaction scope(tr);
        insert(4);
        TIBQuery bad(&db, &tr);
        bad.SetSQL("INSERT INTO NOWHERE (ID) VALUES (1)");
        bad.ExecSQL();
      },
      EIBError);
  EXPECT_FALSE(tr.InTransaction());
  EXPECT_EQ(rows(), 2);
}

// Misuse of the client layer is a programming fault, not a database error.
TEST_F(IBClientTest, MisuseIsNotADatabaseError) {
  // Each call below misuses the client: an unknown parameter, a second start, a commit with
  // nothing running, and a query with no transaction. Each raises EClientMisuse. The static_assert
  // ensures that a handler for EIBError can never catch one.
  TIBQuery q(&db, &tr);
  q.SetSQL("SELECT ID FROM T WHERE ID=:ID");
  EXPECT_THROW(q.ParamByName("NAME"), EClientMisuse);
  tr.StartTransaction();
  EXPECT_THROW(tr.StartTransaction(), EClientMisuse);
  tr.Rollback();
  EXPECT_THROW(tr.Commit(), EClientMisuse);
  TIBQuery orphan(&db, nullptr);
  orphan.SetSQL("SELECT ID FROM T");
  EXPECT_THROW(orphan.Open(), EClientMisuse);
  static_assert(!std::is_base_of_v<EIBError, EClientMisuse>);
}

// The engine's real failures, each in its category: a table and a column the database does not
// have, two transactions updating one row, a file that is no database, a server that refuses.
TEST_F(IBClientTest, DatabaseErrorsFallIntoTheirCategories) {
  // Returns the category of the EIBError thrown. If nothing is thrown, it records a failure and
  // returns Other. Exceptions of any other type pass through.
  const auto failure = [](const std::function<void()>& act) {
    try {
      act();
    } catch (const EIBError& e) {
      return CategoryOf(e);
    }
    ADD_FAILURE() << "no database error";
    return ErrorCategory::Other;
  };
  // Builds a deferred action, so the query is made, opened and destroyed inside the lambda that
  // failure calls.
  const auto select = [this](const std::string& sql) {
    return [this, sql] {
      TIBQuery q(&db, &tr);
      q.SetSQL(sql);
      q.Open();
    };
  };
  EXPECT_EQ(failure(select("SELECT * FROM NO_SUCH_TABLE")), ErrorCategory::MissingTableOrColumn);
  EXPECT_EQ(failure(select("SELECT NO_SUCH_COLUMN FROM T")), ErrorCategory::MissingTableOrColumn);
  // A failed statement can leave tr in a transaction, so it is rolled back before the next case
  // starts.
  if (tr.InTransaction()) tr.Rollback();
  // Division by zero is a real database error but fits none of the named categories.
  EXPECT_EQ(failure(select("SELECT 1/0 FROM RDB$DATABASE")), ErrorCategory::Other);
  if (tr.InTransaction()) tr.Rollback();

  Exec(db, tr, "INSERT INTO T (ID) VALUES (1)");
  TIBDatabase other;
  TIBTransaction otherTr{&other};
  Connect(other, otherTr);
  TIBQuery first(&db, &tr);
  first.SetSQL("UPDATE T SET I = 1 WHERE ID = 1");
  first.ExecSQL();
  // The same two-attachment update conflict as above, here classified as LockConflict. Both
  // transactions are rolled back afterwards to release the row.
  EXPECT_EQ(failure([&] {
              TIBQuery second(&other, &otherTr);
              second.SetSQL("UPDATE T SET I = 2 WHERE ID = 1");
              second.ExecSQL();
            }),
            ErrorCategory::LockConflict);
  otherTr.Rollback();
  tr.Rollback();

  const std::string garbage = dir / "garbage.fdb";
  // 40000 bytes of 'x' form no database header, so attaching fails as NotADatabase.
  testsupport::WriteFile(garbage, std::string(40000, 'x'));
  EXPECT_EQ(failure([&] {
              TIBDatabase g;
              TIBTransaction gt{&g};
              g.DatabaseName = garbage;
              g.Params = {"user_name=KASTOR", "password=tovala"};
              g.Open();
            }),
            ErrorCategory::NotADatabase);

  int port = 0;
  // ListenOnLoopback fills port and returns the listening socket. Closing the socket leaves the
  // port with no listener, so the attempt below to reach host/port:file there is refused and
  // classified as ConnectionLost.
  close(testsupport::ListenOnLoopback(port));  // a port on which nothing listens
  EXPECT_EQ(failure([&] {
              TIBDatabase g;
              TIBTransaction gt{&g};
              g.DatabaseName = "127.0.0.1/" + std::to_string(port) + ":/nowhere.fdb";
              g.Params = {"user_name=KASTOR", "password=tovala"};
              g.Open();
            }),
            ErrorCategory::ConnectionLost);
}
