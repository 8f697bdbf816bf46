#include "call_log.h"
#include "dialog/touch_id.h"
#include "standins.h"

bool& standin::offerHint() {
    static bool answer = false;
    return answer;
}

bool shouldOfferTouchIDHint(std::string_view, std::string_view) {
    recordCall("shouldOfferTouchIDHint");
    return standin::offerHint();
}
