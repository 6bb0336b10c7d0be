#pragma once
// The program's own options (--help, --version), the one help text, and the check
// that the rest of the command line is something the window understands. All of it
// is answered before any application object, display or store is touched.

#include <optional>

namespace hw {

// The whole help text: the window, the commands and every option.
const char* HelpText();
// The short form printed under an error of the command line.
const char* UsageText();

// Looks at the command line of the window (no command given). Returns the exit
// status when the program should end here: 0 after answering --help or --version
// (on standard output), 2 after an option that neither the program nor its toolkit
// knows, or a word that is no command (a line on standard error with the usage).
// Returns nothing when the window should open; the toolkit's own options
// (-platform, -display, -session and the like) are left to it.
std::optional<int> HandleStandardOptions(int argc, char* argv[]);

} // namespace hw
