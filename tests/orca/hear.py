"""Drives the running program through AT-SPI while the real Orca runs, then
checks what Orca gave speech-dispatcher to say (the file in argv[1]).

Start, about two seconds, Zwischenzeit, Stop, Reset, Auto-Start through
its whole countdown, Stop, and Löschen in the protocol window: each must be
heard once, in words, and nothing a hundred times a second.
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "atspi"))
from atspi_helpers import application, live_name, open_protocol_window, press, pump, wait_for, window  # noqa: E402

spoken_file = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def spoken():
    with open(spoken_file, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f if line.strip()]


def heard_since(count, pattern, seconds=5):
    """Waits for an utterance after the first count that matches pattern."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        for line in spoken()[count:]:
            if re.search(pattern, line):
                return line
        pump(0.05)
    return None


def in_words(time_text):
    """The display's HH:MM:SS,CC as the program says it."""
    h, m, s, c = (int(part) for part in re.split("[:,]", time_text))

    def counted(n, one, many):
        return f"{n} {one if n == 1 else many}"

    words = []
    if h:
        words.append(counted(h, "Stunde", "Stunden"))
    if h or m:
        words.append(counted(m, "Minute", "Minuten"))
    words.append(counted(s, "Sekunde", "Sekunden"))
    if c:
        words.append(f"{c:02d}")
    return " ".join(words)


app = wait_for(application, "program on the accessibility bus")
main = wait_for(lambda: window(app, "Zeitquell 1:100"), "main window")
# The window manager gives the window the focus, and Orca names it.
check(heard_since(0, r"Zeitquell 1:100") is not None, "Orca did not name the main window when it got the focus")
buttons = {child.name: child for child in main if child.getRoleName() == "push button"}
display, split = main[0], main[1]
pump(0.5)
before = len(spoken())

press(buttons["Start"])
check(heard_since(before, r"\bGestartet\b") is not None, "nothing heard at Start")
pump(2.0)
count = len(spoken())
press(buttons["Zwischenzeit"])
pump(0.5)
split_text = live_name(split)  # "1: 00:00:02,13"
heard = heard_since(count, r"Zwischenzeit 1: ")
check(heard is not None and heard.endswith("Zwischenzeit 1: " + in_words(split_text[3:]) + "."),
      f"the split {split_text!r} was heard as {heard!r}")
count = len(spoken())
press(buttons["Stop"])
pump(0.5)
stopped = live_name(display)
heard = heard_since(count, r"Gestoppt: ")
check(heard is not None and heard.endswith("Gestoppt: " + in_words(stopped) + "."),
      f"the Stop at {stopped!r} was heard as {heard!r}")
count = len(spoken())
press(buttons["Reset"])
check(heard_since(count, r"Zurückgesetzt") is not None, "nothing heard at Reset")

count = len(spoken())
press(buttons["Auto-Start"])
started = heard_since(count, r"\bGestartet\b", seconds=9)
check(started is not None, "the countdown's end was not heard")
countdown = [line for line in spoken()[count:] if "Start in" in line]
expected = [f"Start in {n} Sekunde{'n' if n != 1 else ''}" for n in (5, 4, 3, 2, 1)]
check([re.sub(r"^.*(Start in \d Sekunden?).*$", r"\1", line) for line in countdown] == expected,
      f"the countdown was heard as {countdown}")
pump(1.0)
count = len(spoken())
press(buttons["Stop"])
check(heard_since(count, r"Gestoppt: ") is not None, "nothing heard at the second Stop")

# Löschen, in the protocol window opened from the time display's menu.
protocol = open_protocol_window(app)
pump(0.7)
count = len(spoken())
press(protocol[2])  # Löschen
check(heard_since(count, r"Protokoll gelöscht") is not None, "nothing heard at Löschen")
pump(1.0)

# No time spoken as digits, and nothing per refresh: beside the program's
# announcements, only the few things Orca says for the window and the menu.
said = spoken()
announcements = [line for line in said if line.startswith(("Benachrichtigung", "notification"))]
others = [line for line in said if line not in announcements]
check(not any(re.search(r"\d\d:\d\d:\d\d", line) for line in said), "a time was spoken as digits")
check(len(announcements) == 12, f"{len(announcements)} announcements, 12 expected: {announcements}")
check(len(others) <= 12, f"{len(others)} other utterances: {others}")
print("orca heard:", *said, sep="\n  ")
sys.exit(1 if failures else 0)
