/*
 * Reads the dataset catalogue from the system database's DATALIST and CHILD_DATALIST tables. Every
 * entry starts from InitialEntry and is filled by FillEntry from the current row. LoadDatasetList
 * first tries ReadListAtOnce, then falls back to a count, the listed rows in REC order, and each
 * group's members by a prepared per-REC query. LoadNotSelected returns the rows the list's
 * condition leaves out. Both methods use the data module's default transaction and commit only
 * after every row has been read.
 */
#include "catalogue/DataSentaku.h"
#include "catalogue/DataListRows.h"

#include <cstdio>

#include "core/SystemDef.h"
#include "data/DataModule.h"
#include "data/Errors.h"
#include "data/ScopedTransaction.h"
#include "platform/Cp932.h"
#include "platform/Paths.h"

namespace catalogue {

using data::TIBQuery;

std::unique_ptr<TFDATASENTAKU> FDATASENTAKU;

namespace {

// Formats the date as "yyyy/mm/dd", for example 2024/04/01.
std::string FormatDate(platform::TDateTime t) {
  platform::CalendarDate d = platform::DecodeDate(t);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d", d.year, d.month, d.day);
  return buffer;
}

}  // namespace

// Only the operator group is preset; all other fields keep their defaults.
TDataListRec InitialEntry() {
  TDataListRec rec;
  rec.OperatorGroup = core::SystemDef.OperatorGroup;
  return rec;
}

void FillEntry(TIBQuery& q, TDataListRec& rec) {
  auto integer = [&](const char* c) { return static_cast<int32_t>(q.FieldByName(c).AsInteger()); };
  rec.REC = integer("REC");
  rec.ENTTEXT = q.FieldByName("ENTTEXT").AsString();
  rec.SHOUGOU = q.FieldByName("SHOUGOU").AsString();
  rec.NENDO = integer("NENDO");
  rec.KISHU = q.FieldByName("KISHU").AsDateTime();
  rec.KIMATU = q.FieldByName("KIMATU").AsDateTime();
  rec.OperatorGroup = core::SystemDef.OperatorGroup;
  rec.PeriodText = PeriodText(rec.KISHU, rec.KIMATU);
  rec.NETDRIVE = integer("NETDRIVE");
  // A shared, locked dataset lives under the system folder, named by its REC. For example, REC 7
  // gives "0007", because "%4.4d" pads to at least four digits. Every other dataset takes PASNAME;
  // both paths are upper-cased.
  if (rec.NETDRIVE == 1 && integer("KYOYULOCK") == 1) {
    char number[16];
    std::snprintf(number, sizeof number, "%4.4d", rec.REC);
    rec.DataPath = platform::UpperPath(platform::JoinPath(core::SystemDef.SysDbDir, number));
  } else {
    rec.DataPath = platform::UpperPath(q.FieldByName("PASNAME").AsString());
  }
  rec.TANTOU = integer("TANTOU");
  rec.DATATYPE = integer("DATATYPE");
  rec.CODETYPE = integer("CODETYPE");
  rec.DATALOCK = integer("DATALOCK");
  rec.VER_MAJOR = integer("VER_MAJOR");
  rec.VER_MINOR1 = integer("VER_MINOR1");
  rec.VER_MINOR2 = integer("VER_MINOR2");
  rec.VER_TEXT = q.FieldByName("VER_TEXT").AsString();
  rec.GASSAN = static_cast<uint8_t>(q.FieldByName("GASSAN").AsInteger());
}

std::string PeriodText(platform::TDateTime kishu, platform::TDateTime kimatu) {
  // A zero date on either end gives no period text at all.
  if (kishu == 0 || kimatu == 0) return {};
  return FormatDate(kishu) + platform::Sjis(" ～ ") + FormatDate(kimatu);
}

// Returns nullopt when any std::exception occurs. Commit is reached only after all rows are read.
std::optional<std::vector<TDataListRec>> TFDATASENTAKU::LoadNotSelected() const {
  data::TDM& dm = *data::DM;
  data::TIBTransaction& tr = dm.IBTransactionDEF;
  TIBQuery list(&dm.IBDatabaseDEF, &tr);
  try {
    data::ScopedTransaction transaction(tr, data::ScopedTransaction::Leave::RollingBack,
                                        data::ScopedTransaction::Own::Active);
    list.SQLAdd(
        "SELECT REC,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,"
        "DATALOCK,KYOYULOCK,TANTOU,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,GASSAN ");
    // What the list's condition does not take, NULLs included.
    list.SQLAdd(
        "FROM DATALIST WHERE NOT COALESCE((NETDRIVE=0) OR ( (NETDRIVE=1) and (KYOYULOCK=1)), "
        "FALSE) ");
    list.SQLAdd("ORDER BY REC");
    std::vector<TDataListRec> rows;
    for (list.Open(); !list.Eof(); list.Next()) {
      rows.push_back(InitialEntry());
      FillEntry(list, rows.back());
    }
    list.Close();
    transaction.Commit();
    return rows;
  } catch (const std::exception&) {
    list.Close();
    return std::nullopt;
  }
}

bool TFDATASENTAKU::LoadDatasetList() {
  data::TDM& dm = *data::DM;
  data::TIBTransaction& tr = dm.IBTransactionDEF;
  TIBQuery list(&dm.IBDatabaseDEF, &tr);
  TIBQuery children(&dm.IBDatabaseDEF, &tr);
  try {
    data::ScopedTransaction transaction(tr, data::ScopedTransaction::Leave::RollingBack,
                                        data::ScopedTransaction::Own::Active);
    // The at-once read is tried only where the data module allows it on this database. On false,
    // the row-by-row reading below follows, and assign replaces whatever the attempt left in
    // list_.
    ListReadAtOnce = dm.ReadsAtOnceOn(dm.IBDatabaseDEF) && ReadListAtOnce(dm, list_);
    if (ListReadAtOnce) {
      transaction.Commit();
      return true;
    }
    list.SetSQL("SELECT COUNT(REC) FROM DATALIST");
    list.Open();
    // A COUNT always returns one row; the Eof test only guards against an empty result set.
    const int64_t count = list.Eof() ? 0 : list.Fields(0).AsInteger();
    list.Close();

    list.SQLClear();
    list.SQLAdd(
        "SELECT REC,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,"
        "DATALOCK,KYOYULOCK,TANTOU,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,GASSAN ");
    list.SQLAdd("FROM DATALIST WHERE (NETDRIVE=0) OR ( (NETDRIVE=1) and (KYOYULOCK=1)) ");
    list.SQLAdd("ORDER BY REC");
    list.Prepare();
    children.SQLClear();
    children.SQLAdd(
        "SELECT REC,ROWNO,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,"
        "DATALOCK,KYOYULOCK,TANTOU,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,GASSAN ");
    children.SQLAdd("FROM CHILD_DATALIST WHERE REC=:REC");
    children.SQLAdd("ORDER BY REC,ROWNO");
    children.Prepare();

    // Presizes the list from the count. If fewer rows follow, the remaining entries stay as
    // InitialEntry gives them.
    list_.assign(static_cast<size_t>(count), TDataSentakuRec{InitialEntry(), 0, {}});
    size_t i = 0;
    for (list.Open(); !list.Eof(); list.Next(), ++i) {
      // Rows registered after the count grow the list; none is dropped.
      if (i >= list_.size()) list_.push_back(TDataSentakuRec{InitialEntry(), 0, {}});
      TDataSentakuRec& entry = list_[i];
      FillEntry(list, entry.Data);
      // GASSAN above zero marks a group; its members are read again on each visit, replacing any
      // earlier ones.
      if (list.FieldByName("GASSAN").AsInteger() > 0) {
        entry.ChildCount = 0;
        entry.Children.clear();
        children.ParamByName("REC").SetAsInteger(entry.Data.REC);
        for (children.Open(); !children.Eof(); children.Next()) {
          TDataListRec child = InitialEntry();
          FillEntry(children, child);
          // Members take their group's REC. Their DataPath is always their own PASNAME, never the
          // shared-lock path FillEntry may have chosen.
          child.REC = entry.Data.REC;
          child.DataPath = platform::UpperPath(children.FieldByName("PASNAME").AsString());
          entry.Children.push_back(child);
          entry.ChildCount = static_cast<int32_t>(entry.Children.size());
        }
        children.Close();
      }
    }
    list.Close();
    transaction.Commit();
    return true;
  } catch (const data::EIBError& e) {
    list.Close();
    children.Close();
    data::fnShowIBError(e, "");
    return false;
  } catch (...) {
    list.Close();
    children.Close();
    throw;
  }
}

}  // namespace catalogue
