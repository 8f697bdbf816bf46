// The toolkit on Qt Widgets. The alert is a QDialog with the message in bold
// above the informative text, the accessory view under them and the buttons
// in the platform's order. Every text is shown as plain text.
//
// Ownership: each view owns its widget. A container (the alert, a stack)
// holds its views and, when it goes, takes their widgets out of its own
// before Qt would delete them as children, so a view that has another owner
// lives on. Every object holds the application, so QApplication outlives all
// widgets and goes with the last of them.
#include "platform/toolkit.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace platform {

namespace {

QString qtText(const std::string& text) {
    return QString::fromStdString(text);
}

// Points become whole logical pixels, an unbounded size the largest Qt takes.
int logicalPixels(double points) {
    return static_cast<int>(std::clamp(std::ceil(points), 0.0, double{QWIDGETSIZE_MAX}));
}

class QtApplication final : public Application {
  public:
    QtApplication() : application_(argc_, argv_) {
        // The alert's own loop is the only one: closing its window must not
        // ask the application to quit.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    // The one application object, made on first use and kept while anything holds it.
    static std::shared_ptr<QtApplication> shared() {
        static std::weak_ptr<QtApplication> current;
        auto application = current.lock();
        if (!application) {
            application = std::make_shared<QtApplication>();
            current = application;
        }
        return application;
    }

    // Linux desktops give no application a Dock icon or a menu bar of its
    // own, so every policy looks alike here.
    void setActivationPolicy(ApplicationActivationPolicy) override {}

    // QApplication is ready to show windows once it is made.
    void finishLaunching() override {}

    void activateIgnoringOtherApps(bool flag) override {
        activates_ = flag;
        if (!flag) {
            return;
        }
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible()) {
                bringToFront(*window);
            }
        }
    }

    // Windows shown after activation come to the front as well.
    bool activates() const { return activates_; }

    static void bringToFront(QWidget& window) {
        window.raise();
        window.activateWindow();
    }

  private:
    // Qt sees the program's name only: no argument reaches it as an option.
    static inline int argc_ = 1;
    static inline char name_[] = "tamsel-askpass";
    static inline char* argv_[] = {name_, nullptr};

    QApplication application_;
    bool activates_ = false;
};

// Implemented by every view here: the widget that shows it.
class QtView {
  public:
    virtual QWidget& widget() = 0;

  protected:
    ~QtView() = default;
};

QWidget& widgetOf(const std::shared_ptr<View>& view) {
    return dynamic_cast<QtView&>(*view).widget();
}

// A view placed inside a container's widget, held for as long as it stays there.
class PlacedView {
  public:
    explicit PlacedView(std::shared_ptr<View> view) : view_(std::move(view)) {}
    PlacedView(PlacedView&&) noexcept = default;
    PlacedView& operator=(PlacedView&&) = delete;
    ~PlacedView() {
        if (view_) {
            widget().setParent(nullptr);
        }
    }

    QWidget& widget() const { return widgetOf(view_); }

  private:
    std::shared_ptr<View> view_;
};

class QtFont final : public Font {
  public:
    explicit QtFont(QFont font) : font_(std::move(font)) {}
    const QFont& font() const { return font_; }

  private:
    std::shared_ptr<QtApplication> application_ = QtApplication::shared();
    QFont font_;
};

class QtColor final : public Color {
  public:
    explicit QtColor(QColor color) : color_(color) {}
    QColor color() const { return color_; }

  private:
    QColor color_;
};

// Keeps a widget at one width while active, as a width constraint would.
class QtWidthConstraint final : public LayoutConstraint {
  public:
    QtWidthConstraint(QPointer<QWidget> widget, int width) : widget_(widget), width_(width) {}

    void setActive(bool active) override {
        if (!widget_ || active == active_) {
            return;
        }
        active_ = active;
        if (active) {
            previous_ = {widget_->minimumWidth(), widget_->maximumWidth()};
            widget_->setFixedWidth(width_);
        } else {
            widget_->setMinimumWidth(previous_.first);
            widget_->setMaximumWidth(previous_.second);
        }
    }

  private:
    QPointer<QWidget> widget_;
    int width_;
    bool active_ = false;
    std::pair<int, int> previous_;
};

