/*
 * Runs SQL statements through the engine's DSQL calls and reads the columns of the current row in
 * the program's types. SetSQL parses named markers into parameters. Prepare allocates the
 * statement, describes its result and bind areas and points each result column at a buffer that
 * Impl owns. Execute fills the bind area from the parameters and runs the statement, either
 * opening a cursor or taking a single row. Fetch and Next move along the rows, which TIBField
 * reads in place from those buffers. The query enrols itself in its database's set for as long as
 * it refers to it, and in its transaction's set while it is active.
 */
#include "data/IBQuery.h"

#include <ibase.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/IBDatabase.h"
#include "data/IBError.h"
#include "data/SqlParams.h"
#include "data/WireWatch.h"
#include "platform/Cp932.h"

namespace data {
namespace {

// Days between the engine's day 0 (17 November 1858) and the date-time epoch (30 December 1899).
constexpr int kDateOffset = 15018;
// Time-of-day units in one day: ISC_TIME counts fractions of a second at
// ISC_TIME_SECONDS_PRECISION, so dividing a time by this constant gives its fraction of a day.
constexpr double kTimeUnitsPerDay = 86400.0 * ISC_TIME_SECONDS_PRECISION;
constexpr short kConnectionCharset = 127;  // CS_dynamic: the attachment's lc_ctype

void Check(const ISC_STATUS* status) {
  if (StatusFailed(status)) RaiseStatus(status);
}

// Gives a zero-filled descriptor area with room for n columns. sqln tells the engine how many
// columns it may fill, and sqld later says how many the statement has. The memory comes from
// calloc, so it is freed by SqldaDeleter and not by delete.
XSQLDA* AllocSqlda(int n) {
  auto* da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
  da->version = SQLDA_VERSION1;
  da->sqln = static_cast<ISC_SHORT>(n);
  return da;
}

struct SqldaDeleter {
  void operator()(XSQLDA* da) const { std::free(da); }
};
using SqldaPtr = std::unique_ptr<XSQLDA, SqldaDeleter>;

// Drops trailing blanks only. An all-blank or empty string becomes empty, because npos makes the
// erase start at 0.
std::string Trimmed(std::string s) {
  size_t end = s.find_last_not_of(' ');
  s.erase(end == std::string::npos ? 0 : end + 1);
  return s;
}

// Renders an integer that carries a decimal scale as text without going through floating point.
// Example: value -12345 at scale -2 gives magnitude 12345, divisor 100 and whole part 123. Then 45
// + 100 = 145 loses its first digit to give '45', so the text is -123.45. Value 1200 at scale -4
// gives whole part 0 and digits '1200', which are trimmed to '0.12'.
std::string ScaledText(int64_t value, int scale) {
  if (scale >= 0) {
    for (int k = 0; k < scale; ++k) value *= 10;
    return std::to_string(value);
  }
  bool negative = value < 0;
  // The magnitude is taken in unsigned arithmetic, so even the most negative value has one.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  uint64_t divisor = 1;
  for (int k = 0; k < -scale; ++k) divisor *= 10;
  std::string text = std::to_string(magnitude / divisor);
  // Adding divisor before printing keeps the leading zeros of the fraction: 5 at divisor 100
  // prints 105, which becomes '05'.
  std::string digits = std::to_string(magnitude % divisor + divisor).substr(1);
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (!digits.empty()) text += "." + digits;
  return negative ? "-" + text : text;
}

// value * 10^scale rounded to the nearest integer, halves away from zero.
int64_t RoundScaled(int64_t value, int scale) {
  return platform::ScaledToUnits(value, scale - 4);
}

// Callers reach this only for the three integer types, and the default case serves SQL_INT64.
int64_t RawInteger(const XSQLVAR& v) {
  switch (v.sqltype & ~1) {
    case SQL_SHORT:
      return *reinterpret_cast<const short*>(v.sqldata);
    case SQL_LONG:
      return *reinterpret_cast<const ISC_LONG*>(v.sqldata);
    default:
      return *reinterpret_cast<const ISC_INT64*>(v.sqldata);
  }
}

// The whole part of a date-time gives the calendar date through DecodeDate, and its fraction gives
// the time of day. Example: 45000.75 has fraction 0.75, which is 64800 seconds and is written as
// 18:00:00.
std::string FormatDate(TDateTime t, bool withTime) {
  platform::CalendarDate d = platform::DecodeDate(t);
  char buffer[64];
  if (!withTime) {
    std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d", d.year, d.month, d.day);
  } else {
    double fraction = std::fabs(t - std::trunc(t));
    int seconds = static_cast<int>(std::lround(fraction * 86400.0)) % 86400;
    std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %02d:%02d:%02d", d.year, d.month, d.day,
                  seconds / 3600, seconds / 60 % 60, seconds % 60);
  }
  return buffer;
}

}  // namespace

