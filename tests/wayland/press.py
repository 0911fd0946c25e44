"""Presses the real program's buttons under a headless Wayland compositor
with a pointer of our own, and reads the times the program shows through
AT-SPI. Each must lie within one hundredth of its press. First, for each
of a few stalls, a fresh program is stopped before its first event, its
Start pressed, and continued (stalled_start).

Under sway the pointer is wlpointer (a virtual pointer, which stamps each
event with CLOCK_MONOTONIC's milliseconds as a real mouse's are), and once
sway's own cursor (swaymsg, stamped by the compositor). Under KWin it is
wlfakeinput (KWin's fake input, which KWin stamps with a clock of its own,
not the program's). Under mutter it is mutter's own RemoteDesktop input
over D-Bus, which mutter stamps with CLOCK_MONOTONIC. Under KWin and mutter
the info box must also stay above the main window it blocks when the main
window is clicked. Under sway and KWin the compositor's close of the
protocol window (sway's kill, KWin's closeWindow, as its title bar's close
button) is refused while its save dialog is open.
    press.py PROGRAM sway WLPOINTER SWAYMSG_SOCKET
    press.py PROGRAM kwin WLFAKEINPUT KWIN_LOG
    press.py PROGRAM mutter - -
mutter's windows and what lies under its pointer are read from the
program's own Wayland log (WAYLAND_DEBUG): mutter says neither.
"""
import json
import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "atspi"))
import pyatspi  # noqa: E402
from atspi_helpers import application, find_in, live_name, press, pump, wait_for, window  # noqa: E402

program, compositor, pointer_program, compositor_handle = sys.argv[1:5]
width, height = 1280, 1024
failures = []
# While the program is stopped it logs nothing: a press's stamp, where it
# is read from the program's log, is read once it goes on (stalled_start).
deferred_stamp = None


def fail(what):
    failures.append(what)
    print("FAIL:", what, file=sys.stderr)


class PointerProgram:
    """wlpointer or wlfakeinput, which read commands and print when each went out."""

    def __init__(self):
        command = [pointer_program, str(width), str(height)] if compositor == "sway" else [pointer_program]
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "ready":
            print(f"FAIL: {os.path.basename(pointer_program)} did not start", file=sys.stderr)
            sys.exit(1)

    def send(self, command):
        global deferred_stamp
        before = presses() if compositor == "kwin" and command == "down" else None
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        sent = int(self.process.stdout.readline())
        if before is not None and deferred_stamp is not None:
            deferred_stamp = before
        elif before is not None:
            # KWin stamps the press when it takes it, a moment after the
            # request: the press is the moment on its stamp, as the program
            # got it (KWin 5.27's stamps are the wall clock's, KWin 6's
            # CLOCK_MONOTONIC's; either way a press's distance from Start's).
            stamp = stamp_of_next_press(before)
            if stamp is not None:
                return stamp
        return sent

    def close(self):
        self.process.stdin.close()
        self.process.wait(10)


