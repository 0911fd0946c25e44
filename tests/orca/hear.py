"""Drives the running program while the real Orca runs, then checks what Orca
gave speech-dispatcher to say (argv[1], every utterance) and when each was
heard (argv[2], speak.sh's log: the moment its sound began and, unless Orca
cut it, ended; the synthesizer takes as long as the words at Orca's rate).

The buttons are clicked with the real mouse (xdotool, 90 ms holds), as a
blind user who knows where they are clicks them: Start, three splits and a
Stop 2.1 s apart, each clicked once the time before it was heard to its end
(later, where a loaded machine makes the speech late); Reset; Auto-Start through its whole countdown, each step on its
second; Stop; 30 short clicks (10 ms) of which no announcement is lost;
and in the protocol window, Löschen pressed while a row has the focus,
after which the list still speaks. Times are heard in words, and nothing a
hundred times a second.
"""
import functools
import os
import re
import subprocess
import sys
import time

import pyatspi
from orca import orca_platform

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "atspi"))
from atspi_helpers import (application, live_name, open_protocol_window, press, pump, role_name, wait_for,  # noqa: E402
                           window)

spoken_file, times_file, debug_file = sys.argv[1:4]
failures = []
# Orca 43 hears the program's announcements as notifications, whose role it
# names before each; Orca 48 speaks the toolkit's announcements (Qt 6.8
# sends them) as they are.
ORCA_MAJOR = int(orca_platform.version.split(".")[0])
PREFIX = "Benachrichtigung " if ORCA_MAJOR < 48 else ""
# Orca 43 stops the speech at each press and each new announcement; Orca 48
# stops it for neither (its speech-dispatcher backend no longer interrupts),
# so there each announcement is heard whole, after the one before.
QUEUED = ORCA_MAJOR >= 48
# What the program announces at a press, a countdown's step or Löschen.
ANNOUNCEMENT = re.compile(PREFIX + r"(Gestartet|Zurückgesetzt|Protokoll gelöscht|Start in 5 Sekunden|2"
                          r"|.*, (Zwischenzeit \d+|gestoppt))\.?$")


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def spoken():
    with open(spoken_file, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f if line.strip()]


def heard():
    """[start, end or None, text] of each utterance, in order; the end is
    None for one that Orca cut off."""
    utterances = []
    with open(times_file, encoding="utf-8") as f:
        for line in f:
            kind, moment, text = line.rstrip("\n").split(" ", 2)
            if kind == "START":
                utterances.append([float(moment), None, text])
            else:
                for utterance in reversed(utterances):
                    if utterance[2] == text and utterance[1] is None:
                        utterance[1] = float(moment)
                        break
    return utterances


def heard_since(count, pattern, seconds=5):
    """Waits for an utterance after the first count that matches pattern."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        for line in spoken()[count:]:
            if re.search(pattern, line):
                return line
        pump(0.05)
    return None


def quiet(seconds):
    """Waits until every utterance begun has been heard to its end, and no
    other began for half a second (speech-dispatcher starts the next one a
    few milliseconds after the end of the one before)."""
    end = time.monotonic() + seconds
    silent_since = None
    while time.monotonic() < end:
        if all(u[1] is not None for u in heard()):
            silent_since = silent_since or time.monotonic()
            if time.monotonic() - silent_since >= 0.5:
                return True
        else:
            silent_since = None
        pump(0.1)
    return False


@functools.lru_cache(maxsize=None)
def speech_length(text):
    """Seconds from the start of text's sound to the end of its last word."""
    sound = "/tmp/zeitquell-orca-length.wav"
    subprocess.run(["espeak-ng", "-v", "de", "-s", "175", "-w", sound, text], check=True)
    import array
    import wave
    with wave.open(sound) as w:
        samples = array.array("h", w.readframes(w.getnframes()))
        rate = w.getframerate()
    loud = [i for i, value in enumerate(samples) if abs(value) > 300]
    return (loud[-1] if loud else 0) / rate


def briefly(time_text):
    """The display's HH:MM:SS,CC as the program announces it."""
    h, m, s, c = (int(part) for part in re.split("[:,]", time_text))

    def counted(n, one, many):
        return f"{n} {one if n == 1 else many}"

    words = []
    if h:
        words.append(counted(h, "Stunde", "Stunden"))
    if h or m:
        words.append(counted(m, "Minute", "Minuten"))
    words.append(f"{s} {c // 10} {c % 10}")
    return " ".join(words)


main_id = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Zeitquell 1:100$"], capture_output=True,
                         text=True).stdout.split()
