#!/usr/bin/env python3
"""Checks a built deliverable as a packager would: which libraries it needs,
which C++ run time it ends up with, whether an exception from Qt reaches it,
and whether it installs into a prefix, starts from there and validates."""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from cases import SKIPPED, Failure, check, run_case, start_program  # noqa: E402

WAIT = 60  # seconds; the 32-bit program may run under an emulator
PLATFORM_LIBRARY = "libzarvane-platform.so"
# The C++ run time and its unwinder: one copy of each in a process, or an
# exception cannot pass from a library that throws to the code that catches.
RUNTIME = ("libstdc++.so.6", "libgcc_s.so.1")
# Symbols that a program holding its own copy of the run time defines.
RUNTIME_SYMBOLS = ("__cxa_throw", "_Unwind_RaiseException")


def launch(command, folder, **options):
    """Starts a program offscreen in a fresh home; a 32-bit one under
    qemu-i386 where the kernel cannot run it."""
    home = os.path.join(folder, "home")
    os.makedirs(home, mode=0o700, exist_ok=True)
    env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
    env.update(QT_QPA_PLATFORM="offscreen", HOME=home, XDG_RUNTIME_DIR=home)
    return start_program(command, cwd=folder, env=env, **options)


def elf_class(path):
    """1 for a 32-bit ELF file, 2 for a 64-bit one, None for anything else."""
    try:
        with open(path, "rb") as file:
            head = file.read(5)
    except OSError:
        return None
    return head[4] if head[:4] == b"\x7fELF" else None


def mapped_libraries(process, exe):
    """The files of the program's architecture mapped into the running
    program, once Qt has loaded its platform plugin (so the program is up).
    An emulator's own libraries are of the other architecture and left out."""
    def loaded():
        check(process.poll() is None, "the program ended at start with status %s" % (
            process.returncode))
        with open("/proc/%d/maps" % process.pid) as maps:
            fields = [line.split(None, 5) for line in maps]
        paths = {f[5].strip() for f in fields if len(f) == 6}
        return paths if any("libqoffscreen" in p for p in paths) else None
    deadline = time.monotonic() + WAIT
    while not (paths := loaded()):
        check(time.monotonic() < deadline, "the program did not load Qt's offscreen platform")
        time.sleep(0.1)
    wanted = elf_class(exe)
    return {p for p in paths if p.startswith("/") and elf_class(p) == wanted}


def running(exe, folder, probe):
    """Runs the program until it is up; probe(libraries) checks its mapped
    libraries; the program is ended afterwards."""
    with open(os.path.join(folder, "program.stderr"), "w") as log:
        process = launch([exe], folder, stdout=log, stderr=log)
        try:
            probe(mapped_libraries(process, exe))
        finally:
            process.kill()
            process.wait()


def dynamic_section(path):
    """NEEDED libraries and run path of an ELF file."""
    out = subprocess.run(["readelf", "-d", "-W", path], capture_output=True, text=True,
                         check=True).stdout
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.*)\]", out)
    runpath = re.findall(r"\((?:RUNPATH|RPATH)\)\s+Library r(?:un)?path: \[(.*)\]", out)
    return needed, runpath


def one_runtime(libraries):
    for name in RUNTIME:
        copies = sorted({os.path.realpath(p) for p in libraries
                         if os.path.basename(p).startswith(name.split(".so")[0] + ".so")})
        check(len(copies) == 1, "%d copies of %s mapped: %s" % (len(copies), name, copies))


# --- the cases -------------------------------------------------------------------

def case_linking(args, folder):
    """Kestrum needs the platform library, Zarvane none of ours; both need the
    shared C++ run time and unwinder, hold no copy of their own and run with
    one copy of each."""
    needed, _ = dynamic_section(args.exe)
    ours = [n for n in needed if "zarvane" in n]
    if args.name == "Kestrum":
        check(ours == [PLATFORM_LIBRARY], "Kestrum needs %s, not %s" % (ours, PLATFORM_LIBRARY))
    else:
        check(not ours, "%s needs libraries of ours: %s" % (args.name, ours))
    for name in RUNTIME:
        check(name in needed, "%s does not need the shared %s: %s" % (args.name, name, needed))
    symbols = subprocess.run(["readelf", "-s", "-W", args.exe], capture_output=True, text=True,
                             check=True).stdout
    own = {f[7] for f in (line.split() for line in symbols.splitlines())
           if len(f) >= 8 and f[7].split("@")[0] in RUNTIME_SYMBOLS and f[6] != "UND"}
    check(not own, "%s holds its own copy of the run time: %s" % (args.name, sorted(own)))
    running(args.exe, folder, one_runtime)