class MutterInput:
    """mutter's RemoteDesktop session, with a screen cast of the monitor
    bound to it: mutter moves the pointer to absolute places only within a
    stream it casts (the cast needs PipeWire, which the caller runs)."""

    SESSION = "org.gnome.Mutter.RemoteDesktop.Session"
    CAST = "org.gnome.Mutter.ScreenCast"
    KEYS = {"down": 108, "enter": 28}  # evdev codes

    def __init__(self):
        from gi.repository import Gio, GLib
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.session = self.call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop",
                                 "CreateSession", None, "(o)")[0]
        session_id = self.call(self.session, "org.freedesktop.DBus.Properties", "Get",
                               ("(ss)", (self.SESSION, "SessionId")), "(v)")[0]
        cast = self.call("/org/gnome/Mutter/ScreenCast", self.CAST, "CreateSession",
                         ("(a{sv})", ({"remote-desktop-session-id": GLib.Variant("s", session_id)},)),
                         "(o)", self.CAST)[0]
        # "": the primary monitor, the only one.
        self.stream = self.call(cast, self.CAST + ".Session", "RecordMonitor", ("(sa{sv})", ("", {})),
                                "(o)", self.CAST)[0]
        self.call(self.session, self.SESSION, "Start")
        # The session's pointer is made at its first event: now, in the
        # middle of the screen, before the program's window comes up there.
        self.send(f"move {width // 2} {height // 2}")
        # mutter gives the seat a keyboard at the session's first key, and
        # a client learns of it only a moment later: one before the program
        # starts (Shift, which does nothing there).
        for pressed in (True, False):
            self.call(self.session, self.SESSION, "NotifyKeyboardKeycode", ("(ub)", (42, pressed)))

    def call(self, path, interface, method, arguments=None, reply=None, service="org.gnome.Mutter.RemoteDesktop"):
        from gi.repository import GLib
        variant = GLib.Variant(*arguments) if arguments else None
        result = self.bus.call_sync(service, path, interface, method, variant,
                                    GLib.VariantType(reply) if reply else None, 0, 5000, None)
        return result.unpack() if result else None

    def send(self, command):
        sent = time.monotonic_ns() // 1000
        words = command.split()
        if words[0] == "move":
            self.call(self.session, self.SESSION, "NotifyPointerMotionAbsolute",
                      ("(sdd)", (self.stream, float(words[1]), float(words[2]))))
        elif words[0] == "key":
            for pressed in (True, False):
                self.call(self.session, self.SESSION, "NotifyKeyboardKeycode", ("(ub)", (self.KEYS[words[1]], pressed)))
        else:
            button = 273 if words[0].startswith("right") else 272
            pressed = words[0].endswith("down")
            before = presses()
            self.call(self.session, self.SESSION, "NotifyPointerButton", ("(ib)", (button, pressed)))
            global deferred_stamp
            if pressed and button == 272 and deferred_stamp is not None:
                deferred_stamp = before
            elif pressed and button == 272:
                # mutter stamps the event when its input thread takes it,
                # a moment after the call (several milliseconds at times):
                # the press is the moment on its stamp, as the program got it.
                stamp = stamp_of_next_press(before)
                if stamp is not None:
                    return stamp
        return sent

    def close(self):
        self.call(self.session, self.SESSION, "Stop")


pointer = MutterInput() if compositor == "mutter" else PointerProgram()


def send(command):
    """When the event went out, microseconds of CLOCK_MONOTONIC."""
    return pointer.send(command)


scripts_run = 0
# KWin 5 lists its windows as clients, KWin 6 as windows.
WINDOWS = "const windows = workspace.windowList ? workspace.windowList() : workspace.clientList();"


def kwin_script(body):
    """Runs a KWin script whose print() lines begin with its mark (a line
    of the compositor's log each); returns what they printed after it."""
    global scripts_run
    scripts_run += 1
    mark = f"ZQ{scripts_run}"
    path = os.path.join(os.path.dirname(compositor_handle), f"kwin-script-{scripts_run}.js")
    with open(path, "w") as script:
        script.write(body.replace("MARK", mark))
    for method, arguments in (("loadScript", [f"string:{path}", f"string:{mark}"]), ("start", [])):
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting",
                        f"org.kde.kwin.Scripting.{method}", *arguments], check=True, capture_output=True)

    def printed():
        with open(compositor_handle, errors="replace") as log:
            lines = [line.split(mark, 1)[1].strip() for line in log if f"js: {mark}" in line]
        # Its last line says it ran to the end.
        return lines[:-1] if lines and lines[-1] == "end" else None
    end = time.monotonic() + 5
    while time.monotonic() < end:
        lines = printed()
        if lines is not None:
            return lines
        pump(0.05)
    with open(compositor_handle, errors="replace") as log:
        errors = [line.strip() for line in log if "kwin_scripting" in line and path in line]
    print(f"FAIL: KWin's script {mark} printed nothing: {errors}", file=sys.stderr)
    sys.exit(1)


