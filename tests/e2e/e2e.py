#!/usr/bin/env python3
"""Uses a built executable the way a person does: under Xvfb and openbox,
clicking at the controls' places, typing, picking from drop-downs, answering
message boxes, and listening to what "play" sends to ALSA."""

import argparse
import array
import math
import os
import re
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from cases import SKIPPED, Failure, check, run_case, start_program  # noqa: E402

TITLE = "Zarvane ver1.0"
WAIT = 30  # seconds for anything the program should do at once

# Client-area places (left, top, width, height) of the controls the cases
# use; both forms put these at the same place.
PLACES = {
    "Edit20": (40, 8, 294, 21),
    "open": (340, 8, 75, 25),
    "save": (421, 8, 75, 25),
    "ComboBox1": (40, 56, 100, 21),
    "Edit1": (40, 83, 100, 21),
    "tempo": (119, 346, 66, 21),
    "accidental": (200, 346, 66, 21),
    "make": (280, 345, 75, 25),
    "play": (361, 345, 75, 25),
}
CHORDS = ["C", "Cm", "Db C#", "Dbm C#m", "D", "Dm", "Eb D#", "Ebm D#m", "E", "Em", "F", "Fm",
          "Gb F#", "Gbm F#m", "G", "Gm", "Ab G#", "Abm G#m", "A", "Am", "Bb A#", "Bbm A#m", "B",
          "Bm"]
NOTE_HZ = {"c-": 523, "c#": 554, "db": 554, "d-": 587, "d#": 622, "eb": 622, "e-": 659,
           "f-": 698, "f#": 740, "gb": 740, "g-": 784, "g#": 831, "ab": 831, "a-": 880,
           "a#": 932, "bb": 932, "b-": 988, "C-": 1047}
COUNT_IN_HZ = 349
# For the sanitizer build of Kestrum: leaks that belong to system libraries.
LSAN_SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")

# The default device of the program's ALSA: a WAV file of everything played,
# over a device that takes any stream.
ALSA_CONFIG = """\
pcm.!default {
    type file
    slave.pcm { type null }
    file "%s"
    format "wav"
}
"""

# Prints XGrabPointer's answer for the root window: 0 when it could grab the
# pointer, 1 when another client holds it.
POINTER_GRAB = """
import ctypes
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XGrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_int, ctypes.c_int, ctypes.c_ulong, ctypes.c_ulong,
                           ctypes.c_ulong]
x.XUngrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if display:
    print(x.XGrabPointer(display, x.XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0))
    x.XUngrabPointer(display, 0)
    x.XCloseDisplay(display)
"""


