// The dialog's colours: the desktop's palette, or a dark one when the desktop
// prefers dark and gives no palette of its own, with secondary text that
// stays readable on whichever is in force.
#pragma once

#include <QColor>
#include <QPalette>

namespace platform::qt {

// WCAG's contrast ratio of two opaque colours: 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

// The foreground laid over the background at the given weight, or nearer the
// foreground where that is needed for the contrast; past the foreground,
// towards black or white, where even the foreground falls short.
QColor readableBlend(const QColor& foreground, const QColor& background, double weight,
                     double minimumContrast);

// A dark palette for Qt's Fusion style, every role derived from one set of
// four colours.
QPalette darkPalette();

// The palette with a placeholder that holds 3:1 against the field; Qt's
// themes leave it at a role of their own that may suit another palette.
QPalette withReadablePlaceholder(QPalette palette);

// Secondary text (the hint) on the window: 4.5:1 at least.
QColor secondaryTextColor(const QPalette& palette);

// The palette the application starts with: the theme's, or the dark one
// where the desktop prefers dark and the theme's palette is not the user's
// own choice; made readable.
void applyPalette(bool prefersDark, bool themePaletteChosenByUser);

} // namespace platform::qt
