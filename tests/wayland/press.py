"""Presses the real program's buttons under a headless sway with a pointer
of our own (wlpointer, which stamps each event with CLOCK_MONOTONIC's
milliseconds as a real mouse's are), and once with sway's own cursor
(swaymsg, stamped by the compositor), and reads the times the program shows
through AT-SPI. Each must lie within one hundredth of its press.
    press.py PROGRAM WLPOINTER SWAYMSG_SOCKET
"""
import json
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "atspi"))
from atspi_helpers import application, live_name, pump, wait_for, window  # noqa: E402

program, wlpointer, swaysock = sys.argv[1:4]
width, height = 1280, 1024
failures = []


def fail(what):
    failures.append(what)
    print("FAIL:", what, file=sys.stderr)


pointer = subprocess.Popen([wlpointer, str(width), str(height)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                           text=True)
if pointer.stdout.readline().strip() != "ready":
    print("FAIL: wlpointer did not start", file=sys.stderr)
    sys.exit(1)


def send(command):
    """The stamp, microseconds of CLOCK_MONOTONIC, the event went out with."""
    pointer.stdin.write(command + "\n")
    pointer.stdin.flush()
    return int(pointer.stdout.readline())


environment = dict(os.environ, QT_QPA_PLATFORM="wayland", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
app_process = subprocess.Popen([program], env=environment, stderr=open(os.environ["APP_LOG"], "w"))
app = wait_for(application, "program on the accessibility bus")
main = wait_for(lambda: window(app, "Zeitquell 1:100"), "main window")


def window_rect():
    tree = json.loads(subprocess.run(["swaymsg", "-s", swaysock, "-t", "get_tree"], capture_output=True,
                                     text=True, check=True).stdout)
    stack = [tree]
    while stack:
        node = stack.pop()
        if node.get("app_id") == "de.zeitquell.Zeitquell" and node.get("name") == "Zeitquell 1:100":
            return node["rect"]
        stack.extend(node.get("nodes", []) + node.get("floating_nodes", []))
    return None


rect = wait_for(window_rect, "the main window in sway's tree")
buttons = {"Start": (213, 177), "Stop": (213, 239), "Zwischenzeit": (213, 271)}


def move_to(name):
    x, y = buttons[name]
    send(f"move {rect['x'] + x} {rect['y'] + y}")
    time.sleep(0.05)


def hundredths(text):
    match = re.search(r"(\d+):(\d\d):(\d\d),(\d\d)$", text)
    if not match:
        return None
    h, m, s, c = (int(part) for part in match.groups())
    return ((h * 60 + m) * 60 + s) * 100 + c


def check(what, shown, start_us, press_us, slack_us=0):
    """A time shown, truncated to hundredths, lies within one hundredth
    below its press after Start's (1 ms more for the stamps' whole ms)."""
    value = hundredths(shown)
    if value is None:
        fail(f"{what}: the display reads {shown!r}")
        return
    recorded_ms = value * 10
    press_ms = (press_us - start_us) / 1000
    low, high = press_ms - 11 - slack_us / 1000, press_ms + 1
    print(f"wayland press: {what} recorded at {recorded_ms} ms, the press {press_ms:.1f} ms after Start's")
    if not low <= recorded_ms <= high:
        fail(f"{what} recorded {recorded_ms} ms, the press was {press_ms:.1f} ms after Start's")


pump(1.0)
move_to("Start")
start = send("down")
send("up")
split_display, time_display = main[1], main[0]

# Zwischenzeit held 300 ms: the click comes at the release, the time is the press's.
pump(1.0)
move_to("Zwischenzeit")
held = send("down")
time.sleep(0.3)
send("up")
pump(0.3)
check("a split held 300 ms", live_name(split_display), start, held)

# Zwischenzeit pressed by sway's own cursor: the compositor's clock stamps it.
pump(0.5)
before = time.monotonic_ns() // 1000
subprocess.run(["swaymsg", "-s", swaysock, "seat", "seat0", "cursor", "press", "button1"], check=True,
               capture_output=True)
after = time.monotonic_ns() // 1000
time.sleep(0.1)
subprocess.run(["swaymsg", "-s", swaysock, "seat", "seat0", "cursor", "release", "button1"], check=True,
               capture_output=True)
pump(0.3)
shown = live_name(split_display)
if not shown.startswith("2: "):
    fail(f"sway's own press made no second split: the split display reads {shown!r}")
else:
    check("a split pressed through sway's cursor", shown, start, after, slack_us=after - before)

# Stop: the display keeps the time of the press.
pump(0.5)
move_to("Stop")
stopped = send("down")
send("up")
pump(0.3)
check("Stop", live_name(time_display), start, stopped)

app_process.terminate()
app_process.wait(10)
pointer.stdin.close()
pointer.wait(10)
sys.exit(1 if failures else 0)
