#!/usr/bin/env python3
"""Ends of the real program that nobody asked for keep what the performer
made. The program runs on an X server of the test's own, which the test can
end under it. One scenario per run:

  lost-recording  the X server ends during a MIDI capture recording: the
                  program finishes the recording under its chosen name with
                  the notes played, writes Lorvane.cfg and ends with code 1.
  lost-render     the X server ends during an offline render to AVI: the AVI
                  file is finished under its name with its RIFF size and
                  index, and FFmpeg reads its frames.
  killed-recording  SIGKILL during a recording: what was recorded is found
                  beside the chosen name as NAME.partial.midicap, whole
                  records up to the last, and the program, started again,
                  renders it from its Capture menu.
  killed-render   SIGKILL during a render: what was rendered is found as
                  NAME.partial.avi, and FFmpeg reads its frames.

Usage: display_loss_test.py <scenario> <lorvan-gpu> <TestFill.so> <make_test_project> <avi_probe>
"""
import os
import struct
import subprocess
import sys
import time

from program_support import (OwnXServer, RunningProgram, WindowManager, assert_log_in_order, centre, click, visible,
                             wait_focused, wait_for, wait_for_value, xdotool)
from close_paths_test import capture_menu, riff_finished, type_file_name, unfinished as unfinished_name, wait_window

NOTE = 25  # key Q: the test patch
FREE_NOTE = 26  # key W: no patch
END_WITHIN = 15  # seconds: the render thread's wait is 5 of them, the exit watch's bound 8


def capture_records(path, cut_allowed=False):
    """The MIDI messages of the whole event records and the count of spectrum
    records; a record cut short fails unless `cut_allowed` (only the last can be)."""
    data = open(path, "rb").read()
    messages, spectra, at = [], 0, 0
    while at < len(data):
        assert data[at] in (1, 2), "an unknown record type %d at byte %d" % (data[at], at)
        size = 9 if data[at] == 1 else 4097
        if at + size > len(data):
            assert cut_allowed, "a record cut short at byte %d of %d" % (at, len(data))
            break
        if data[at] == 1:
            messages.append(struct.unpack_from("<I", data, at + 1)[0])
        else:
            spectra += 1
        at += size
    return messages, spectra


def notes(messages):
    return [m for m in messages if m & 0xF0 in (0x80, 0x90)]


PLAYED = [0x90 | FREE_NOTE << 8 | 127 << 16, 0x80 | FREE_NOTE << 8, 0x90 | NOTE << 8 | 127 << 16, 0x80 | NOTE << 8]


def test_project(folder, size=None):
    subprocess.run([sys.argv[4], folder, "Test.LVP", str(NOTE)] + (["--size=" + size] if size else []), check=True)


def start_recording(run, recording):
    """Records the keys W and Q into `recording` and waits until their notes are on disk."""
    controls = run.controls()
    click(*centre(controls["1106"][1]))  # Use Keyboard
    capture_menu(run, "c")  # Capture MIDI to file
    type_file_name("Save As", recording)
    wait_for(lambda: unfinished(recording), 15, "the recording to start")
    wait_for(lambda: not visible("^Save As$"), 15, "the file dialog to close")
    xdotool("windowactivate", "--sync", run.dialog)
    click(*centre(controls["1141"][1]))  # the patch list takes the keys
    wait_focused(run.dialog)
    for key in "wq":
        xdotool("key", key)
    wait_for_value(lambda: [hex(m) for m in notes(capture_records(unfinished(recording), True)[0])],
                   lambda played: played == [hex(m) for m in PLAYED], 30, "the notes on disk")


def unfinished(path):
    """The file being written for `path`, or None."""
    found = unfinished_name(path)
    return found if os.path.exists(found) else None


def start_render(run, capture, target):
    capture_menu(run, "r")  # Render captured MIDI file
    type_file_name("Choose MIDI capture file to render", capture)
    type_file_name("Choose AVI file to save", target)
    wait_window("Video Compression")
    xdotool("key", "Return")  # uncompressed


def long_capture(folder):
    """A capture file whose note sounds from the start and whose last event,
    an hour later, keeps a render going."""
    with open(os.path.join(folder, "show.midicap"), "wb") as f:
        f.write(struct.pack("<BII", 1, 0x90 | NOTE << 8 | 127 << 16, 1000))
        f.write(struct.pack("<BII", 1, 0xF8, 1000 + 3600 * 1000))


