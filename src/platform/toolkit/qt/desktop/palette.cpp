/*
 * Picks the application's palette and keeps its dimmer text legible. applyPalette starts from
 * either the palette already in force or darkPalette, passes it through withReadablePlaceholder
 * and installs the result. Both the placeholder and the secondary text get their colour from
 * readableBlend, which raises the weight of a mix until contrastRatio, built on relativeLuminance,
 * reaches the wanted minimum. Nothing is kept between calls, so a colour has to be asked for again
 * after the palette changes.
 */
#include "platform/toolkit/qt/desktop/palette.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

namespace platform::qt {
namespace {

// Measured text is antialiased, so the colours aim a little above the
// minimum ratios.
constexpr double placeholderContrast = 3.4;
constexpr double secondaryContrast = 5.0;

// The sRGB channels are made linear before they are weighted. The weights add up to 1, so black
// gives 0 and white gives 1.
double relativeLuminance(const QColor& color) {
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

// Weight 1 gives the foreground and 0 the background. The mix is made on the sRGB values as they
// are, and alpha is dropped.
QColor mixed(const QColor& foreground, const QColor& background, double weight) {
    const auto channel = [weight](double front, double back) {
        return front * weight + back * (1 - weight);
    };
    return QColor::fromRgbF(float(channel(foreground.redF(), background.redF())),
                            float(channel(foreground.greenF(), background.greenF())),
                            float(channel(foreground.blueF(), background.blueF())));
}

// The seeds of the dark palette: GNOME's dark window, field, text and accent.
struct DarkSeeds {
    QColor window{0x24, 0x24, 0x24};
    QColor field{0x1e, 0x1e, 0x1e};
    QColor text{0xff, 0xff, 0xff};
    QColor accent{0x35, 0x84, 0xe4};
};

} // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double first = relativeLuminance(a);
    const double second = relativeLuminance(b);
    // Larger over smaller makes the order of the arguments irrelevant. White and black give 1.05 /
    // 0.05 = 21, equal colours give 1.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor readableBlend(const QColor& foreground, const QColor& background, double weight,
                     double minimumContrast) {
    // The first weight that suffices wins, so text stays as dim as the contrast allows. Black on
    // white at 0.5 is a mid grey of about 3.98:1, which already meets 3.4. A weight of 1 or more
    // skips this loop.
    for (double w = weight; w < 1; w += 0.02) {
        const QColor blend = mixed(foreground, background, w);
        if (contrastRatio(blend, background) >= minimumContrast) {
            return blend;
        }
    }
    // A palette whose own text is dim: on towards black or white, whichever
    // stands further from the background.
    const QColor pole = contrastRatio(Qt::white, background) > contrastRatio(Qt::black, background)
                            ? QColor(Qt::white)
                            : QColor(Qt::black);
    // Weight 0 is the plain foreground, which the loop above stops short of.
    for (double w = 0; w < 1; w += 0.02) {
        const QColor blend = mixed(pole, foreground, w);
        if (contrastRatio(blend, background) >= minimumContrast) {
            return blend;
        }
    }
    // Also the answer when no mix reaches the minimum, so a caller may get less contrast than it
    // asked for.
    return pole;
}

QPalette darkPalette() {
    const DarkSeeds seeds;
    // A tenth of white over 0x24 is 0.1 * 255 + 0.9 * 36, about 58: buttons stand slightly lighter
    // than the window.
    const QColor button = mixed(seeds.text, seeds.window, 0.10);
    const QColor disabledText = mixed(seeds.text, seeds.window, 0.45);
    QPalette palette;
    // The colours go by position: window text, button, light, dark, mid, text, bright text, base,
    // window.
    palette.setColorGroup(QPalette::All, seeds.text, button, mixed(seeds.text, button, 0.25),
                          mixed(Qt::black, button, 0.6), mixed(Qt::black, button, 0.3), seeds.text,
                          seeds.text, seeds.field, seeds.window);
    palette.setColor(QPalette::Midlight, mixed(seeds.text, button, 0.12));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::AlternateBase, mixed(seeds.text, seeds.field, 0.04));
    palette.setColor(QPalette::ToolTipBase, seeds.window);
    palette.setColor(QPalette::ToolTipText, seeds.text);
    palette.setColor(QPalette::Highlight, mixed(Qt::black, seeds.accent, 0.2));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, mixed(seeds.text, seeds.accent, 0.5));
    palette.setColor(QPalette::LinkVisited, mixed(seeds.text, seeds.accent, 0.3));
    // Must follow the group call above, which covers the disabled group too and would overwrite
    // these.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    return palette;
}

QPalette withReadablePlaceholder(QPalette palette) {
    // Each group is measured on its own text and field, as disabled text is dimmer than active
    // text.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::PlaceholderText,
                         readableBlend(palette.color(group, QPalette::Text),
                                       palette.color(group, QPalette::Base), 0.5,
                                       placeholderContrast));
    }
    return palette;
}

QColor secondaryTextColor(const QPalette& palette) {
    return readableBlend(palette.color(QPalette::WindowText), palette.color(QPalette::Window), 0.6,
                         secondaryContrast);
}

void applyPalette(bool prefersDark, bool themePaletteChosenByUser) {
    const QPalette base =
        prefersDark && !themePaletteChosenByUser ? darkPalette() : QApplication::palette();
    QApplication::setPalette(withReadablePlaceholder(base));
}

} // namespace platform::qt