// Holds the engine-side state of a query: the statement handle and its type, the result area whose
// columns point into outBuffers and outNulls, and the bind area whose parameters point into
// inBuffers and inNulls. These vectors must stay in place across every execute and fetch that
// writes through those pointers. The result buffers are sized in Prepare and the bind buffers in
// Execute.
struct TIBQuery::Impl {
  isc_stmt_handle statement = 0;
  int statementType = 0;
  SqldaPtr out;
  std::vector<std::vector<char>> outBuffers;
  std::vector<short> outNulls;
  SqldaPtr in;
  std::vector<std::vector<char>> inBuffers;  // reused by every execution
  std::vector<short> inNulls;
  bool cursorOpen = false;

  XSQLVAR& Var(int i) { return out->sqlvar[i]; }
};

// ---- fields ----

bool TIBField::IsNull() const {
  // The low bit of sqltype marks a nullable column. Only then is the indicator valid, and -1 there
  // means NULL.
  const XSQLVAR& v = owner_->impl_->Var(index_);
  return (v.sqltype & 1) && *v.sqlind == -1;
}

std::string TIBField::AsString() const {
  if (IsNull()) return {};
  const XSQLVAR& v = owner_->impl_->Var(index_);
  const char* p = v.sqldata;
  switch (v.sqltype & ~1) {
    case SQL_TEXT:
      // CHAR values come padded with blanks to their declared length, which Trimmed removes.
      return Trimmed(std::string(p, v.sqllen));
    case SQL_VARYING: {
      short len;
      // A VARCHAR buffer starts with a two-byte length, followed by that many bytes of text.
      std::memcpy(&len, p, sizeof len);
      return std::string(p + 2, len);
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      return ScaledText(RawInteger(v), v.sqlscale);
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, "%.15g", AsDouble());
      return buffer;
    }
    case SQL_TYPE_DATE:
      return FormatDate(AsDateTime(), false);
    case SQL_TIMESTAMP:
      return FormatDate(AsDateTime(), true);
    case SQL_TYPE_TIME:
      // A time value has no date part, so dropping the first 11 characters ('YYYY/MM/DD ') leaves
      // HH:MM:SS.
      return FormatDate(AsDateTime(), true).substr(11);
    case SQL_BOOLEAN:
      return *reinterpret_cast<const FB_BOOLEAN*>(p) ? "True" : "False";
    // A BLOB column holds only the blob's id. The content is read segment by segment within the
    // query's transaction, taking up to 8192 bytes per call.
    case SQL_BLOB: {
      ISC_STATUS_ARRAY status;
      WireCall call(owner_->database_);
      isc_blob_handle blob = 0;
      ISC_QUAD id;
      std::memcpy(&id, p, sizeof id);
      isc_open_blob2(status, owner_->database_->Handle(), owner_->transaction_->Handle(), &blob,
                     &id, 0, nullptr);
      Check(status);
      std::string text;
      char segment[8192];
      unsigned short got = 0;
      for (;;) {
        ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof segment, segment);
        // isc_segment means the buffer held only part of a segment, so the bytes received are kept
        // and the loop reads on. isc_segstr_eof ends the blob. Any other failure closes the
        // handle, ignoring that close's status, before raising the read's error.
        if (rc == 0 || status[1] == isc_segment) {
          text.append(segment, got);
          continue;
        }
        if (status[1] == isc_segstr_eof) break;
        ISC_STATUS_ARRAY ignored;
        isc_close_blob(ignored, &blob);
        RaiseStatus(status);
      }
      isc_close_blob(status, &blob);
      return text;
    }
  }
  // Reached by any sqltype that the switch does not name.
  throw EIBClientError("unsupported column type of " + name_);
}

