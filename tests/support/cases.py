"""What the Python test drivers share: a check that fails a case, and the
report a case ends with."""

import errno
import os
import shutil
import subprocess

SKIPPED = 77  # ctest's SKIP_RETURN_CODE


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def start_program(command, **options):
    """subprocess.Popen(command); a 32-bit program under qemu-i386 where the
    kernel cannot run it (some kernels are built or booted without 32-bit
    support)."""
    try:
        return subprocess.Popen(command, **options)
    except OSError as error:
        check(error.errno == errno.ENOEXEC and shutil.which("qemu-i386"),
              "cannot run %s: %s" % (command[0], error))
        return subprocess.Popen(["qemu-i386", *command], **options)


def run_case(case, folder):
    """Runs case(). On a Failure it prints the failure and the *.stderr files
    of `folder`, keeps the folder for a look and returns 1; otherwise it
    removes the folder and returns 0."""
    try:
        case()
    except Failure as failure:
        print("FAIL: %s" % failure)
        for log in sorted(name for name in os.listdir(folder) if name.endswith(".stderr")):
            with open(os.path.join(folder, log), errors="replace") as file:
                print("--- %s ---\n%s" % (log, file.read()))
        print("left for a look: " + folder)
        return 1
    shutil.rmtree(folder)
    print("ok")
    return 0
