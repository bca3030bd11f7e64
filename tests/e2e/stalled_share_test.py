#!/usr/bin/env python3
"""The real program with its files on a share that stalls for good (the
tests' own FUSE file system, lv_stall_fs):

  recording  a capture recording onto the share, whose writes then stall:
             the keys still reach the picture at once, the recording stops
             when its queue is full and says so on its stop button, the
             stop is answered with a box saying what was kept, and the close
             ends the program with code 0 and the settings written, the share
             still stalled.
  recording-terminate  the same recording ended by SIGTERM instead of its
             stop button: code 0 within the bound, the settings written.
  open       a project opened from the share while its reads stall: the
             note held keeps drawing (the animated picture changes) and no
             pass runs long; once the share answers the project opens.

Each prints its figures. Skipped (code 77) where FUSE cannot be mounted.

Usage: stalled_share_test.py <scenario> <lorvan-gpu> <plug-in library> <make_test_project> <lv_stall_fs>
"""
import os
import signal
import subprocess
import sys
import time

from close_paths_test import type_file_name, windows_named
from program_support import (RunningProgram, WindowManager, autorepeat_off, centre, click, close_window,
                             green_pixels, screenshot, wait_for, xdotool)

NOTE = 25  # key Q
STOP_WITHIN = 10  # seconds
CLOSE_WITHIN = 15  # seconds
SKIP = 77


class Share:
    """`folder` served at `mount` by lv_stall_fs, with its control and status files beside it."""

    def __init__(self, program, folder, mount):
        self.mount, self.control, self.status = mount, mount + ".control", mount + ".status"
        os.makedirs(folder, exist_ok=True)
        os.makedirs(mount, exist_ok=True)
        self.rules("")
        self.errors = open(mount + ".stderr", "wb")
        self.process = subprocess.Popen([program, folder, mount, self.control, self.status],
                                        stdout=subprocess.DEVNULL, stderr=self.errors)
        end = time.time() + 20
        while not os.path.ismount(mount) and self.process.poll() is None and time.time() < end:
            time.sleep(0.05)
        self.ready = os.path.ismount(mount)

    def rules(self, text):
        with open(self.control + ".new", "w") as f:
            f.write(text + "\n")
        os.replace(self.control + ".new", self.control)

    def count(self, name):
        try:
            for line in open(self.status):
                words = line.split()
                if len(words) == 2 and words[0] == name:
                    return int(words[1])
        except OSError:
            pass
        return 0

    def end(self):
        self.rules("")
        subprocess.run(["fusermount3", "-uz", self.mount], stderr=subprocess.DEVNULL)
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
        self.errors.close()


def open_from_share(path, held):
    """Answers File > Open's dialog with the path until the share holds the
    project's read. Typed on a loaded machine, the file dialog's completer can
    take a key of the name: the dialog then says no such file is there, and
    that box is closed and the name typed again."""
    for _ in range(3):
        type_file_name("Load Lorvan file", path)
        wait_for(lambda: held() or len(windows_named("Load Lorvan file")) > 1, 60,
                 "the project's read held by the share")
        if held():
            return
        xdotool("key", "Return")  # the file dialog's own box: no such file
        wait_for(lambda: len(windows_named("Load Lorvan file")) == 1, 30, "the file dialog's box to close")
    raise AssertionError("the file dialog did not take the project's name")


def long_passes(run):
    return [line for line in run.log_lines() if line.startswith("Long render pass")]


def key_answers(box):
    """Seconds the picture takes to follow a key down, then a key up."""
    started = time.time()
    autorepeat_off()  # the held note stays one press, typing into windows opened meanwhile
    xdotool("keydown", "q")
    wait_for(lambda: green_pixels(box=box) > 1000, 10, "the patch's green while the key is held")
    down = time.time() - started
    started = time.time()
    xdotool("keyup", "q")
    wait_for(lambda: green_pixels(box=box) == 0, 10, "the picture erased after the key went up")
    return down, time.time() - started