app = wait_for(application, "program on the accessibility bus")
main = wait_for(lambda: window(app, "Zeitquell 1:100"), "main window")
# The window manager gives the window the focus, and Orca names it and says
# how its buttons are reached.
check(heard_since(0, r"Zeitquell 1:100") is not None, "Orca did not name the main window when it got the focus")
check(heard_since(0, r"Übersicht des Bildschirmlesers") is not None,
      f"nothing at start-up said how the buttons are reached: {spoken()}")
buttons = {child.name: child for child in main if role_name(child) == "push button"}
display, split = main[0], main[1]


def click(name, hold=0.09):
    """A real click in the middle of the button; the moment it went down."""
    x, y, width, height = buttons[name].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2)], check=True)
    time.sleep(0.05)
    pressed = time.time()
    subprocess.run(["xdotool", "mousedown", "1"], check=True)
    time.sleep(hold)
    subprocess.run(["xdotool", "mouseup", "1"], check=True)
    return pressed


def time_heard_to_end(entry):
    """True once the time of a split or the Stop has been heard to its end."""
    what, pressed, words, shown = entry
    utterance = next((u for u in heard() if u[0] > pressed and u[2].startswith(PREFIX + words)), None)
    if utterance is None:
        return None
    time_words = PREFIX + words.split(",")[0]
    if time.time() < utterance[0] + speech_length(time_words):
        return None
    return True


def heard_up_to(utterance, words):
    """Whether utterance's sound got as far as the end of words, its beginning."""
    start, end, text = utterance
    reached = start + speech_length(words)
    if end is not None:
        return True
    # Cut: by the next utterance's start at the latest.
    later = [u[0] for u in heard() if u[0] > start]
    return bool(later) and reached <= min(later)


pump(1.5)
before = len(spoken())
clicks = [click("Start")]
check(heard_since(before, r"\bGestartet\b") is not None, "nothing heard at Start")

# Three splits 2.1 s apart, then Stop, each clicked once the time before it
# was heard to its end, as a blind user clicks on: the next click stops the
# speech (Orca 43), or each is heard whole in turn (Orca 48).
timed = []  # (what, press time, the words up to the end of the time)
for n in (1, 2, 3):
    pump(2.1 - (time.time() - clicks[-1]))
    if timed:
        wait_for(lambda: time_heard_to_end(timed[-1]), f"end of the {timed[-1][0]}'s time in speech", 15)
    clicks.append(click("Zwischenzeit"))
    pump(0.3)
    shown = live_name(split)  # "1: 00:00:02,13"
    timed.append((f"split {n}", clicks[-1], f"{briefly(shown[3:])}, Zwischenzeit {n}", shown))
pump(2.1 - (time.time() - clicks[-1]))
wait_for(lambda: time_heard_to_end(timed[-1]), f"end of the {timed[-1][0]}'s time in speech", 15)
clicks.append(click("Stop"))
pump(0.3)
stopped = live_name(display)
timed.append(("Stop", clicks[-1], f"{briefly(stopped)}, gestoppt", stopped))
pump(3.0)
if QUEUED:
    check(quiet(20), f"the speech did not end: {heard()[-3:]}")
previous = 0
for index, (what, pressed, words, shown) in enumerate(timed):
    utterance = next((u for u in heard() if u[0] > pressed and u[2].startswith(PREFIX + words)), None)
    check(utterance is not None, f"the {what} at {shown!r} was not heard as {words!r}: {spoken()[-6:]}")
    if utterance is None:
        continue
    time_words = PREFIX + words.split(",")[0]
    check(heard_up_to(utterance, time_words), f"the {what}'s time was cut off before its end: {utterance}")
    if QUEUED:
        check(utterance[1] is not None and utterance[0] >= previous,
              f"the {what} was not heard whole after the one before: {utterance}")
        previous = utterance[0]
        print(f"orca: {utterance[2]!r} began {utterance[0] - pressed:.2f} s after its click")
    elif index + 1 < len(timed):
        ends = utterance[0] + speech_length(time_words)
        print(f"orca: {utterance[2]!r} began {utterance[0] - pressed:.2f} s after its click, its time ended"
              f" {timed[index + 1][1] - ends:.2f} s before the next")
        check(ends <= timed[index + 1][1],
              f"the {what}'s time ends {ends - timed[index + 1][1]:.2f} s after the next click")

count = len(spoken())
click("Reset")
check(heard_since(count, r"Zurückgesetzt") is not None, "nothing heard at Reset")

