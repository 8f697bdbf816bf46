#include "platform/toolkit/qt/field/password_reveal.h"

#include "platform/toolkit/qt/field/field_icon.h"

#include "localization/app_language.h"
#include "platform/toolkit/qt/views/view.h"

#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>

#include <algorithm>

namespace platform::qt {
namespace {

// Qt's own gaps between a line edit's contents and its text.
constexpr int horizontalMargin = 2;

// An eye, crossed out once the text shows (the button then hides it); with a
// ring in the highlight colour while the button has the keyboard focus.
QIcon eyeIcon(const QWidget& field, bool crossed, bool focused) {
    const QColor ring = field.palette().color(QPalette::Highlight);
    return drawnFieldIcon(field, [=](QPainter& painter, qreal unit, const QColor& color) {
        QPainterPath eye;
        eye.moveTo(1.5 * unit, 8 * unit);
        eye.quadTo(8 * unit, 1 * unit, 14.5 * unit, 8 * unit);
        eye.quadTo(8 * unit, 15 * unit, 1.5 * unit, 8 * unit);
        eye.closeSubpath();
        painter.drawPath(eye);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(8 * unit, 8 * unit), 2.25 * unit, 2.25 * unit);
        if (crossed) {
            painter.drawLine(QPointF(2.5 * unit, 13.5 * unit), QPointF(13.5 * unit, 2.5 * unit));
        }
        if (focused) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(ring, 1.5 * unit));
            painter.drawRoundedRect(QRectF(0.75 * unit, 0.75 * unit, 14.5 * unit, 14.5 * unit),
                                    3 * unit, 3 * unit);
        }
    });
}

// The frame and background of the field, as the style draws a line edit's.
QStyleOptionFrame panelOption(const QLineEdit& field) {
    QStyleOptionFrame panel;
    panel.initFrom(&field);
    panel.rect = field.rect();
    panel.lineWidth = field.hasFrame()
                          ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, &field)
                          : 0;
    panel.midLineWidth = 0;
    panel.state |= QStyle::State_Sunken;
    if (field.isReadOnly()) {
        panel.state |= QStyle::State_ReadOnly;
    }
    panel.features = QStyleOptionFrame::None;
    return panel;
}

} // namespace

PasswordReveal::PasswordReveal(QLineEdit& field) : field_(field) {
    toggle_ = field_.addAction(QIcon(), QLineEdit::TrailingPosition);
    for (QObject* shown : toggle_->associatedObjects()) {
        button_ = button_ != nullptr ? button_ : qobject_cast<QToolButton*>(shown);
    }
    // Qt's buttons in a line edit take no focus; this one is a control of its
    // own, next after the field.
    button_->setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(&field_, button_);
    button_->installEventFilter(this);
    field_.installEventFilter(this);
    connect(toggle_, &QAction::triggered, this, [this] { setRevealed(!revealed_); });
    connect(&field_, &QLineEdit::textChanged, this, &PasswordReveal::changed);
    connect(&field_, &QLineEdit::cursorPositionChanged, this, &PasswordReveal::changed);
    connect(&field_, &QLineEdit::selectionChanged, this, &PasswordReveal::changed);
    present();
}

void PasswordReveal::setRevealed(bool revealed) {
    revealed_ = revealed;
    if (!revealed_) {
        layout_.clearLayout();
        layout_.setText(QString());
    }
    present();
    followFocus(field_.hasFocus());
    field_.update();
}

// Looked up like the dialog's own texts, whenever the button changes.
void PasswordReveal::present() {
    const QString text = qtText(localizedText(revealed_ ? "Hide password" : "Show password"));
    toggle_->setText(text);
    toggle_->setToolTip(text);
    toggle_->setIcon(eyeIcon(field_, revealed_, button_->hasFocus()));
}

bool PasswordReveal::drawsText() const {
    return revealed_ && !field_.text().isEmpty();
}

bool PasswordReveal::eventFilter(QObject* watched, QEvent* event) {
    if (watched == button_) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            present();
        }
        return false;
    }
    return watched == &field_ && followField(*event);
}

// True when the event was the field's to handle and has been handled here.
bool PasswordReveal::followField(QEvent& event) {
    switch (event.type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        followFocus(event.type() == QEvent::FocusIn);
        return false;
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        present();
        return false;
    case QEvent::Paint:
        if (!drawsText()) {
            return false;
        }
        paint();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
        return drawsText() && followMouse(static_cast<const QMouseEvent&>(event));
    case QEvent::MouseButtonDblClick:
        return drawsText() && selectWord(static_cast<const QMouseEvent&>(event));
    case QEvent::InputMethodQuery:
        return drawsText() && answerInputMethod(static_cast<QInputMethodQueryEvent&>(event));
    default:
        return false;
    }
}

