"""Nothing reaches upwards.

Each library of the program may include only the libraries below it, and
the core and the safe file writing below it include no Qt. Each library exports only its own include folder,
so such an include does not compile; this check also catches what the
include paths cannot: a relative path into another folder, and the windows
of ui/ including one another (ProgramWindows wires them, and only it).

    check_layering.py SOURCE_DIR
"""
import os
import re
import sys

# What each library may include besides itself.
MAY_INCLUDE = {
    "safefile": set(),
    "core": {"safefile"},
    "controls": set(),
    "resources": set(),
    "ui": {"safefile", "core", "controls", "resources"},
    "app": {"safefile", "core", "controls", "resources", "ui"},
}
# Libraries that link no Qt.
WITHOUT_QT = ("safefile", "core")
# Rooms of ui/ that stand side by side: none includes another.
WINDOWS = ("ui/main_window", "ui/List", "ui/Info")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def room(path):
    """The window folder a file of ui/ lies in, if any."""
    for window in WINDOWS:
        if path.startswith(window + "/"):
            return window
    return None


def problems(source_dir):
    found = []
    for library in MAY_INCLUDE:
        for folder, _, files in os.walk(os.path.join(source_dir, library)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, name)
                here = os.path.relpath(path, source_dir)
                with open(path, encoding="utf-8") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        kind, included = match.groups()
                        where = f"{here}:{number}: {line.strip()}"
                        if library in WITHOUT_QT and kind == "<" and re.match(r"Qt|Q[A-Z]", included):
                            found.append(f"{where}: {library}/ includes no Qt")
                            continue
                        if kind != '"':
                            continue
                        beside = os.path.normpath(os.path.join(folder, included))
                        target = os.path.relpath(beside, source_dir) if os.path.exists(beside) else included
                        target = target.replace(os.sep, "/")
                        top = target.split("/")[0]
                        if top not in MAY_INCLUDE or top == library:
                            if top == library and room(here) and room(target) and room(here) != room(target):
                                found.append(f"{where}: one window includes another")
                            continue
                        if top not in MAY_INCLUDE[library]:
                            found.append(f"{where}: {library}/ reaches up to {top}/")
    return found


if __name__ == "__main__":
    found = problems(sys.argv[1])
    for problem in found:
        print(problem, file=sys.stderr)
    print(f"layering: {len(found)} include(s) against the layers" if found else "layering: every include points downwards")
    sys.exit(1 if found else 0)