int64_t TIBField::AsInteger() const {
  if (IsNull()) return 0;
  const XSQLVAR& v = owner_->impl_->Var(index_);
  const char* p = v.sqldata;
  switch (v.sqltype & ~1) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      return RoundScaled(RawInteger(v), v.sqlscale);
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return std::llround(AsDouble());
    case SQL_BOOLEAN:
      return *reinterpret_cast<const FB_BOOLEAN*>(p) ? 1 : 0;
    case SQL_TYPE_DATE:
    case SQL_TIMESTAMP:
      // Dates and timestamps give their day number on the date-time scale, with the time of day
      // dropped.
      return static_cast<int64_t>(std::trunc(AsDateTime()));
  }
  // Any other type, text included, must convert as a whole. strtoll accepts leading blanks but not
  // trailing characters or empty text, so '12' gives 12 while '12a' or '' throws. NULL never gets
  // here, because it returned 0 above.
  std::string text = AsString();
  char* end = nullptr;
  long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0') {
    throw std::runtime_error("'" + text + "' is not a valid integer value (" + name_ + ")");
  }
  return value;
}

TCurrency TIBField::AsCurrency() const {
  if (IsNull()) return {};
  const XSQLVAR& v = owner_->impl_->Var(index_);
  switch (v.sqltype & ~1) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      // Integer columns go from their scale straight to currency units, without floating point.
      return TCurrency::FromUnits(platform::ScaledToUnits(RawInteger(v), v.sqlscale));
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return TCurrency::FromDouble(AsDouble());
  }
  TCurrency c;
  std::string text = AsString();
  if (!TCurrency::TryParse(text, c)) {
    throw std::runtime_error("'" + text + "' is not a valid amount (" + name_ + ")");
  }
  return c;
}

double TIBField::AsDouble() const {
  if (IsNull()) return 0;
  const XSQLVAR& v = owner_->impl_->Var(index_);
  const char* p = v.sqldata;
  switch (v.sqltype & ~1) {
    case SQL_FLOAT:
      return *reinterpret_cast<const float*>(p);
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return *reinterpret_cast<const double*>(p);
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      // Going through the scaled text keeps the decimal point: 12345 at scale -2 is read as
      // 123.45.
      return std::stod(AsString());
    case SQL_TYPE_DATE:
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIME:
      return AsDateTime();
  }
  // Text must be a number in its entirety. stod throws when there are no digits at all, and a
  // shorter parse such as '1.5x' is refused the same way.
  std::string text = AsString();
  try {
    size_t used = 0;
    double d = std::stod(text, &used);
    if (used == text.size()) return d;
  } catch (const std::exception&) {
  }
  throw std::runtime_error("'" + text + "' is not a valid number (" + name_ + ")");
}

TDateTime TIBField::AsDateTime() const {
  if (IsNull()) return 0;
  const XSQLVAR& v = owner_->impl_->Var(index_);
  const char* p = v.sqldata;
  switch (v.sqltype & ~1) {
    case SQL_TYPE_DATE:
      // The engine counts days from its own day 0. Subtracting kDateOffset moves them onto the
      // date-time epoch, so engine day 15018 becomes 0.
      return static_cast<double>(*reinterpret_cast<const ISC_DATE*>(p) - kDateOffset);
    case SQL_TIMESTAMP: {
      const auto* ts = reinterpret_cast<const ISC_TIMESTAMP*>(p);
      // The time part adds its fraction of a day: half of kTimeUnitsPerDay adds 0.5.
      return static_cast<double>(ts->timestamp_date - kDateOffset) +
             ts->timestamp_time / kTimeUnitsPerDay;
    }
    case SQL_TYPE_TIME:
      return *reinterpret_cast<const ISC_TIME*>(p) / kTimeUnitsPerDay;
  }
  // Any other type, text included, is not converted, and the message quotes its text.
  throw std::runtime_error("'" + AsString() + "' is not a valid date (" + name_ + ")");
}

