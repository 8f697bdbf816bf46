// localizedText that shows which key was asked: "[key]", unless a test
// scripted another answer for it.
#include "call_log.h"
#include "localization/app_language.h"
#include "standins.h"

std::map<std::string, std::string>& standin::translations() {
    static std::map<std::string, std::string> answers;
    return answers;
}

std::string localizedText(const std::string& englishText) {
    recordCall("localizedText(" + englishText + ")");
    const auto scripted = standin::translations().find(englishText);
    return scripted != standin::translations().end() ? scripted->second : "[" + englishText + "]";
}
