#pragma once
// --help and --version, answered before any window, display or store is touched.

#include <optional>

namespace hw {

// Looks at the command line for the options every program answers on its own.
// Returns the exit status when one of them was given and answered (printed to
// standard output); nullopt when the program should go on starting. Options it
// does not know are left to the toolkit (-display, -session and the like).
std::optional<int> HandleStandardOptions(int argc, char* argv[]);

} // namespace hw
