"""Reads and drives the running program through AT-SPI, as a screen reader.

Names are kept the way a caching reader keeps them: read once, then changed
only by the name-change events the program sends.
"""
import re
import sys

import pyatspi
from gi.repository import GLib

from atspi_helpers import (application, find_in, live_name, open_protocol_window, press, pump, role_name, wait_for,
                           window)

failures = []
heard = []      # (role, name) of every name change, in order
cache = {}      # a caching reader's names: id of the widget -> name


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def key(accessible):
    return accessible.path


def on_name_changed(event):
    try:
        name = event.any_data if isinstance(event.any_data, str) else event.source.name
        cache[key(event.source)] = name
        heard.append((role_name(event.source), name))
    except GLib.GError:
        pass  # a widget that is gone again (the save dialog's rows)


pyatspi.Registry.registerEventListener(on_name_changed, "object:property-change:accessible-name")
pump(0.5)
with open(sys.argv[1], "w") as ready:
    ready.write("listening\n")
app = wait_for(application, "program on the accessibility bus")
main = wait_for(lambda: window(app, "Zeitquell 1:100"), "main window")

# The main window: a frame, its children in the order they stand on screen.
check(role_name(main) == "frame", f"the main window is a {role_name(main)}, not a frame")
children = [(role_name(child), child.name) for child in main]
expected = ["00:00:00,00", "keine Zwischenzeit", "Start", "Auto-Start", "Stop", "Zwischenzeit", "Reset"]
check([name for _, name in children] == expected, f"main window children are {children}")
display, split = main[0], main[1]
# Qt's clock role reaches AT-SPI as "unknown"; the description says what it is.
check(role_name(display) not in ("label", "filler"), f"the time display is a {role_name(display)}")
check(display.description == "Gemessene Zeit", f"the time display is described as {display.description!r}")
buttons = {child.name: child for child in main if role_name(child) == "push button"}
check(len(buttons) == 5, f"five push buttons expected, found {sorted(buttons)}")
for name, button in buttons.items():
    sensitive = button.getState().contains(pyatspi.STATE_SENSITIVE)
    check(sensitive == (name not in ("Stop", "Zwischenzeit")), f"{name} sensitive is {sensitive}")

for accessible in (display, split):
    cache[key(accessible)] = accessible.name

# Start, a second, Stop: the reader's kept name is the Stop time.
press(buttons["Start"])
pump(1.0)
check(not buttons["Start"].getState().contains(pyatspi.STATE_SENSITIVE), "Start still sensitive while running")
press(buttons["Stop"])
pump(0.5)
stopped = live_name(display)
check(re.fullmatch(r"00:00:0[0-9],[0-9]{2}", stopped) and stopped != "00:00:00,00", f"after Stop the display reads {stopped!r}")
check(cache[key(display)] == stopped, f"a caching reader keeps {cache[key(display)]!r}, the display shows {stopped!r}")

# The countdown is read in words, not as a fourteen-digit number.
press(buttons["Auto-Start"])
pump(0.5)
check(cache[key(split)] == "Start in 5 Sekunden", f"the countdown is read as {cache[key(split)]!r}")
press(buttons["Zwischenzeit"])
pump(0.3)
check(cache[key(split)] == "1: " + stopped, f"the split is read as {cache[key(split)]!r}")
press(buttons["Start"])  # ends the countdown
pump(0.3)
press(buttons["Stop"])
pump(0.3)
check(cache[key(display)] == live_name(display), "the second Stop did not reach the reader")

# The protocol window, opened from the time display's context menu (mouse only).
protocol = open_protocol_window(app)
check(role_name(protocol) == "frame", f"the protocol window is a {role_name(protocol)}, not a frame")
children = [(role_name(child), child.name) for child in protocol]
check(children == [("list", "Protokoll"), ("push button", "Speichern..."), ("push button", "Löschen"),
                   ("push button", "Schließen")], f"protocol window children are {children}")
lines = [item.name for item in protocol[0]]
check("--- Start ---" in lines and "1: " + stopped not in lines, f"the protocol list reads {lines}")

# The save dialog is German under LC_ALL=C.UTF-8: size, type and date too.
press(protocol[1])
dialog = wait_for(lambda: window(app, "Protokoll speichern"), "save dialog")
size = wait_for(lambda: find_in(dialog, lambda a: role_name(a) == "table cell" and a.name.endswith("Bytes")),
                "size in the file list")
check(size.name == "38 Bytes", f"the size reads {size.name!r}")
cells = [cell.name for cell in size.parent if role_name(cell) == "table cell"]
check("Einfaches Textdokument" in cells, f"the file list reads {cells}")
check(any(re.fullmatch(r"\d\d\.\d\d\.\d\d \d\d:\d\d", cell) for cell in cells), f"no German date in {cells}")

# While the dialog is open, the protocol window's buttons take no reader's
# press, as they take no mouse press: the lines stay, the window stays, and
# no second dialog opens.
before = [item.name for item in protocol[0]]
for blocked in (protocol[2], protocol[3], protocol[1]):
    press(blocked)
    pump(0.3)
protocol.clear_cache()
protocol[0].clear_cache()
check([item.name for item in protocol[0]] == before, "Löschen through the reader cleared the blocked protocol")
check(protocol.getState().contains(pyatspi.STATE_VISIBLE), "Schließen through the reader hid the blocked window")
check(sum(1 for child in app if child is not None and child.name == "Protokoll speichern") == 1,
      "Speichern... through the reader opened a second dialog")

cancel = find_in(dialog, lambda a: role_name(a) == "push button" and a.name == "Abbrechen")
press(cancel)


def dialog_closed():
    dialog.clear_cache()
    return None if dialog.getState().contains(pyatspi.STATE_VISIBLE) else True


wait_for(dialog_closed, "closing save dialog")

# The hidden info box (5 s timer) said nothing all this while.
pump(5.5)
check(not any(name.startswith("Aktuelle Position") for _, name in heard),
      "the hidden info box sent name changes")
check(not any(name.isdigit() and len(name) == 14 for _, name in heard), "a countdown was read as digits")

print(f"screen reader: {len(heard)} name changes heard")
sys.exit(1 if failures else 0)
