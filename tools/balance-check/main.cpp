#include <csignal>

#include "ui/Program.h"
#include "ui/TerminationSignals.h"

namespace {

// Before any library's constructor and any thread: a termination signal that comes while the
// libraries start waits for the termination watch, which ends the run with its status and its
// document, instead of killing the process before it could say anything.
void BlockTerminationSignalsFirst(int, char**, char**) {
  ui::BlockTerminationSignals();
}

__attribute__((section(".preinit_array"),
               used)) void (*const kBlockFirst)(int, char**, char**) = BlockTerminationSignalsFirst;

}  // namespace

int main(int argc, char** argv) {
  return ui::RunProgram(argc, argv);
}
