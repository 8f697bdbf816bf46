#include "main/launch_sequence.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    platform::prepareProcess();
    runLaunchSequence(argc, argv);
}
