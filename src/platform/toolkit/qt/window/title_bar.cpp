#include "platform/toolkit/qt/window/title_bar.h"

#include "platform/toolkit/qt/desktop/palette.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace platform::qt {
namespace {

constexpr int edgeWidth = 1;
constexpr int barPadding = 6;

// The window's colour a little towards its text: a shade darker on a light
// palette, lighter on a dark one.
QColor shade(const QPalette& palette, double weight) {
    return readableBlend(palette.color(QPalette::WindowText), palette.color(QPalette::Window),
                         weight, 1.0);
}

} // namespace

CloseButton::CloseButton(QWidget* parent) : QAbstractButton(parent) {
    // The keyboard has Escape; the field keeps the focus.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QCoreApplication::translate("QShortcut", "Close"));
    setAttribute(Qt::WA_Hover);
}

QSize CloseButton::sizeHint() const {
    const int side = fontMetrics().height() + barPadding;
    return {side, side};
}

void CloseButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isDown() || underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade(palette(), isDown() ? 0.24 : 0.14));
        painter.drawEllipse(circle);
    }
    const double arm = circle.width() / 6;
    const QPointF centre = circle.center();
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
    painter.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
}

TitleBar::TitleBar(QWidget& window) : QWidget(&window), window_(window) {
    QFont bold = title_.font();
    bold.setBold(true);
    title_.setFont(bold);
    title_.setTextFormat(Qt::PlainText);
    title_.setAlignment(Qt::AlignCenter);
    title_.setText(window.windowTitle());
    // Presses on the title move the window too.
    title_.setAttribute(Qt::WA_TransparentForMouseEvents);
    row_.setContentsMargins(barPadding, barPadding, barPadding, barPadding);
    row_.setSpacing(barPadding);
    // As wide as the button and its spacing, so that the title stands in the
    // middle (a layout puts no spacing beside a spacer).
    row_.addSpacing(close_.sizeHint().width() + barPadding);
    row_.addWidget(&title_, 1);
    row_.addWidget(&close_);
    QObject::connect(&close_, &QAbstractButton::clicked, &window, &QWidget::close);
    window.installEventFilter(this);
}

bool TitleBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        if (event->type() == QEvent::WindowTitleChange) {
            title_.setText(window_.windowTitle());
        } else if (event->type() == QEvent::Paint) {
            paintEdge();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TitleBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && window_.windowHandle() != nullptr) {
        window_.windowHandle()->startSystemMove();
    }
}

void TitleBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), shade(palette(), 0.06));
    painter.fillRect(0, height() - 1, width(), 1, shade(palette(), 0.16));
}

// In the window's margin, which no child covers.
void TitleBar::paintEdge() {
    QPainter painter(&window_);
    painter.setPen(QPen(shade(window_.palette(), 0.3), edgeWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(window_.rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

std::unique_ptr<TitleBar> addTitleBar(QWidget& window, QLayout& layout) {
    window.setContentsMargins(edgeWidth, edgeWidth, edgeWidth, edgeWidth);
    auto bar = std::make_unique<TitleBar>(window);
    // The layout keeps its items below the bar and inside its own margins.
    layout.setMenuBar(bar.get());
    return bar;
}

} // namespace platform::qt
