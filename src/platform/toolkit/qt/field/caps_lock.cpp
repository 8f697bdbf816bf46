/*
 * Keeps a sign in a line edit in step with Caps Lock. State arrives by three ways: key events seen
 * through an application-wide filter, a query of the display when the field gains focus or its
 * window is activated, and the callback of the Wayland member. All end in show, which makes the
 * sign at first need and ignores repeats.
 */
#include "platform/toolkit/qt/field/caps_lock.h"

#include "platform/toolkit/qt/field/field_icon.h"

#include "localization/app_language.h"
#include "platform/toolkit/qt/desktop/x11.h"
#include "platform/toolkit/qt/views/view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace platform::qt {
namespace {

constexpr quint32 lockMask = 0x2;

// The Caps Lock sign: an outlined arrow pointing up, over a bar.
QIcon capsLockIcon(const QWidget& field) {
    return drawnFieldIcon(field, [](QPainter& painter, qreal unit, const QColor& color) {
        QPainterPath arrow;
        arrow.moveTo(8 * unit, 1.5 * unit);
        arrow.lineTo(14.5 * unit, 8 * unit);
        arrow.lineTo(11 * unit, 8 * unit);
        arrow.lineTo(11 * unit, 11 * unit);
        arrow.lineTo(5 * unit, 11 * unit);
        arrow.lineTo(5 * unit, 8 * unit);
        arrow.lineTo(1.5 * unit, 8 * unit);
        arrow.closeSubpath();
        painter.drawPath(arrow);
        painter.fillRect(QRectF(5 * unit, 12.5 * unit, 6 * unit, 2 * unit), color);
    });
}

// Looked up like the dialog's own texts, when the sign first shows.
QString message() {
    return qtText(localizedText("Caps Lock is on"));
}

} // namespace

CapsLockIndicator::CapsLockIndicator(QLineEdit& field) : field_(field) {
    // On the application rather than the field, so that keys pressed while another widget has the
    // focus count too.
    qApp->installEventFilter(this);
}

bool CapsLockIndicator::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        followKey(static_cast<const QKeyEvent&>(*event));
        break;
    case QEvent::FocusIn:
    case QEvent::WindowActivate:
        // Other widgets get these events as well; only the field's own lead to a query.
        if (watched == &field_) {
            followDisplay();
        }
        break;
    default:
        break;
    }
    // Only watches: each event goes on to its receiver.
    return false;
}

void CapsLockIndicator::followKey(const QKeyEvent& key) {
    const bool locked = (key.nativeModifiers() & lockMask) != 0;
    // A Caps Lock press still carries the old state, so it is inverted: pressed while off, it
    // shows the sign. Its release is passed over, and the next other key corrects a wrong guess.
    if (key.key() != Qt::Key_CapsLock) {
        show(locked);
    } else if (key.type() == QEvent::KeyPress) {
        show(!locked);
    }
}

void CapsLockIndicator::followDisplay() {
    // An unknown state leaves the sign as it is.
    if (const auto locked = displayCapsLock()) {
        show(*locked);
    }
}

void CapsLockIndicator::show(bool on) {
    if (on && sign_ == nullptr) {
        sign_ = field_.addAction(capsLockIcon(field_), QLineEdit::TrailingPosition);
        const QString text = message();
        sign_->setText(text);
        sign_->setToolTip(text);
    }
    // A new action is visible already, so the first showing ends here.
    if (sign_ == nullptr || sign_->isVisible() == on) {
        return;
    }
    sign_->setVisible(on);
}

} // namespace platform::qt
