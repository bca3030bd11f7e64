#!/usr/bin/env python3
"""The real program's names do not depend on the performer's language or on
what bytes a name holds.

  turkish-avi   Under tr_TR.UTF-8 (LANG and LC_ALL; the locale made for the
                test where the system lacks it), a note plays a Display Source
                of a clip whose name ends in a lower-case ".avi", in a folder
                named with Turkish letters: its green shows while the key is
                held, and the log tells of no source it could not open.
  save-as-bytes A project in a folder whose name is not UTF-8 is opened from
                the recent list; File > Save As with the suggested name and
                Return (and Yes to replacing it) writes the project beside
                itself, not into the program's folder.
  letter-case   Save As mix.LvP, then Save As MIX.LvP: two files, two recent
                entries, the newer first; started again, File > 2 opens the
                older one.

Usage: names_and_locales_test.py <scenario> <lorvan-gpu> <TestFill.so> <make_test_project> <make_tone_avi>
                                 <make_locale.sh> <locale folder>
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

from program_support import RunningProgram, centre, click, green_pixels, visible, wait_focused, wait_for, \
    wait_for_value, xdotool

NOTE = 25  # key Q
GREEN_MIN = 10000  # a good part of the output area (none before the clip opens)
SKIPPED = 77
SAVE_TITLE = "^Save Lorvan file$"
OLD_TIME = 1000000000  # the project's time before a save, well in the past


def turkish_environment(make_locale, folder):
    """The environment that runs the program in Turkish, or None (and why)."""
    made = subprocess.run(["sh", make_locale, "tr_TR.UTF-8", folder], capture_output=True, text=True)
    if made.returncode != 0:
        return None, made.stderr.strip()
    environment = {"LANG": "tr_TR.UTF-8", "LC_ALL": "tr_TR.UTF-8"}
    if made.stdout.strip():
        environment["LOCPATH"] = made.stdout.strip()
    return environment, None


def turkish_avi(program, library, make_project, make_avi, make_locale, locale_folder):
    environment, why = turkish_environment(make_locale, locale_folder)
    if environment is None:
        print("skipped: tr_TR.UTF-8 cannot be had here: " + why)
        sys.exit(SKIPPED)
    scratch = tempfile.mkdtemp(prefix="lvturkish-")
    movie = os.path.join(scratch, "Klipler \u0130\u015f\u0131k", "\u0131l\u0131k klip.avi")  # "Klipler İşık/ılık klip.avi"
    os.makedirs(os.path.dirname(movie))
    subprocess.run([make_avi, movie, "4", "440"], check=True)

    def prepare(folder):
        subprocess.run([make_project, folder, "Test.LVP", str(NOTE), "Display Source", movie], check=True)

    run = RunningProgram(program, [library], prepare, environment=environment)
    try:
        run.open_first_recent()
        controls = run.controls()
        click(*centre(controls["1106"][1]))  # Use Keyboard
        click(*centre(controls["1141"][1]))  # the patch list takes the keys
        xdotool("keydown", "q")
        try:
            shown = wait_for_value(green_pixels, lambda count: count >= GREEN_MIN, 30, "the clip's green while the key is held")
        finally:
            xdotool("keyup", "q")
        refused = [line for line in run.log_lines() if "No source kind" in line]
        assert not refused, "the clip was refused: %s" % refused
        assert run.close() == 0, "the program did not end cleanly"
        print("ok: under tr_TR.UTF-8 the clip showed %d green pixels, nothing refused" % shown)
    finally:
        run.cleanup()
        shutil.rmtree(scratch, ignore_errors=True)


def answer_save_dialog(keys):
    """Waits for the Save dialog, types the keys into it and returns it."""
    wait_for(lambda: visible(SAVE_TITLE), 30, "the Save Lorvan file dialog")
    window = visible(SAVE_TITLE)[0]
    xdotool("windowfocus", "--sync", window)
    wait_focused(window)
    for key in keys:
        xdotool(*key)
    return window


def save_as_bytes(program, library, make_project, *unused):
    odd = []

    def prepare(folder):
        # "bad\xff\xfe dir": bytes that are no UTF-8 at all.
        odd.append(os.path.join(folder, os.fsdecode(b"bad\xff\xfe dir")))
        os.mkdir(odd[0])
        subprocess.run([make_project, folder, os.path.join(os.path.basename(odd[0]), "Show.LVP"), str(NOTE)],
                       check=True)

    run = RunningProgram(program, [library], prepare)
    try:
        project = os.path.join(odd[0], "Show.LVP")
        run.open_first_recent()
        os.utime(project, (OLD_TIME, OLD_TIME))
        run.menu("alt+f", "a")  # Save As
        dialog = answer_save_dialog([("key", "Return")])
        misplaced = os.path.join(run.folder, "Show.LVP")
        # The file is there, so replacing it is asked first.
        boxes = lambda: [w for w in visible(SAVE_TITLE) if w != dialog]
        wait_for(lambda: boxes() or os.stat(project).st_mtime > OLD_TIME or os.path.exists(misplaced), 30,
                 "the question whether to replace the project")
        if os.stat(project).st_mtime <= OLD_TIME and not os.path.exists(misplaced):
            xdotool("windowfocus", "--sync", boxes()[0])
            wait_focused(boxes()[0])
            xdotool("key", "alt+y")
        wait_for(lambda: os.stat(project).st_mtime > OLD_TIME or os.path.exists(misplaced), 30, "the save")
        assert not os.path.exists(misplaced), "saved into the program's folder"
        assert os.stat(project).st_mtime > OLD_TIME, "the project beside itself was not written"
        saved = open(project, "rb").read()
        assert run.close() == 0, "the program did not end cleanly"
        print("ok: Save As wrote %d bytes to %r, beside the project it opened" % (len(saved), os.fsencode(project)))
    finally:
        run.cleanup()


def recent_entries(folder):
    """The paths of Lorvane.mru's NAME chunks, in order."""
    data = open(os.path.join(folder, "Lorvane.mru"), "rb").read()
    names, at = [], 0
    while at + 8 <= len(data):
        tag, size = struct.unpack_from("<II", data, at)
        if tag == 0 and size == 0:
            break
        if data[at:at + 4] == b"EMAN":  # the tag "NAME" written as its 32-bit value
            names.append(os.fsdecode(data[at + 8:at + size].rstrip(b"\0")))
        at += size
    return names


