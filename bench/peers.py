"""The programs measured: tamsel-askpass and the askpass programs that Debian
ships, each with the package it comes in."""

import os
from dataclasses import dataclass, field

PROMPT = "[sudo] password for bench: "
BASELINE = "tamsel-askpass (baseline)"


@dataclass
class Program:
    name: str
    command: list
    package: str = ""
    env: dict = field(default_factory=dict)
    silent: bool = False  # promises never to write to standard error
    wayland: bool = True  # runs natively on Wayland

    @property
    def path(self):
        return self.command[0]


def peers():
    return [
        Program("gnome-ssh-askpass", ["/usr/lib/openssh/gnome-ssh-askpass", PROMPT], "ssh-askpass-gnome"),
        Program("x11-ssh-askpass", [x11_ssh_askpass_path(), PROMPT], "ssh-askpass",
                wayland=False),
        Program("lxqt-openssh-askpass", ["/usr/bin/lxqt-openssh-askpass", PROMPT], "lxqt-openssh-askpass"),
        Program("zenity --password", ["/usr/bin/zenity", "--password", "--title", PROMPT], "zenity"),
    ]


def x11_ssh_askpass_path():
    # Debian 12 ships it in /usr/libexec/ssh-askpass; older releases in /usr/lib/ssh.
    for candidate in ("/usr/libexec/ssh-askpass/x11-ssh-askpass", "/usr/lib/ssh/x11-ssh-askpass"):
        if os.access(candidate, os.X_OK):
            return candidate
    return "/usr/lib/ssh/x11-ssh-askpass"