class QtWidthAnchor final : public LayoutDimension {
  public:
    explicit QtWidthAnchor(QWidget& widget) : widget_(&widget) {}

    std::shared_ptr<LayoutConstraint> constraintEqualToConstant(double constant) override {
        return std::make_shared<QtWidthConstraint>(widget_, logicalPixels(constant));
    }

  private:
    QPointer<QWidget> widget_;
};

// Caps Lock's state as the X server has it, asked without waiting for a key
// event; nothing where the display is not X11.
std::optional<bool> displayCapsLock() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return std::nullopt;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr),
        &std::free);
    if (!reply) {
        return std::nullopt;
    }
    return (reply->mask & XCB_MOD_MASK_LOCK) != 0;
}

// The Caps Lock sign: an outlined arrow pointing up, over a bar.
QIcon capsLockIcon(const QWidget& field) {
    const int size = field.style()->pixelMetric(QStyle::PM_LineEditIconSize, nullptr, &field);
    const qreal ratio = field.devicePixelRatioF();
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);

    const qreal unit = size / 16.0;
    QPainterPath arrow;
    arrow.moveTo(8 * unit, 1.5 * unit);
    arrow.lineTo(14.5 * unit, 8 * unit);
    arrow.lineTo(11 * unit, 8 * unit);
    arrow.lineTo(11 * unit, 11 * unit);
    arrow.lineTo(5 * unit, 11 * unit);
    arrow.lineTo(5 * unit, 8 * unit);
    arrow.lineTo(1.5 * unit, 8 * unit);
    arrow.closeSubpath();

    const QColor color = field.palette().color(QPalette::Text);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.25 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(arrow);
    painter.fillRect(QRectF(5 * unit, 12.5 * unit, 6 * unit, 2 * unit), color);
    return QIcon(pixmap);
}

// Shows a sign in the field while Caps Lock is on. Key events carry the
// keyboard's modifier state (X's and xkb's Lock bit); a Caps Lock press
// carries the state from before it toggles.
class CapsLockIndicator final : public QObject {
  public:
    explicit CapsLockIndicator(QLineEdit& field) : field_(field) { qApp->installEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            followKey(static_cast<const QKeyEvent&>(*event));
            break;
        case QEvent::FocusIn:
        case QEvent::WindowActivate:
            if (watched == &field_) {
                followDisplay();
            }
            break;
        default:
            break;
        }
        return false;
    }

  private:
    static constexpr quint32 lockMask = 0x2;

    void followKey(const QKeyEvent& key) {
        const bool locked = (key.nativeModifiers() & lockMask) != 0;
        if (key.key() != Qt::Key_CapsLock) {
            show(locked);
        } else if (key.type() == QEvent::KeyPress) {
            show(!locked);
        }
    }

    void followDisplay() {
        if (const auto locked = displayCapsLock()) {
            show(*locked);
        }
    }

    void show(bool on) {
        if (on && sign_ == nullptr) {
            sign_ = field_.addAction(capsLockIcon(field_), QLineEdit::TrailingPosition);
            sign_->setText(message());
            sign_->setToolTip(message());
        }
        if (sign_ == nullptr || sign_->isVisible() == on) {
            return;
        }
        sign_->setVisible(on);
    }

    static QString message() { return QStringLiteral("Caps Lock is on"); }

    QLineEdit& field_;
    QAction* sign_ = nullptr;
};

class QtSecureTextField final : public SecureTextField, public QtView {
  public:
    explicit QtSecureTextField(Rect frame) {
        field_->setEchoMode(QLineEdit::Password);
        field_->setMinimumSize(logicalPixels(frame.size.width), logicalPixels(frame.size.height));
    }

    void setPlaceholderString(const std::string& placeholder) override {
        field_->setPlaceholderText(qtText(placeholder));
        // Qt gives a placeholder to screen readers as a description only.
        field_->setAccessibleName(field_->placeholderText());
    }

    // The field's text, and Qt's edit history of it (kept character by
    // character, though undo is off in password mode), stay with the widget
    // until the alert is released right after this is read; Qt frees that
    // memory without wiping it. Our copy is on the heap, never
    // in a short string's inline buffer, so that moving it copies no bytes and
    // the caller's wipe reaches the only copy; the UTF-8 buffer in between is
    // wiped here.
    std::string stringValue() const override {
        QByteArray bytes = field_->text().toUtf8();
        std::string text;
        text.reserve(std::max<std::size_t>(static_cast<std::size_t>(bytes.size()), 64));
        text.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        explicit_bzero(bytes.data(), static_cast<std::size_t>(bytes.size()));
        return text;
    }

