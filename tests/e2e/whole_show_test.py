#!/usr/bin/env python3
"""The real program through a whole show, as a performer plays one: a project
with two work buffers and a note of every kind (the program's built-in ones
and Kestrix's), their inputs reading every source kind (the work buffers, the
frame buffer, the test-pattern capture device, an image file and an AVI
file); every note played from the computer keyboard, then recorded, the
recording played back and rendered to AVI (the file the project's AVI source
reads), the project saved and opened again and played again, a patch
renamed, and the close's save prompt answered Yes. However slow the first
drawings, the render thread is never taken for a stuck one.

The program must end with 0, its device with no reference left, and, built
with the sanitizers, without a report: AddressSanitizer (with LeakSanitizer,
whose suppressions name only system libraries) and, where the build has it,
UndefinedBehaviorSanitizer write their reports to files of this test's own.

Usage: whole_show_test.py <lorvan-gpu> <Kestrix.so> <make_test_project> <leak suppressions>
"""
import glob
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from program_support import (RunningProgram, WindowManager, autorepeat_off, centre, click, close_window, poll,
                             save_png, visible, wait_focused, wait_for, xdotool)
from close_paths_test import capture_menu, type_file_name, unfinished, wait_window
from display_loss_test import capture_records, notes
from quit_paths_test import PROMPT, rename_patch

FIRST_NOTE = 12
# The keys of notes 12 to 58, in order.
KEYS = ["1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "minus", "equal", "BackSpace",
        "q", "w", "e", "r", "t", "y", "u", "i", "o", "p", "bracketleft", "bracketright", "backslash",
        "a", "s", "d", "f", "g", "h", "j", "k", "l", "semicolon", "apostrophe",
        "z", "x", "c", "v", "b", "n", "m", "comma", "period", "slash"]
SIZE = "160x120"
STOPPED = "RenderController::StopRenderFile()  Resetting compressor"
CLOSE_WITHIN = 60  # seconds: loose, for an instrumented program on a busy machine


def make_picture(path):
    """A 64 x 48 PNG of colour ramps, for the image file source."""
    rows = [bytes(v for x in range(64) for v in (x * 4, y * 5, 128)) for y in range(48)]
    save_png(path, (64, 48, rows))


def prepare_show(make_project, folder):
    """The project, with the sources its inputs read; answers {note: kind}."""
    make_picture(os.path.join(folder, "picture.png"))
    sources = ["Work 1:", "Cap0-Test Pattern:", "FrameBuffer:", os.path.join(folder, "picture.png"), "Work 2:",
               os.path.join(folder, "out.avi")]
    made = subprocess.run([make_project, folder, "Show.LVP", str(FIRST_NOTE), "*", ",".join(sources), "test-pattern",
                           "--size=" + SIZE, "--work-buffers=2"], check=True, capture_output=True, text=True)
    kinds = {}
    for line in made.stdout.splitlines():
        note, kind = line.split("\t")
        kinds[int(note)] = kind
    return kinds


def play_every_note(run, kinds):
    """Every note down and up in turn, then all of them held together."""
    keys = [KEYS[note - FIRST_NOTE] for note in sorted(kinds)]
    presses = []
    for key in keys:
        presses += ["keydown", key, "sleep", "0.04", "keyup", key, "sleep", "0.02"]
    xdotool(*presses)
    chord = []
    for key in keys:
        chord += ["keydown", key]
    chord += ["sleep", "0.3"]
    for key in keys:
        chord += ["keyup", key]
    xdotool(*chord)


def expected_messages(kinds):
    played = []
    for note in sorted(kinds):
        played += [0x90 | note << 8 | 127 << 16, 0x80 | note << 8]
    for note in sorted(kinds):
        played.append(0x90 | note << 8 | 127 << 16)
    for note in sorted(kinds):
        played.append(0x80 | note << 8)
    return played


def differences(got, wanted):
    """Where two lists of MIDI messages part, and how many each holds."""
    at = next((i for i, (a, b) in enumerate(zip(got, wanted)) if a != b), min(len(got), len(wanted)))
    return "%d messages, %d played; from message %d: %s instead of %s" % (
        len(got), len(wanted), at, [hex(m) for m in got[at:at + 6]], [hex(m) for m in wanted[at:at + 6]])


