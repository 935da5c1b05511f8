// SQL statements with named parameters and the rows they deliver.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Currency.h"
#include "platform/DateTime.h"

namespace data {

class TIBDatabase;
class TIBTransaction;
class TIBQuery;

using platform::TCurrency;
using platform::TDateTime;

class TIBParam {
 public:
  enum class Kind { Null, Integer, String, DateTime, Currency, Double };
  explicit TIBParam(std::string name) : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }
  void Clear() { kind_ = Kind::Null; }
  void SetAsInteger(int64_t v) { kind_ = Kind::Integer, integer_ = v; }
  void SetAsString(const std::string& v) { kind_ = Kind::String, text_ = v; }
  void SetAsDateTime(TDateTime v) { kind_ = Kind::DateTime, real_ = v; }
  void SetAsCurrency(TCurrency v) { kind_ = Kind::Currency, integer_ = v.units; }
  void SetAsDouble(double v) { kind_ = Kind::Double, real_ = v; }

  Kind kind() const { return kind_; }
  int64_t integer() const { return integer_; }
  const std::string& text() const { return text_; }
  double real() const { return real_; }

 private:
  std::string name_;
  Kind kind_ = Kind::Null;
  int64_t integer_ = 0;
  double real_ = 0;
  std::string text_;
};

// One column of the current row. NULL reads as empty text or zero.
class TIBField {
 public:
  const std::string& FieldName() const { return name_; }
  bool IsNull() const;
  // Text in CP932; CHAR values lose their trailing pad blanks.
  std::string AsString() const;
  // Numbers rounded to the nearest integer; text that is not an integer throws.
  int64_t AsInteger() const;
  // Four decimals, rounded to the nearest ten-thousandth.
  TCurrency AsCurrency() const;
  double AsDouble() const;
  TDateTime AsDateTime() const;

 private:
  friend class TIBQuery;
  TIBField(TIBQuery* owner, int index, std::string name)
      : owner_(owner), index_(index), name_(std::move(name)) {}
  TIBQuery* owner_;
  int index_;
  std::string name_;
};

class TIBQuery {
 public:
  TIBQuery(TIBDatabase* database = nullptr, TIBTransaction* transaction = nullptr);
  ~TIBQuery();
  TIBQuery(const TIBQuery&) = delete;
  TIBQuery& operator=(const TIBQuery&) = delete;

  void SetDatabase(TIBDatabase* database);
  void SetTransaction(TIBTransaction* transaction);
  TIBDatabase* Database() const { return database_; }
  TIBTransaction* Transaction() const { return transaction_; }

  // The statement: lines joined by line breaks, sent exactly as written.
  void SQLClear();
  void SQLAdd(const std::string& line);
  void SetSQL(const std::string& text);
  // Sets the statement unless it is the one already there, so its preparation is kept.
  void UseSQL(const std::string& text) {
    if (sql_ != text) SetSQL(text);
  }
  const std::string& SQLText() const { return sql_; }

  bool Prepared() const;
  void Prepare();
  void Unprepare();

  TIBParam& ParamByName(const std::string& name);

  // Runs a SELECT and stands on its first row (Eof when there is none).
  void Open();
  // Runs a SELECT that gives at most one row and takes that row in the same exchange with the
  // server (Eof when there is none); a second row raises the engine's singleton error.
  void OpenSingleRow();
  // Runs any other statement.
  void ExecSQL();
  void Close();
  bool Active() const { return active_; }
  bool Eof() const { return eof_; }
  void Next();

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TIBField& Fields(int index) { return fields_.at(index); }
  // Throws EFieldNotFound naming the column when the result has none of that name.
  TIBField& FieldByName(const std::string& name);
  TIBField* FindField(const std::string& name);

 private:
  friend class TIBField;
  friend class TIBDatabase;
  friend class TIBTransaction;
  struct Impl;

  void DatabaseGone();
  void TransactionGone();
  void EnsureTransaction();
  enum class Run { Statement, Cursor, SingleRow };
  void Execute(Run run);
  void Fetch();

  TIBDatabase* database_ = nullptr;
  TIBTransaction* transaction_ = nullptr;
  std::string sql_;
  std::vector<std::string> markerNames_;
  std::vector<size_t> markerParams_;  // the parameter of each marker
  std::vector<TIBParam> params_;
  std::vector<TIBField> fields_;
  bool active_ = false;
  bool eof_ = true;
  std::unique_ptr<Impl> impl_;
};

}  // namespace data
