#!/usr/bin/env python3
"""Runs every GoogleTest executable of a build with its tests in random order,
20 times over (--gtest_shuffle --gtest_repeat=20), in the folder and with the
environment ctest gives it: a test that leans on what another test left in
the process fails here. Those labelled "sound" play in real time (minutes for
20 rounds), so the test command gives them REAL_TIME_REPEAT rounds; `--all`
gives every executable the full 20. Usage: shuffle-tests.py [--all] [BUILD_DIR]."""

import concurrent.futures
import json
import os
import subprocess
import sys

REPEAT = 20
REAL_TIME_REPEAT = 2


def executables(build):
    listing = json.loads(subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                                        capture_output=True, text=True, check=True).stdout)
    found = {}
    for test in listing["tests"]:
        command = test.get("command", [])
        if any(arg.startswith("--gtest_filter=") for arg in command):
            properties = {p["name"]: p["value"] for p in test.get("properties", [])}
            found.setdefault(command[0], properties)
    return found


def run(exe, properties, repeat):
    env = dict(os.environ)
    env.update(entry.split("=", 1) for entry in properties.get("ENVIRONMENT", []))
    done = subprocess.run([exe, "--gtest_shuffle", "--gtest_repeat=%d" % repeat,
                           "--gtest_brief=1"],
                          cwd=properties.get("WORKING_DIRECTORY"), env=env,
                          capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


def main():
    args = sys.argv[1:]
    everything = "--all" in args
    args = [a for a in args if a != "--all"]
    build = args[0] if args else "build/test"

    def real_time(properties):
        return "sound" in properties.get("LABELS", [])

    def repeat(properties):
        return REAL_TIME_REPEAT if real_time(properties) and not everything else REPEAT

    found = executables(build)
    runs = {}
    # The real-time ones after the others, one at a time with nothing beside
    # them, as under ctest.
    for workers, alone in ((4, False), (1, True)):
        with concurrent.futures.ThreadPoolExecutor(workers) as pool:
            for exe, properties in found.items():
                if real_time(properties) == alone:
                    runs[exe] = (pool.submit(run, exe, properties, repeat(properties)),
                                 repeat(properties))
    failed = 0
    for exe, (future, rounds) in runs.items():
        status, output = future.result()
        print("%-6s %s (%d rounds)" % ("ok" if status == 0 else "FAILED",
                                       os.path.basename(exe), rounds))
        if status != 0:
            failed += 1
            print(output[-6000:])
    print("%d of %d executables failed shuffled (--gtest_shuffle)" % (failed, len(runs)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
