"""What watches, from outside, when a program's password field can take
typing, and types into it with XTEST: an X client of the desktop's X server
and, on Wayland, a reader of weston's protocol log beside it."""

import os
import re
import sys
import time


class Monitor:
    """The X client that watches focus and grabs and types."""

    def __init__(self, env, wm_process):
        from Xlib import X, display, error
        from Xlib.ext import res, xtest
        self.X, self.error, self.res, self.xtest = X, error, res, xtest
        self.display = display.Display(env["DISPLAY"])
        self.display.set_error_handler(lambda *args: None)  # windows vanish under us
        self.root = self.display.screen().root
        self.mask = self.display.display.info.resource_id_mask
        self.owners = {}
        self.grabbed_by = None
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask | X.FocusChangeMask)
        self.display.sync()
        if wm_process is not None:
            self.wait_for_window_manager(wm_process)

    def wait_for_window_manager(self, wm_process):
        check = self.display.intern_atom("_NET_SUPPORTING_WM_CHECK")
        deadline = time.monotonic() + 10
        while self.root.get_full_property(check, 0) is None:
            if time.monotonic() > deadline or wm_process.poll() is not None:
                sys.exit("bench: the window manager did not start")
            time.sleep(0.01)

    def owner_pid(self, window_id):
        base = window_id & ~self.mask
        if base not in self.owners:
            reply = self.display.res_query_client_ids(
                [{"client": base, "mask": self.res.LocalClientPIDMask}])
            pids = [v.value[0] for v in reply.ids if v.spec.mask & self.res.LocalClientPIDMask]
            self.owners[base] = pids[0] if pids else None
        return self.owners[base]

    def belongs_to(self, window, pid):
        return window is not None and window.id not in (0, 1, self.root.id) \
            and self.owner_pid(window.id) == pid

    def viewable(self, window):
        try:
            return window.get_attributes().map_state == self.X.IsViewable
        except self.error.XError:
            return False

    def drain(self, pid):
        """Handles queued events; true when a keyboard grab by pid was seen."""
        X = self.X
        while self.display.pending_events():
            event = self.display.next_event()
            if event.type == X.CreateNotify and event.parent == self.root:
                event.window.change_attributes(event_mask=X.FocusChangeMask | X.StructureNotifyMask)
            elif event.type == X.FocusIn and event.mode == X.NotifyGrab and event.window != self.root:
                self.grabbed_by = event.window
            elif event.type in (X.FocusIn, X.FocusOut) and event.mode == X.NotifyGrab:
                # A program that maps and grabs within a fraction of a
                # millisecond of creating its window beats our selection on
                # it; then only the root hears of the grab, and the grabbing
                # client is taken to be the one with a viewable window.
                self.grabbed_by = self.grabbed_by or self.root
            elif event.type in (X.FocusIn, X.FocusOut) and event.mode == X.NotifyUngrab:
                self.grabbed_by = None
        grab = self.grabbed_by
        if grab == self.root:
            return self.has_viewable_window(pid)
        return grab is not None and self.belongs_to(grab, pid) and self.viewable(grab)

    def has_viewable_window(self, pid):
        """A viewable top-level of pid's, framed by a window manager or not."""
        try:
            tops = self.root.query_tree().children
            windows = tops + [c for top in tops if not self.belongs_to(top, pid)
                              for c in top.query_tree().children]
        except self.error.XError:
            return False
        return any(self.belongs_to(w, pid) and self.viewable(w) for w in windows)

    def focused(self, pid):
        focus = self.display.get_input_focus().focus
        return not isinstance(focus, int) and self.belongs_to(focus, pid) and self.viewable(focus)

    def ready(self, pid):
        """How pid became ready to take typing ("grab" or "focus"), or None."""
        if self.drain(pid):
            return "grab"
        return "focus" if self.focused(pid) else None

    def key(self, keysym):
        code = self.display.keysym_to_keycode(keysym)
        self.xtest.fake_input(self.display, self.X.KeyPress, code)
        self.xtest.fake_input(self.display, self.X.KeyRelease, code)

    def type_text(self, text):
        from Xlib import XK
        for char in text:
            self.key(XK.string_to_keysym(char))
        self.display.flush()

    def tap_shift(self):
        from Xlib import XK
        self.key(XK.XK_Shift_L)
        self.display.flush()

    def press_return(self):
        from Xlib import XK
        self.key(XK.XK_Return)
        self.display.flush()

    def forget(self):
        self.grabbed_by = None
        self.owners.clear()
        while self.display.pending_events():
            self.display.next_event()



class WaylandMonitor:
    """Watches a nested weston's protocol log for the keyboard focus on a
    program's window, and types through the X server that weston is a window
    of. weston names clients by address, not by process: the program's is
    the client that makes an application window (an xdg toplevel) in the
    run's part of the log, one program running at a time.

    Typing-ready is the keyboard focus taken up: weston sends the window
    wl_keyboard.enter, then a configure with the window's new (activated)
    state, and the program acknowledges that configure. Keys sent on the
    enter alone were lost now and then, by Qt 5 and Qt 6 alike, as a user's
    typing never is. In the first run on a new weston, whichever program it
    is, the letters typed are lost all the same, with weston's desktop shell
    (not with its kiosk shell): its input method is taken up then. The
    warm-up run takes that."""

    TOPLEVEL = re.compile(r"client (\w+) rq xdg_surface@\d+\.get_toplevel\(")
    # Each step's groups fill the next one's {0}, {1}.
    STEPS = (r"ev wl_keyboard@\d+\.enter\(", r"ev xdg_surface@(\d+)\.configure\((\d+)\)",
             r"rq xdg_surface@{0}\.ack_configure\({1}\)")

    def __init__(self, x_monitor, weston):
        self.x = x_monitor
        self.display = x_monitor.display
        self.weston = weston
        self.log = open(weston.log, "rb")
        self.forget()

    def focus_weston(self):
        """Gives weston's window the X keyboard focus: the keys go there."""
        self.display.set_input_focus(self.weston.window, self.x.X.RevertToParent, self.x.X.CurrentTime)
        self.display.sync()

    def forget(self):
        self.x.forget()
        focus = self.display.get_input_focus().focus
        if getattr(focus, "id", None) != self.weston.window:
            self.focus_weston()
        self.log.seek(0, os.SEEK_END)
        self.unread = b""
        self.client, self.step, self.groups = None, 0, ()

    def ready(self, pid):
        """Says "keyboard focus" once the program's window has taken it up."""
        self.unread += self.log.read()
        *lines, self.unread = self.unread.split(b"\n")
        for line in (raw.decode(errors="replace") for raw in lines):
            if self.client is None:
                toplevel = self.TOPLEVEL.search(line)
                self.client = toplevel and f"client {toplevel.group(1)} "
                continue
            found = re.search(self.client + self.STEPS[self.step].format(*self.groups), line)
            if found:
                self.groups = found.groups()
                self.step += 1
                if self.step == len(self.STEPS):
                    return "keyboard focus"
        return None

    def type_text(self, text):
        self.x.type_text(text)

    def tap_shift(self):
        self.x.tap_shift()

    def press_return(self):
        self.x.press_return()

    def close(self):
        self.log.close()
