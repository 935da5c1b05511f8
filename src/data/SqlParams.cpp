/*
 * Scans SQL text once, copying it across unchanged except that each :NAME outside quotes and
 * comments becomes a ? marker and its upper-cased name is appended to names. CP932 double-byte
 * characters, quoted literals and names, and line and block comments are copied whole, so a colon
 * inside them never starts a parameter.
 */
#include "data/SqlParams.h"

#include <cctype>

#include "platform/Cp932.h"

namespace data {
namespace {

bool IsNameChar(unsigned char c) {
  return std::isalnum(c) || c == '_' || c == '$';
}

}  // namespace

ParsedSql ParseNamedParams(const std::string& sql) {
  ParsedSql out;
  out.text.reserve(sql.size());
  size_t i = 0;
  const size_t n = sql.size();
  while (i < n) {
    char c = sql[i];
    // A lead byte is copied together with its trail byte so that a trail byte equal to ':' is not
    // read as one; a lead byte at the very end is copied alone.
    if (platform::IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < n) {
      out.text.append(sql, i, 2);
      i += 2;
    } else if (c == '\'' || c == '"') {
      // A quoted literal or name; a doubled quote stays inside it. Trail bytes never equal a quote.
      size_t end = i + 1;
      while (end < n) {
        if (sql[end] == c) {
          if (end + 1 < n && sql[end + 1] == c) {
            end += 2;
            continue;
          }
          break;
        }
        ++end;
      }
      // An unclosed quote runs to the end of the text: end equals n, append copies only what
      // remains, and i moves past n.
      out.text.append(sql, i, end - i + 1);
      i = end + 1;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      // The comment is copied up to the newline, which the next pass copies as ordinary text.
      size_t end = sql.find('\n', i);
      if (end == std::string::npos) end = n;
      out.text.append(sql, i, end - i);
      i = end;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      size_t end = sql.find("*/", i + 2);
      end = end == std::string::npos ? n : end + 2;
      out.text.append(sql, i, end - i);
      i = end;
    } else if (c == ':' && i + 1 < n && IsNameChar(static_cast<unsigned char>(sql[i + 1]))) {
      size_t end = i + 1;
      while (end < n && IsNameChar(static_cast<unsigned char>(sql[end]))) ++end;
      // "WHERE A=:opc" gives "WHERE A=?" with the name "OPC".
      out.names.push_back(platform::UpperAscii(sql.substr(i + 1, end - i - 1)));
      out.text += '?';
      i = end;
    } else {
      out.text += c;
      ++i;
    }
  }
  return out;
}

}  // namespace data
