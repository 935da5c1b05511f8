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
// whatever it holds (as getopt takes it) unless given after "=". The first fault ends the reading.
CommandLine ReadCommandLine(int argc, const char* const* argv,
                            std::span<const KnownOption> options);

// An option's whole-number value from low to high, all of the text; nothing otherwise.
std::optional<int> WholeNumber(const std::string& text, int low, int high);

// Says why a command line is wrong ("PROGRAM: WHY"), then the usage; the status to end with (2).
int RefuseCommandLine(std::ostream& err, std::string_view program, std::string_view why,
                      std::string_view usage);

}  // namespace platform
