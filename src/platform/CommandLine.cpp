/*
 * ReadCommandLine walks argv once and sorts each argument into an operand or a table option with
 * its value. It stops at the first fault, keeping the arguments read so far and putting a
 * translated error in the result. WholeNumber, RefuseCommandLine and OutputFileProblem are the
 * checks and the refusal message that callers apply to what it returns.
 */
#include "platform/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/Language.h"

namespace platform {

namespace {

const KnownOption* Find(std::span<const KnownOption> options, std::string_view name) {
  auto it = std::find_if(options.begin(), options.end(),
                         [name](const KnownOption& o) { return o.name == name; });
  return it == options.end() ? nullptr : &*it;
}

}  // namespace

CommandLine ReadCommandLine(int argc, const char* const* argv,
                            std::span<const KnownOption> options) {
  CommandLine line;
  bool operandsOnly = false;
  std::vector<std::string_view> seen;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // A lone "-" names standard input or output by custom: an operand.
    if (operandsOnly || a.size() < 2 || a[0] != '-') {
      line.arguments.push_back({"", std::string(a)});
      continue;
    }
    if (a == "--") {
      operandsOnly = true;
      continue;
    }
    // Only a "--" option is split at '='; "-h=1" is looked up whole and so is reported unknown.
    const size_t equals = a.rfind("--", 0) == 0 ? a.find('=') : std::string_view::npos;
    const std::string_view name = a.substr(0, equals);
    const KnownOption* known = Find(options, name);
    if (!known) {
      line.error = Tf("unknown option {1}", {std::string(name)});
      return line;
    }
    // The second of two would silently win over the first: neither is taken.
    if (std::find(seen.begin(), seen.end(), known->name) != seen.end()) {
      line.error = Tf("{1} is given twice", {std::string(name)});
      return line;
    }
    seen.push_back(known->name);
    if (!known->takesValue) {
      if (equals != std::string_view::npos) {
        line.error = Tf("{1} takes no value", {std::string(name)});
        return line;
      }
      line.arguments.push_back({std::string(name), ""});
      continue;
    }
    if (equals != std::string_view::npos) {
      line.arguments.push_back({std::string(name), std::string(a.substr(equals + 1))});
    } else if (i + 1 < argc && argv[i + 1][0] != '-') {
      line.arguments.push_back({std::string(name), argv[++i]});
    } else {
      // "--pdf --json" is a forgotten value, not a file named "--json": such a name is given
      // after "=" ("--pdf=./--json").
      line.error = Tf("{1} needs a value", {std::string(name)});
      return line;
    }
  }
  return line;
}

std::optional<int> WholeNumber(const std::string& text, int low, int high) {
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(text.c_str(), &end, 10);
  // strtol skips leading whitespace and accepts a sign, so " 7" and "+7" pass, while "7x" stops at
  // 'x' and fails. An ERANGE from strtol also fails.
  if (text.empty() || *end != '\0' || errno != 0 || n < low || n > high) return std::nullopt;
  return static_cast<int>(n);
}

int RefuseCommandLine(std::ostream& err, std::string_view program, std::string_view why) {
  err << Tf("Try '{1} --help' for the options.", {std::string(program)}) << "\n"
      << program << ": " << why << "\n";
  return 2;
}

std::string OutputFileProblem(const CommandArgument& argument) {
  // Only the exact value "-" is refused; "./-" passes as a file name.
  if (argument.value == "-") {
    return Tf(
        "{1} - would be standard output, which takes no file: name a file (./- for one "
        "named -)",
        {argument.option});
  }
  return {};
}

}  // namespace platform