def wait_live(run):
    """The main dialog has the keys again, for the patch list."""
    xdotool("windowactivate", "--sync", run.dialog)
    click(*centre(run.controls()["1141"][1]))  # the patch list takes the keys
    wait_focused(run.dialog)


def record(run, kinds, recording):
    capture_menu(run, "c")  # Capture MIDI to file
    type_file_name("Save As", recording)
    wait_for(lambda: os.path.exists(unfinished(recording)), 30, "the recording to start")
    wait_for(lambda: not visible("^Save As$"), 30, "the file dialog to close")
    wait_live(run)
    play_every_note(run, kinds)
    wanted = expected_messages(kinds)
    recorded = poll(lambda: notes(capture_records(unfinished(recording), True)[0]), lambda got: got == wanted, 30)
    assert recorded == wanted, "notes on disk: %s" % differences(recorded, wanted)
    # The stop button stands where Create New was, which a recording hides.
    click(*centre(run.controls()["1005"][1]))
    wait_for(lambda: os.path.exists(recording) and not os.path.exists(unfinished(recording)), 30,
             "the recording to be finished")
    recorded = notes(capture_records(recording)[0])
    assert recorded == wanted, "notes in the recording: %s" % differences(recorded, wanted)


def play_back(run, recording):
    stopped = run.log_lines().count(STOPPED)
    capture_menu(run, "p")  # Play captured MIDI file
    type_file_name("Choose MIDI capture file to render", recording)
    wait_for(lambda: run.log_lines().count(STOPPED) > stopped, 120, "the playback to end")


def avi_video(path):
    """The bytes of the video frames of an AVI file's movi list."""
    data = open(path, "rb").read()
    assert data[:4] == b"RIFF" and data[8:12] == b"AVI ", "not an AVI file"
    movi = data.find(b"movi")
    assert movi > 8 and data[movi - 8:movi - 4] == b"LIST", "no movi list"
    end = movi - 4 + 4 + struct.unpack_from("<I", data, movi - 4)[0]
    frames, at = [], movi + 4
    while at + 8 <= end:
        size = struct.unpack_from("<I", data, at + 4)[0]
        if data[at + 2:at + 4] in (b"db", b"dc"):
            frames.append(data[at + 8:at + 8 + size])
        at += 8 + size + (size & 1)
    return frames


def render(run, recording, target):
    stopped = run.log_lines().count(STOPPED)
    capture_menu(run, "r")  # Render captured MIDI file
    type_file_name("Choose MIDI capture file to render", recording)
    type_file_name("Choose AVI file to save", target)
    wait_window("Video Compression")
    xdotool("key", "Return")  # uncompressed
    wait_for(lambda: run.log_lines().count(STOPPED) > stopped and os.path.exists(target) and
             not os.path.exists(unfinished(target)), 180, "the render to finish")
    frames = avi_video(target)
    assert frames, "the AVI file holds no frames"
    drawn = sum(1 for frame in frames if frame.strip(b"\0"))
    assert drawn, "every one of the %d rendered frames is black" % len(frames)
    return len(frames), drawn


def save_and_open(run, project):
    saved_at = os.path.getmtime(project)
    run.menu("alt+f", "s")
    wait_for(lambda: os.path.getmtime(project) != saved_at, 30, "the project to be saved")
    opened = run.displays_set()
    run.menu("alt+f", "o")
    type_file_name("Load Lorvan file", project)
    wait_for(lambda: run.displays_set() > opened, 120, "the project to open")


def close_answering_yes(run, project):
    rename_patch(run, "Renamed")
    close_window(run.dialog)
    wait_for(lambda: visible(PROMPT), 30, "the save prompt")
    xdotool("windowactivate", "--sync", visible(PROMPT)[0])
    asked = time.time()
    xdotool("key", "y")
    code = run.process.wait(timeout=CLOSE_WITHIN)
    assert b"Renamed" in open(project, "rb").read(), "the project was not saved at the close"
    return code, time.time() - asked


def sanitizer_environment(reports, suppressions):
    """The program's sanitizers report into files under `reports`."""
    def added(name, more):
        return " ".join(filter(None, [os.environ.get(name, ""), more]))
    return {"ASAN_OPTIONS": added("ASAN_OPTIONS", "log_path=%s/asan" % reports),
            "UBSAN_OPTIONS": added("UBSAN_OPTIONS", "log_path=%s/ubsan" % reports),
            "LSAN_OPTIONS": added("LSAN_OPTIONS", "suppressions=%s print_suppressions=0" % suppressions),
            "LV_CAPTURE_TEST_PATTERN": "1"}


