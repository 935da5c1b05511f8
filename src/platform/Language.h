// The run's one language. The programs' texts are looked up in a message catalogue (gettext's):
// English where the environment's messages locale names English, Japanese otherwise (the
// product's operators' language, and every locale's default here). Texts written in Japanese
// (the product's own) have English translations; texts written in English have Japanese ones.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

namespace platform {

enum class Language { Japanese, English };

// Marks a text kept in a constant as a message of the catalogue; it is looked up where used.
#define N_(text) (text)

// The language the environment asks for, read as gettext reads it: the messages locale is the
// first set of LC_ALL, LC_MESSAGES and LANG; unless that is C or POSIX, LANGUAGE's first choice
// of Japanese or English goes before it. getenv is the environment's reader.
Language LanguageAsked(const std::function<const char*(const char*)>& getenv);
Language LanguageAsked();

// Makes the process speak the language asked for, from the catalogues beside the program
// (../share/locale where installed, ../locale in a build). At start, before any thread; again
// (UseLanguageAgain) after a library that sets the locale itself (Qt's application).
void UseLanguage(Language language);
void UseLanguageAgain();
// The language in use (Japanese until UseLanguage).
Language LanguageInUse();

// The catalogues' folder for a program in programFolder; empty when it has none.
std::string CatalogueFolder(const std::string& programFolder);

// The text in the run's language (UTF-8).
const char* T(const char* text);
// The same, with {1}, {2}, ... replaced by the values (UTF-8), after the lookup.
std::string Tf(const char* text, std::initializer_list<std::string> values);

// A text in English, what scripts read and match, and in the run's language, what the operator
// reads. Say takes a text written in English; its values are texts or data (names, numbers:
// the same in both).
struct Said {
  std::string english, local;
};
inline Said Data(const std::string& value) {
  return {value, value};
}
Said Say(const char* text, std::initializer_list<Said> values = {});

// Two sentences as one text of the run's language: side by side in Japanese, a space between
// in English (either may be empty).
std::string Sentences932(const std::string& first, const std::string& second);

// A text in the run's language in CP932, the system's own text, with values in CP932.
std::string T932(const char* text, std::initializer_list<std::string> cp932Values = {});

}  // namespace platform
