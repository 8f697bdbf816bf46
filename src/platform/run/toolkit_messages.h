// The toolkit's messages: none is printed; those that end the run end it as
// a cancel, with their reason.
#pragma once

namespace platform {

// First thing in the process. Every message is dropped, except that
//   - a fatal one ends the run as cancelled instead of aborting with a core:
//     "no display" while the toolkit starts (with the platform's first
//     warning, which says why), else "Qt fatal error";
//   - the display connection's loss ("The X11 connection broke", "The
//     Wayland connection broke"), after which Qt exits at once from whatever
//     thread saw it, ends the run as cancelled through the same one end.
// A thread whose message comes after the answer was chosen waits for the
// main thread to end the process, so the status stays the answer's.
void installToolkitMessageHandler();

// Once the toolkit has its display: a fatal message is no longer a missing one.
void noteDisplayOpened();

} // namespace platform
