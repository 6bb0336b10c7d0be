#pragma once
// The read-only commands: report, timeline and export. They run without a display
// on a QCoreApplication and print to standard output; the window is never made.

namespace hw {

// Whether the arguments name a command (or ask for the command list); main
// decides this before it creates any application object.
bool IsCommandLine(int argc, char** argv);

// Runs the command and returns the process's exit status: 0 done, 1 the store or
// the output failed, 2 a bad argument. Errors are one line on standard error.
int RunCommandLine(int argc, char** argv);

} // namespace hw
