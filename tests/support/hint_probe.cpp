// Decides the fingerprint hint as the program does, with the fingerprint
// query started first thing, on the PAM files that the arguments name:
//   hint_probe SUDO_LOCAL PAM_DIRECTORY
// Writes 1 when the hint would be shown and 0 when not, on one line.
#include "dialog/touch_id.h"
#include "platform/authentication/biometry.h"

#include <cstdio>

int main(int argc, char** argv) {
    platform::startBiometryQuery();
    if (argc != 3) {
        return 2;
    }
    std::printf("%d\n", shouldOfferTouchIDHint(argv[1], argv[2]) ? 1 : 0);
    return 0;
}