// ---- query ----

TIBQuery::TIBQuery(TIBDatabase* database, TIBTransaction* transaction)
    : impl_(std::make_unique<Impl>()) {
  // SetDatabase enrols the query in the database's queries_ set, which the destructor and a later
  // SetDatabase undo.
  SetDatabase(database);
  SetTransaction(transaction);
}

// Errors while closing are swallowed because a destructor must not throw. The query then leaves
// both sets so that neither keeps a pointer to it.
TIBQuery::~TIBQuery() {
  try {
    Close();
    Unprepare();
  } catch (...) {
  }
  if (database_) database_->queries_.erase(this);
  if (transaction_) transaction_->openQueries_.erase(this);
}

void TIBQuery::SetDatabase(TIBDatabase* database) {
  if (database == database_) return;
  // The statement handle belongs to the old attachment, so the cursor and the preparation are
  // dropped before switching.
  Close();
  Unprepare();
  if (database_) database_->queries_.erase(this);
  database_ = database;
  if (database_) database_->queries_.insert(this);
}

void TIBQuery::SetTransaction(TIBTransaction* transaction) {
  if (transaction == transaction_) return;
  // Only an open cursor is tied to the transaction. The prepared statement stays and runs in the
  // new transaction.
  Close();
  transaction_ = transaction;
}

void TIBQuery::DatabaseGone() {
  // The attachment is already gone, so the handle is forgotten without being freed and no engine
  // call is made.
  impl_->statement = 0;
  impl_->cursorOpen = false;
  active_ = false;
  eof_ = true;
  database_ = nullptr;
}

void TIBQuery::TransactionGone() {
  // Close frees the cursor while the transaction still exists and removes the query from its open
  // set.
  Close();
  transaction_ = nullptr;
}

void TIBQuery::SQLClear() {
  SetSQL("");
}

void TIBQuery::SQLAdd(const std::string& line) {
  // Lines are joined with CR LF. Each change goes through SetSQL, which drops the preparation and
  // the parameter values.
  SetSQL(sql_.empty() ? line : sql_ + "\r\n" + line);
}

void TIBQuery::SetSQL(const std::string& text) {
  Close();
  Unprepare();
  sql_ = text;
  // ParseNamedParams gives the marker names in order of appearance, repeating a name wherever it
  // recurs. Each distinct name gets one parameter, and markerParams_ maps each marker to it.
  // Markers X, Y, X give parameters X, Y and mappings 0, 1, 0, so one value binds to both X
  // markers. Values set earlier are lost, since every parameter starts as Null.
  ParsedSql parsed = ParseNamedParams(text);
  markerNames_ = parsed.names;
  std::vector<TIBParam> params;
  markerParams_.clear();
  for (const std::string& name : markerNames_) {
    size_t index = 0;
    while (index < params.size() && params[index].Name() != name) ++index;
    if (index == params.size()) params.emplace_back(name);
    markerParams_.push_back(index);
  }
  params_ = std::move(params);
}

bool TIBQuery::Prepared() const {
  return impl_->statement != 0;
}

void TIBQuery::EnsureTransaction() {
  // A closed database raises a database error. A missing transaction raises a programming fault,
  // which escapes the quiet handling of database errors.
  if (!database_ || !database_->Connected()) throw EIBClientError("database not open");
  if (!transaction_) throw EClientMisuse("no transaction for the statement");
  // Starts the transaction on first use, and a transaction already running is shared.
  if (!transaction_->InTransaction()) transaction_->StartTransaction();
}

