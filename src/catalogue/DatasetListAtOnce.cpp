// The dataset list in one exchange with the server: the count and the listed rows in one
// statement, the members of every group in one more when there are groups.
#include <map>
#include <optional>
#include <utility>

#include "catalogue/DataListRows.h"
#include "data/DataModule.h"
#include "platform/Paths.h"

namespace catalogue {

namespace {

const char* const kColumns =
    "REC,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,DATALOCK,"
    "KYOYULOCK,TANTOU,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,GASSAN";

std::string Qualified(const char* alias) {
  std::string out, columns = kColumns;
  for (size_t start = 0; start < columns.size();) {
    size_t end = columns.find(',', start);
    if (end == std::string::npos) end = columns.size();
    out += (out.empty() ? "" : ",") + std::string(alias) + "." + columns.substr(start, end - start);
    start = end + 1;
  }
  return out;
}

// The members of the groups, by REC in ROWNO order; none when two share a REC and ROWNO.
std::optional<std::map<int64_t, TDataListArray>> ReadMembers(data::TDM& dm) {
  data::TIBQuery q(&dm.IBDatabaseDEF, &dm.IBTransactionDEF);
  q.SetSQL("SELECT ROWNO," + std::string(kColumns) + " FROM CHILD_DATALIST ORDER BY REC,ROWNO");
  std::map<int64_t, TDataListArray> members;
  std::optional<std::pair<int64_t, std::optional<int64_t>>> last;
  for (q.Open(); !q.Eof(); q.Next()) {
    // A NULL REC matches no entry's REC parameter.
    if (q.FieldByName("REC").IsNull()) continue;
    const int64_t rec = q.FieldByName("REC").AsInteger();
    const std::optional<int64_t> rowno =
        q.Fields(0).IsNull() ? std::nullopt : std::optional<int64_t>(q.Fields(0).AsInteger());
    if (last && last->first == rec && last->second == rowno) return std::nullopt;
    last = {rec, rowno};
    TDataListRec child = InitialEntry();
    FillEntry(q, child);
    child.REC = static_cast<int32_t>(rec);
    child.DataPath = platform::UpperPath(q.FieldByName("PASNAME").AsString());
    members[rec].push_back(child);
  }
  q.Close();
  return members;
}

}  // namespace

bool ReadListAtOnce(data::TDM& dm, TDataSentakuRecArray& list) {
  try {
    data::TIBQuery q(&dm.IBDatabaseDEF, &dm.IBTransactionDEF);
    // The count rides on every row; the database's one row keeps it when nothing is listed.
    q.SetSQL(
        "SELECT (SELECT COUNT(REC) FROM DATALIST) AS LIST_COUNT, "
        "IIF(D.RDB$DB_KEY IS NULL, 0, 1) AS LISTED, " +
        Qualified("D") +
        " FROM RDB$DATABASE LEFT JOIN DATALIST D ON (D.NETDRIVE=0) OR ( (D.NETDRIVE=1) and "
        "(D.KYOYULOCK=1)) ORDER BY D.REC");
    TDataSentakuRecArray read;
    // For each listed row, the REC its group's members are read by; none when not a group.
    std::vector<std::optional<int32_t>> memberOf;
    std::optional<std::optional<int64_t>> lastRec;
    bool counted = false;
    for (q.Open(); !q.Eof(); q.Next()) {
      if (!counted) {
        read.assign(static_cast<size_t>(q.FieldByName("LIST_COUNT").AsInteger()),
                    TDataSentakuRec{InitialEntry(), 0, {}});
        counted = true;
      }
      if (q.FieldByName("LISTED").AsInteger() == 0) break;
      const data::TIBField& recField = q.FieldByName("REC");
      const std::optional<int64_t> rec =
          recField.IsNull() ? std::nullopt : std::optional<int64_t>(recField.AsInteger());
      // Rows of one REC come in an order the engine leaves open.
      if (lastRec && *lastRec == rec) return false;
      lastRec = rec;
      // Rows registered after the count grow the list; none is dropped.
      if (memberOf.size() >= read.size()) read.push_back(TDataSentakuRec{InitialEntry(), 0, {}});
      TDataSentakuRec& entry = read[memberOf.size()];
      FillEntry(q, entry.Data);
      const bool group = q.FieldByName("GASSAN").AsInteger() > 0;
      memberOf.push_back(group ? std::optional<int32_t>(entry.Data.REC) : std::nullopt);
    }
    q.Close();
    std::optional<std::map<int64_t, TDataListArray>> members;
    for (size_t i = 0; i < memberOf.size(); ++i) {
      if (!memberOf[i]) continue;
      if (!members) {
        members = ReadMembers(dm);
        if (!members) return false;
      }
      const auto it = members->find(*memberOf[i]);
      read[i].Children = it == members->end() ? TDataListArray() : it->second;
      read[i].ChildCount = static_cast<int32_t>(read[i].Children.size());
    }
    list = std::move(read);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace catalogue
