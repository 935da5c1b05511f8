#include "platform/Language.h"

#include <langinfo.h>
#include <libintl.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Cp932.h"

namespace platform {
namespace {

constexpr const char* kDomain = "balance-check";

std::atomic<Language> inUse{Language::Japanese};

bool StartsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// "en", "en_GB.UTF-8", "en@quot": English; "ja", "ja_JP.eucJP": Japanese.
std::optional<Language> LanguageNamed(const std::string& name) {
  const auto is = [&name](const char* code) {
    const size_t n = std::strlen(code);
    return StartsWith(name, code) && (name.size() == n || std::strchr("_.@", name[n]));
  };
  if (is("en")) return Language::English;
  if (is("ja")) return Language::Japanese;
  return std::nullopt;
}

std::string ProgramFolder() {
  std::vector<char> buffer(4096);
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  std::string path(buffer.data(), static_cast<size_t>(n));
  return path.substr(0, path.rfind('/'));
}

// glibc reads LANGUAGE only where the messages locale is not "C": a locale the machine lacks
// (LANG=en_US.UTF-8 without it generated) leaves "C", and C.UTF-8 is always there.
void MessagesLocaleThatReadsLanguage() {
  const char* now = std::setlocale(LC_MESSAGES, nullptr);
  if (!now || std::strcmp(now, "C") == 0 || std::strcmp(now, "POSIX") == 0) {
    std::setlocale(LC_MESSAGES, "C.UTF-8");
  }
}

// The pattern with {1} to {9} replaced by the values, in one pass: a value is never read for
// marks.
std::string Fill(const std::string& pattern, const std::vector<std::string>& values) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const size_t n = i + 2 < pattern.size() && pattern[i] == '{' && pattern[i + 2] == '}' &&
                             pattern[i + 1] >= '1' && pattern[i + 1] <= '9'
                         ? static_cast<size_t>(pattern[i + 1] - '0')
                         : 0;
    if (n >= 1 && n <= values.size()) {
      out += values[n - 1];
      i += 2;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace

Language LanguageAsked(const std::function<const char*(const char*)>& getenv) {
  const auto value = [&getenv](const char* name) {
    const char* v = getenv(name);
    return std::string(v ? v : "");
  };
  std::string locale = value("LC_ALL");
  if (locale.empty()) locale = value("LC_MESSAGES");
  if (locale.empty()) locale = value("LANG");
  if (!locale.empty() && locale != "C" && locale != "POSIX") {
    const std::string choices = value("LANGUAGE");
    for (size_t start = 0; start < choices.size();) {
      size_t end = choices.find(':', start);
      if (end == std::string::npos) end = choices.size();
      if (const auto chosen = LanguageNamed(choices.substr(start, end - start))) return *chosen;
      start = end + 1;
    }
  }
  return LanguageNamed(locale).value_or(Language::Japanese);
}

Language LanguageAsked() {
  return LanguageAsked([](const char* name) { return std::getenv(name); });
}

std::string CatalogueFolder(const std::string& programFolder) {
  for (const char* relative : {"/../share/locale", "/../locale"}) {
    const std::string folder = programFolder + relative;
    const std::string catalogue = folder + "/ja/LC_MESSAGES/" + kDomain + ".mo";
    if (access(catalogue.c_str(), R_OK) == 0) return folder;
  }
  return {};
}

void UseLanguage(Language language) {
  inUse = language;
  // The catalogues' texts (ours and the C library's error texts) reach us in the character
  // set of LC_CTYPE: "C" would make every Japanese character a "?".
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  // The libraries' own catalogues (the C library's error texts) follow the same choice.
  setenv("LANGUAGE", language == Language::English ? "en" : "ja", 1);
  MessagesLocaleThatReadsLanguage();
  const std::string folder = CatalogueFolder(ProgramFolder());
  bindtextdomain(kDomain, folder.empty() ? "/usr/share/locale" : folder.c_str());
  bind_textdomain_codeset(kDomain, "UTF-8");
}

void UseLanguageAgain() {
  MessagesLocaleThatReadsLanguage();
}

Language LanguageInUse() {
  return inUse;
}

const char* T(const char* text) {
  // An empty text would look up the catalogue's header.
  return *text ? dgettext(kDomain, text) : text;
}

std::string Tf(const char* text, std::initializer_list<std::string> values) {
  return Fill(T(text), std::vector<std::string>(values));
}

Said Say(const char* text, std::initializer_list<Said> values) {
  std::vector<std::string> english, local;
  for (const Said& value : values) {
    english.push_back(value.english);
    local.push_back(value.local);
  }
  return {Fill(text, english), Fill(T(text), local)};
}

std::string Sentences932(const std::string& first, const std::string& second) {
  if (first.empty() || second.empty()) return first + second;
  return first + (LanguageInUse() == Language::English ? " " : "") + second;
}

std::string T932(const char* text, std::initializer_list<std::string> cp932Values) {
  std::vector<std::string> values;
  for (const std::string& value : cp932Values) values.push_back(Cp932ToUtf8(value));
  return Utf8ToCp932(Fill(T(text), values));
}

}  // namespace platform
