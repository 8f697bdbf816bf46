// fontconfig's configuration, read beside the toolkit's start-up.
#pragma once

#include <thread>

namespace platform::qt {

// Reading fontconfig's configuration and caches (some 50 files on a desktop)
// is much of what the first widgets wait for, and needs no display: it runs
// on a thread while QApplication loads its platform plugin and connects,
// which it outlasts. fontconfig serializes its own use.
//
// fontconfig reads its environment variables as it starts. While it does,
// QApplication may only remove a variable (the startup notification's id,
// when it has one): that moves no memory, and all other changes to the
// environment come before the thread starts.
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
