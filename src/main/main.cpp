#include "main/launch_sequence.h"
#include "platform/appearance.h"
#include "platform/biometry.h"
#include "platform/process.h"
#include "platform/startup_environment.h"

int main(int argc, char** argv) {
    platform::prepareProcess();
    // Before the first thread: nothing changes the environment after it.
    platform::prepareStartupEnvironment();
    platform::startBiometryQuery();
    platform::startAppearanceQuery();
    runLaunchSequence(argc, argv);
}