def wait_for(what, probe, timeout=WAIT):
    """Polls probe() until it gives something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.05)


def authority_entry(cookie):
    """An X authority file entry that gives `cookie` for every display of
    this machine (family FamilyWild, no address, no display number)."""
    def counted(data):
        return len(data).to_bytes(2, "big") + data
    return (0xFFFF).to_bytes(2, "big") + counted(b"") + counted(b"") + counted(
        b"MIT-MAGIC-COOKIE-1") + counted(cookie)


class Desktop:
    """A private X server with a window manager, so that windows have frames
    and Alt+F4 closes them as on a person's desktop. Only clients that hold
    its cookie get in, so a client of another test that still has this
    display number from an earlier server cannot connect to it."""

    def __init__(self, home):
        self.home = home

    def __enter__(self):
        try:
            return self.start()
        except BaseException:
            self.__exit__()
            raise

    def start(self):
        cookie = os.path.join(self.home, "xauthority")
        with open(cookie, "wb") as file:
            file.write(authority_entry(os.urandom(16)))
        read_end, write_end = os.pipe()
        # -displayfd: the server takes the first display number no running
        # server holds and says which. -noreset: without it the server resets
        # when its last client leaves (a probe below, for one), dropping any
        # client that connects meanwhile.
        with open(os.path.join(self.home, "Xvfb.stderr"), "w") as log:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-auth", cookie, "-noreset", "-screen", "0",
                 "1024x768x24", "-nolisten", "tcp"], pass_fds=[write_end],
                stdout=subprocess.DEVNULL, stderr=log)
        os.close(write_end)
        with os.fdopen(read_end) as ready:
            number = ready.readline().strip()
        check(number, "Xvfb did not start")
        # A person's session: no Qt settings from the caller's environment.
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
        runtime = os.path.join(self.home, "runtime")
        os.mkdir(runtime, 0o700)
        self.env.update(DISPLAY=":" + number, XAUTHORITY=cookie, HOME=self.home,
                        XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        LSAN_OPTIONS="suppressions=%s:print_suppressions=0" % LSAN_SUPPRESSIONS)

        def answers():
            check(self.xvfb.poll() is None, "Xvfb ended on display :" + number)
            probe = subprocess.run(["xdpyinfo"], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, timeout=WAIT, env=self.env)
            return probe.returncode == 0
        wait_for("display :%s to answer" % number, answers)

        # openbox runs the --startup command once it has started, right before
        # it handles its first event. A window mapped earlier, while it still
        # starts (it already claims the display by then), may never be shown.
        log = os.path.join(self.home, "openbox.stderr")
        started = os.path.join(self.home, "openbox-started")
        with open(log, "w") as output:
            self.wm = subprocess.Popen(["openbox", "--startup", "touch " + shlex.quote(started)],
                                       env=self.env, stdout=output, stderr=output)

        def running():
            if self.wm.poll() is not None:
                with open(log) as output:
                    raise Failure("openbox ended: " + output.read())
            return os.path.exists(started)
        wait_for("openbox", running)
        return self

    def __exit__(self, *_):
        for process in (getattr(self, "wm", None), getattr(self, "xvfb", None)):
            if process:
                process.terminate()
                process.wait(timeout=WAIT)

    def x(self, *command):
        """Runs an X client; its output, also when it fails (xdotool search
        finding nothing, for one)."""
        done = subprocess.run(command, capture_output=True, text=True, timeout=WAIT, env=self.env)
        return done.stdout

    def xdotool(self, *arguments):
        return self.x("xdotool", *arguments)

    def geometry(self, window):
        """Absolute left and top, width and height of a window."""
        info = self.x("xwininfo", "-id", window)
        fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        return tuple(int(fields[key]) for key in (
            "Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

    def frame(self, window):
        """The window manager's frame around a window: its top ancestor."""
        while True:
            parent = self.x("xwininfo", "-children", "-id", window).split("Parent window id: ")[1]
            if "(the root window)" in parent.splitlines()[0]:
                return window
            window = parent.split()[0]

    def click(self, x, y):
        self.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")

    def pointer_free(self):
        """Whether no client holds the pointer: a grab of our own succeeds
        (and is let go at once)."""
        return self.x(sys.executable, "-c", POINTER_GRAB).strip() == "0"

    def keys(self, *names):
        self.xdotool("key", "--clearmodifiers", *names)

    def grab(self, window):
        return subprocess.run(["import", "-window", window, "png:-"], capture_output=True,
                              timeout=WAIT, env=self.env).stdout

    def screenshot(self, window, path, unlike=b""):
        """Keeps a picture of a window once it has stopped changing and shows
        something else than `unlike`."""
        def settled():
            first, second = self.grab(window), self.grab(window)
            return first if first == second != unlike else None
        image = wait_for("a settled picture of the window", settled)
        with open(path, "wb") as file:
            file.write(image)


