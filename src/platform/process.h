// The process itself: its arguments and its end.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Before anything else: descriptors 0, 1 and 2 exist, standard error goes
// nowhere and toolkit diagnostics are dropped, so a run never prints a stray
// line.
void prepareProcess();

// The arguments after the program's name, decoded as UTF-8 with ill-formed
// sequences replaced by U+FFFD.
std::vector<std::string> processArguments(int argc, char** argv);

// Ends the process at once with the status, running no destructors.
[[noreturn]] void exitProcess(int status);

} // namespace platform