// While the text shows, the cursor is drawn here and blinks as Qt's does.
void PasswordReveal::followFocus(bool focused) {
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    cursorShown_ = true;
    if (revealed_ && focused && flash > 0) {
        blink_.start(flash / 2, this);
    } else {
        blink_.stop();
    }
}

void PasswordReveal::timerEvent(QTimerEvent* event) {
    if (event->timerId() != blink_.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    cursorShown_ = !cursorShown_;
    field_.update();
}

// Qt repaints only what moved in the masked text; the shown text moves
// differently, so the whole field is painted again.
void PasswordReveal::changed() {
    if (!revealed_) {
        return;
    }
    followFocus(field_.hasFocus());
    field_.update();
}

void PasswordReveal::paint() {
    const QStyleOptionFrame panel = panelOption(field_);
    QPainter painter(&field_);
    field_.style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, &field_);

    layout_.setText(field_.text());
    layout_.setFont(field_.font());
    QTextOption option;
    option.setTextDirection(field_.layoutDirection());
    layout_.setTextOption(option);
    layout_.beginLayout();
    const QTextLine line = layout_.createLine();
    layout_.endLayout();

    const QRect area = textArea();
    origin_ = place(line, area);
    QList<QTextLayout::FormatRange> selections;
    if (field_.hasSelectedText()) {
        QTextLayout::FormatRange selection;
        selection.start = field_.selectionStart();
        selection.length = field_.selectionLength();
        selection.format.setBackground(panel.palette.brush(QPalette::Highlight));
        selection.format.setForeground(panel.palette.brush(QPalette::HighlightedText));
        selections.append(selection);
    }
    painter.setClipRect(area);
    painter.setPen(panel.palette.color(QPalette::Text));
    layout_.draw(&painter, origin_, selections);
    if (field_.hasFocus() && cursorShown_) {
        const int width = field_.style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, &field_);
        layout_.drawCursor(&painter, origin_, field_.cursorPosition(), width);
    }
}

// Where the field's text goes: inside the frame and the text margins, clear
// of the buttons and signs on either side.
QRect PasswordReveal::textArea() const {
    const QStyleOptionFrame panel = panelOption(field_);
    QRect area = field_.style()
                     ->subElementRect(QStyle::SE_LineEditContents, &panel, &field_)
                     .marginsRemoved(field_.textMargins());
    for (const QToolButton* side : field_.findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        if (!side->isVisibleTo(&field_)) {
            continue;
        }
        if (side->geometry().center().x() > field_.width() / 2) {
            area.setRight(std::min(area.right(), side->geometry().left() - 1));
        } else {
            area.setLeft(std::max(area.left(), side->geometry().right() + 1));
        }
    }
    return area.adjusted(horizontalMargin, 0, -horizontalMargin, 0);
}

// The line's top left: centred in height, and scrolled as Qt scrolls a line
// edit, so that the cursor stays in view.
QPoint PasswordReveal::place(const QTextLine& line, const QRect& area) {
    const QFontMetrics metrics = field_.fontMetrics();
    const int top = area.y() + (area.height() - metrics.height() + 1) / 2;
    const int cursor = qRound(line.cursorToX(field_.cursorPosition()));
    const int used = qRound(line.naturalTextWidth()) + 1;
    const Qt::Alignment alignment =
        QStyle::visualAlignment(field_.layoutDirection(), field_.alignment()) &
        Qt::AlignHorizontal_Mask;
    if (used <= area.width()) {
        scroll_ = alignment & Qt::AlignRight     ? used - area.width() + 1
                  : alignment & Qt::AlignHCenter ? (used - area.width()) / 2
                                                 : 0;
    } else if (cursor - scroll_ >= area.width()) {
        scroll_ = cursor - area.width() + 1;
    } else if (cursor - scroll_ < 0) {
        scroll_ = cursor;
    } else if (used - scroll_ < area.width()) {
        scroll_ = used - area.width() + 1;
    }
    scroll_ = used <= area.width() ? scroll_ : std::max(0, scroll_);
    return {area.x() - scroll_, top - qRound(line.ascent()) + metrics.ascent()};
}