    std::shared_ptr<LayoutDimension> widthAnchor() override {
        return std::make_shared<QtWidthAnchor>(*field_);
    }

    QWidget& widget() override { return *field_; }

  private:
    std::shared_ptr<QtApplication> application_ = QtApplication::shared();
    std::unique_ptr<QLineEdit> field_ = std::make_unique<QLineEdit>();
    CapsLockIndicator capsLock_{*field_};
};

// A label that wraps at its preferred width. QLabel on its own narrows a
// short paragraph into a column of half its width.
class WrappingLabel final : public QLabel {
  public:
    void setPreferredWidth(int width) {
        preferredWidth_ = width;
        updateGeometry();
    }

    // As wide as the text, up to the width, and as high as that takes.
    QSize sizeForWidth(int width) const {
        const QMargins margins = contentsMargins();
        const int unwrapped =
            fontMetrics().size(0, text()).width() + margins.left() + margins.right() + 2 * margin();
        const int fitted = std::min(width, unwrapped);
        const int height = wordWrap() ? heightForWidth(fitted) : QLabel::sizeHint().height();
        return {fitted, std::min(height, maximumHeight())};
    }

    QSize sizeHint() const override {
        return wordWrap() && preferredWidth_ > 0 ? sizeForWidth(preferredWidth_)
                                                 : QLabel::sizeHint();
    }

    int preferredWidth() const { return preferredWidth_; }

  private:
    int preferredWidth_ = 0;
};

class QtTextField final : public TextField, public QtView {
  public:
    explicit QtTextField(const std::string& text) {
        label_->setTextFormat(Qt::PlainText);
        label_->setText(qtText(text));
    }

    void setFont(std::shared_ptr<Font> font) override {
        label_->setFont(dynamic_cast<const QtFont&>(*font).font());
        applyLineLimit();
    }

    void setTextColor(std::shared_ptr<Color> color) override {
        QPalette palette = label_->palette();
        palette.setColor(QPalette::WindowText, dynamic_cast<const QtColor&>(*color).color());
        label_->setPalette(palette);
    }

    // QLabel wraps at word boundaries or not at all.
    void setLineBreakMode(LineBreakMode mode) override {
        label_->setWordWrap(mode != LineBreakMode::byClipping);
    }

    void setMaximumNumberOfLines(long lines) override {
        lines_ = lines;
        applyLineLimit();
    }

    void setPreferredMaxLayoutWidth(double width) override {
        label_->setPreferredWidth(logicalPixels(width));
    }

    Size sizeThatFits(Size size) override {
        int width = logicalPixels(size.width);
        if (label_->preferredWidth() > 0) {
            width = std::min(width, label_->preferredWidth());
        }
        const QSize fitted = label_->sizeForWidth(width);
        return {double(fitted.width()), std::min(size.height, double(fitted.height()))};
    }

    QWidget& widget() override { return *label_; }

  private:
    void applyLineLimit() {
        const QMargins margins = label_->contentsMargins();
        const double height = double(label_->fontMetrics().lineSpacing()) * double(lines_) +
                              margins.top() + margins.bottom();
        label_->setMaximumHeight(lines_ > 0 ? logicalPixels(height) : QWIDGETSIZE_MAX);
    }

    std::shared_ptr<QtApplication> application_ = QtApplication::shared();
    std::unique_ptr<WrappingLabel> label_ = std::make_unique<WrappingLabel>();
    long lines_ = 0;
};

class QtStackView final : public StackView, public QtView {
  public:
    explicit QtStackView(const std::vector<std::shared_ptr<View>>& views) {
        layout_.setContentsMargins(0, 0, 0, 0);
        for (const auto& view : views) {
            views_.emplace_back(view);
            layout_.addWidget(&views_.back().widget());
        }
    }

    void setOrientation(UserInterfaceLayoutOrientation orientation) override {
        layout_.setDirection(orientation == UserInterfaceLayoutOrientation::vertical
                                 ? QBoxLayout::TopToBottom
                                 : QBoxLayout::LeftToRight);
    }

