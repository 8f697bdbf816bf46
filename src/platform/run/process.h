// The process itself: its arguments and its end.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Before anything else: descriptors 0, 1 and 2 exist, standard error goes
// nowhere and toolkit diagnostics are dropped, so a run never prints a stray
// line (only the diagnostic asked for with TAMSEL_ASKPASS_DEBUG=1, outcome.h);
// a closed reader and a termination signal end the run as a cancel, and so
// does the parent process ending.
void prepareProcess();

// The arguments after the program's name, decoded as UTF-8 with ill-formed
// sequences replaced by U+FFFD.
std::vector<std::string> processArguments(int argc, char** argv);

// Claims the end for the chosen answer: from here to the end of the process,
// SIGTERM, SIGINT and SIGHUP, and every other cancel, no longer end the run,
// as the exit status has to say what reached standard output. When a cancel
// came first, it ends the process and this never returns.
void holdTerminationSignals();

// Ends the process at once with the status, running no destructors. Status 1
// is a cancel, for the reason noted last (outcome.h).
[[noreturn]] void exitProcess(int status);

} // namespace platform
