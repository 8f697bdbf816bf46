"""Listens on the desktop's accessibility bus as a screen reader does, for
changes of text, and prints one JSON line per change: the event's type, the
role of the object it came from, and the text it carried. Prints
"listening" first, once the listener is registered.

Run in the desktop's environment, so that it reaches that desktop's
accessibility bus."""

import json

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
from atspi_roles import role_of  # noqa: E402


def heard(event):
    text = event.any_data if isinstance(event.any_data, str) else None
    print(json.dumps({"type": event.type, "role": role_of(event.source), "text": text}),
          flush=True)


listener = Atspi.EventListener.new(heard)
listener.register("object:text-changed")
print("listening", flush=True)
Atspi.event_main()