class Program:
    """One run of the executable in its own empty folder, its sound going to
    a WAV file through a private ALSA configuration."""

    def __init__(self, desktop, exe, root, name, args=(), env=None):
        """env: variables to set for the program, besides the desktop's and
        the ALSA configuration that records to self.wav."""
        self.desktop = desktop
        self.folder = os.path.join(root, name)
        sound = os.path.join(root, name + "-sound")
        os.makedirs(self.folder)
        os.makedirs(sound)
        self.wav = os.path.join(sound, "capture.wav")
        config = os.path.join(sound, "asound.conf")
        with open(config, "w") as file:
            file.write(ALSA_CONFIG % self.wav)
        self.log = os.path.join(root, name + ".stderr")
        env = {**desktop.env, "ALSA_CONFIG_PATH": config, **(env or {})}
        with open(self.log, "w") as log:
            self.process = start_program([exe, *args], cwd=self.folder, stdout=log, stderr=log,
                                         env=env)
        self.window = None

    def wait_for_window(self):
        def shown():
            status = self.process.poll()
            if status is not None:
                raise Failure("the program ended at start with status %d" % status)
            found = self.desktop.xdotool("search", "--onlyvisible", "--name", "^%s$" % TITLE)
            return found.split()[0] if found.split() else None
        self.window = wait_for("the window titled " + TITLE, shown)

    def path(self, name):
        return os.path.join(self.folder, name)

    def click(self, control, at=0.5):
        """Clicks a control at `at` of its width, at half its height."""
        x0, y0, _, _ = self.desktop.geometry(self.window)
        left, top, width, height = PLACES[control]
        self.desktop.click(x0 + left + int(width * at), y0 + top + height // 2)

    def other_windows(self):
        found = self.desktop.xdotool("search", "--onlyvisible", "--pid", str(self.process.pid))
        return [w for w in found.split() if w != self.window]

    def new_window(self, what):
        return wait_for(what, lambda: (self.other_windows() or [None])[0])

    def type_into(self, control, text, delay=20):
        self.click(control)
        self.desktop.keys("ctrl+a")
        self.desktop.xdotool("type", "--delay", str(delay), text)

    def pick_with_keys(self, control, index):
        """Picks entry `index` of a selector that shows entry 0, with the arrow keys."""
        self.click(control)
        self.desktop.keys(*["Down"] * index)

    def pick_with_mouse(self, control, index, count):
        """Opens a selector's list with its arrow and clicks entry `index` of `count`."""
        self.click(control, at=0.9)
        popup = self.new_window("the drop-down list of " + control)
        left, top, _, height = self.desktop.geometry(popup)
        self.desktop.click(left + 10, top + int(height * (index + 0.5) / count))
        wait_for("the drop-down list to close", lambda: not self.other_windows())
        # The list is taken off the screen before it lets the mouse go; a
        # click in between would go to the list that is no longer there.
        wait_for("the drop-down list to let the mouse go", self.desktop.pointer_free)

    def message(self, screenshot=None):
        """Waits for the message box that the last action showed and answers it
        with Return. Its width tells a short text from a long one."""
        box = self.new_window("a message box")
        self.desktop.xdotool("windowactivate", "--sync", box)
        if screenshot:
            self.desktop.screenshot(box, screenshot)
        _, _, width, _ = self.desktop.geometry(box)
        self.desktop.keys("Return")
        wait_for("the message box to close", lambda: not self.other_windows())
        return width

    def save_as(self, name):
        """Saves under `name`; the file's bytes."""
        self.type_into("Edit20", name)
        self.click("save")
        self.message()
        check(os.path.exists(self.path(name)), "save showed a message but wrote no " + name)
        with open(self.path(name), "rb") as file:
            return file.read()

    def open(self, name, screenshot=None):
        """Opens `name`; the width of the message box it showed."""
        self.type_into("Edit20", name)
        self.click("open")
        return self.message(screenshot)

    def close(self):
        """Alt+F4, as a person closes a window, once the window answers."""
        self.desktop.xdotool("windowactivate", "--sync", self.window)
        self.desktop.keys("alt+F4")

    def exit_status(self, timeout=WAIT):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end within %d s of closing" % timeout)

    def close_with_success(self):
        self.close()
        status = self.exit_status()
        check(status == 0, "closing the window ended the program with status %d" % status)


class Session:
    """What a case gets: the desktop, the executable, fixtures and a place for
    artefacts. Programs it started and left running are ended with it."""

    def __init__(self, desktop, exe, root, fixtures, artifacts):
        self.desktop, self.exe, self.root = desktop, exe, root
        self.fixtures, self.artifacts = fixtures, artifacts
        self.programs = []

    def start(self, name="run", args=(), env=None):
        program = Program(self.desktop, self.exe, self.root, name, args, env)
        self.programs.append(program)
        program.wait_for_window()
        return program

    def fixture(self, name):
        with open(os.path.join(self.fixtures, name), "rb") as file:
            return file.read()

    def put(self, program, fixture, name):
        with open(program.path(name), "wb") as file:
            file.write(self.fixture(fixture))

    def artifact(self, name):
        return os.path.join(self.artifacts, os.path.basename(self.exe) + "-" + name)

    def end(self):
        for program in self.programs:
            if program.process.poll() is None:
                program.process.kill()
                program.process.wait()


# --- the data file -------------------------------------------------------------

def page_of(data):
    """Bar lines and chord fields of a saved data file, after checking its shape."""
    check(data.endswith(b"\r\n") and data.count(b"\n") == 1 and data.count(b"\r") == 1,
          "the data file is not one line ended by CR LF: %r" % data)
    line = data[:-2].decode("ascii")
    check(len(line) == 176, "the data file's line has %d characters, not 176: %r" % (
        len(line), line))
    chords = line[128:].split(",")[1:]
    check(len(chords) == 16 and all(len(c) == 2 for c in chords), "chord fields: " + line[128:])
    return [line[8 * n:8 * n + 8] for n in range(16)], chords


def notes_of(text):
    return [text[i:i + 2] for i in range(0, len(text) - 1, 2)]


def check_notes(bars, allowed, what):
    for bar in bars:
        check(len(bar) == 8 and set(notes_of(bar)) <= set(allowed),
              "a bar holds %r, not four notes of %s (%s)" % (bar, allowed, what))


# --- the sound -------------------------------------------------------------------

def read_wav(path):
    """The samples of a 16-bit mono WAV file as floats, and its rate."""
    try:
        with wave.open(path, "rb") as file:
            check(file.getnchannels() == 1 and file.getsampwidth() == 2,
                  "the stream has %d channels of %d bytes, not one of 16-bit samples" % (
                      file.getnchannels(), file.getsampwidth()))
            data = file.readframes(file.getnframes())
            rate = file.getframerate()
    except (wave.Error, EOFError) as error:
        raise Failure("no WAV in %s: %s" % (path, error))
    samples = array.array("h")
    samples.frombytes(data)
    return [v / 32768.0 for v in samples], rate


def fade_crossing(x, omega, fit_from, fit_to, walk_from, step):
    """Where a tone's fade passes half its level, to a fraction of a frame.
    The sine is fitted where the tone is steady; dividing the samples by the
    fit gives the fade itself, which is then walked from `walk_from` in
    direction `step` until it falls below one half."""
    ss = cc = sc = xs = xc = 0.0
    for n in range(fit_from, fit_to):
        s, c = math.sin(omega * n), math.cos(omega * n)
        ss, cc, sc, xs, xc = ss + s * s, cc + c * c, sc + s * c, xs + x[n] * s, xc + x[n] * c
    det = ss * cc - sc * sc
    p, q = (xs * cc - xc * sc) / det, (xc * ss - xs * sc) / det
    level = math.hypot(p, q)
    n, last = walk_from, None
    while 0 < n < len(x) - 1 and abs(walk_from - n) < len(x):
        model = p * math.sin(omega * n) + q * math.cos(omega * n)
        if abs(model) >= 0.3 * level:
            fade = x[n] / model
            if fade < 0.5 and last:
                return n + (last[0] - n) * (0.5 - fade) / (last[1] - fade)
            last = (n, fade)
        n += step
    raise Failure("a tone does not fade out")


def check_tones(x, rate, wanted, frames):
    """Checks that x holds the tones `wanted` (Hz), each `frames` long, back to
    back after silence, and nothing after them; returns the first frame of
    the first tone. Each tone is found by walking out from its middle to the
    points where its fades pass half its level. All tones fade alike, so
    those points must lie exactly `frames` apart from tone to tone, and
    equally far apart within each tone."""
    lead = next((n for n, v in enumerate(x) if v != 0), None)
    check(lead is not None, "the WAV holds only silence")
    ups, downs, levels = [], [], []
    for k, hz in enumerate(wanted, 1):
        omega = 2 * math.pi * hz / rate
        two_sin = 2 * math.sin(omega)

        # Of a steady sine, x[n] and (x[n+1] - x[n-1]) / (2 sin w) are its
        # level times the sine and the cosine of its phase.
        def envelope(n):
            return math.hypot(x[n], (x[n + 1] - x[n - 1]) / two_sin) if 0 < n < len(x) - 1 else 0

        middle = lead + (k - 1) * frames + frames // 2
        check(middle + frames // 4 < len(x), "the sound ends before tone %d of %d" % (
            k, len(wanted)))
        level = sorted(envelope(n) for n in range(middle - 500, middle + 500))[500]
        check(level > 0.01, "tone %d (%d Hz) is silent" % (k, hz))
        up, down = middle, middle
        while envelope(up - 1) >= level / 2:
            up -= 1
        while envelope(down + 1) >= level / 2:
            down += 1
        # Fades are short: the tone is steady for all but 20 ms of it.
        steady = rate // 50
        check(down - up >= frames - steady, "tone %d (%d Hz) sounds for only %d of %d frames" % (
            k, hz, down - up, frames))
        rising = [n + x[n] / (x[n] - x[n + 1])
                  for n in range(up + steady, down - steady) if x[n] < 0 <= x[n + 1]]
        measured = (len(rising) - 1) * rate / (rising[-1] - rising[0]) if len(rising) > 2 else 0
        check(abs(measured - hz) <= 2, "tone %d sounds %.1f Hz, not %d Hz" % (k, measured, hz))
        ups.append(fade_crossing(x, omega, up + steady, up + 2 * steady, up + steady, -1))
        downs.append(fade_crossing(x, omega, down - 2 * steady, down - steady, down - steady, 1))
        levels.append(level)
    # From one frame to the next a sine moves by at most 2 sin(pi f / rate)
    # of its level; a larger step is a click.
    allowed = max(levels) * 2 * math.sin(math.pi * max(wanted) / rate) * 1.1 + 4 / 32768
    step, at = max((abs(x[n + 1] - x[n]), n) for n in range(len(x) - 1))
    check(step <= allowed, "a click at frame %d: a step of %.4f where a sine moves %.4f" % (
        at, step, allowed))
    for k in range(1, len(wanted)):
        for name, places in (("starts", ups), ("ends", downs)):
            late = places[k] - places[k - 1] - frames
            check(abs(late) < 0.25, "tone %d %s %+.2f frames off the %d-frame grid" % (
                k + 1, name, late, frames))
    start = round((ups[0] + downs[0] - frames + 1) / 2)
    end = start + len(wanted) * frames
    check(not any(x[:max(start - 1, 0)]), "sound before the first tone (at frame %d)" % start)
    check(not any(x[end + 1:]), "sound after the last tone (which ends at frame %d)" % end)
    return start


