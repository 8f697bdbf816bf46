// What the recording toolkit answers; every call it receives goes to the call
// log as "Object#n call(values)", and every object's release as "~Object#n".
#pragma once

#include "platform/toolkit/toolkit.h"

#include <functional>
#include <string>

namespace recording {

struct ToolkitScript {
    platform::ModalResponse modalResponse = platform::alertFirstButtonReturn;
    std::string fieldText;
    double hintHeight = 30;
    // What happens while the alert runs, before it answers: tasks handed to
    // the main thread meanwhile then run in its loop, in order.
    std::function<void()> whileRunning;
};

ToolkitScript& toolkitScript();
// Runs the tasks handed to the main thread since the alert's loop ended, as
// a later turn of an event loop would.
void runMainThreadTasks();
// Starts object numbering afresh, for repeatable logs.
void resetToolkit();

} // namespace recording