    void setAlignment(LayoutAttribute alignment) override {
        for (const auto& view : views_) {
            layout_.setAlignment(&view.widget(), qtAlignment(alignment));
        }
    }

    void setSpacing(double spacing) override { layout_.setSpacing(logicalPixels(spacing)); }

    double spacing() const override { return layout_.spacing(); }

    // The stack is at least this large; it grows where its views need more.
    void setFrame(Rect frame) override {
        widget_->setMinimumSize(logicalPixels(frame.size.width), logicalPixels(frame.size.height));
    }

    QWidget& widget() override { return *widget_; }

  private:
    static Qt::Alignment qtAlignment(LayoutAttribute alignment) {
        switch (alignment) {
        case LayoutAttribute::left:
        case LayoutAttribute::leading:
            return Qt::AlignLeading;
        case LayoutAttribute::right:
            return Qt::AlignTrailing;
        case LayoutAttribute::top:
            return Qt::AlignTop;
        case LayoutAttribute::bottom:
            return Qt::AlignBottom;
        }
        return {};
    }

    std::shared_ptr<QtApplication> application_ = QtApplication::shared();
    std::unique_ptr<QWidget> widget_ = std::make_unique<QWidget>();
    QBoxLayout layout_{QBoxLayout::TopToBottom, widget_.get()};
    std::vector<PlacedView> views_;
};

// The texts are never narrower than this, nor than the accessory view.
constexpr int minimumTextWidth = 300;
// Up to this length the informative text is a label. A label lays out its
// whole text on every paint, so a longer one goes into a scrolling view.
constexpr qsizetype longTextLength = 1000;
// The scrolling view shows this many lines at most, and never more than a
// third of the screen.
constexpr int longTextLines = 10;
// Wrapping at word boundaries takes time quadratic in the length of a word
// that is longer than a line: a text with a word this long wraps anywhere.
constexpr qsizetype longestWrappedWord = 10000;
// Enough of a text to fill the scrolling view's lines when measuring it.
constexpr qsizetype measuredLength = 4096;

QString mnemonicFree(QString title) {
    return title.replace(u'&', QStringLiteral("&&"));
}

template <typename Measure> int longestWord(const QString& text, Measure measure) {
    int longest = 0;
    qsizetype start = 0;
    for (qsizetype end = 0; end <= text.size(); ++end) {
        if (end == text.size() || text.at(end).isSpace()) {
            longest = std::max(longest, int(measure(QStringView(text).mid(start, end - start))));
            start = end + 1;
        }
    }
    return longest;
}

// A label wraps at spaces only: it takes a text that is short and whose words fit.
bool fitsLabel(const QString& text, const QFontMetrics& metrics) {
    const auto width = [&](QStringView word) { return metrics.horizontalAdvance(word.toString()); };
    return text.size() <= longTextLength && longestWord(text, width) <= minimumTextWidth;
}

QTextOption::WrapMode longTextWrap(const QString& text) {
    const auto length = [](QStringView word) { return word.size(); };
    return longestWord(text, length) <= longestWrappedWord
               ? QTextOption::WrapAtWordBoundaryOrAnywhere
               : QTextOption::WrapAnywhere;
}

std::unique_ptr<QWidget> textLabel(const QString& text) {
    auto label = std::make_unique<QLabel>();
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    return label;
}

