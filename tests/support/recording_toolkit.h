// What the recording toolkit answers; every call it receives goes to the call
// log as "Object#n call(values)", and every object's release as "~Object#n".
#pragma once

#include "platform/toolkit.h"

#include <string>

namespace recording {

struct ToolkitScript {
    platform::ModalResponse modalResponse = platform::alertFirstButtonReturn;
    std::string fieldText;
    double hintHeight = 30;
};

ToolkitScript& toolkitScript();
// Starts object numbering afresh, for repeatable logs.
void resetToolkit();

} // namespace recording
