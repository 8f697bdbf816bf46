// The password field: a line edit that hides what is typed, with the Caps
// Lock sign.
#pragma once

#include "platform/qt/caps_lock.h"
#include "platform/qt/view.h"

#include <QLineEdit>

namespace platform::qt {

class QtSecureTextField final : public SecureTextField, public QtView {
  public:
    explicit QtSecureTextField(Rect frame);

    void setPlaceholderString(const std::string& placeholder) override;
    std::string stringValue() const override;
    std::shared_ptr<LayoutDimension> widthAnchor() override;

    QWidget& widget() override { return *field_; }

  private:
    std::unique_ptr<QLineEdit> field_ = std::make_unique<QLineEdit>();
    CapsLockIndicator capsLock_{*field_};
};

} // namespace platform::qt
