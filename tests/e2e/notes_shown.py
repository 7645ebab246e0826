#!/usr/bin/python3
"""The names of the notifications that a program shows, as a screen reader
finds them on the accessibility bus (AT_SPI_BUS_ADDRESS): one a line, with
line breaks inside a name written as \\n.

notes_shown.py PID
Exit status 0, 1 when no application of that process is on the bus."""

import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def notes(accessible, found, depth=0):
    if accessible is None or depth > 40:
        return
    if accessible.get_role() == Atspi.Role.NOTIFICATION and accessible.get_state_set().contains(Atspi.StateType.SHOWING):
        found.append(accessible.get_name())
    for n in range(accessible.get_child_count()):
        notes(accessible.get_child_at_index(n), found, depth + 1)


def main():
    pid = int(sys.argv[1])
    desktop = Atspi.get_desktop(0)
    for n in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(n)
        if application is not None and application.get_process_id() == pid:
            found = []
            notes(application, found)
            for name in found:
                print(name.replace("\n", "\\n"))
            return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
