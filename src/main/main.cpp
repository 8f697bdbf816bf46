#include "main/launch_sequence.h"
#include "platform/appearance/appearance.h"
#include "platform/authentication/biometry.h"
#include "platform/run/process.h"
#include "platform/run/startup_environment.h"

int main(int argc, char** argv) {
    platform::prepareProcess();
    // Before the first thread: nothing changes the environment after it.
    platform::prepareStartupEnvironment();
    platform::startBiometryQuery();
    platform::startAppearanceQuery();
    runLaunchSequence(argc, argv);
}
