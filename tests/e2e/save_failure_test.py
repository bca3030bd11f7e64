#!/usr/bin/env python3
"""The real program opens a project that lives in a folder (its name with a
space and a non-ASCII letter) on a small tmpfs, which then fills; the bank
is renamed. The close's save prompt is answered Yes: the save fails, and a
box (caption "Save Lorvan file") tells why, the log naming the file and "No
space left on device". Its Cancel keeps the program open with the work; a
second close, Yes, then No at the box ends the program with code 0. The
project on the full disk stays byte for byte the one saved before, and no
temporary file is left beside it. The settings file cannot be replaced either
(a folder has its name): its save at the end is logged with the reason.

The test mounts and unmounts the tmpfs itself; where mounting is refused it
says so and skips (code 77).

Usage: save_failure_test.py <lorvan-gpu> <TestFill.so> <make_test_project>
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from program_support import (RunningProgram, WindowManager, centre, click, close_window, visible, wait_focused, wait_for,
                             xdotool)

NOTE = 25
PROMPT = "^Are you sure\\?$"
FAILURE = "^Save Lorvan file$"
RENAME = "^Set Patch Name$"
SKIPPED = 77


def windows(title):
    return visible(title)


def wait_box(title):
    wait_for(lambda: windows(title), 60, "the window " + title)
    box = windows(title)[0]
    xdotool("windowactivate", "--sync", box)
    return box


def rename_bank(run, name):
    """The bank gets a new name: the performance is modified."""
    click(*centre(run.controls()["1013"][1]))  # Rename
    wait_focused(wait_box(RENAME))
    xdotool("type", name)
    xdotool("key", "Return")
    wait_for(lambda: not windows(RENAME), 60, "the Set Patch Name dialog to close")


def fill(folder):
    """Writes a filler file until the file system is full."""
    block = b"f" * 4096
    with open(os.path.join(folder, "filler"), "wb", buffering=0) as f:
        try:
            while True:
                f.write(block)
        except OSError:
            pass


def told(run, path):
    want = "The performance could not be saved to %s: No space left on device" % path
    return [line for line in run.log_lines() if want in line]


def recent_list(paths):
    """A recent-files list naming `paths`: one "NAME" chunk each (the tag's
    letters stored reversed), then the end marker."""
    data = b""
    for path in paths:
        name = path.encode() + b"\0"
        data += struct.pack("<4sI", b"EMAN", 8 + len(name)) + name
    return data + b"\0" * 8


def scenario(program, library, make_project, disk):
    project = os.path.join(disk, "Show on disk.LVP")

    def prepare(folder):
        # The project lives on the small disk, first in the recent list.
        subprocess.run([make_project, folder, "Test.LVP", str(NOTE)], check=True)
        shutil.move(os.path.join(folder, "Test.LVP"), project)
        with open(os.path.join(folder, "Lorvane.mru"), "wb") as f:
            f.write(recent_list([project]))
        os.mkdir(os.path.join(folder, "Lorvane.cfg"))

    run = RunningProgram(program, [library], prepare)
    try:
        run.open_first_recent()
        saved = open(project, "rb").read()
        fill(disk)

        rename_bank(run, "Changed")
        close_window(run.dialog)
        wait_box(PROMPT)
        xdotool("key", "y")
        wait_box(FAILURE)
        wait_for(lambda: told(run, project), 30, "the failure in the log")
        xdotool("key", "Escape")  # Cancel: the performance stays
        wait_for(lambda: not windows(FAILURE), 30, "the box to go")
        time.sleep(1.0)  # not a wait for something expected: the time the program has to end wrongly in
        assert run.process.poll() is None, "the program ended after Cancel (%s)" % run.process.returncode

        close_window(run.dialog)
        wait_box(PROMPT)
        xdotool("key", "y")
        wait_box(FAILURE)
        xdotool("key", "n")  # No: the performer lets the changes go
        code = run.process.wait(timeout=30)
        assert code == 0, "exit code %d" % code
        assert len(told(run, project)) == 2, told(run, project)
        assert open(project, "rb").read() == saved, "the project on the full disk changed"
        left = [name for name in os.listdir(disk) if name not in ("filler", os.path.basename(project))]
        assert not left, "left beside the project: %r" % left
        settings = "Settings could not be saved to %s: Is a directory" % os.path.join(run.folder, "Lorvane.cfg")
        assert settings in run.log_lines(), "\n".join(run.log_lines())
        print("ok: the failed save at close was told twice; Cancel kept the program, No ended it with 0")
    finally:
        run.cleanup()


def main():
    disk = tempfile.mkdtemp(prefix="lorvan-e2e-disk ä ")
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", disk], capture_output=True, text=True)
    if mounted.returncode != 0:
        print("skipped: mounting a small tmpfs was refused: %s" % mounted.stderr.strip())
        os.rmdir(disk)
        sys.exit(SKIPPED)
    wm = WindowManager()
    try:
        scenario(*sys.argv[1:4], disk)
    finally:
        wm.stop()
        subprocess.run(["umount", "--lazy", disk])
        os.rmdir(disk)


if __name__ == "__main__":
    main()
