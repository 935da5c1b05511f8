/*
 * Checks how the language is chosen from the environment and how numbered marks such as {1} are
 * filled. LanguageAsked is given a lookup function instead of reading the process environment, so
 * each case supplies its variables from a map. Japanese is the result whenever English is not
 * asked for.
 */
#include "platform/Language.h"

#include <gtest/gtest.h>

#include <map>

namespace platform {
namespace {

// The language asked for, read as gettext reads the environment.
TEST(LanguageTest, TheEnvironmentChoosesAsGettextReadsIt) {
  // The cases show the order: LC_ALL over LC_MESSAGES over LANG, and LANGUAGE's colon list, taken
  // in order, over LANG unless the locale is C or unset. Only "en" alone or before an underscore
  // or dot counts as English.
  const struct {
    std::map<std::string, std::string> env;
    Language language;
  } cases[] = {
      {{}, Language::Japanese},
      {{{"LANG", "C"}}, Language::Japanese},
      {{{"LANG", "C.UTF-8"}}, Language::Japanese},
      {{{"LANG", "ja_JP.UTF-8"}}, Language::Japanese},
      {{{"LANG", "en_US.UTF-8"}}, Language::English},
      {{{"LANG", "en"}}, Language::English},
      {{{"LANG", "de_DE.UTF-8"}}, Language::Japanese},
      {{{"LANG", "eno"}}, Language::Japanese},
      {{{"LANG", "ja_JP.UTF-8"}, {"LC_MESSAGES", "en_GB.UTF-8"}}, Language::English},
      {{{"LC_MESSAGES", "en_GB.UTF-8"}, {"LC_ALL", "ja_JP.UTF-8"}}, Language::Japanese},
      {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr:en:ja"}}, Language::English},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "ja"}}, Language::Japanese},
      // LANGUAGE is passed over where the locale is C.
      {{{"LANG", "C"}, {"LANGUAGE", "en"}}, Language::Japanese},
      {{{"LANGUAGE", "en"}}, Language::Japanese},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& [k, v] : c.env) shown += k + "=" + v + " ";
    SCOPED_TRACE(shown);
    // An unset variable is reported as nullptr, as getenv reports it.
    EXPECT_EQ(LanguageAsked([&c](const char* name) -> const char* {
                const auto found = c.env.find(name);
                return found == c.env.end() ? nullptr : found->second.c_str();
              }),
              c.language);
  }
}

// Values fill the marks once: a value that holds a mark is never filled itself.
TEST(LanguageTest, ValuesFillTheMarksOnce) {
  EXPECT_EQ(Tf("{2} and {1}", {"a", "b"}), "b and a");
  // The value "{2}" goes in as text and is not filled again, so only the template's own {2}
  // becomes x.
  EXPECT_EQ(Tf("{1}: {2}", {"{2}", "x"}), "{2}: x");
  EXPECT_EQ(Tf("{3} stays", {"a"}), "{3} stays");
  const Said said =
      Say("{1} datasets could not be checked: {2}", {Data("2"), {"a (why)", "a (なぜ)"}});
  EXPECT_EQ(said.english, "2 datasets could not be checked: a (why)");
  EXPECT_EQ(T(""), std::string()) << "never the catalogue's header";
}

}  // namespace
}  // namespace platform
