// A shared record of the calls that the stand-ins see, in order.
#pragma once

#include <string>
#include <vector>

void recordCall(std::string call);
// The calls so far; the record starts afresh.
std::vector<std::string> takeCalls();
// Also write each call, one per line, to the descriptor (for child processes).
void mirrorCallsTo(int descriptor);