void TIBQuery::Prepare() {
  // When the statement is already prepared, the handle, the field list and the bind area are kept.
  // UseSQL relies on this to reuse a statement.
  if (Prepared()) return;
  EnsureTransaction();
  WireCall call(database_);
  ISC_STATUS_ARRAY status;
  isc_stmt_handle stmt = 0;
  isc_dsql_allocate_statement(status, database_->Handle(), &stmt);
  Check(status);
  // Starts with room for one column. When the statement has more, sqld reports how many, and the
  // area is reallocated and described again.
  SqldaPtr out(AllocSqlda(1));
  // The engine receives the text as ParseNamedParams rewrites it, in the database's SQL dialect.
  std::string text = ParseNamedParams(sql_).text;
  isc_dsql_prepare(status, transaction_->Handle(), &stmt, 0, text.c_str(),
                   static_cast<unsigned short>(database_->SQLDialect), out.get());
  if (StatusFailed(status)) {
    ISC_STATUS_ARRAY ignored;
    // A failed prepare frees the new handle before the error is raised, so nothing is left
    // allocated.
    isc_dsql_free_statement(ignored, &stmt, DSQL_drop);
    RaiseStatus(status);
  }
  if (out->sqld > out->sqln) {
    int n = out->sqld;
    out.reset(AllocSqlda(n));
    isc_dsql_describe(status, &stmt, 1, out.get());
    Check(status);
  }
  char item = isc_info_sql_stmt_type;
  char info[16];
  // The reply holds the item byte, a two-byte length and then the statement type in that many
  // bytes, in the little-endian order isc_vax_integer reads.
  isc_dsql_sql_info(status, &stmt, 1, &item, sizeof info, info);
  Check(status);
  int typeLength = isc_vax_integer(info + 1, 2);
  impl_->statementType = isc_vax_integer(info + 3, static_cast<short>(typeLength));

  int n = out->sqld;
  impl_->outBuffers.assign(n, {});
  impl_->outNulls.assign(n, 0);
  fields_.clear();
  for (int i = 0; i < n; ++i) {
    XSQLVAR& v = out->sqlvar[i];
    // VARCHAR columns need two more bytes for their length prefix, and every buffer gets eight
    // spare bytes.
    size_t size = v.sqllen + ((v.sqltype & ~1) == SQL_VARYING ? 2 : 0);
    impl_->outBuffers[i].assign(size + 8, 0);
    v.sqldata = impl_->outBuffers[i].data();
    v.sqlind = &impl_->outNulls[i];
    // Fields are named by their alias, which is the name the select list gives the column.
    fields_.push_back(TIBField(this, i, std::string(v.aliasname, v.aliasname_length)));
  }
  // The bind area is sized for the parsed markers, with at least one slot, and is regrown when the
  // engine counts more.
  SqldaPtr in(AllocSqlda(std::max<int>(1, static_cast<int>(markerNames_.size()))));
  isc_dsql_describe_bind(status, &stmt, 1, in.get());
  Check(status);
  if (in->sqld > in->sqln) {
    int m = in->sqld;
    in.reset(AllocSqlda(m));
    isc_dsql_describe_bind(status, &stmt, 1, in.get());
    Check(status);
  }
  // The handles reach impl_ only after every step has succeeded, so Prepared() stays false when
  // any step throws.
  impl_->out = std::move(out);
  impl_->in = std::move(in);
  impl_->statement = stmt;
}

void TIBQuery::Unprepare() {
  if (!Prepared()) return;
  Close();
  // Without an attachment there is no call to make, and the handle is just forgotten.
  if (database_ && database_->Connected()) {
    ISC_STATUS_ARRAY status;
    WireCall call(database_);
    isc_dsql_free_statement(status, &impl_->statement, DSQL_drop);
  }
  impl_->statement = 0;
  // The fields described the prepared statement and become invalid along with it.
  fields_.clear();
}

