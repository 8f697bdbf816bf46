// The windowing toolkit as the dialog uses it: an application object, a modal
// alert with buttons and an accessory view, a secure field, a label, a stack.
// Objects are shared: a view handed to the alert or to a stack lives as long as
// its owner. The implementation is chosen by the build (Qt Widgets in the
// program, a recording stand-in in the tests).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct Point {
    double x = 0;
    double y = 0;
};

struct Size {
    double width = 0;
    double height = 0;
};

struct Rect {
    Point origin;
    Size size;
};

enum class ApplicationActivationPolicy { regular = 0, accessory = 1, prohibited = 2 };
enum class AlertStyle { warning = 0, informational = 1, critical = 2 };
enum class LineBreakMode { byWordWrapping = 0, byCharWrapping = 1, byClipping = 2 };
enum class UserInterfaceLayoutOrientation { horizontal = 0, vertical = 1 };
enum class LayoutAttribute { left = 1, right = 2, top = 3, bottom = 4, leading = 5 };

using ModalResponse = long;
inline constexpr ModalResponse alertFirstButtonReturn = 1000;
inline constexpr ModalResponse modalResponseAbort = -1001;

class View {
  public:
    virtual ~View() = default;
};

class Font {
  public:
    virtual ~Font() = default;
    static double smallSystemFontSize();
    static std::shared_ptr<Font> systemFontOfSize(double size);
};

class Color {
  public:
    virtual ~Color() = default;
    static std::shared_ptr<Color> secondaryLabelColor();
};

class LayoutConstraint {
  public:
    virtual ~LayoutConstraint() = default;
    virtual void setActive(bool active) = 0;
};

class LayoutDimension {
  public:
    virtual ~LayoutDimension() = default;
    virtual std::shared_ptr<LayoutConstraint> constraintEqualToConstant(double constant) = 0;
};

class SecureTextField : public View {
  public:
    static std::shared_ptr<SecureTextField> initWithFrame(Rect frame);
    virtual void setPlaceholderString(const std::string& placeholder) = 0;
    // The typed text; empty when the toolkit has none.
    virtual std::string stringValue() const = 0;
    virtual std::shared_ptr<LayoutDimension> widthAnchor() = 0;
};

class TextField : public View {
  public:
    static std::shared_ptr<TextField> labelWithString(const std::string& text);
    virtual void setFont(std::shared_ptr<Font> font) = 0;
    virtual void setTextColor(std::shared_ptr<Color> color) = 0;
    virtual void setLineBreakMode(LineBreakMode mode) = 0;
    virtual void setMaximumNumberOfLines(long lines) = 0;
    virtual void setPreferredMaxLayoutWidth(double width) = 0;
    virtual Size sizeThatFits(Size size) = 0;
};

class StackView : public View {
  public:
    static std::shared_ptr<StackView>
    stackViewWithViews(const std::vector<std::shared_ptr<View>>& views);
    virtual void setOrientation(UserInterfaceLayoutOrientation orientation) = 0;
    virtual void setAlignment(LayoutAttribute alignment) = 0;
    virtual void setSpacing(double spacing) = 0;
    virtual double spacing() const = 0;
    virtual void setFrame(Rect frame) = 0;
};

class Button {
  public:
    virtual ~Button() = default;
};

class Window {
  public:
    virtual ~Window() = default;
    virtual void setInitialFirstResponder(std::shared_ptr<View> view) = 0;
};

class Alert {
  public:
    virtual ~Alert() = default;
    static std::shared_ptr<Alert> init();
    virtual void setMessageText(const std::string& text) = 0;
    virtual void setInformativeText(const std::string& text) = 0;
    virtual void setAlertStyle(AlertStyle style) = 0;
    // Buttons answer alertFirstButtonReturn + their position, in the order added.
    virtual std::shared_ptr<Button> addButtonWithTitle(const std::string& title) = 0;
    // Also while the alert runs: the new view takes the old one's place, the
    // window fits it, and the keyboard focus, the field's text and what a
    // screen reader knows of the field stay.
    virtual void setAccessoryView(std::shared_ptr<View> view) = 0;
    virtual std::shared_ptr<Window> window() = 0;
    // Shows the alert and blocks until it ends; a button's code, or
    // modalResponseAbort when the alert ended any other way.
    virtual ModalResponse runModal() = 0;
};

class Application {
  public:
    virtual ~Application() = default;
    static std::shared_ptr<Application> sharedApplication();
    virtual void setActivationPolicy(ApplicationActivationPolicy policy) = 0;
    virtual void finishLaunching() = 0;
    virtual void activateIgnoringOtherApps(bool flag) = 0;
    // Runs the task on the main thread, in the running alert's loop; may be
    // called from any thread once the application object is made. A task
    // still waiting when the process ends is never run. What the task
    // changes is the program's doing, not the user's: screen readers hear of
    // the change, not of a focus that it moves on the way.
    static void performOnMainThread(std::function<void()> task);
};

} // namespace platform
