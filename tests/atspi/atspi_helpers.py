"""What a screen reader does with the running program over AT-SPI: find it,
its windows and controls, and press buttons through their Action interface.
Shared by the AT-SPI test and the Orca test."""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib


def pump(seconds):
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if not context.iteration(False):
            time.sleep(0.01)


def wait_for(find, what, seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = find()
        if found is not None:
            return found
        pump(0.05)
    print("FAIL: no", what, file=sys.stderr)
    sys.exit(1)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "zeitquell":
            return app
    return None


def window(app, name):
    for child in app:
        if child is not None and child.name == name:
            return child
    return None


def role_name(accessible):
    """The role's name as at-spi2-core 2.46 gives it: 2.56 calls a push
    button "button"."""
    name = accessible.getRoleName()
    return "push button" if name == "button" else name


def live_name(accessible):
    accessible.clear_cache()
    return accessible.name


def press(accessible):
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("Press"))


def find_in(accessible, predicate, depth=0):
    if predicate(accessible):
        return accessible
    if depth < 12:
        for child in accessible:
            if child is not None:
                found = find_in(child, predicate, depth + 1)
                if found is not None:
                    return found
    return None


def open_protocol_window(app):
    """The time display's context menu, "Protokoll anzeigen...", with the
    mouse and keys as a user opens it: the menu has no other way in."""
    main_id = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Zeitquell 1:100$"],
                             capture_output=True, text=True).stdout.split()[0]
    subprocess.run(["xdotool", "mousemove", "--window", main_id, "200", "50", "click", "3"], check=True)
    pump(0.3)
    subprocess.run(["xdotool", "key", "Down", "Return"], check=True)
    protocol = wait_for(lambda: window(app, "Zeitquell 1:100 Protokoll"), "protocol window")
    pump(0.3)
    return protocol
