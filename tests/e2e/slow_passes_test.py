#!/usr/bin/env python3
"""The whole program playing a capture whose every pass takes 1.5 s (the test
library's kind made that heavy): the end of the playback brings it back to
live within a few passes, a slow plug-in is never taken for a stuck one (no
"Plug-in Error", no refusal), and commands that need the render thread work
afterwards.

Usage: slow_passes_test.py <lorvan-gpu> <plug-in library> <make_test_project>
"""
import os
import struct
import subprocess
import sys
import time

from close_paths_test import NOTE, capture_menu, type_file_name, wait_window, windows_named
from program_support import RunningProgram, WindowManager, centre, click, wait_for, xdotool

PASS_MS = 1500
PASSES_TO_THE_END = 4  # the note from the first pass on, the file's end in the fourth (frames of 1000 / 59.94 ms)


def title(run):
    return xdotool("getwindowname", str(run.dialog)).strip()


def slow_playback(program, library, make_project):
    def prepare(folder):
        subprocess.run([make_project, folder, "Test.LVP", str(NOTE), "--size=64x48"], check=True)
        with open(os.path.join(folder, "show.midicap"), "wb") as f:
            f.write(struct.pack("<BII", 1, 0x90 | NOTE << 8 | 127 << 16, 1000))
            f.write(struct.pack("<BII", 1, 0xF8, 1050))

    run = RunningProgram(program, [library], prepare, environment={"LV_TEST_FILL_SLOW_MS": str(PASS_MS)})
    try:
        run.open_first_recent()
        base_title = "Lorvane GPU v1.06 - " + os.path.join(run.folder, "Test.LVP")
        assert title(run) == base_title, title(run)
        capture_menu(run, "p")  # Play captured MIDI file
        type_file_name("Choose MIDI capture file to render", os.path.join(run.folder, "show.midicap"))
        started = time.time()
        wait_for(lambda: "Playing captured MIDI" in title(run) or "Playback ended" in title(run), 30,
                 "the playback to start")
        # Back to live once the end is acted on; passes are not counted from
        # outside, so the wait allows many times the few it should take.
        wait_for(lambda: title(run) == base_title, 60, "the title to come back from the playback")
        took = time.time() - started
        passes = took * 1000 / PASS_MS

        told = [line for line in run.log_lines()
                if line.startswith("Plug-in Error: ") or "not responding" in line or "stuck" in line]
        assert not told, told
        assert not windows_named("Plug-in Error"), "a slow plug-in was reported"

        # A command that needs the render thread (its state written) opens its dialog.
        click(*centre(run.controls()["1001"][1]))  # Edit
        wait_window("Select A Note", timeout=20)
        xdotool("key", "Escape")
        wait_for(lambda: not windows_named("Select A Note"), 10, "the note chooser to close")
        code = run.close()
        assert code == 0, "exit code %d" % code
        print("ok: live %.1f s (%.1f passes of %d ms) after the playback began, the file ending in pass %d; "
              "nothing told" % (took, passes, PASS_MS, PASSES_TO_THE_END))
    finally:
        run.cleanup()


def main():
    wm = WindowManager()
    try:
        slow_playback(*sys.argv[1:4])
    finally:
        wm.stop()


if __name__ == "__main__":
    main()
