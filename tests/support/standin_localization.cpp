// localizedText that shows which key was asked: "[key]".
#include "call_log.h"
#include "localization/app_language.h"

std::string localizedText(const std::string& englishText) {
    recordCall("localizedText(" + englishText + ")");
    return "[" + englishText + "]";
}
