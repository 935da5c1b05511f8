#include "platform/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

constexpr KnownOption kOptions[] = {
    {"--batch"}, {"--workers", true}, {"--report", true}, {"-h"}, {"--help"}};

// "option=value" per argument, operands as themselves; or "error: ..." alone.
std::vector<std::string> Read(std::vector<const char*> args) {
  args.insert(args.begin(), "program");
  const CommandLine line = ReadCommandLine(static_cast<int>(args.size()), args.data(), kOptions);
  if (!line.error.empty()) return {"error: " + line.error};
  std::vector<std::string> seen;
  for (const CommandArgument& a : line.arguments) {
    seen.push_back(a.option.empty() ? a.value : a.option + "=" + a.value);
  }
  return seen;
}

TEST(CommandLineTest, ReadsOptionsAsGnuToolsDo) {
  const struct {
    std::vector<const char*> args;
    std::vector<std::string> seen;
  } cases[] = {
      {{}, {}},
      {{"--batch", "--workers", "4"}, {"--batch=", "--workers=4"}},
      {{"--workers=4", "--batch"}, {"--workers=4", "--batch="}},
      // The value is everything after the first "=", which may itself hold "=" or be empty.
      {{"--report=a=b.vlm"}, {"--report=a=b.vlm"}},
      {{"--report="}, {"--report="}},
      // A separate value may not look like an option: that is a value forgotten. After "="
      // it may hold anything.
      {{"--report", "--batch"}, {"error: --report needs a value"}},
      {{"--report", "-"}, {"error: --report needs a value"}},
      {{"--workers", "-4"}, {"error: --workers needs a value"}},
      {{"--report=--batch"}, {"--report=--batch"}},
      {{"--report=./-x"}, {"--report=./-x"}},
      {{"-h"}, {"-h="}},
      // Operands: plain words, a lone "-", and after "--" anything, "--" included.
      {{"file.vlm", "-"}, {"file.vlm", "-"}},
      {{"--batch", "--", "--workers", "--", "-h"}, {"--batch=", "--workers", "--", "-h"}},
      {{"--", "--report=x"}, {"--report=x"}},
      // Faults: the first one ends the reading and is named.
      {{"--workers"}, {"error: --workers needs a value"}},
      {{"--batch", "--report"}, {"error: --report needs a value"}},
      {{"--batch=yes"}, {"error: --batch takes no value"}},
      {{"--nosuch", "--workers"}, {"error: unknown option --nosuch"}},
      {{"--nosuch=1"}, {"error: unknown option --nosuch"}},
      {{"-x"}, {"error: unknown option -x"}},
      {{"-h=1"}, {"error: unknown option -h=1"}},
      {{"--work", "4"}, {"error: unknown option --work"}},
      {{"---batch"}, {"error: unknown option ---batch"}},
      // The second of two would silently win: neither is taken.
      {{"--batch", "--batch"}, {"error: --batch is given twice"}},
      {{"--report=a", "--report", "b"}, {"error: --report is given twice"}},
      {{"--workers", "2", "--workers=3"}, {"error: --workers is given twice"}},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const char* a : c.args) shown += std::string(a) + " ";
    EXPECT_EQ(Read(c.args), c.seen) << shown;
  }
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(CommandLineTest, AWholeNumberIsAllOfTheTextWithinItsBounds) {
  const struct {
    const char* text;
    std::optional<int> value;
  } cases[] = {{"1", 1},
               {"64", 64},
               {"65", std::nullopt},
               {"0", std::nullopt},
               {"", std::nullopt},
               {"4x", std::nullopt},
               {" 4", 4},
               {"-3", std::nullopt},
               {"99999999999999999999", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(WholeNumber(c.text, 1, 64), c.value) << c.text;
}

}  // namespace
}  // namespace platform
