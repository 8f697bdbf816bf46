#include "platform/toolkit/qt/views/long_text.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace platform::qt {
namespace {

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

// The most height the informative text may take.
int heightLimit(const QFontMetrics& metrics, const QScreen& screen) {
    return std::min(metrics.lineSpacing() * longTextLines, screen.availableGeometry().height() / 3);
}

// A label wraps at spaces only: it takes a text that is short, whose words
// fit, and whose lines, wrapped at the narrowest width, stay within the limit.
bool fitsLabel(const QString& text, const QWidget& holder) {
    const QFontMetrics metrics = holder.fontMetrics();
    const auto width = [&](QStringView word) { return metrics.horizontalAdvance(word.toString()); };
    if (text.size() > longTextLength || longestWord(text, width) > minimumTextWidth) {
        return false;
    }
    const QRect wrapped = metrics.boundingRect(QRect(0, 0, minimumTextWidth, QWIDGETSIZE_MAX),
                                               Qt::TextWordWrap, text);
    return wrapped.height() <= heightLimit(metrics, *holder.screen());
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
    // Tab reaches it, so a keyboard user can scroll it, and Tab leaves it again.
    view->setFocusPolicy(Qt::TabFocus);
    view->setTabChangesFocus(true);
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

} // namespace

std::unique_ptr<QWidget> informativeTextWidget(const QString& text, const QWidget& holder) {
    return fitsLabel(text, holder) ? textLabel(text) : textView(text);
}

void fitTextWidth(QWidget& widget, const QString& text, int width) {
    auto* view = qobject_cast<QPlainTextEdit*>(&widget);
    if (view == nullptr) {
        widget.setFixedWidth(width);
        return;
    }
    const int limit = heightLimit(view->fontMetrics(), *view->screen());
    // QPlainTextEdit scrolls unless its viewport is a pixel taller than its lines.
    view->setFixedSize(width, std::min(wrappedHeight(text, *view, width, limit) + 1, limit));
}

} // namespace platform::qt