def recording(program, library, make_project, stall_fs, stop_first=True):
    run = RunningProgram(program, [library],
                         lambda folder: subprocess.run([make_project, folder, "Test.LVP", str(NOTE)], check=True))
    share = None
    try:
        share = Share(stall_fs, os.path.join(run.folder, "share-data"), os.path.join(run.folder, "share"))
        if not share.ready:
            print("skipped: the test share could not be mounted:", open(share.mount + ".stderr").read())
            return SKIP
        run.open_first_recent()
        controls = run.controls()
        output = controls["-1"][1]
        click(*centre(controls["1106"][1]))  # Use Keyboard
        target = os.path.join(share.mount, "show.midicap")
        run.menu("alt+f", "Right", "Right", "c")  # Capture MIDI to file
        type_file_name("Save As", target)
        wait_for(lambda: os.path.exists(os.path.join(share.mount, "show.partial.midicap")), 30, "the recording")
        click(*centre(controls["1141"][1]))  # the patch list takes the keys

        share.rules("write stall")
        wait_for(lambda: share.count("waiting") >= 1, 30, "a write held by the share")
        stalled_at = time.time()
        answers = [key_answers(output) for _ in range(5)]
        # Until the recording's queue is full and the performer is told.
        while not any("stopped after" in line for line in run.log_lines()):
            assert time.time() - stalled_at < 120, "the recording never told it stopped"
            answers.append(key_answers(output))
        told_after = time.time() - stalled_at
        assert not long_passes(run), long_passes(run)
        slowest = max(max(a) for a in answers)

        if not stop_first:
            # A terminate request while the recording is held: the program
            # finishes it within its bound and ends.
            started = time.time()
            run.process.send_signal(signal.SIGTERM)
            code = run.process.wait(timeout=60)
            close_took = time.time() - started
            told = [line for line in run.log_lines() if line.startswith("CaptureWriter: Writing the recording failed")]
            print("recording-terminate: %d key answers during the stall, the slowest %.2f s; SIGTERM ended the "
                  "program in %.1f s, exit code %d, settings %s; %s" %
                  (len(answers), slowest, close_took, code,
                   "written" if os.path.exists(os.path.join(run.folder, "Lorvane.cfg")) else "MISSING",
                   told[-1] if told else "nothing logged"))
            assert close_took < CLOSE_WITHIN, "the close took %.1f s" % close_took
            assert code == 0, "exit code %d" % code
            assert os.path.exists(os.path.join(run.folder, "Lorvane.cfg")), "the settings were not written"
            assert told, "nothing said what was kept"
            return 0

        # The stop button stands where the bank's buttons were.
        x = centre(controls["1006"][1])[0]
        y = centre(controls["1005"][1])[1]
        started = time.time()
        click(x, y)
        wait_for(lambda: windows_named("Recording error"), 60, "the box saying what was kept")
        stop_took = time.time() - started
        told = [line for line in run.log_lines() if line.startswith("CaptureWriter: Writing the recording failed")]
        xdotool("windowactivate", "--sync", windows_named("Recording error")[0])
        xdotool("key", "Return")
        wait_for(lambda: not windows_named("Recording error"), 30, "the box to close")
        after_stop = key_answers(output)

        started = time.time()
        close_window(run.dialog)
        code = run.process.wait(timeout=60)
        close_took = time.time() - started
        print("recording: %d key answers during the stall, the slowest %.2f s; the recording told it stopped "
              "%.1f s into the stall; Stop answered in %.1f s (%s); a key after it %.2f s; the close took %.1f s, "
              "exit code %d, settings %s" %
              (len(answers), slowest, told_after, stop_took, told[-1] if told else "nothing logged",
               max(after_stop), close_took, code,
               "written" if os.path.exists(os.path.join(run.folder, "Lorvane.cfg")) else "MISSING"))
        assert stop_took < STOP_WITHIN, "Stop took %.1f s" % stop_took
        assert told, "nothing said what was kept"
        assert close_took < CLOSE_WITHIN, "the close took %.1f s" % close_took
        assert code == 0, "exit code %d" % code
        assert os.path.exists(os.path.join(run.folder, "Lorvane.cfg")), "the settings were not written"
        assert share.count("waiting") >= 1, "the share answered: the test proved nothing"
        return 0
    finally:
        if share:
            share.end()
        run.cleanup()


def open_project(program, library, make_project, stall_fs):
    run = RunningProgram(program, [library],
                         lambda folder: subprocess.run([make_project, folder, "Test.LVP", str(NOTE), "Rays Generator"],
                                                       check=True))
    share = None
    try:
        share = Share(stall_fs, os.path.join(run.folder, "share-data"), os.path.join(run.folder, "share"))
        if not share.ready:
            print("skipped: the test share could not be mounted:", open(share.mount + ".stderr").read())
            return SKIP
        # Made beside the program, where the library's kinds are, then moved onto the share.
        subprocess.run([make_project, run.folder, "Shared.LVP", str(NOTE), "Rays Generator"], check=True)
        os.replace(os.path.join(run.folder, "Shared.LVP"), os.path.join(run.folder, "share-data", "Shared.LVP"))
        run.open_first_recent()
        controls = run.controls()
        output = controls["-1"][1]
        click(*centre(controls["1106"][1]))  # Use Keyboard
        click(*centre(controls["1141"][1]))  # the patch list takes the keys
        autorepeat_off()  # the held note stays one press, typing into windows opened meanwhile
        xdotool("keydown", "q")

        def picture():
            return screenshot()[2][output[1]:output[1] + output[3]]

        first = picture()
        wait_for(lambda: picture() != first, 20, "the held note's picture to move")

        opened = run.displays_set()
        share.rules("read stall match=Shared.LVP")
        run.menu("alt+f", "o")
        open_from_share(os.path.join(share.mount, "Shared.LVP"), lambda: share.count("waiting") >= 1)
        stalled_at = time.time()
        changes = 0
        last = picture()
        while time.time() - stalled_at < 10:
            now = picture()
            changes += now != last
            last = now
            time.sleep(0.2)
        assert run.displays_set() == opened, "the project opened while its read was held"
        assert not long_passes(run), long_passes(run)
        share.rules("")
        wait_for(lambda: run.displays_set() > opened, 60, "the project to open once the share answered")
        xdotool("keyup", "q")
        print("open: during 10 s of a held read the picture changed %d times; no long pass; the project opened "
              "once the share answered" % changes)
        assert changes >= 5, "the picture changed only %d times" % changes
        started = time.time()
        close_window(run.dialog)
        code = run.process.wait(timeout=60)
        assert code == 0, "exit code %d" % code
        print("open: closed in %.1f s with code 0" % (time.time() - started))
        return 0
    finally:
        if share:
            share.end()
        run.cleanup()


def main():
    scenario, program, library, make_project, stall_fs = sys.argv[1:6]
    if not os.access("/dev/fuse", os.R_OK | os.W_OK):
        print("skipped: no usable /dev/fuse")
        return SKIP
    scenarios = {"recording": recording, "recording-terminate": lambda *args: recording(*args, stop_first=False),
                 "open": open_project}
    wm = WindowManager()
    try:
        return scenarios[scenario](program, library, make_project, stall_fs)
    finally:
        wm.stop()


if __name__ == "__main__":
    sys.exit(main())
