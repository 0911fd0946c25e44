"""Measures what a screenshot of the program shows, for looks.sh.

  looks_check.py contrast IMAGE X Y WIDTH HEIGHT BACK_X BACK_Y LEAST WHAT
      the strongest contrast of any pixel in the rectangle with the pixel at
      BACK_X,BACK_Y (the cores of a text's strokes) is at least LEAST
  looks_check.py against IMAGE X Y BACK_X BACK_Y LEAST WHAT
      the pixel at X,Y against the one at BACK_X,BACK_Y
  looks_check.py dark IMAGE X Y WHAT
      the patch around X,Y is dark (what the scheme draws: it is in effect)
  looks_check.py drawn IMAGE EDGE_X EDGE_Y INSIDE_X INSIDE_Y FACE_X FACE_Y
      the window has been drawn: the pixel at EDGE_X,EDGE_Y differs from
      the one at INSIDE_X,INSIDE_Y, and the one at FACE_X,FACE_Y is not black
  looks_check.py written IMAGE X Y WIDTH HEIGHT BACK_X BACK_Y
      something is drawn in the rectangle: a pixel other than the one at
      BACK_X,BACK_Y, which is not black
  looks_check.py edges IMAGE SCALE X Y WIDTH HEIGHT WHAT
      the one-pixel frame of the logical rectangle is, at that scale, as
      wide on every side: the scale rounded, in device pixels
  looks_check.py icon XPROP_OUTPUT PNG...
      every picture of _NET_WM_ICON has only the drawings' colours, and
      one of them is 32 pixels wide

Contrast is the ratio readability guidelines use: 1 for one colour, 21 for
black on white. Pixels are read through ImageMagick's convert.
"""

import subprocess
import sys

EDGE_SHADES = {(255, 255, 255), (159, 159, 159)}


class Picture:
    def __init__(self, path, channels="rgb"):
        size = subprocess.run(["convert", path, "-format", "%w %h", "info:"],
                              check=True, capture_output=True, text=True).stdout.split()
        self.width, self.height = int(size[0]), int(size[1])
        self.channels = len(channels)
        self.data = subprocess.run(["convert", path, "-depth", "8", channels + ":-"],
                                   check=True, capture_output=True).stdout

    def at(self, x, y):
        i = (y * self.width + x) * self.channels
        return tuple(self.data[i:i + self.channels])

    def colours(self):
        step = self.channels
        return {tuple(self.data[i:i + step]) for i in range(0, len(self.data), step)}


def luminance(rgb):
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = rgb[:3]
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b)


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def check_contrast(path, x, y, w, h, bx, by, least, what):
    picture = Picture(path)
    back = picture.at(bx, by)
    strongest = max(contrast(picture.at(px, py), back)
                    for py in range(y, y + h) for px in range(x, x + w))
    if strongest < least:
        fail(f"{what}: contrast {strongest:.2f}:1 against {back}, less than {least}:1")
    print(f"{what}: {strongest:.2f}:1")


def check_against(path, x, y, bx, by, least, what):
    picture = Picture(path)
    ratio = contrast(picture.at(x, y), picture.at(bx, by))
    if ratio < least:
        fail(f"{what}: {picture.at(x, y)} on {picture.at(bx, by)} is {ratio:.2f}:1, less than {least}:1")
    print(f"{what}: {ratio:.2f}:1")


