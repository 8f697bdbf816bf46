/*
 * Applies the appearance known at once and, while an answer is still out, polls for it from the
 * event loop. The running timer marks that the answer has not been taken yet.
 */
#include "platform/toolkit/qt/desktop/desktop_look.h"

#include "platform/toolkit/qt/desktop/palette.h"
#include "platform/toolkit/qt/desktop/theme.h"

namespace platform::qt {
namespace {

constexpr std::chrono::milliseconds watchInterval{5};

} // namespace

// The flag is computed from theme_, which is declared before it: the parameter has been moved from
// by then.
DesktopLook::DesktopLook(std::string theme)
    : theme_(std::move(theme)), themePaletteIsTheUsers_(themePaletteIsTheUsers(theme_)) {
    apply(desktopAppearance(std::chrono::milliseconds(0)));
    if (appearanceAwaited()) {
        QObject::connect(&watch_, &QTimer::timeout, [this] { takeAnswerIfIn(); });
        watch_.start(watchInterval);
    }
}

void DesktopLook::settleBeforeShowing() {
    if (watch_.isActive()) {
        desktopAppearance(firstFrameWait);
        // Taken here, without waiting for the timer's next tick; if the answer is still out, the
        // timer goes on.
        takeAnswerIfIn();
    }
}

void DesktopLook::apply(const DesktopAppearance& appearance) {
    applyPalette(appearance.colorScheme == ColorScheme::preferDark, themePaletteIsTheUsers_);
    applyInterfaceFont(theme_, appearance.interfaceFont);
}

void DesktopLook::takeAnswerIfIn() {
    if (appearanceAwaited()) {
        return;
    }
    watch_.stop();
    const DesktopAppearance appearance = desktopAppearance(std::chrono::milliseconds(0));
    // Light, or nothing known, is what the application started with.
    if (appearance.colorScheme == ColorScheme::preferDark || appearance.interfaceFont) {
        apply(appearance);
    }
}

} // namespace platform::qt