TIBParam& TIBQuery::ParamByName(const std::string& name) {
  for (TIBParam& p : params_) {
    // Names compare without regard to ASCII case, and the first match wins.
    if (platform::SameTextAscii(p.Name(), name)) return p;
  }
  throw EClientMisuse("parameter not found: " + name);
}

TIBField* TIBQuery::FindField(const std::string& name) {
  for (TIBField& f : fields_) {
    if (platform::SameTextAscii(f.FieldName(), name)) return &f;
  }
  return nullptr;
}

TIBField& TIBQuery::FieldByName(const std::string& name) {
  if (TIBField* f = FindField(name)) return *f;
  throw EFieldNotFound(name);
}

void TIBQuery::Execute(Run run) {
  // Close drops any previous cursor. Prepare does nothing when the statement is already prepared,
  // so EnsureTransaction still has to run to start a transaction when none is running.
  Close();
  Prepare();
  EnsureTransaction();
  XSQLDA* in = impl_->in.get();
  int markers = in->sqld;
  // The markers the engine counts and the markers the parser found must agree; otherwise
  // markerParams_ would pair values with the wrong markers.
  if (markers != static_cast<int>(markerNames_.size())) {
    throw EClientMisuse("parameter markers do not match the statement");
  }
  std::vector<std::vector<char>>& buffers = impl_->inBuffers;
  std::vector<short>& nulls = impl_->inNulls;
  buffers.resize(markers);
  nulls.assign(markers, 0);
  for (int i = 0; i < markers; ++i) {
    XSQLVAR& v = in->sqlvar[i];
    const TIBParam& p = params_[markerParams_[i]];
    std::vector<char>& b = buffers[i];
    v.sqlind = &nulls[i];
    // Each parameter kind declares a type and length that match the buffer it fills.
    v.sqlscale = 0;
    switch (p.kind()) {
      case TIBParam::Kind::Null:
        // NULL is sent as a one-byte CHAR with indicator -1.
        v.sqltype = SQL_TEXT | 1;
        v.sqllen = 1;
        b.assign(8, ' ');
        nulls[i] = -1;
        break;
      case TIBParam::Kind::Integer:
      case TIBParam::Kind::Currency: {
        v.sqltype = SQL_INT64 | 1;
        v.sqllen = 8;
        // Integers and currency share the INT64 path. A currency's units are read at scale -4, so
        // units 12345 mean 1.2345.
        v.sqlscale = p.kind() == TIBParam::Kind::Currency ? -4 : 0;
        ISC_INT64 value = p.integer();
        b.assign(8, 0);
        std::memcpy(b.data(), &value, 8);
        break;
      }
      case TIBParam::Kind::Double: {
        v.sqltype = SQL_DOUBLE | 1;
        v.sqllen = 8;
        double value = p.real();
        b.assign(8, 0);
        std::memcpy(b.data(), &value, 8);
        break;
      }
      case TIBParam::Kind::String:
        v.sqltype = SQL_TEXT | 1;
        // The text is marked as being in the connection's character set.
        v.sqlsubtype = kConnectionCharset;
        // The length excludes the terminator that push_back adds.
        v.sqllen = static_cast<ISC_SHORT>(p.text().size());
        b.assign(p.text().begin(), p.text().end());
        b.push_back('\0');
        break;
      case TIBParam::Kind::DateTime: {
        v.sqltype = SQL_TIMESTAMP | 1;
        v.sqllen = sizeof(ISC_TIMESTAMP);
        // floor, rather than trunc, keeps the time of day positive for values before the epoch:
        // -0.75 gives day -1 and time 0.25. Example: 45000.25 becomes engine day 60018 and a
        // quarter of kTimeUnitsPerDay.
        double days = std::floor(p.real());
        ISC_TIMESTAMP ts;
        ts.timestamp_date = static_cast<ISC_DATE>(days) + kDateOffset;
        ts.timestamp_time =
            static_cast<ISC_TIME>(std::llround((p.real() - days) * kTimeUnitsPerDay));
        b.assign(sizeof ts, 0);
        std::memcpy(b.data(), &ts, sizeof ts);
        break;
      }
    }
    // Set after the switch because assign may have reallocated the buffer.
    v.sqldata = b.data();
  }
  ISC_STATUS_ARRAY status;
  const bool select = impl_->statementType == isc_info_sql_stmt_select ||
                      impl_->statementType == isc_info_sql_stmt_select_for_upd;
  // An executable procedure that returns values, or a select asked for one row, gets its row from
  // isc_dsql_execute2 straight into the result area, so no cursor is opened.
  const bool singleton =
      (impl_->statementType == isc_info_sql_stmt_exec_procedure && impl_->out->sqld > 0) ||
      (run == Run::SingleRow && select);
  ISC_STATUS rc;
  {
    WireCall call(database_);
    if (singleton) {
      rc = isc_dsql_execute2(status, transaction_->Handle(), &impl_->statement, 1,
                             markers ? in : nullptr, impl_->out.get());
    } else {
      rc = isc_dsql_execute(status, transaction_->Handle(), &impl_->statement, 1,
                            markers ? in : nullptr);
    }
  }
  // A singleton select without a row: "no more rows", or past the end of the stream.
  const bool noRow =
      singleton && select && (rc == 100 || (status[0] == 1 && status[1] == isc_stream_eof));
  // Only the no-row case of a single-row select is let through. The result area then holds no row,
  // and Eof tells the caller so.
  if (!noRow) Check(status);
  // A plain statement leaves the query inactive and out of the transaction's open set.
  if (run == Run::Statement) return;
  active_ = true;
  // While active, the query is in the transaction's open set, and Close takes it out again.
  transaction_->openQueries_.insert(this);
  if (singleton) {
    eof_ = noRow;
    return;
  }
  // Only a select has a cursor. Any other statement run as a cursor is active but at Eof at once.
  impl_->cursorOpen = impl_->statementType == isc_info_sql_stmt_select ||
                      impl_->statementType == isc_info_sql_stmt_select_for_upd;
  eof_ = !impl_->cursorOpen;
  // Fetching immediately puts the query on the first row, or at Eof for an empty result.
  if (impl_->cursorOpen) Fetch();
}