def check_dark(path, x, y, what):
    # The middle colour of a patch, so that a stroke of text in it does not count.
    picture = Picture(path)
    patch = sorted((picture.at(px, py) for py in range(y - 7, y + 8) for px in range(x - 7, x + 8)),
                   key=luminance)
    colour = patch[len(patch) // 2]
    if luminance(colour) > 0.2:
        fail(f"{what}: {colour} is not dark: the scheme is not in effect")
    print(f"{what}: {colour}, dark")


def check_drawn(path, ex, ey, ix, iy, fx, fy):
    picture = Picture(path)
    if picture.at(ex, ey) == picture.at(ix, iy) or picture.at(fx, fy) == (0, 0, 0):
        fail("not drawn yet")


def check_written(path, x, y, w, h, bx, by):
    picture = Picture(path)
    back = picture.at(bx, by)
    if back == (0, 0, 0) or all(picture.at(px, py) == back for py in range(y, y + h) for px in range(x, x + w)):
        fail("nothing drawn yet")


def edge_run(picture, start, step):
    """From outside the frame inwards: skips what is not an edge shade (up
    to a few pixels), then counts the pixels of the one shade it meets."""
    x, y = start
    for _ in range(8):
        if picture.at(x, y) in EDGE_SHADES:
            break
        x, y = x + step[0], y + step[1]
    else:
        return 0, None
    shade, run = picture.at(x, y), 0
    while 0 <= x < picture.width and 0 <= y < picture.height and picture.at(x, y) == shade:
        run, x, y = run + 1, x + step[0], y + step[1]
    return run, shade


def check_edges(path, scale, x, y, w, h, what):
    picture = Picture(path)
    wanted = max(1, int(scale + 0.5))
    left, top, right, bottom = x * scale, y * scale, (x + w) * scale, (y + h) * scale
    mid_x, mid_y = int((left + right) / 2), int((top + bottom) / 2)
    sides = {
        "left": edge_run(picture, (int(left) - 3, mid_y), (1, 0)),
        "top": edge_run(picture, (mid_x, int(top) - 3), (0, 1)),
        "right": edge_run(picture, (int(right) + 3, mid_y), (-1, 0)),
        "bottom": edge_run(picture, (mid_x, int(bottom) + 3), (0, -1)),
    }
    widths = {side: run for side, (run, _) in sides.items()}
    if set(widths.values()) != {wanted}:
        fail(f"{what} at scale {scale}: edges {widths} device pixels wide, not {wanted} on every side")
    print(f"{what} at scale {scale}: every side {wanted} device pixels")


def check_icon(xprop_path, drawings):
    numbers = []
    with open(xprop_path) as output:
        text = output.read()
    for field in text.split("=", 1)[1].replace(",", " ").split():
        numbers.append(int(field))
    allowed = set()
    for path in drawings:
        for r, g, b, a in Picture(path, "rgba").colours():
            allowed.add((a << 24) | (r << 16) | (g << 8) | b if a else 0)
    sizes, i = [], 0
    while i + 2 <= len(numbers):
        w, h = numbers[i], numbers[i + 1]
        pixels = numbers[i + 2:i + 2 + w * h]
        i += 2 + w * h
        sizes.append(w)
        # A transparent pixel's colour channels say nothing.
        foreign = {p for p in pixels if (p if p >> 24 else 0) not in allowed}
        if foreign:
            fail(f"the {w} px icon has {len(foreign)} colours the drawings do not have "
                 f"({len(set(pixels))} colours in all)")
    if 32 not in sizes:
        fail(f"no 32 px icon among {sizes}")
    print(f"icons {sizes}: the drawings' colours only")


def main(args):
    command = args[0]
    if command == "contrast":
        path, *numbers, least, what = args[1:]
        check_contrast(path, *map(int, numbers), float(least), what)
    elif command == "against":
        path, *numbers, least, what = args[1:]
        check_against(path, *map(int, numbers), float(least), what)
    elif command == "dark":
        path, x, y, what = args[1:]
        check_dark(path, int(x), int(y), what)
    elif command == "drawn":
        check_drawn(args[1], *map(int, args[2:8]))
    elif command == "written":
        check_written(args[1], *map(int, args[2:8]))
    elif command == "edges":
        path, scale, *numbers, what = args[1:]
        check_edges(path, float(scale), *map(int, numbers), what)
    elif command == "icon":
        check_icon(args[1], args[2:])
    else:
        fail("unknown check " + command)


if __name__ == "__main__":
    main(sys.argv[1:])
