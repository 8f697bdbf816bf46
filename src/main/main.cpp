#include "main/launch_sequence.h"
#include "platform/biometry.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    platform::prepareProcess();
    platform::startBiometryQuery();
    runLaunchSequence(argc, argv);
}
