// fontconfig's configuration, read beside the toolkit's start-up.
#pragma once

#include <thread>

namespace platform::qt {

// Reading fontconfig's configuration and caches (some 50 files on a desktop)
// is much of what the first widgets wait for, and needs no display: it runs
// on a thread while QApplication loads its platform plugin and connects,
// which it outlasts. fontconfig serializes its own use.
//
// fontconfig reads its environment variables as it starts. The program's
// own changes to the environment are all made before the first thread
// (startup_environment.h). QApplication itself, on X11, removes the startup
// notification's id (DESKTOP_STARTUP_ID) while this thread may read: glibc's
// unsetenv only moves the later pointers of the array down in place, and
// frees, allocates and moves no memory, so a getenv beside it never reads
// freed memory (at worst it misses the one variable moved past it).
class FontConfiguration {
  public:
    // Before QApplication is made.
    FontConfiguration();
    // Once QApplication is made, before any font is used.
    void waitUntilRead();

  private:
    std::thread reading_;
};

} // namespace platform::qt