void TIBQuery::Fetch() {
  ISC_STATUS_ARRAY status;
  ISC_STATUS rc;
  {
    WireCall call(database_);
    rc = isc_dsql_fetch(status, &impl_->statement, 1, impl_->out.get());
  }
  // Return code 100 means no more rows.
  if (rc == 100) {
    eof_ = true;
    return;
  }
  Check(status);
  eof_ = false;
}

void TIBQuery::Open() {
  Execute(Run::Cursor);
}

void TIBQuery::OpenSingleRow() {
  Execute(Run::SingleRow);
}

void TIBQuery::ExecSQL() {
  Execute(Run::Statement);
  // Execute(Run::Statement) does not mark a select's cursor as open, so Close would not free it.
  // It is closed here instead.
  if (impl_->statementType == isc_info_sql_stmt_select) {
    ISC_STATUS_ARRAY status;
    WireCall call(database_);
    isc_dsql_free_statement(status, &impl_->statement, DSQL_close);
  }
}

void TIBQuery::Next() {
  // A single-row result has no cursor, so Next moves past that row straight to Eof.
  if (!active_ || eof_) return;
  if (!impl_->cursorOpen) {
    eof_ = true;
    return;
  }
  Fetch();
}

void TIBQuery::Close() {
  // The cursor is freed only when there is one and the attachment still exists. DSQL_close keeps
  // the prepared statement.
  if (impl_->cursorOpen && impl_->statement != 0 && database_ && database_->Connected()) {
    ISC_STATUS_ARRAY status;
    WireCall call(database_);
    isc_dsql_free_statement(status, &impl_->statement, DSQL_close);
  }
  impl_->cursorOpen = false;
  active_ = false;
  eof_ = true;
  if (transaction_) transaction_->openQueries_.erase(this);
}

}  // namespace data
