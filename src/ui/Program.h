// The program entry of balance-check, with a window or in batch mode.
#pragma once

namespace ui {

// Returns the exit status: 0 normally (batch: no dataset had findings), 1 when a batch
// run had findings, 2 when the tool ended at start-up or the command line is wrong. The
// termination signals are already blocked (BlockTerminationSignals, before any library starts).
int RunProgram(int argc, char** argv);

}  // namespace ui