# --- the cases -------------------------------------------------------------------

def case_start(session):
    """Arguments that would steer Qt change nothing: the window is on the X
    server at its size. The close button in its frame ends it with 0."""
    desktop = session.desktop
    program = session.start(args=["-platform", "offscreen", "-style", "windows",
                                  "-geometry", "100x100+0+0"])
    _, client_top, width, height = desktop.geometry(program.window)
    check((width, height) == (537, 378), "the client area is %dx%d, not 537x378" % (width, height))
    check(not os.listdir(program.folder), "the program wrote into its folder at start")
    # openbox's close button is the last one at the right of the title bar.
    left, top, frame_width, _ = desktop.geometry(desktop.frame(program.window))
    desktop.click(left + frame_width - 12, top + (client_top - top) // 2)
    status = program.exit_status()
    check(status == 0, "closing the window ended the program with status %d" % status)


def make_and_save(program, screenshot=None):
    before = program.desktop.grab(program.window) if screenshot else None
    program.click("make")
    if screenshot:
        program.desktop.screenshot(program.window, screenshot, unlike=before)
    return program.save_as("data.txt")


def case_road(session):
    """Am in bar 1, make, save: the data file of the road of one request."""
    program = session.start()
    program.pick_with_keys("ComboBox1", CHORDS.index("Am"))
    bars, chords = page_of(make_and_save(program, session.artifact("after-make.png")))
    check_notes(bars[:1], ["a-", "c-", "e-", "g-"], "Am")
    check(chords[0] == "29", "chord field 1 is %r, not 29" % chords[0])
    check_notes(bars[1:], ["c-", "e-", "g-", "bb"], "C with flats")
    check(chords[1:] == ["10"] * 15, "chord fields 2 to 16: %r" % chords[1:])
    program.close_with_success()


def case_twice(session):
    """Two runs make the same page."""
    saved = []
    for name in ("first", "second"):
        program = session.start(name)
        saved.append(make_and_save(program))
        program.close_with_success()
    page_of(saved[0])
    check(saved[0] == saved[1], "two runs saved different pages:\n%r\n%r" % tuple(saved))


def case_sharps(session):
    """'#' then make: sharps and no flats."""
    program = session.start()
    program.pick_with_mouse("accidental", 1, 2)
    bars, _ = page_of(make_and_save(program))
    check_notes(bars, ["c-", "e-", "g-", "a#"], "C with sharps")
    check("a#" in "".join(bars), "no sharp in the 64 notes of C7: %r" % bars)
    program.close_with_success()


def case_open_save(session):
    """A prepared page, opened and saved under another name, comes back byte
    for byte."""
    program = session.start()
    session.put(program, "page.txt", "data.txt")
    program.open("data.txt")
    check(program.save_as("copy.txt") == session.fixture("page.txt"),
          "the page saved again differs from the file opened")
    program.close_with_success()


def case_play(session):
    """A prepared page played at tempo 120: the count-in, then its notes in
    order, 500 ms each, back to back."""
    program = session.start()
    session.put(program, "page.txt", "data.txt")
    program.open("data.txt")
    program.pick_with_mouse("tempo", 3, 4)
    program.click("play")
    # The window answers only after the last note, so the close waits for it.
    program.close()
    status = program.exit_status(timeout=120)
    check(status == 0, "closing the window ended the program with status %d" % status)
    check(os.path.exists(program.wav), "nothing reached ALSA (the program's output follows)")
    page = session.fixture("page.txt")[:128].decode("ascii")
    wanted = [COUNT_IN_HZ] * 4 + [NOTE_HZ[note] for note in notes_of(page)]
    x, rate = read_wav(program.wav)
    check(rate == 48000, "the stream runs at %d Hz, not 48000" % rate)
    start = check_tones(x, rate, wanted, rate // 2)
    print("%d tones of 500 ms after %d frames of silence" % (len(wanted), start))


def case_bad_files(session):
    """A missing file, and one whose fifth chord field is no integer: each
    shows a message longer than "Save OK!" and leaves the window as it was."""
    program = session.start()
    program.type_into("Edit20", "before.txt")
    program.click("make")
    program.click("save")
    short = program.message()
    with open(program.path("before.txt"), "rb") as file:
        before = file.read()
    page_of(before)
    session.put(program, "bad-chord.txt", "bad.txt")
    for name, what in (("missing.txt", "missing-file"), ("bad.txt", "bad-file")):
        width = program.open(name, session.artifact(what + "-message.png"))
        check(width > short, "opening %s showed no longer message than Save OK!" % name)
        after = program.save_as("after-" + name)
        check(after == before, "opening %s changed the window:\n%r\n%r" % (name, before, after))
    program.close_with_success()


# --- sound through a sound server ----------------------------------------------

class PulseAudio:
    """The private PulseAudio server of the sound tests, started in `folder`
    by tests/support/private-pulseaudio.sh: a null sink recorded as raw 16-bit
    mono at 48 kHz. self.env is what a program needs to reach it: ALSA's
    default device through the pulse plugin of the program's own
    architecture, as on a PulseAudio or PipeWire desktop."""

    RATE = 48000
    SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support",
                          "private-pulseaudio.sh")

    def __init__(self, folder):
        self.folder = folder
        self.raw = os.path.join(folder, "capture.raw")

    def __enter__(self):
        try:
            started = subprocess.run(["bash", self.SCRIPT, "start", self.folder],
                                     capture_output=True, text=True, timeout=3 * WAIT)
        except subprocess.TimeoutExpired:
            self.__exit__()
            raise Failure("the private PulseAudio did not start in %d s" % (3 * WAIT))
        check(started.returncode == 0, "the private PulseAudio did not start:\n" + started.stderr)
        self.env = dict(line.split("=", 1) for line in started.stdout.splitlines())
        return self

    def __exit__(self, *_):
        subprocess.run(["bash", self.SCRIPT, "stop", self.folder], timeout=2 * WAIT)

    def samples(self):
        with open(self.raw, "rb") as file:
            data = file.read()
        samples = array.array("h")
        samples.frombytes(data[:len(data) // 2 * 2])
        return samples


def pitch(x, start, end, rate):
    """The frequency of a steady tone in x[start:end], from its rising zero
    crossings, and its peak level."""
    rising = [n for n in range(start, end - 1) if x[n] < 0 <= x[n + 1]]
    if len(rising) < 3:
        return 0.0, 0
    return (len(rising) - 1) * rate / (rising[-1] - rising[0]), max(map(abs, x[start:end]))


def case_pulse(session):
    """Play through a PulseAudio server, the program's ALSA reaching it
    through the pulse plugin of its own architecture: the recording holds
    the count-in and the page's first bar, each 500 ms at tempo 120."""
    root = os.path.join(session.root, "pulse")
    os.makedirs(root)
    with PulseAudio(root) as pulse:
        program = session.start(env=pulse.env)
        session.put(program, "page.txt", "data.txt")
        program.open("data.txt")
        program.pick_with_mouse("tempo", 3, 4)
        program.click("play")
        page = session.fixture("page.txt")[:8].decode("ascii")
        wanted = [COUNT_IN_HZ] * 4 + [NOTE_HZ[note] for note in notes_of(page)]
        rate, frames = pulse.RATE, pulse.RATE // 2

        def recorded():
            x = pulse.samples()
            first = next((n for n, v in enumerate(x) if abs(v) > 300), None)
            return (x, first) if first is not None and len(x) > first + (
                len(wanted) + 1) * frames else None
        x, first = wait_for("the recording of %d tones (the program's output follows)" % len(
            wanted), recorded, timeout=60)
    # Each tone measured in the middle half of its place, so that a short
    # stall of the server does not move it out.
    for k, hz in enumerate(wanted):
        start = first + k * frames + frames // 4
        heard, level = pitch(x, start, start + frames // 2, rate)
        check(level > 3000 and abs(heard - hz) <= 2, "tone %d sounds %.1f Hz at level %d, not"
              " %d Hz" % (k + 1, heard, level, hz))
    print("%d tones recorded from the sound server" % len(wanted))


# --- the window on the desktop --------------------------------------------------

RESOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src",
                         "resources")


def window_icons(desktop, window):
    """The window's _NET_WM_ICON as {(width, height): [ARGB pixels]}."""
    out = desktop.x("xprop", "-id", window, "-notype", "32c", "_NET_WM_ICON")
    check("=" in out, "the window has no icon: " + out.strip())
    values = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]
    icons = {}
    while len(values) >= 2:
        width, height = values[:2]
        icons[width, height] = values[2:2 + width * height]
        values = values[2 + width * height:]
    return icons


def case_window(session):
    """The window's class is the one its desktop entry names, and it shows the
    note icon: Kestrum's form carries it, Zarvane shows the program's icon."""
    desktop, name = session.desktop, os.path.basename(session.exe)
    program = session.start()
    with open(os.path.join(RESOURCES, "org.zarvane.%s.desktop" % name)) as file:
        entry = dict(line.strip().split("=", 1) for line in file if "=" in line)
    classes = re.findall(r'"([^"]*)"', desktop.x("xprop", "-id", program.window, "WM_CLASS"))
    check(classes[1:] == [entry.get("StartupWMClass")], "the window's class %s is not the %s"
          " of its desktop entry" % (classes, entry.get("StartupWMClass")))
    rgba = subprocess.run(["convert", os.path.join(RESOURCES, "zarvane-16.png"), "-depth", "8",
                           "rgba:-"], capture_output=True, check=True).stdout
    note = [a << 24 | r << 16 | g << 8 | b for r, g, b, a in zip(*[iter(rgba)] * 4)]
    icons = window_icons(desktop, program.window)
    check(icons.get((16, 16)) == note, "the window's icon is not the note (sizes %s)" % sorted(
        icons))


def screen_size(desktop):
    info = desktop.x("xwininfo", "-root")
    fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
    return int(fields["Width"]), int(fields["Height"])


def case_not_files(session):
    """Names that are no data file: /dev/zero and a FIFO nobody writes to are
    refused at once with a message, a FIFO stays one when saved to, and the
    message for a very long name fits on the screen. The window stays as it
    was throughout."""
    program = session.start()
    program.type_into("Edit20", "before.txt")
    program.click("make")
    program.click("save")
    program.message()
    with open(program.path("before.txt"), "rb") as file:
        before = file.read()
    page_of(before)
    os.mkfifo(program.path("fifo"))
    screen = screen_size(session.desktop)
    for name, button in (("/dev/zero", "open"), ("fifo", "open"), ("fifo", "save"),
                         ("n" * 8192, "open")):
        program.type_into("Edit20", name, delay=1 if len(name) > 100 else 20)
        program.click(button)
        box = program.new_window("the message for %s %s" % (button, name[:20]))
        left, top, width, height = session.desktop.geometry(session.desktop.frame(box))
        check(left >= 0 and top >= 0 and left + width <= screen[0] and top + height <= screen[1],
              "the message for %s %s lies off the screen: %dx%d at %d,%d" % (
                  button, name[:20], width, height, left, top))
        program.message(session.artifact("long-name-message.png") if len(name) > 100 else None)
        check(stat.S_ISFIFO(os.stat(program.path("fifo")).st_mode), "the FIFO is no FIFO now")
        after = program.save_as("after.txt")
        check(after == before, "%s %s changed the window:\n%r\n%r" % (button, name[:20], before,
                                                                       after))
    program.close_with_success()


def case_pasted_break(session):
    """A line break pasted into bar 1's line, LF and then a lone CR: save writes
    the file as it stands, with the break in it, but shows a longer message
    than "Save OK!"; opening that file is refused and changes nothing."""
    program = session.start()
    program.click("make")
    program.type_into("Edit20", "data.txt")
    program.click("save")
    short = program.message()
    with open(program.path("data.txt"), "rb") as file:
        good = file.read()
    page_of(good)
    for what, pasted in (("LF", b"c-e\ng-bb"), ("CR", b"c-e\rg-bb")):
        subprocess.run(["xclip", "-selection", "clipboard"], input=pasted, timeout=WAIT,
                       env=session.desktop.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        program.click("Edit1")
        session.desktop.keys("ctrl+a", "ctrl+v")
        program.type_into("Edit20", "data.txt")
        program.click("save")
        width = program.message(session.artifact("pasted-%s-message.png" % what))
        check(width > short, "saving a bar line with a pasted %s showed no longer message "
              "than Save OK!" % what)
        with open(program.path("data.txt"), "rb") as file:
            written = file.read()
        wanted = b"c-e\r\ng-bb" + good[8:]
        check(written == wanted, "with a pasted %s the file is\n%r, not\n%r" % (
            what, written, wanted))
        width = program.open("data.txt")
        check(width > short, "the file with a %s opened" % what)
        after = program.save_as("after.txt")
        check(after == wanted, "opening the file with a %s changed the window:\n%r" % (
            what, after))
    program.close_with_success()


CASES = {
    "start": case_start, "road": case_road, "twice": case_twice, "sharps": case_sharps,
    "open-save": case_open_save, "play": case_play, "bad-files": case_bad_files,
    "not-files": case_not_files, "window": case_window, "pulse": case_pulse,
    "pasted-break": case_pasted_break,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--case", required=True, choices=CASES)
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    if not args.exe:
        print("skipped: this machine cannot build the i386 deliverable (scripts/test.sh said why)")
        return SKIPPED
    if args.case == "pulse" and not shutil.which("pulseaudio"):
        # A PipeWire desktop has no PulseAudio server, and the install script
        # leaves it that way.
        print("skipped: no pulseaudio on this machine")
        return SKIPPED
    if not os.access(args.exe, os.X_OK):
        print("FAIL: no executable at %s; scripts/test.sh builds it" % args.exe)
        return 1
    exe, fixtures, artifacts = (os.path.abspath(p) for p in (args.exe, args.fixtures,
                                                             args.artifacts))
    os.makedirs(artifacts, exist_ok=True)
    root = tempfile.mkdtemp(prefix="zarvane-e2e-")

    def case():
        with Desktop(root) as desktop:
            session = Session(desktop, exe, root, fixtures, artifacts)
            try:
                CASES[args.case](session)
            except Failure:
                # What the screen showed, to read the failure by.
                with open(os.path.join(root, "screen.png"), "wb") as file:
                    file.write(desktop.grab("root"))
                raise
            finally:
                session.end()
    return run_case(case, root)


if __name__ == "__main__":
    sys.exit(main())