std::unique_ptr<QWidget> textView(const QString& text) {
    auto view = std::make_unique<QPlainTextEdit>();
    view->setReadOnly(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setFocusPolicy(Qt::NoFocus);
    view->setWordWrapMode(longTextWrap(text));
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->viewport()->setAutoFillBackground(false);
    view->document()->setDocumentMargin(0);
    view->setPlainText(text);
    return view;
}

// The height of the start of a text wrapped as the view wraps it, up to a limit.
int wrappedHeight(const QString& text, const QPlainTextEdit& view, int width, int limit) {
    QTextLayout layout(text.left(measuredLength).replace(u'\n', QChar::LineSeparator), view.font());
    QTextOption option;
    option.setWrapMode(view.wordWrapMode());
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid() && height < limit;
         line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    return std::min(int(std::ceil(height)), limit);
}

void fitTextWidth(QWidget& widget, const QString& text, int width) {
    auto* view = qobject_cast<QPlainTextEdit*>(&widget);
    if (view == nullptr) {
        widget.setFixedWidth(width);
        return;
    }
    const int screenLimit = view->screen()->availableGeometry().height() / 3;
    const int limit = std::min(view->fontMetrics().lineSpacing() * longTextLines, screenLimit);
    view->setFixedSize(width, wrappedHeight(text, *view, width, limit));
}

// The dialog's own widgets, in layout order: the two texts close together,
// then, further apart, the accessory view and the buttons.
class AlertDialog final : public QDialog {
  public:
    AlertDialog() {
        column.setSizeConstraint(QLayout::SetFixedSize);
        const int spacing = style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing);
        texts.setSpacing(spacing);
        column.setSpacing(2 * spacing);
        QFont bold = message.font();
        bold.setBold(true);
        message.setFont(bold);
        message.setTextFormat(Qt::PlainText);
        message.setWordWrap(true);
        texts.addWidget(&message);
        column.addLayout(&texts);
        column.addWidget(&buttons);
    }

    QVBoxLayout column{this};
    QVBoxLayout texts;
    QLabel message;
    QDialogButtonBox buttons;
    std::unique_ptr<QWidget> informative;
};

class QtAlert final : public Alert, public std::enable_shared_from_this<QtAlert> {
  public:
    QtAlert() {
        QObject::connect(&dialog_->buttons, &QDialogButtonBox::clicked, dialog_.get(),
                         [this](QAbstractButton* button) { answer(button); });
    }

    void setMessageText(const std::string& text) override {
        dialog_->message.setText(qtText(text));
        // A screen reader names the window by it, as the window has no title.
        dialog_->setAccessibleName(dialog_->message.text());
    }

    void setInformativeText(const std::string& text) override {
        informativeText_ = qtText(text);
        dialog_->informative = fitsLabel(informativeText_, dialog_->fontMetrics())
                                   ? textLabel(informativeText_)
                                   : textView(informativeText_);
        // Placed first: shown while it has no parent, it would flash up as a
        // window of its own.
        dialog_->texts.addWidget(dialog_->informative.get());
        dialog_->informative->setVisible(!informativeText_.isEmpty());
    }

    // The platform's alerts carry no style badge: every style looks alike.
    void setAlertStyle(AlertStyle) override {}

    // The first button is the default one; the others turn the alert down.
    std::shared_ptr<Button> addButtonWithTitle(const std::string& title) override {
        const QString text = qtText(title);
        const auto role =
            buttons_.empty() ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole;
        QPushButton* button = dialog_->buttons.addButton(mnemonicFree(text), role);
        button->setAccessibleName(text);
        button->setDefault(buttons_.empty());
        buttons_.push_back(button);
        return std::make_shared<Button>();
    }

    void setAccessoryView(std::shared_ptr<View> view) override {
        accessory_.reset();
        accessory_.emplace(std::move(view));
        dialog_->column.insertWidget(dialog_->column.indexOf(&dialog_->buttons),
                                     &accessory_->widget());
    }

    std::shared_ptr<Window> window() override;

    void setInitialFirstResponder(std::shared_ptr<View> view) { firstResponder_ = view; }

    ModalResponse runModal() override {
        fitTexts();
        if (const auto view = firstResponder_.lock()) {
            widgetOf(view).setFocus(Qt::OtherFocusReason);
        }
        dialog_->setWindowModality(Qt::ApplicationModal);
        keyboardGrab_.watch();
        dialog_->show();
        if (application_->activates()) {
            QtApplication::bringToFront(*dialog_);
        }
        const int answer = dialog_->exec();
        const bool isButton = answer >= alertFirstButtonReturn &&
                              answer < alertFirstButtonReturn + static_cast<int>(buttons_.size());
        return isButton ? answer : modalResponseAbort;
    }

  private:
    // On X11 the alert keeps the keyboard while it is up, so no other client
    // sees the keys. X grants the grab only to a window on screen, and not
    // while another client holds the keyboard: try whenever the window is
    // exposed or activated, and again every moment until it is granted. The
    // grab is on the window, not on a widget, so keys still reach the
    // focused widget. Hiding the window ends the grab.
    class KeyboardGrab final : public QObject {
      public:
        explicit KeyboardGrab(QWidget& dialog) : dialog_(dialog) {
            retry_.setInterval(200);
            QObject::connect(&retry_, &QTimer::timeout, this, [this] { tryGrab(); });
        }

