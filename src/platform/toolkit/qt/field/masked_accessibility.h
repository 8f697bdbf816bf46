// What screen readers are told of the password field.
#pragma once

namespace platform::qt {

// Qt tells assistive technology every character typed into a password field,
// and every one removed, in its text-change events: in the clear, to any
// client of the user's accessibility bus. From this call on, those events
// carry the field's mask characters instead, as its display does, so a
// screen reader still hears that the field changed and by how much.
void maskPasswordTextEvents();

} // namespace platform::qt
