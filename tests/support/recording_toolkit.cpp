/*
 * Plays the toolkit without a screen: its objects draw nothing, log the calls they get and answer
 * from one shared script. The static makers at the end build the objects, whose common base
 * numbers them by kind and logs their release. Running the alert calls the script's hook, then the
 * queued main thread tasks, and then gives the scripted response. Numbers, queue and script are
 * statics of the process, so a test calls resetToolkit before it compares logs or relies on
 * default answers.
 */
#include "recording_toolkit.h"

#include "call_log.h"

#include <deque>
#include <map>
#include <sstream>

using namespace platform;

namespace recording {

// Handed out by reference: what a test writes here stays for later tests until resetToolkit puts
// the defaults back.
ToolkitScript& toolkitScript() {
    static ToolkitScript script;
    return script;
}

namespace {

// Waiting tasks, oldest first; performOnMainThread adds at the back and runMainThreadTasks takes
// from the front.
std::deque<std::function<void()>>& mainThreadTasks() {
    static std::deque<std::function<void()>> tasks;
    return tasks;
}

} // namespace

// Runs until the queue is empty, so a task that queues another gets that one run in the same call.
void runMainThreadTasks() {
    while (!mainThreadTasks().empty()) {
        // The task is moved out and its slot removed before it runs, because it may itself add to
        // the queue or clear it.
        const std::function<void()> task = std::move(mainThreadTasks().front());
        mainThreadTasks().pop_front();
        task();
    }
}

namespace {

// The alert's loop: what the script does meanwhile, and the tasks it hands on.
void runModalLoop() {
    if (toolkitScript().whileRunning) {
        toolkitScript().whileRunning();
    }
    // Runs after the hook, so tasks that the hook queued are finished before runModal logs its
    // response.
    runMainThreadTasks();
}

// The last number given for each kind. A kind not seen yet starts from 0, so its first object is
// "Font#1" and its second "Font#2".
std::map<std::string, int>& counters() {
    static std::map<std::string, int> numbers;
    return numbers;
}

// Also takes flags and enum values, which arrive as doubles: true gives "1" and 300.0 gives "300".
// The stream's default of six significant digits applies, so DBL_MAX reads "1.79769e+308".
std::string format(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Origin first, then size: a 300 by 24 frame at the origin gives "{0,0,300,24}".
std::string format(Rect r) {
    return "{" + format(r.origin.x) + "," + format(r.origin.y) + "," + format(r.size.width) + "," +
           format(r.size.height) + "}";
}

// Gives each object a name and records its calls and its release.
class Recorded {
  public:
    explicit Recorded(const std::string& kind)
        : name_(kind + "#" + std::to_string(++counters()[kind])) {}
    // Runs when the last owner lets go, so the log shows lifetimes. Being virtual, it also makes
    // the class polymorphic, which the dynamic_casts to Recorded need.
    virtual ~Recorded() { recordCall("~" + name_); }
    const std::string& name() const { return name_; }
    void record(const std::string& call) const { recordCall(name_ + " " + call); }

  private:
    std::string name_;
};

// Joins a toolkit interface with the recording base. Members of a derived class are destroyed
// before this base, so views that only an alert still holds log their release ahead of the alert's
// own.
template <typename Interface> class RecordedObject : public Interface, public Recorded {
  public:
    explicit RecordedObject(const std::string& kind) : Recorded(kind) {}
};

// Casts across from the interface to the recording base. A null view, or one that is not a
// recording object, gives "?" instead of failing.
std::string nameOf(const std::shared_ptr<View>& view) {
    const auto* recorded = dynamic_cast<const Recorded*>(view.get());
    return recorded != nullptr ? recorded->name() : "?";
}

class RecordingFont : public RecordedObject<Font> {
  public:
    RecordingFont() : RecordedObject("Font") {}
};

class RecordingColor : public RecordedObject<Color> {
  public:
    RecordingColor() : RecordedObject("Color") {}
};

class RecordingConstraint : public RecordedObject<LayoutConstraint> {
  public:
    RecordingConstraint() : RecordedObject("Constraint") {}
    void setActive(bool active) override { record("setActive(" + format(active) + ")"); }
};

class RecordingDimension : public RecordedObject<LayoutDimension> {
  public:
    RecordingDimension() : RecordedObject("Dimension") {}
    // The constraint is made before the call is logged, because the entry names it. Nothing here
    // keeps it, so its release is logged once the caller drops it.
    std::shared_ptr<LayoutConstraint> constraintEqualToConstant(double constant) override {
        auto constraint = std::make_shared<RecordingConstraint>();
        record("constraintEqualToConstant(" + format(constant) + ") -> " + constraint->name());
        return constraint;
    }
};

class RecordingField : public RecordedObject<SecureTextField> {
  public:
    RecordingField() : RecordedObject("SecureTextField") {}
    void setPlaceholderString(const std::string& text) override {
        record("setPlaceholderString(" + text + ")");
    }
    std::string stringValue() const override {
        record("stringValue");
        return toolkitScript().fieldText;
    }
    // Makes a new anchor for each call: asking twice logs two different Dimension numbers.
    std::shared_ptr<LayoutDimension> widthAnchor() override {
        auto anchor = std::make_shared<RecordingDimension>();
        record("widthAnchor -> " + anchor->name());
        return anchor;
    }
};

class RecordingLabel : public RecordedObject<TextField> {
  public:
    RecordingLabel() : RecordedObject("TextField") {}
    void setFont(std::shared_ptr<Font> font) override {
        // Casting a reference throws std::bad_cast for a font that is not a recording one; the
        // font must not be null. It is not kept after the call.
        record("setFont(" + dynamic_cast<Recorded&>(*font).name() + ")");
    }
    void setTextColor(std::shared_ptr<Color> color) override {
        record("setTextColor(" + dynamic_cast<Recorded&>(*color).name() + ")");
    }
    void setLineBreakMode(LineBreakMode mode) override {
        record("setLineBreakMode(" + format(static_cast<int>(mode)) + ")");
    }
    void setMaximumNumberOfLines(long lines) override {
        record("setMaximumNumberOfLines(" + format(static_cast<double>(lines)) + ")");
    }
    void setPreferredMaxLayoutWidth(double width) override {
        record("setPreferredMaxLayoutWidth(" + format(width) + ")");
    }
    Size sizeThatFits(Size size) override {
        record("sizeThatFits(" + format(size.width) + "," + format(size.height) + ")");
        // Gives back the width it was asked about and the scripted height, whatever the text or
        // line limit. With the default script, a width of 300 gives 300 by 30.
        return {size.width, toolkitScript().hintHeight};
    }
};

class RecordingStack : public RecordedObject<StackView> {
  public:
    explicit RecordingStack(std::vector<std::shared_ptr<View>> views)
        : RecordedObject("StackView"), views_(std::move(views)) {}
    void setOrientation(UserInterfaceLayoutOrientation o) override {
        record("setOrientation(" + format(static_cast<int>(o)) + ")");
    }
    void setAlignment(LayoutAttribute a) override {
        record("setAlignment(" + format(static_cast<int>(a)) + ")");
    }
    void setSpacing(double spacing) override {
        spacing_ = spacing;
        record("setSpacing(" + format(spacing) + ")");
    }
    // Reading is logged too; the value is the last one set, or 0 before that.
    double spacing() const override {
        record("spacing");
        return spacing_;
    }
    void setFrame(Rect frame) override { record("setFrame(" + format(frame) + ")"); }

  private:
    // Owns the arranged views, so they live at least as long as the stack even when the caller
    // drops them.
    std::vector<std::shared_ptr<View>> views_;
    double spacing_ = 0;
};

class RecordingButton : public RecordedObject<Button> {
  public:
    RecordingButton() : RecordedObject("Button") {}
};

class RecordingWindow : public RecordedObject<Window> {
  public:
    RecordingWindow() : RecordedObject("Window") {}
    void setInitialFirstResponder(std::shared_ptr<View> view) override {
        record("setInitialFirstResponder(" + nameOf(view) + ")");
        responder_ = view; // the window does not own its responder
    }

  private:
    std::weak_ptr<View> responder_;
};

class RecordingAlert : public RecordedObject<Alert> {
  public:
    RecordingAlert() : RecordedObject("Alert") {}
    void setMessageText(const std::string& text) override {
        record("setMessageText(" + text + ")");
    }
    void setInformativeText(const std::string& text) override {
        record("setInformativeText(" + text + ")");
    }
    void setAlertStyle(AlertStyle style) override {
        record("setAlertStyle(" + format(static_cast<int>(style)) + ")");
    }
    std::shared_ptr<Button> addButtonWithTitle(const std::string& title) override {
        auto button = std::make_shared<RecordingButton>();
        record("addButtonWithTitle(" + title + ") -> " + button->name());
        return button;
    }
    void setAccessoryView(std::shared_ptr<View> view) override {
        record("setAccessoryView(" + nameOf(view) + ")");
        // Comes after the log entry, since the move empties the pointer that nameOf reads. An
        // accessory set earlier is released here if nothing else holds it.
        accessory_ = std::move(view);
    }
    std::shared_ptr<Window> window() override {
        // Made on the first request and kept, so later calls return the same window under the same
        // number.
        if (!window_) {
            window_ = std::make_shared<RecordingWindow>();
        }
        record("window -> " + window_->name());
        return window_;
    }
    ModalResponse runModal() override {
        record("runModal");
        runModalLoop();
        record("runModal -> " + format(static_cast<double>(toolkitScript().modalResponse)));
        // Read after the loop has run, so the hook or a task can still change the response that
        // the caller gets.
        return toolkitScript().modalResponse;
    }

  private:
    std::shared_ptr<View> accessory_;
    std::shared_ptr<RecordingWindow> window_;
};

class RecordingApplication : public RecordedObject<Application> {
  public:
    RecordingApplication() : RecordedObject("Application") {}
    void setActivationPolicy(ApplicationActivationPolicy policy) override {
        record("setActivationPolicy(" + format(static_cast<int>(policy)) + ")");
    }
    void finishLaunching() override { record("finishLaunching"); }
    void activateIgnoringOtherApps(bool flag) override {
        record("activateIgnoringOtherApps(" + format(flag) + ")");
    }
};

} // namespace

// Drops queued tasks without running them. Objects still alive keep their old names, so release
// them first or a new object may get the same name.
void resetToolkit() {
    counters().clear();
    mainThreadTasks().clear();
    toolkitScript() = {};
}

} // namespace recording

using namespace recording;

double Font::smallSystemFontSize() {
    recordCall("Font smallSystemFontSize");
    return 11;
}

std::shared_ptr<Font> Font::systemFontOfSize(double size) {
    auto font = std::make_shared<RecordingFont>();
    recordCall("Font systemFontOfSize(" + format(size) + ") -> " + font->name());
    return font;
}

std::shared_ptr<Color> Color::secondaryLabelColor() {
    auto color = std::make_shared<RecordingColor>();
    recordCall("Color secondaryLabelColor -> " + color->name());
    return color;
}

std::shared_ptr<SecureTextField> SecureTextField::initWithFrame(Rect frame) {
    auto field = std::make_shared<RecordingField>();
    field->record("initWithFrame(" + format(frame) + ")");
    return field;
}

std::shared_ptr<TextField> TextField::labelWithString(const std::string& text) {
    auto label = std::make_shared<RecordingLabel>();
    label->record("labelWithString(" + text + ")");
    return label;
}

std::shared_ptr<StackView>
StackView::stackViewWithViews(const std::vector<std::shared_ptr<View>>& views) {
    auto stack = std::make_shared<RecordingStack>(views);
    std::string names;
    for (const auto& view : views) {
        // Puts a comma before each name but the first, as in "SecureTextField#1,TextField#1".
        names += names.empty() ? "" : ",";
        names += nameOf(view);
    }
    stack->record("stackViewWithViews(" + names + ")");
    return stack;
}

std::shared_ptr<Alert> Alert::init() {
    auto alert = std::make_shared<RecordingAlert>();
    alert->record("init");
    return alert;
}

std::shared_ptr<Application> Application::sharedApplication() {
    // A weak pointer, so that the callers alone keep the application alive and its release shows
    // in the log. A call after that makes a new one with the next number.
    static std::weak_ptr<RecordingApplication> shared;
    auto application = shared.lock();
    if (!application) {
        application = std::make_shared<RecordingApplication>();
        shared = application;
    }
    application->record("sharedApplication");
    return application;
}

// Only queues the task, even when called on the main thread; it runs in the alert's loop or in
// runMainThreadTasks.
void Application::performOnMainThread(std::function<void()> task) {
    recordCall("Application performOnMainThread");
    mainThreadTasks().push_back(std::move(task));
}
