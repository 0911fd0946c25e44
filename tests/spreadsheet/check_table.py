"""The cells of the table the program saved, as LibreOffice Calc read them.

Every split's number, seconds and lap are numbers in their cells, its time
reads as the display showed it, and each lap is its split's seconds less the
split's before it in the same run (the run's start for the first). The laps
also agree with the presses as the X server stamped them (PRESSES, as
tests/support/xpresses writes them), within the hundredth each end of a lap
is cut to.

    check_table.py SPREADSHEET.fods PRESSES
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

TABLE = "{urn:oasis:names:tc:opendocument:xmlns:table:1.0}"
OFFICE = "{urn:oasis:names:tc:opendocument:xmlns:office:1.0}"
TEXT = "{urn:oasis:names:tc:opendocument:xmlns:text:1.0}"

# calc_table.sh's presses, counted from 1: Start, split, split, Stop, split
# (paused), Start, split, Stop, Reset, Start, split, Stop. Each split's lap
# runs between two of them: the paused split's is the time up to the Stop,
# and the one after the resume counts from the resume.
LAP_PRESSES = [(1, 2), (2, 3), (3, 4), (6, 7), (10, 11)]


def fail(message):
    print(f"spreadsheet: {message}", file=sys.stderr)
    sys.exit(1)


def cells(row):
    """(type, value, text) of each cell, repeated cells spelt out."""
    found = []
    for cell in row.iter(TABLE + "table-cell"):
        kind = cell.get(OFFICE + "value-type", "")
        value = cell.get(OFFICE + "value") or cell.get(OFFICE + "time-value") or ""
        text = "".join("".join(p.itertext()) for p in cell.iter(TEXT + "p"))
        found += [(kind, value, text)] * int(cell.get(TABLE + "number-columns-repeated", "1"))
    return found


def main():
    sheet = ElementTree.parse(sys.argv[1]).getroot().find(f".//{TABLE}table")
    rows = [cells(row)[:5] for row in sheet.iter(TABLE + "table-row")]
    rows = [row for row in rows if any(text for _, _, text in row)]
    header = [text for _, _, text in rows[0]]
    if header != ["Ereignis", "Nr.", "Zeit", "Sekunden", "Rundenzeit"]:
        fail(f"the header row reads {header}")
    events = [row[0][2] for row in rows[1:]]
    expected = ["Start", "Zwischenzeit", "Zwischenzeit", "Stop", "Zwischenzeit", "Start", "Zwischenzeit", "Stop",
                "Reset", "Start", "Zwischenzeit", "Stop"]
    if events != expected:
        fail(f"the rows are {events}")

    previous = 0.0
    laps = []
    for row in rows[1:]:
        event, number, time, seconds, lap = row
        if event[2] == "Reset":
            previous = 0.0
        if event[2] not in ("Zwischenzeit", "Stop"):
            continue
        if seconds[0] != "float":
            fail(f"the seconds of {event[2]} {time[2]} are not a number: {seconds}")
        value = float(seconds[1])
        # The time as the display shows it, HH:MM:SS,CC: Calc takes it for
        # a time of its own (shown in its profile's locale).
        if time[0] != "time":
            fail(f"the time {time} is not read as a time")
        match = re.fullmatch(r"PT(\d+)H(\d+)M([\d.]+)S", time[1])
        if not match or abs(int(match[1]) * 3600 + int(match[2]) * 60 + float(match[3]) - value) > 0.001:
            fail(f"the time {time[1]} and its seconds {value} differ")
        if event[2] == "Stop":
            continue
        if number[0] != "float" or lap[0] != "float":
            fail(f"the split {number} has its number or lap not as a number: {number}, {lap}")
        if abs(float(lap[1]) - (value - previous)) > 0.001:
            fail(f"split {number[1]}: lap {lap[1]}, but {value} - {previous}")
        laps.append(float(lap[1]))
        previous = value
    with open(sys.argv[2]) as heard:
        stamps = [int(line.split()[1]) for line in heard if line.startswith("press ")]
    # Each end of a lap is a time cut to its hundredth, each stamp a whole
    # millisecond: a lap lies within 11 ms of its presses' distance.
    expected = [(stamps[to - 1] - stamps[since - 1]) / 1000 for since, to in LAP_PRESSES]
    if len(laps) != len(expected):
        fail(f"found {len(laps)} laps")
    for got, distance in zip(laps, expected):
        if abs(got - distance) > 0.011:
            fail(f"the laps {laps} do not agree with the presses' distances {expected}")
    print(f"spreadsheet: {len(rows) - 1} rows read by LibreOffice Calc, laps {laps} as numbers, "
          f"the presses' distances {expected}")


main()
