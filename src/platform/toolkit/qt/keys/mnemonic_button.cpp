#include "platform/toolkit/qt/keys/mnemonic_button.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace platform::qt {
namespace {

// The text without its mnemonic's mark; "&&", a shown '&', stays for the style.
QString unmarked(const QString& text) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size() && text[i + 1] != u'&') {
            continue;
        }
        plain += text[i];
        if (text[i] == u'&' && i + 1 < text.size()) {
            plain += text[++i];
        }
    }
    return plain;
}

} // namespace

MnemonicButton::MnemonicButton(const QString& text) : QPushButton(text) {
    qApp->installEventFilter(this);
}

// Alt's own press and release say whether it is down; any other key without
// it, or the window losing the keyboard, says it is not (a release the
// window never saw).
bool MnemonicButton::eventFilter(QObject*, QEvent* event) {
    bool underlined = underlined_;
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        underlined = key.key() == Qt::Key_Alt ? event->type() == QEvent::KeyPress
                                              : bool(key.modifiers() & Qt::AltModifier);
    } else if (event->type() == QEvent::ApplicationDeactivate ||
               event->type() == QEvent::WindowDeactivate) {
        underlined = false;
    }
    if (underlined != underlined_) {
        underlined_ = underlined;
        update();
    }
    return false;
}

void MnemonicButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    if (!underlined_) {
        option.text = unmarked(option.text);
    }
    painter.drawControl(QStyle::CE_PushButton, option);
}

} // namespace platform::qt