def program_log():
    with open(os.environ["APP_LOG"], errors="replace") as log:
        return log.read()


def presses():
    """The stamps of the left button's presses the program got (its Wayland
    log), in milliseconds."""
    return re.findall(r"wl_pointer[@#]\d+\.button\(\d+, (\d+), 272, 1\)", program_log())


def stamp_of_next_press(before):
    """The stamp of the first press after those in before, in microseconds,
    once the program has it; None when none came within 5 s."""
    end = time.monotonic() + 5
    while len(presses()) == len(before) and time.monotonic() < end:
        time.sleep(0.01)
    after = presses()
    return int(after[len(before)]) * 1000 if len(after) > len(before) else None


def surface_under_pointer(x, y, size):
    """Under mutter: moves the pointer to x, y and returns the program's
    surface it is over there, from the program's log, and where that
    surface's window area of this size (no frame) begins on the screen:
    (surface, left, top); None over none of the program's."""
    # A step aside first: mutter tells a window under a pointer that stands
    # still nothing, and the window may have come up beneath it meanwhile.
    # Only what the program hears of these moves counts: over none of its
    # surfaces it hears nothing (on a loaded machine the events before
    # them may come in late, and tell of where the pointer was).
    before = len(program_log())
    send(f"move {x + 1} {y}")
    send(f"move {x} {y}")
    end = time.monotonic() + 1.5
    while not re.search(r"wl_pointer[@#]\d+\.(enter|motion)\(", program_log()[before:]):
        if time.monotonic() > end:
            return None
        pump(0.05)
    pump(0.1)
    log = program_log()
    surface, local = None, None
    for match in re.finditer(r"wl_pointer[@#]\d+\.(enter\(\d+, wl_surface[@#](\d+), ([-\d.]+), ([-\d.]+)\)"
                             r"|motion\(\d+, ([-\d.]+), ([-\d.]+)\)|leave\()", log):
        if match.group(1).startswith("leave"):
            surface, local = None, None
        elif match.group(2):
            surface, local = match.group(2), (float(match.group(3)), float(match.group(4)))
        else:
            local = (float(match.group(5)), float(match.group(6)))
    if surface is None or local is None:
        return None
    # Qt draws its own frame under mutter, inside the surface, and gives
    # mutter the frame's rectangle as the window geometry; the frame's sides
    # are as wide as its bottom, the rest of its height is the title bar.
    left, top = 0, 0
    xdg_surface = re.findall(rf"get_xdg_surface\(new id xdg_surface[@#](\d+), wl_surface[@#]{surface}\)", log)
    if xdg_surface:
        geometry = re.findall(
            rf"xdg_surface[@#]{xdg_surface[-1]}\.set_window_geometry\((-?\d+), (-?\d+), (\d+), (\d+)\)", log)
        if geometry:
            gx, gy, gw, gh = (int(value) for value in geometry[-1])
            side = (gw - size[0]) // 2
            left, top = gx + side, gy + gh - size[1] - side
    return surface, round(x - local[0] + left), round(y - local[1] + top)


