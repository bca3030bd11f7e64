#!/usr/bin/env python3
"""File > Bundle Project in the real program, on a show from elsewhere: a
project written by make_test_project whose patches read a picture and a clip
beside it (by relative names), /etc/passwd and /dev/zero, opened from the
recent list. The folder chooser is given a folder "out" beside the show.

The names "..", "...LVP" and "..lvp" are refused at once in the box
"Bundle Project", which says why; nothing is written anywhere. The name
"Show" makes out/Show holding the project, the picture and the clip, and
nothing else: no source plays /etc/passwd or /dev/zero, so they are neither
copied nor told. Each bundle ends within seconds (printed), the File menu
answers after each, and the close ends 0.

Usage: bundle_test.py <lorvan-gpu> <TestFill.so> <make_test_project> <make_tone_avi>
"""
import os
import struct
import subprocess
import sys
import time

from program_support import RunningProgram, WindowManager, visible, wait_focused, wait_for, xdotool

CHOOSER = "^Choose Path$"
NAME = "^Enter the project name$"
BOX = "^Bundle Project$"
# Files of the program's own that change as it runs.
PROGRAM_FILES = {"lorvan-gpu Log.txt", "geometry.txt", "Lorvane.mru", "Lorvane.cfg"}


def small_bmp(path):
    """A 2 x 2 picture, 24 bits a pixel."""
    pixels = (b"\x00\xff\x00" * 2 + b"\x00\x00") * 2
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def listing(root):
    """Every entry under `root` but the program's own changing files, with its size."""
    found = {}
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            if relative in PROGRAM_FILES:
                continue
            found[relative] = os.lstat(path).st_size if not os.path.isdir(path) else "folder"
    return found


def window(title):
    wait_for(lambda: visible(title), 60, "the window " + title)
    found = visible(title)[0]
    xdotool("windowactivate", "--sync", found)
    wait_focused(found)
    return found


def bundle(run, out, name):
    """Bundle Project into `out` under `name`; the seconds from the name's
    Enter to the end, and the box's text when one came."""
    run.menu("alt+f", "b")
    window(CHOOSER)
    xdotool("key", "Tab")  # from the folder list to the typed path
    xdotool("type", "--delay", "20", out)
    xdotool("key", "Return")  # goes there; the browser stays open
    xdotool("key", "Tab", "space")  # OK
    wait_for(lambda: not visible(CHOOSER), 60, "the folder chooser to close")
    window(NAME)
    xdotool("key", "ctrl+a")
    xdotool("type", "--delay", "20", name)
    started = time.time()
    xdotool("key", "Return")
    wait_for(lambda: not visible(NAME), 60, "the name entry to close")
    return started


def box_text(run, started):
    """The box's text as the log has it, and the seconds the bundle took."""
    wait_for(lambda: visible(BOX), 60, "the Bundle Project box")
    took = time.time() - started
    box = visible(BOX)[0]
    xdotool("windowactivate", "--sync", box)
    xdotool("key", "Return")
    wait_for(lambda: not visible(BOX), 30, "the box to go")
    return [line for line in run.log_lines() if line.startswith("Bundle: ")], took


def menu_answers(run):
    """The File menu opens and closes again."""
    run.menu("alt+f", "Escape")


def scenario(program, library, make_project, make_avi):
    def prepare(folder):
        subprocess.run([make_avi, os.path.join(folder, "clip.avi"), "1", "440"], check=True)
        small_bmp(os.path.join(folder, "pic.bmp"))
        # ShowBMP reads the picture, Display Source and Warp Source the two
        # system files, Sample Video the clip.
        subprocess.run([make_project, folder, "Show from elsewhere.LVP", "40", "*", "pic.bmp,/etc/passwd,/dev/zero,clip.avi"],
                       check=True, stdout=subprocess.DEVNULL)
        os.mkdir(os.path.join(folder, "out"))

    run = RunningProgram(program, [library], prepare)
    try:
        run.open_first_recent()
        out = os.path.join(run.folder, "out")
        for name in ("..", "...LVP", "..lvp"):
            before = listing(run.folder)
            logged_before = [line for line in run.log_lines() if line.startswith("Bundle: ")]
            started = bundle(run, out, name)
            logged, took = box_text(run, started)
            new = logged[len(logged_before):]
            assert new == ['Bundle: The name "%s" makes no bundle: its folder would be "%s", which is no new folder '
                           'inside the chosen one.' % (name, name[:name.rindex(".")])], new
            assert listing(run.folder) == before, "written for %r: %r" % (name, set(listing(run.folder)) ^ set(before))
            menu_answers(run)
            print("bundle named %r: refused and told in %.2f s, nothing written" % (name, took))

        before = listing(run.folder)
        logged_before = [line for line in run.log_lines() if line.startswith("Bundle: ")]
        started = bundle(run, out, "Show")
        project = os.path.join(out, "Show", "Show.LVP")
        wait_for(lambda: os.path.exists(project) and project in xdotool("getwindowname", str(run.dialog)), 60,
                 "the bundled project in the title")
        took = time.time() - started
        after = listing(run.folder)
        made = sorted(set(after) - set(before))
        assert made == ["out/Show", "out/Show/Show.LVP", "out/Show/clip.avi", "out/Show/pic.bmp"], made
        assert all(after[name] == before[name] for name in before), "a file changed outside out/Show"
        for name in ("clip.avi", "pic.bmp"):
            assert open(os.path.join(out, "Show", name), "rb").read() == open(os.path.join(run.folder, name), "rb").read()
        assert not visible(BOX), "a box for a bundle that copied all it plays"
        logged = [line for line in run.log_lines() if line.startswith("Bundle: ")]
        assert logged == logged_before, logged[len(logged_before):]
        menu_answers(run)
        print("bundle named 'Show': out/Show holds %s, made in %.2f s" % (sorted(os.listdir(os.path.join(out, "Show"))), took))

        code = run.close()
        assert code == 0, "exit code %d" % code
        print("ok: refused names wrote nothing, the bundle copied only what a source plays, the close ended 0")
    finally:
        run.cleanup()


if __name__ == "__main__":
    wm = WindowManager()  # the dialogs are activated as a performer's clicks would
    try:
        scenario(*sys.argv[1:5])
    finally:
        wm.stop()