def case_probe(args, folder):
    """The probe, linked as the deliverable is, catches the exception Qt
    throws and gets the deliverable's desktop file name from the platform."""
    done = launch([args.probe], folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                  text=True)
    try:
        out, _ = done.communicate(timeout=WAIT)
    finally:
        done.kill()
    print(out, end="")
    check(done.returncode == 0, "the probe ended with status %d" % done.returncode)
    check("caught the exception Qt threw" in out, "the exception from Qt was not caught")
    check("desktop file name: org.zarvane.%s\n" % args.name in out,
          "the desktop file name is not org.zarvane." + args.name)


def case_install(args, folder):
    """Installed into an empty prefix: the program starts from there with its
    own library, and the desktop entry and metainfo validate."""
    prefix = os.path.join(folder, "prefix")
    done = subprocess.run(["cmake", "--install", args.build, "--prefix", prefix],
                          capture_output=True, text=True)
    check(done.returncode == 0, "cmake --install failed:\n" + done.stdout + done.stderr)
    exe = os.path.join(prefix, "bin", args.name)
    check(os.listdir(os.path.join(prefix, "bin")) == [args.name],
          "bin holds %s" % os.listdir(os.path.join(prefix, "bin")))
    _, runpath = dynamic_section(exe)
    if args.name == "Kestrum":
        library = os.path.join(prefix, "lib", PLATFORM_LIBRARY)
        check(os.path.exists(library), "no %s under lib" % PLATFORM_LIBRARY)
        check(runpath == ["$ORIGIN/../lib"], "Kestrum's run path is %s" % runpath)

        def from_prefix(libraries):
            ours = [p for p in libraries if PLATFORM_LIBRARY in p]
            check([os.path.realpath(p) for p in ours] == [os.path.realpath(library)],
                  "the installed Kestrum runs with %s" % ours)
        running(exe, folder, from_prefix)
    else:
        running(exe, folder, lambda libraries: None)
    app_id = "org.zarvane." + args.name
    for tool, path in (
            (["desktop-file-validate"], "share/applications/%s.desktop" % app_id),
            (["appstreamcli", "validate", "--no-net"], "share/metainfo/%s.metainfo.xml" % app_id)):
        done = subprocess.run([*tool, os.path.join(prefix, path)], capture_output=True,
                              text=True)
        check(done.returncode == 0 and "warning" not in done.stdout.lower(),
              "%s on %s:\n%s%s" % (tool[0], path, done.stdout, done.stderr))
    icon = os.path.join(prefix, "share/icons/hicolor/16x16/apps/%s.png" % app_id)
    check(os.path.exists(icon), "no 16x16 icon named " + app_id)


CASES = {"linking": case_linking, "probe": case_probe, "install": case_install}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--case", required=True, choices=CASES)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--probe")
    parser.add_argument("--build")
    args = parser.parse_args()
    if not args.exe:
        print("skipped: this machine cannot build the i386 deliverable (scripts/test.sh said why)")
        return SKIPPED
    args.exe, args.name = os.path.abspath(args.exe), os.path.basename(args.exe)
    args.probe = args.probe and os.path.abspath(args.probe)
    for path in (args.exe, args.probe):
        if path and not os.access(path, os.X_OK):
            print("FAIL: no executable at %s; scripts/test.sh builds it" % path)
            return 1
    folder = tempfile.mkdtemp(prefix="zarvane-deliverable-")
    return run_case(lambda: CASES[args.case](args, folder), folder)


if __name__ == "__main__":
    sys.exit(main())