int PasswordReveal::positionAt(const QPoint& point) {
    return layout_.lineCount() == 0 ? field_.cursorPosition()
                                    : layout_.lineAt(0).xToCursor(point.x() - origin_.x());
}

// Where the cursor is drawn when it stands at the position.
QRect PasswordReveal::cursorRectAt(int position) const {
    if (layout_.lineCount() == 0) {
        return {};
    }
    const QTextLine line = layout_.lineAt(0);
    const int width = field_.style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, &field_);
    return {origin_.x() + qRound(line.cursorToX(position)), origin_.y() + qRound(line.y()), width,
            qRound(line.height())};
}

// The end of the selection away from the cursor; the cursor when none.
int PasswordReveal::selectionAnchor() const {
    if (!field_.hasSelectedText()) {
        return field_.cursorPosition();
    }
    return field_.cursorPosition() == field_.selectionStart() ? field_.selectionEnd()
                                                              : field_.selectionStart();
}

// A press places the cursor under the pointer in the shown text, and a drag
// selects from there; Qt would place it by the masked text's positions. A
// middle click's paste goes where its press placed the cursor.
bool PasswordReveal::followMouse(const QMouseEvent& mouse) {
    if (mouse.type() == QEvent::MouseButtonPress && mouse.button() == Qt::MiddleButton) {
        field_.setCursorPosition(positionAt(mouse.position().toPoint()));
        return true;
    }
    if (!(mouse.buttons() & Qt::LeftButton) || mouse.button() == Qt::RightButton) {
        return false;
    }
    const int position = positionAt(mouse.position().toPoint());
    if (mouse.type() == QEvent::MouseButtonPress && isTripleClick(mouse)) {
        field_.selectAll();
        return true;
    }
    if (mouse.type() == QEvent::MouseButtonPress && !(mouse.modifiers() & Qt::ShiftModifier)) {
        anchor_ = position;
        field_.setCursorPosition(position);
        return true;
    }
    if (mouse.type() == QEvent::MouseButtonPress) {
        anchor_ = selectionAnchor();
    }
    field_.setSelection(anchor_, position - anchor_);
    return true;
}

// A double click selects the shown word under the pointer, without the
// spaces after it; a drag from there selects on from its start.
bool PasswordReveal::selectWord(const QMouseEvent& mouse) {
    if (mouse.button() != Qt::LeftButton || layout_.lineCount() == 0) {
        return false;
    }
    const QString text = layout_.text();
    const int position = positionAt(mouse.position().toPoint());
    const int start = layout_.previousCursorPosition(std::min<int>(position + 1, int(text.size())),
                                                     QTextLayout::SkipWords);
    int end = layout_.nextCursorPosition(start, QTextLayout::SkipWords);
    while (end > std::max(start, position) && text.at(end - 1).isSpace()) {
        --end;
    }
    anchor_ = start;
    field_.setSelection(start, end - start);
    doubleClick_.start();
    doubleClickAt_ = mouse.position().toPoint();
    return true;
}

// A third press soon after a double click, and near it, selects everything.
bool PasswordReveal::isTripleClick(const QMouseEvent& mouse) const {
    const QStyleHints& hints = *QGuiApplication::styleHints();
    return doubleClick_.isValid() && doubleClick_.elapsed() < hints.mouseDoubleClickInterval() &&
           (mouse.position().toPoint() - doubleClickAt_).manhattanLength() <
               hints.startDragDistance();
}

// An input method asks where the cursor and the selection's other end are:
// in the shown text, not where the mask would put them. Everything else the
// field answers itself, and it answers nothing while input methods are off.
bool PasswordReveal::answerInputMethod(QInputMethodQueryEvent& query) {
    if (!field_.testAttribute(Qt::WA_InputMethodEnabled)) {
        return false;
    }
    for (int bit = 0; bit < 32; ++bit) {
        const auto asked = Qt::InputMethodQuery(int(query.queries() & (1u << bit)));
        if (asked == Qt::ImCursorRectangle) {
            query.setValue(asked, QRectF(cursorRectAt(field_.cursorPosition())));
        } else if (asked == Qt::ImAnchorRectangle) {
            query.setValue(asked, QRectF(cursorRectAt(selectionAnchor())));
        } else if (asked != 0) {
            query.setValue(asked, field_.inputMethodQuery(asked));
        }
    }
    query.accept();
    return true;
}

} // namespace platform::qt
