"""What a screen reader does with the running program over AT-SPI: find it,
its windows and controls, and press buttons through their Action interface.
Shared by the AT-SPI test and the Orca test."""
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