def window_rect(title):
    """Where the window's own area (no frame) lies on the screen: x, y."""
    if compositor == "mutter":
        # mutter puts new windows in the middle of the screen (set so for the test).
        # Elsewhere too, should mutter have put it elsewhere.
        for x, y in [(width // 2, height // 2)] + [(width * i // 4, height * j // 4) for i in (1, 2, 3)
                                                   for j in (1, 2, 3)]:
            under = surface_under_pointer(x, y, (427, 363))
            if under is not None:
                return {"x": under[1], "y": under[2], "surface": under[0]}
        return None
    if compositor == "kwin":
        for line in kwin_script(WINDOWS + 'for (const w of windows) '
                                'print("MARK", w.bufferGeometry.x, w.bufferGeometry.y, w.caption);'
                                'print("MARK end");'):
            x, y, caption = (line.split(" ", 2) + [""])[:3]
            if caption == title:
                return {"x": int(float(x)), "y": int(float(y))}
        return None
    tree = json.loads(subprocess.run(["swaymsg", "-s", compositor_handle, "-t", "get_tree"], capture_output=True,
                                     text=True, check=True).stdout)
    stack = [tree]
    while stack:
        node = stack.pop()
        if node.get("app_id") == "de.zeitquell.Zeitquell" and node.get("name") == title:
            return node["rect"]
        stack.extend(node.get("nodes", []) + node.get("floating_nodes", []))
    return None


environment = dict(os.environ, QT_QPA_PLATFORM="wayland", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
if compositor in ("mutter", "kwin"):
    environment["WAYLAND_DEBUG"] = "client"


def launch():
    """The program started, its main window shown: the process, its
    accessible application and main window, and where the window stands."""
    for attempt in range(5):
        process = subprocess.Popen([program], env=environment, stderr=open(os.environ["APP_LOG"], "w"))
        application_ = wait_for(application, "program on the accessibility bus")
        main_ = wait_for(lambda: window(application_, "Zeitquell 1:100"), "main window")
        rect_ = wait_for(lambda: window_rect("Zeitquell 1:100"), f"the main window's place in {compositor}")
        # On a loaded machine mutter 43 now and then shows the new window in the
        # middle but hands the pointer's events to it as though it stood in the
        # top-left corner, and a moment later to nothing (seen in the program's
        # log: entered there, left with the pointer standing still): no press
        # then reaches it. The program is started again; it is mutter's fault,
        # not the program's.
        if compositor != "mutter" or rect_["x"] >= 100 or rect_["y"] >= 100:
            return process, application_, main_, rect_
        print(f"wayland press: mutter hands the pointer to the window as at {rect_['x']},{rect_['y']}; started again")
        process.kill()
        process.wait()
        pump(1.0)
    return process, application_, main_, rect_


buttons = {"Start": (213, 177), "Stop": (213, 239), "Zwischenzeit": (213, 271)}


def move_to(name):
    x, y = buttons[name]
    send(f"move {rect['x'] + x} {rect['y'] + y}")
    time.sleep(0.05)


def stalled_start(stall):
    """A program that takes no event from before the pointer first reaches
    it until after Start was pressed and released (stopped that long, as by
    SIGSTOP): Start is its press, and a split a second later shows the time
    between the two presses."""
    global app_process, rect, deferred_stamp
    app_process, _, stalled_main, rect = launch()
    pump(1.0)
    app_process.send_signal(signal.SIGSTOP)
    deferred_stamp = []
    move_to("Start")
    started = send("down")
    time.sleep(0.1)
    send("up")
    before, deferred_stamp = deferred_stamp, None
    time.sleep(stall)
    app_process.send_signal(signal.SIGCONT)
    if compositor != "sway":
        started = stamp_of_next_press(before) or started
    pump(1.0)
    # mutter takes a program that answered no ping for 5 s for hung: it takes
    # the pointer from its window as it goes on, pings it again at the next
    # move and gives the pointer back 5 s after that (seen in the program's
    # log: leave right after the press, enter 5 s after the next ping).
    if compositor == "mutter" and stall > 5:
        move_to("Zwischenzeit")
        pump(6.0)
    move_to("Zwischenzeit")
    split = send("down")
    send("up")
    pump(0.3)
    check(f"a split after a Start that waited {stall} s in a stopped program", live_name(stalled_main[1]), started,
          split)
    app_process.terminate()
    app_process.wait(10)


def hundredths(text):
    match = re.search(r"(\d+):(\d\d):(\d\d),(\d\d)$", text)
    if not match:
        return None
    h, m, s, c = (int(part) for part in match.groups())
    return ((h * 60 + m) * 60 + s) * 100 + c


def check(what, shown, start_us, press_us, slack_us=0):
    """A time shown, truncated to hundredths, lies within one hundredth
    below its press after Start's (1 ms more for the stamps' whole ms).
    Under mutter and KWin the press is its stamp, as the program got it
    (KWin 5.27's stamps are the wall clock's, which the program places
    through the events it got before).
    Returns whether it does."""
    value = hundredths(shown)
    if value is None:
        fail(f"{what}: the display reads {shown!r}")
        return False
    recorded_ms = value * 10
    press_ms = (press_us - start_us) / 1000
    low, high = press_ms - 11 - slack_us / 1000, press_ms + 1
    print(f"wayland press: {what} recorded at {recorded_ms} ms, the press {press_ms:.1f} ms after Start's")
    if not low <= recorded_ms <= high:
        fail(f"{what} recorded {recorded_ms} ms, the press was {press_ms:.1f} ms after Start's")
        return False
    return True


# Under KWin and mutter the 10 s stop passes as well (ZEITQUELL_STALLS="0.7 2 10"), at 10 s and
# 17 s more a run.
stalls = os.environ.get("ZEITQUELL_STALLS", "0.7 2 10" if compositor == "sway" else "0.7 2")
for stall in [float(seconds) for seconds in stalls.split()]:
    stalled_start(stall)
app_process, app, main, rect = launch()

# Start held 300 ms: the watch starts at the press, not at the release.
pump(1.0)
move_to("Start")
start = send("down")
time.sleep(0.3)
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

# Under KWin, 60 quick splits, each within a hundredth of its press.
if compositor == "kwin":
    held_right = 0
    for n in range(2, 62):
        pump(0.1)
        pressed = send("down")
        send("up")
        shown = wait_for(lambda: (lambda text: text if text.startswith(f"{n}: ") else None)(live_name(split_display)),
                         f"split {n} on the split display")
        held_right += check(f"split {n}", shown, start, pressed)
    print(f"wayland press: {held_right} of 60 quick splits within a hundredth of their presses")

# Zwischenzeit pressed by sway's own cursor: the compositor's clock stamps it.
pump(0.5)
if compositor == "sway":
    before = time.monotonic_ns() // 1000
    subprocess.run(["swaymsg", "-s", compositor_handle, "seat", "seat0", "cursor", "press", "button1"], check=True,
                   capture_output=True)
    after = time.monotonic_ns() // 1000
    time.sleep(0.1)
    subprocess.run(["swaymsg", "-s", compositor_handle, "seat", "seat0", "cursor", "release", "button1"], check=True,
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


def info_box_stays_above():
    """The info box, from the time display's menu; a click on the main
    window beside it; then the box must still lie above the main window,
    and a click on its OK must reach it."""
    send(f"move {rect['x'] + 200} {rect['y'] + 50}")
    send("rightdown")
    send("rightup")
    pump(0.5)
    for key in ("down", "down", "enter"):
        send(f"key {key}")
        pump(0.1)
    info = wait_for(lambda: window(app, "Info zu Zeitquell 1:100"), "the info box")
    pump(0.5)
    if compositor == "kwin":
        box = wait_for(lambda: window_rect("Info zu Zeitquell 1:100"), "the info box's place in KWin")
    else:
        box = None
    send(f"move {rect['x'] + 15} {rect['y'] + 180}")
    send("down")
    send("up")
    pump(0.5)
    if compositor == "kwin":
        # Each window's place in the stack, from the bottom.
        placed = kwin_script(WINDOWS + 'for (const w of windows) print("MARK", w.stackingOrder, w.caption);'
                             'print("MARK end");')
        order = sorted((int(line.split(" ", 1)[0]), line.split(" ", 1)[1]) for line in placed if " " in line)
        titles = [title for _, title in order if title.startswith(("Zeitquell 1:100", "Info zu"))]
        print("wayland press: KWin's stacking, bottom to top:", titles)
        if "Info zu Zeitquell 1:100" not in titles or titles.index("Info zu Zeitquell 1:100") < titles.index(
                "Zeitquell 1:100"):
            fail(f"a click on the main window put it above the info box (bottom to top: {titles})")
        # The main window's close button, as KWin's title bar sends it: the
        # box blocks the window, so the program goes on with the box open.
        kwin_script(WINDOWS + 'for (const w of windows) if (w.caption == "Zeitquell 1:100") w.closeWindow();'
                    'print("MARK end");')
        pump(1.0)
        if app_process.poll() is not None:
            fail(f"the close button behind the info box ended the program (status {app_process.returncode})")
            sys.exit(1)
        if not info.getState().contains(pyatspi.STATE_SHOWING):
            fail("the close button behind the info box closed the box")
        print("wayland press: the main window's close, while the info box is open, is refused")
    else:
        # Over the middle of the main window, where the box stands too:
        # the pointer must be over the box, not the main window.
        under = surface_under_pointer(rect["x"] + 213, rect["y"] + 181, (350, 273))
        if under is None or under[0] == rect["surface"]:
            fail("a click on the main window put it above the info box")
            return
        box = {"x": under[1], "y": under[2]}
        print(f"wayland press: the info box stands above the main window, at {box['x']},{box['y']}")
    send(f"move {box['x'] + 175} {box['y'] + 250}")
    send("down")
    send("up")
    end = time.monotonic() + 3
    while info.getState().contains(pyatspi.STATE_SHOWING) and time.monotonic() < end:
        pump(0.05)
    if info.getState().contains(pyatspi.STATE_SHOWING):
        fail("the info box's OK did not take the click: the box is not above the main window")


def protocol_close_refused_behind_save_dialog():
    """The protocol window from the time display's menu, its save dialog
    through Speichern..., then the compositor closes the protocol window:
    the window and its dialog must stay."""
    send(f"move {rect['x'] + 200} {rect['y'] + 50}")
    send("rightdown")
    send("rightup")
    pump(0.5)
    if compositor == "sway":
        # wlpointer has no keys: the menu's first item, just below the pointer.
        send(f"move {rect['x'] + 230} {rect['y'] + 62}")
        send("down")
        send("up")
    else:
        for key in ("down", "enter"):
            send(f"key {key}")
            pump(0.1)
    protocol = wait_for(lambda: window(app, "Zeitquell 1:100 Protokoll"), "the protocol window")
    save = wait_for(lambda: find_in(protocol, lambda each: each.name == "Speichern..."), "the Speichern... button")
    press(save)
    dialog = wait_for(lambda: window(app, "Protokoll speichern"), "the save dialog")
    pump(0.5)
    if compositor == "sway":
        subprocess.run(["swaymsg", "-s", compositor_handle, '[title="^Zeitquell 1:100 Protokoll$"]', "kill"],
                       check=True, capture_output=True)
    else:
        kwin_script(WINDOWS + 'for (const w of windows) if (w.caption == "Zeitquell 1:100 Protokoll") w.closeWindow();'
                    'print("MARK end");')
    pump(1.0)
    for name, each in (("the protocol window", protocol), ("its save dialog", dialog)):
        each.clear_cache()
        if not each.getState().contains(pyatspi.STATE_SHOWING):
            fail(f"{compositor}'s close of the protocol window behind its save dialog hid {name}")
            return
    print(f"wayland press: {compositor}'s close of the protocol window, while its save dialog is open, is refused")


if compositor in ("kwin", "mutter"):
    info_box_stays_above()
if compositor in ("kwin", "sway"):
    protocol_close_refused_behind_save_dialog()

app_process.terminate()
app_process.wait(10)
pointer.close()
sys.exit(1 if failures else 0)
