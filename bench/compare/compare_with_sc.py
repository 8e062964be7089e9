#!/usr/bin/env python3
"""Tavlekalk beside the UNIX spreadsheet sc (Debian package sc) on the same sheets.

Both programs run in a pseudo-terminal of 80 x 25 with TERM=xterm-256color. For each sheet the
script counts the bytes each sends to the terminal for one cursor step (right and left in
turn), for the steps down that scroll the window by a row, and for 1,000 steps down typed ahead
(written at once, as a held key delivers them), and times sc's recalculation (whole-process CPU
time of sc -q with and without 200 recalc commands, one iteration each) beside Tavlekalk's own
(printed by write_comparison_sheets with the share of formula cells whose value differs from
the one above). A measuring aid, not a test: it waits for quiet spells of real time.

    python3 bench/compare/compare_with_sc.py [BUILD_DIR]
"""
import fcntl
import os
import pty
import re
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios

QUIET = 0.5  # seconds without output that end a key's update


def sc_formula(formula):
    """Our formula in sc's syntax: rows from 0, ranges summed, functions with @."""
    ref = r"([A-Z]{1,2})([0-9]+)"

    def range_sum(m):
        return "@sum(%s%d:%s%d)" % (m.group(1), int(m.group(2)) - 1, m.group(3), int(m.group(4)) - 1)

    text = re.sub(ref + ":" + ref, range_sum, formula)
    while "ROUND(" in text:  # ROUND(x) rounds to a whole number
        start = text.index("ROUND(")
        end, depth = start + 6, 1
        while depth:
            depth += {"(": 1, ")": -1}.get(text[end], 0)
            end += 1
        text = text[:start] + "@round(" + text[start + 6:end - 1] + ",0)" + text[end:]
    for name in ("SQRT", "ABS", "LN", "SIN", "ATAN"):
        text = re.sub(r"(?<![A-Z@])" + name + r"\(", "@" + name.lower() + "(", text)
    pieces = re.split(r"(@sum\([^)]*\))", text)
    return "".join(p if p.startswith("@sum(") else
                   re.sub(r"(?<![A-Za-z@])" + ref, lambda m: "%s%d" % (m.group(1), int(m.group(2)) - 1), p)
                   for p in pieces)


def write_sc_sheet(cells_path, sc_path, recalcs=0):
    with open(cells_path) as cells, open(sc_path, "w") as out:
        out.write("set iterations = 1\n")
        for line in cells:
            column, row, content = line.rstrip("\n").split(" ", 2)
            value = sc_formula(content[1:]) if content.startswith("=") else content
            out.write("let %s%d = %s\n" % (column, int(row) - 1, value))
        out.write("recalc\n" * recalcs)


def run_keys(argv, keys, cwd, at_once=False):
    """The bytes the program sends after each key, each key once the previous update is done;
    at_once: all keys written together, and the bytes sent for all of them."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.environ["TERM"] = "xterm-256color"
        os.execvp(argv[0], argv)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

    def drain(quiet):
        data = b""
        while select.select([fd], [], [], quiet)[0]:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            data += chunk
        return data

    drain(3 * QUIET)
    sent = []
    if at_once:
        os.write(fd, b"".join(keys))
        sent.append(len(drain(QUIET)))
    for key in [] if at_once else keys:
        os.write(fd, key)
        sent.append(len(drain(QUIET)))
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    os.close(fd)
    return sent


def byte_counts(argv, right, left, down, cwd):
    steps = run_keys(argv, [right, left] * 4, cwd)[1:]  # the first also leaves the start
    downs = run_keys(argv, [down] * 28, cwd)
    scrolls = downs[-8:]  # the window has reached its bottom row by then
    held = run_keys(argv, [down] * 1000, cwd, at_once=True)[0]
    return statistics.mean(steps), statistics.mean(scrolls), held


def sc_seconds_per_recalc(cells_path, work):
    times = []
    for recalcs in (0, 200):
        path = os.path.join(work, "t.sc")
        write_sc_sheet(cells_path, path, recalcs)
        best = None
        for _ in range(5):
            start = os.times()
            subprocess.run(["sc", "-q", path], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            end = os.times()
            cpu = (end.children_user - start.children_user) + (end.children_system - start.children_system)
            best = cpu if best is None else min(best, cpu)
        times.append(best)
    return (times[1] - times[0]) / 200


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    program = os.path.abspath(os.path.join(build, "tavlekalk"))
    writer = os.path.abspath(os.path.join(build, "bench", "write_comparison_sheets"))
    if shutil.which("sc") is None:
        sys.exit("sc is not installed (apt-get install sc)")
    work = tempfile.mkdtemp(prefix="tavlekalk-sc-")
    ours = {fields[0]: fields[1:] for fields in
            (line.split() for line in
             subprocess.run([writer, work], check=True, capture_output=True, text=True).stdout.splitlines())}
    print("sheet              differing  bytes/step (ours, sc)  bytes/scroll (ours, sc)"
          "  bytes/1000 held (ours, sc)  ms/recalc (ours, sc)")
    for name in ("empty", "random", "copied", "range_abs_sqrt", "column_sums", "simple_references"):
        cells = os.path.join(work, name + ".cells")
        sc_sheet = os.path.join(work, name + ".sc")
        write_sc_sheet(cells, sc_sheet)
        row = "%-20s %6.3f  " % (name, float(ours[name][1]))
        our = byte_counts([program, name], b"\x1b[C", b"\x1b[D", b"\x1b[B", work)
        sc = byte_counts(["sc", sc_sheet], b"l", b"h", b"j", work)
        row += "%8.1f %8.1f     %8.1f %8.1f       %8d %8d     " % (our[0], sc[0], our[1], sc[1], our[2], sc[2])
        if name != "empty":
            row += "%8.3f %8.3f" % (float(ours[name][0]), 1000 * sc_seconds_per_recalc(cells, work))
        print(row, flush=True)
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
