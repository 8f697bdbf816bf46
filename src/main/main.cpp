#include "main/launch_sequence.h"
#include "platform/appearance.h"
#include "platform/biometry.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    platform::prepareProcess();
    platform::startBiometryQuery();
    platform::startAppearanceQuery();
    runLaunchSequence(argc, argv);
}