def sanitizer_reports(reports):
    return "".join(open(path, errors="replace").read() for path in sorted(glob.glob(os.path.join(reports, "*"))))


def check_ended_clean(code, reports, output):
    found = sanitizer_reports(reports)
    assert not found, "sanitizer reports:\n%s" % found
    said = open(output, errors="replace").read()
    assert code == 0, "exit code %d; the program said:\n%s" % (code, said[-4000:])
    references = [line for line in said.splitlines() if line.startswith("pDev : ")]
    assert references and references[-1] == "pDev : 0", "the device's references at the end: %s" % references


# Lines of a source that could not be opened: none once the work buffers
# exist and the render is written.
UNOPENED = ("No source kind opens", "can't play", "cannot load")


def main():
    program, kestrix, make_project, suppressions = sys.argv[1:5]
    reports = tempfile.mkdtemp(prefix="lorvan-sanitizers-")
    handle, output = tempfile.mkstemp(prefix="lorvan-output-")
    os.close(handle)
    kinds = {}

    def prepare(folder):
        kinds.update(prepare_show(make_project, folder))

    manager = WindowManager()
    autorepeat_off()  # the chords hold every key
    run = None
    try:
        run = RunningProgram(program, [kestrix], prepare, environment=sanitizer_environment(reports, suppressions),
                             output=output)
        assert len(kinds) <= len(KEYS), "%d kinds, %d keys to play them" % (len(kinds), len(KEYS))
        project = os.path.join(run.folder, "Show.LVP")
        recording = os.path.join(run.folder, "show.midicap")
        # The project's work buffers are made before its patches open their
        # sources: its "Work" sources open from the first opening on, the AVI
        # source only from the second, once the render has made its file.
        run.open_first_recent(timeout=120)
        unopened = [line for line in run.log_lines() if 'No source kind opens "Work' in line]
        assert not unopened, "work buffers not there when the project first opened:\n%s" % "\n".join(unopened)

        click(*centre(run.controls()["1106"][1]))  # Use Keyboard
        wait_live(run)
        play_every_note(run, kinds)
        record(run, kinds, recording)
        play_back(run, recording)
        frames, drawn = render(run, recording, os.path.join(run.folder, "out.avi"))
        reopened = len(run.log_lines())
        save_and_open(run, project)
        wait_live(run)
        play_every_note(run, kinds)
        unopened = [line for line in run.log_lines()[reopened:] if any(text in line for text in UNOPENED)]
        assert not unopened, "sources not opened after the project was opened again:\n%s" % "\n".join(unopened)
        code, took = close_answering_yes(run, project)
        check_ended_clean(code, reports, output)
        # Slow first drawings (a loaded machine, shaders compiled anew) are
        # not a stuck plug-in: nothing refused, nobody told.
        alarms = [line for line in run.log_lines()
                  if "not responding" in line or "Render thread stuck" in line or line.startswith("Plug-in Error")]
        assert not alarms, "the render thread was taken for a stuck one:\n%s" % "\n".join(alarms)
        long_passes = [tuple(int(v) for v in re.findall(r"(\d+) ms", line))
                       for line in run.log_lines() if line.startswith("Long render pass: ")]
        print("passes of a second or more: %d; the longest %d ms; the longest patch call %d ms" %
              (len(long_passes), max([p[0] for p in long_passes] or [0]), max([p[1] for p in long_passes] or [0])))
        print("ok: %d kinds played, recorded, played back, rendered (%d frames, %d drawn), saved, opened, "
              "closed with 0 in %.1f s" % (len(kinds), frames, drawn, took))
    except BaseException:
        # A program that stopped at a report leaves the test waiting for it:
        # the report tells why.
        if run and run.process.poll() is not None:
            print("the program ended with %s" % run.process.returncode)
        elif run and os.environ.get("LV_E2E_GDB"):
            # Where each of the program's threads stood when the show failed.
            subprocess.run(["gdb", "-p", str(run.process.pid), "-batch", "-ex", "thread apply all bt 30"])
        print(sanitizer_reports(reports) or "no sanitizer report")
        raise
    finally:
        if run:
            run.cleanup()
        manager.stop()
        shutil.rmtree(reports, ignore_errors=True)
        os.remove(output)


if __name__ == "__main__":
    main()
