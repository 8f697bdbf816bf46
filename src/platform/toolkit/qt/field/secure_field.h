// The password field: one line that hides what is typed, with the Caps Lock
// sign and the show-password toggle.
#pragma once

#include "platform/toolkit/qt/field/caps_lock.h"
#include "platform/toolkit/qt/field/password_reveal.h"
#include "platform/toolkit/qt/views/view.h"

#include <QLineEdit>
#include <QValidator>

namespace platform::qt {

// Keeps the field to one line. Keys never put a line break into it, so one
// can only come with pasted or dropped text, which ends at the cursor: that
// text is cut at its first CR or LF. The program that reads the password
// takes its first line only, so a break inside it would send a cut-off
// password and cost the user a failed attempt; a copied password's trailing
// line feed is dropped the same way.
class SingleLineValidator final : public QValidator {
  public:
    State validate(QString& input, int& position) const override;
};

class QtSecureTextField final : public SecureTextField, public QtView {
  public:
    explicit QtSecureTextField(Rect frame);

    void setPlaceholderString(const std::string& placeholder) override;
    std::string stringValue() const override;
    std::shared_ptr<LayoutDimension> widthAnchor() override;

    QWidget& widget() override { return *field_; }

  private:
    SingleLineValidator singleLine_;
    std::unique_ptr<QLineEdit> field_ = std::make_unique<QLineEdit>();
    CapsLockIndicator capsLock_{*field_};
    PasswordReveal reveal_{*field_};
};

} // namespace platform::qt
