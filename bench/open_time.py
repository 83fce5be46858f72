#!/usr/bin/env python3
"""How long "open" keeps the window busy for a file of a given size: from the
click on "open" to the message box, in the real program under Xvfb. Prints a
Markdown table; asserts nothing.

    open_time.py NAME EXE [NAME EXE ...] [--sizes BYTES,BYTES,...] [--runs N]
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import e2e  # noqa: E402

PAGE = (b"c-e-g-bba-c-e-g-f-a-c-ebg-b-d-f-" * 4 + b",10,29,20,24" * 4 + b"\r\n")

# The page, then filler up to the size: one long line (in UTF-8, or in bytes
# that are not, which are decoded twice), or empty lines (the most lines a
# file of that size can have).
KINDS = {"one line": b"7", "one line, not UTF-8": b"\xe9", "line breaks": b"\n"}


def fill(path, size, filler):
    with open(path, "wb") as file:
        file.write(PAGE)
        block = filler * (1 << 20)
        left = size - len(PAGE)
        while left > 0:
            file.write(block[:left])
            left -= len(block)


def peak_kb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def time_open(program, name):
    program.type_into("Edit20", name)
    start = time.monotonic()
    program.click("open")
    box = e2e.wait_for("a message box", lambda: (program.other_windows() or [None])[0],
                       timeout=600)
    elapsed = time.monotonic() - start
    program.desktop.xdotool("windowactivate", "--sync", box)
    program.desktop.keys("Return")
    e2e.wait_for("the message box to close", lambda: not program.other_windows())
    return elapsed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("programs", nargs="+")
    parser.add_argument("--sizes", default="178,1048576,4194304,4194305,16777216,67108864")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]
    pairs = list(zip(args.programs[::2], args.programs[1::2]))
    root = tempfile.mkdtemp(prefix="zarvane-open-")
    print("| program | file | size | open to message, each run | peak memory after |")
    print("|---|---|---|---|---|")
    try:
        with e2e.Desktop(root) as desktop:
            for name, exe in pairs:
                session = e2e.Session(desktop, exe, root, None, root)
                try:
                    program = session.start(name)
                    for kind, filler in KINDS.items():
                        for size in sizes:
                            path = program.path("big.txt")
                            fill(path, size, filler)
                            times = [time_open(program, "big.txt") for _ in range(args.runs)]
                            os.remove(path)
                            print("| %s | %s | %d bytes | %s | %.0f MB |" % (
                                name, kind, size, ", ".join("%.2f s" % t for t in times),
                                peak_kb(program.process.pid) / 1024), flush=True)
                    program.close()
                    program.exit_status(timeout=60)
                finally:
                    session.end()
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
