// The desktop's colour scheme and GNOME's interface font, as the desktop's
// portal tells them. The answer is mostly in by the time the application is
// made. One that comes later, within the question's deadline, is applied
// when it comes, also to a dialog already on screen: Qt hands a new
// application palette and font down to every widget, and what the dialog
// derives from them follows (label.cpp, alert.cpp); the field keeps its text
// and the focus.
#pragma once

#include "platform/appearance/appearance.h"

#include <QTimer>

#include <chrono>
#include <string>

namespace platform::qt {

// How long the first frame waits for an answer still out: a portal that
// answers within it never shows as a light frame turning dark, and one that
// answers later costs typing-ready no more than this.
inline constexpr std::chrono::milliseconds firstFrameWait{20};

class DesktopLook {
  public:
    // Once QApplication is made and fontconfig's configuration read.
    explicit DesktopLook(std::string theme);

    // Before the first window shows.
    void settleBeforeShowing();

    // The appearance, applied to the application and all it shows.
    void apply(const DesktopAppearance& appearance);

  private:
    void takeAnswerIfIn();

    std::string theme_;
    bool themePaletteIsTheUsers_;
    // Looks for an answer still out: the question's thread knows nothing of
    // Qt, and its answer comes by the deadline at the latest.
    QTimer watch_;
};

} // namespace platform::qt
