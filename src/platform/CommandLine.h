// The programs' command lines read the way GNU tools read theirs: "--name value" and
// "--name=value", "-h", and "--" before arguments that begin with "-".
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct KnownOption {
  std::string_view name;  // "--report", "-h"
  bool takesValue = false;
};

struct CommandArgument {
  std::string option;  // the option's name as its table gives it; empty for an operand
  std::string value;   // the option's value, or the operand
};

struct CommandLine {
  std::vector<CommandArgument> arguments;  // in the order given
  std::string error;  // why the command line is wrong ("--workers needs a value"); empty if not
};

// Reads argv[1..argc-1] against the options' table. An option's value is the next argument
// unless it begins with "-" (then the value is missing), or follows "=" whatever it holds. An
// option given twice is a fault. The first fault ends the reading.
CommandLine ReadCommandLine(int argc, const char* const* argv,
                            std::span<const KnownOption> options);

// An option's whole-number value from low to high, all of the text; nothing otherwise.
std::optional<int> WholeNumber(const std::string& text, int low, int high);

// Says why a command line is wrong: a hint to --help, then "PROGRAM: WHY" as the last line;
// the status to end with (2).
int RefuseCommandLine(std::ostream& err, std::string_view program, std::string_view why);

// Why an option's value cannot name an output file ("-", which reads as standard output); empty
// when it can.
std::string OutputFileProblem(const CommandArgument& argument);

}  // namespace platform