def avi_frames(path):
    """The video frames FFmpeg reads from the file (demuxed and decoded)."""
    out = subprocess.run([sys.argv[5], path], capture_output=True, text=True)
    assert out.returncode == 0, "FFmpeg could not read %s: %s" % (path, out.stderr)
    packets, decoded = (int(v) for v in out.stdout.split())
    assert packets == decoded, "%d frames in the file, %d decoded" % (packets, decoded)
    return decoded


def end_display(server, run):
    started = time.time()
    server.end()
    code = run.process.wait(timeout=60)
    took = time.time() - started
    assert took < END_WITHIN, "the end took %.1f s" % took
    assert code == 1, "exit code %d" % code
    assert os.path.exists(os.path.join(run.folder, "Lorvane.cfg")), "the settings were not written"
    assert_log_in_order(run.log_lines(), ["The display is gone: the program ends", "Shutdown starting"])
    return took


def program_recording(program, library):
    """The program recording the keys W and Q to show.midicap, their notes on disk."""
    run = RunningProgram(program, [library], test_project)
    try:
        run.open_first_recent()
        recording = os.path.join(run.folder, "show.midicap")
        start_recording(run, recording)
        return run, recording
    except BaseException:
        run.cleanup()
        raise


def program_rendering(program, library):
    """The program rendering an hour of capture to out.avi, frames in the file."""
    run = RunningProgram(program, [library], lambda folder: (test_project(folder, "64x48"), long_capture(folder)))
    try:
        run.open_first_recent()
        target = os.path.join(run.folder, "out.avi")
        start_render(run, os.path.join(run.folder, "show.midicap"), target)
        wait_for(lambda: unfinished(target) and os.path.getsize(unfinished(target)) > 200 * 1000, 30,
                 "frames in the AVI file")
        return run, target
    except BaseException:
        run.cleanup()
        raise


def lost_recording(program, library):
    run, recording = program_recording(program, library)
    try:
        took = end_display(SERVER, run)
        assert os.path.exists(recording), "the recording was not finished under its name"
        assert not unfinished(recording), "the recording was left unfinished"
        played = notes(capture_records(recording)[0])
        assert played == PLAYED, [hex(m) for m in played]
        print("ok: ended in %.1f s, the recording of %d notes kept" % (took, len(played) // 2))
    finally:
        run.cleanup()


def lost_render(program, library):
    run, target = program_rendering(program, library)
    try:
        took = end_display(SERVER, run)
        assert not unfinished(target), "the AVI file was left unfinished"
        assert riff_finished(target), "the AVI file was left without its RIFF size or index"
        frames = avi_frames(target)
        assert frames > 0
        print("ok: ended in %.1f s, the AVI file of %d frames finished" % (took, frames))
    finally:
        run.cleanup()


def killed_recording(program, library):
    run, recording = program_recording(program, library)
    try:
        run.process.kill()
        run.process.wait()
        left = unfinished(recording)
        assert left, "nothing recorded was found"
        assert not os.path.exists(recording)
        messages, spectra = capture_records(left, cut_allowed=True)
        assert notes(messages) == PLAYED and spectra > 0

        # Started again, the program renders what was found from its Capture menu.
        found = open(left, "rb").read()

        def prepare(folder):
            test_project(folder, "64x48")
            open(os.path.join(folder, os.path.basename(left)), "wb").write(found)

        again = RunningProgram(program, [library], prepare)
        try:
            again.open_first_recent()
            target = os.path.join(again.folder, "again.avi")
            start_render(again, os.path.join(again.folder, os.path.basename(left)), target)
            wait_for(lambda: os.path.exists(target) and not unfinished(target), 60, "the render to end")
            frames = avi_frames(target)
            assert frames > 0
            assert again.close() == 0
        finally:
            again.cleanup()
        print("ok: %s found, %d notes and %d spectra in it, rendered to %d frames" %
              (os.path.basename(left), len(PLAYED) // 2, spectra, frames))
    finally:
        run.cleanup()


def killed_render(program, library):
    run, target = program_rendering(program, library)
    try:
        run.process.kill()
        run.process.wait()
        left = unfinished(target)
        assert left and not os.path.exists(target)
        frames = avi_frames(left)
        assert frames > 0
        print("ok: %d frames found in %s" % (frames, os.path.basename(left)))
    finally:
        run.cleanup()


SERVER = None


def main():
    global SERVER
    scenario = sys.argv[1]
    scenarios = {"lost-recording": lost_recording, "lost-render": lost_render, "killed-recording": killed_recording,
                 "killed-render": killed_render}
    SERVER = OwnXServer()
    wm = WindowManager()
    try:
        scenarios[scenario](sys.argv[2], sys.argv[3])
    finally:
        if wm.process.poll() is None:
            wm.stop()
        SERVER.end()


if __name__ == "__main__":
    main()