# Auto-Start: its start, one second and its end, each on its second.
pump(2.0)
count = len(spoken())
auto = click("Auto-Start")
check(heard_since(count, r"\bGestartet\b", seconds=9) is not None, "the countdown's end was not heard")
pump(1.0)
# When the watch started, from what it shows now.
now, shown = time.time(), live_name(display)
h, m, s, c = (int(part) for part in re.split("[:,]", shown))
watch_started = now - (((h * 60 + m) * 60 + s) + c / 100)
steps = [u for u in heard() if u[0] > auto and re.match(PREFIX + r"(Start in 5 Sekunden|2|Gestartet)\.?$", u[2])]
check([re.sub(r"\.$", "", u[2][len(PREFIX):]) for u in steps] == ["Start in 5 Sekunden", "2", "Gestartet"],
      f"the countdown was heard as {[u[2] for u in steps]}")
if len(steps) == 3:
    for step in steps[:2]:
        check(step[0] < watch_started, f"{step[2]!r} began {step[0] - watch_started:.2f} s after the watch started")
    for step, following in zip(steps, steps[1:]):
        check(step[1] is not None and step[1] <= following[0] + 0.01,
              f"{step[2]!r} ran into {following[2]!r}")
    check(abs(steps[2][0] - watch_started) <= 0.5,
          f"'Gestartet' began {steps[2][0] - watch_started:.2f} s from the watch's start")
count = len(spoken())
click("Stop")
check(heard_since(count, r"gestoppt") is not None, "nothing heard at the second Stop")

# 30 short clicks, a split each: every one's announcement reaches the speech.
pump(1.0)
click("Start", hold=0.01)
pump(1.0)
first_short = time.time()
for _ in range(30):
    click("Zwischenzeit", hold=0.01)
    pump(0.6)
pump(1.0)
if QUEUED:  # each split's words take longer than the 0.6 s between them
    quiet(30 * 3.0)
numbers = {int(m.group(1)) for u in heard() if u[0] > first_short
           for m in [re.search(r"Zwischenzeit (\d+)", u[2])] if m}
lost = sorted(set(range(1, 31)) - numbers)
check(not lost, f"the announcements of the short clicks {lost} were lost")
click("Stop")
pump(1.0)

# Löschen, in the protocol window opened from the time display's menu,
# while a row of the list has the focus; the list goes on speaking.
protocol = open_protocol_window(app)
pump(0.7)
# A row has the focus: the first Down can land on the list itself (its
# current row not yet set), and Orca then names the list, not a row.
ROW = r"---|\bZwischenzeit \d+:|\bStopp:|Autostart|Leerzeile"
for _ in range(3):
    count = len(spoken())
    subprocess.run(["xdotool", "key", "Down"], check=True)
    if heard_since(count, ROW, seconds=2) is not None:
        break
check(heard_since(count, ROW, seconds=0.1) is not None, f"Down in the list reached no row: {spoken()[-4:]}")
pump(0.7)
# Orca keeps what it found of each object's description for up to two
# seconds (its speech generator's cache, cleared every two seconds, which
# its debug log says), and within them speaks a changed description as it
# was: the list's, read empty when the first Down landed on the list itself,
# would still be nothing. So Löschen waits for the next clearing (an Orca
# that logs none goes on after three seconds).
forgotten = os.path.getsize(debug_file)
until = time.monotonic() + 3
while time.monotonic() < until:
    with open(debug_file, "rb") as log:
        log.seek(forgotten)
        if b"GENERATOR: Clearing cache." in log.read():
            break
    pump(0.05)
count = len(spoken())
press(protocol[2])  # Löschen, as flat review presses it
check(heard_since(count, r"Protokoll gelöscht", seconds=10) is not None, "nothing heard at Löschen")
check(heard_since(count, r"\bleer\b", seconds=10) is not None, f"the list did not say it is empty: {spoken()[count:]}")
count = len(spoken())
press(buttons["Reset"])  # lines come in again, the window keeps the focus
check(heard_since(count, r"Zurückgesetzt", seconds=10) is not None, "nothing heard at the last Reset")
pump(0.5)
count = len(spoken())
subprocess.run(["xdotool", "key", "Down"], check=True)
check(heard_since(count, r"Start|Reset|Leerzeile", seconds=3) is not None,
      f"after Löschen, Down in the list said nothing: {spoken()[count:]}")
pump(0.5)

# No time spoken as digits, and nothing per refresh: beside the program's
# announcements, only the few things Orca says for the windows and the menu.
said = spoken()
announcements = [line for line in said if ANNOUNCEMENT.match(line)]
others = [line for line in said if line not in announcements]
check(not any(re.search(r"\d\d:\d\d:\d\d", line) for line in said), "a time was spoken as digits")
# Start, 3 splits, Stop, Reset, 3 of the countdown, Stop, Start, 30 splits, Stop, Löschen, Reset.
check(len(announcements) == 44, f"{len(announcements)} announcements, 44 expected: {announcements}")
check(len(others) <= 16, f"{len(others)} other utterances: {others}")
print("orca heard:", *said, sep="\n  ")
sys.exit(1 if failures else 0)