        // Called before the dialog shows, so that no exposure goes unseen.
        void watch() {
            granted_ = false;
            if (QGuiApplication::platformName() == QLatin1String("xcb")) {
                dialog_.winId();
                dialog_.windowHandle()->installEventFilter(this);
            }
        }

      protected:
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Expose || event->type() == QEvent::WindowActivate) {
                tryGrab();
            }
            return false;
        }

      private:
        void tryGrab() {
            QWindow* window = dialog_.windowHandle();
            if (!granted_ && window->isExposed()) {
                granted_ = window->setKeyboardGrabEnabled(true);
            }
            if (granted_ || !window->isExposed()) {
                retry_.stop();
            } else if (!retry_.isActive()) {
                retry_.start();
            }
        }

        QWidget& dialog_;
        QTimer retry_;
        bool granted_ = false;
    };

    void answer(QAbstractButton* button) {
        const auto found = std::find(buttons_.begin(), buttons_.end(), button);
        if (found != buttons_.end()) {
            dialog_->done(alertFirstButtonReturn + int(found - buttons_.begin()));
        }
    }

    // The texts wrap at the width of the accessory view, or the readable
    // minimum, whichever is wider.
    void fitTexts() {
        int width = minimumTextWidth;
        if (accessory_) {
            const QWidget& accessory = accessory_->widget();
            width = std::max({width, accessory.minimumWidth(), accessory.sizeHint().width()});
        }
        dialog_->message.setFixedWidth(width);
        if (dialog_->informative) {
            fitTextWidth(*dialog_->informative, informativeText_, width);
        }
    }

    std::shared_ptr<QtApplication> application_ = QtApplication::shared();
    std::unique_ptr<AlertDialog> dialog_ = std::make_unique<AlertDialog>();
    KeyboardGrab keyboardGrab_{*dialog_};
    QString informativeText_;
    std::vector<QPushButton*> buttons_;
    std::optional<PlacedView> accessory_;
    std::weak_ptr<View> firstResponder_;
};

class QtWindow final : public Window {
  public:
    explicit QtWindow(std::shared_ptr<QtAlert> alert) : alert_(std::move(alert)) {}

    void setInitialFirstResponder(std::shared_ptr<View> view) override {
        alert_->setInitialFirstResponder(std::move(view));
    }

  private:
    std::shared_ptr<QtAlert> alert_;
};

std::shared_ptr<Window> QtAlert::window() {
    return std::make_shared<QtWindow>(shared_from_this());
}

} // namespace

// The theme's small font where it has a smaller one; otherwise the general
// font scaled as AppKit scales its small size, though not below 8 points.
double Font::smallSystemFontSize() {
    const auto application = QtApplication::shared();
    const double general = QFontInfo(QApplication::font()).pointSizeF();
    const double small =
        QFontInfo(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont)).pointSizeF();
    if (small < general) {
        return small;
    }
    return std::max(general * 11 / 13, std::min(general, 8.0));
}

std::shared_ptr<Font> Font::systemFontOfSize(double size) {
    const auto application = QtApplication::shared();
    QFont font = QApplication::font();
    font.setPointSizeF(size);
    return std::make_shared<QtFont>(font);
}

std::shared_ptr<Color> Color::secondaryLabelColor() {
    const auto application = QtApplication::shared();
    return std::make_shared<QtColor>(QApplication::palette().color(QPalette::PlaceholderText));
}

std::shared_ptr<SecureTextField> SecureTextField::initWithFrame(Rect frame) {
    return std::make_shared<QtSecureTextField>(frame);
}

std::shared_ptr<TextField> TextField::labelWithString(const std::string& text) {
    return std::make_shared<QtTextField>(text);
}

std::shared_ptr<StackView>
StackView::stackViewWithViews(const std::vector<std::shared_ptr<View>>& views) {
    return std::make_shared<QtStackView>(views);
}

std::shared_ptr<Alert> Alert::init() {
    return std::make_shared<QtAlert>();
}

std::shared_ptr<Application> Application::sharedApplication() {
    return QtApplication::shared();
}

} // namespace platform