def title(run):
    return xdotool("getwindowname", run.dialog).strip()


def letter_case(program, library, make_project, *unused):
    def prepare(folder):
        subprocess.run([make_project, folder, "Test.LVP", str(NOTE)], check=True)

    first = RunningProgram(program, [library], prepare)
    again = None
    try:
        older, newer = os.path.join(first.folder, "mix.LvP"), os.path.join(first.folder, "MIX.LvP")
        first.open_first_recent()
        for path in (older, newer):
            first.menu("alt+f", "a")  # Save As
            answer_save_dialog([("key", "ctrl+a"), ("type", "--delay", "5", path), ("key", "Return")])
            wait_for(lambda: os.path.exists(path) and title(first).endswith(path), 30, "the save as " + path)
        assert recent_entries(first.folder)[:2] == [newer, older], recent_entries(first.folder)
        assert first.close() == 0, "the first run did not end cleanly"

        def keep_list(folder):
            shutil.copy(os.path.join(first.folder, "Lorvane.mru"), folder)

        again = RunningProgram(program, [library], keep_list)
        opened = again.displays_set()
        again.menu("alt+f", "2")
        wait_for(lambda: again.displays_set() > opened, 30, "the second recent project to open")
        wait_for(lambda: title(again).endswith(older), 30, "the title naming " + older)
        assert again.close() == 0, "the second run did not end cleanly"
        print("ok: two recent entries %s; File > 2 opened %s" % (recent_entries(first.folder)[:2], older))
    finally:
        if again is not None:
            again.cleanup()
        first.cleanup()


def main():
    scenario = sys.argv[1]
    {"turkish-avi": turkish_avi, "save-as-bytes": save_as_bytes, "letter-case": letter_case}[scenario](*sys.argv[2:])


if __name__ == "__main__":
    main()
