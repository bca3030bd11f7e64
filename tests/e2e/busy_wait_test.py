#!/usr/bin/env python3
"""A command that waits for a long pass (the test library's kind made slow on
demand, a note held from the keyboard) keeps the program answering, and what
arrives during the wait comes after it. One scenario per run:

  close-slow  the main dialog closed in the middle of a 6 s pass: the close
              waits for the pass, which is slow but not stuck, and the
              program ends with 0.
  wm-close    Edit waits for an 8 s pass and the window manager's close of
              the main dialog comes meanwhile: after the wait Edit's note
              chooser opens, the close ends it as its Cancel does and ends
              the program with 0, well within 20 s of the wait's end.
  terminate   the same with SIGTERM in place of the window manager's close.
  drop        another program's image file dropped on the patch list while
              Edit waits for an 8 s pass: the drop is refused (the busy
              program starts nothing inside the wait), Edit's chooser opens
              after it and closes by Escape, and the program closes with 0.
  box         the JACK server killed while Edit waits for an 8 s pass: the
              "Device Lost" box it posts opens after the wait and closes,
              Edit's chooser by Escape, and the program closes with 0.
              Skipped without jackd.
  display     Xvnc with two heads, Full on the second; Esc's switch back
              waits for an 8 s pass, and the second head is removed
              meanwhile: one switch, not a second inside the first; the
              program answers after it and closes with 0. Skipped without
              Xvnc.

Usage: busy_wait_test.py <scenario> <lorvan-gpu> <TestFill.so> <make_test_project> <drag_file>
"""
import os
import shutil
import signal
import subprocess
import sys
import time

from close_paths_test import NOTE, wait_window, windows_named
from program_support import (RunningProgram, WindowManager, autorepeat_off, centre, click, client_geometry,
                             close_window, frame_geometry, keep_for_failure, save_png, screen_size, screenshot,
                             shown_windows, wait_focused, wait_for, wait_for_value, xdotool)

SLOW = "slow"  # the test library's kind takes the milliseconds this file holds
SKIPPED = 77
WAIT_LINE = "The user interface waited "


def start(program, library, make_project, prepare_more=None):
    def prepare(folder):
        subprocess.run([make_project, folder, "Test.LVP", str(NOTE), "--size=64x48"], check=True)
        if prepare_more:
            prepare_more(folder)

    return RunningProgram(program, [library], prepare, environment={"LV_TEST_FILL_SLOW_FILE": SLOW})


def hold_note(run):
    """The note's key held down in the patch list: every pass renders the test kind."""
    controls = run.controls()
    click(*centre(controls["1106"][1]))  # Use Keyboard
    click(*centre(controls["1141"][1]))  # the patch list takes the keys
    wait_focused(run.dialog)
    xdotool("keydown", "q")


def slow_passes(run, ms):
    """Makes every pass take `ms` from the next on; returns once one has begun
    (it has nearly all of its time still to run)."""
    began = os.path.join(run.folder, SLOW + ".began")
    before = open(began).read() if os.path.exists(began) else ""
    with open(os.path.join(run.folder, SLOW), "w") as f:
        f.write(str(ms))
    wait_for(lambda: os.path.exists(began) and open(began).read() != before, 30, "a slow pass to begin")
    return time.time()


def waits(run):
    return sum(line.startswith(WAIT_LINE) for line in run.log_lines())


def edit(run):
    """Edit: it waits for the pass in progress, then asks for a note."""
    click(*centre(run.controls()["1001"][1]))


def ends_with(run, code, timeout=60):
    ended = run.process.wait(timeout=timeout)
    assert ended == code, "exit code %d" % ended
    return time.time()


def close_slow(program, library, make_project, _drag):
    run = start(program, library, make_project)
    try:
        run.open_first_recent()
        hold_note(run)
        began = slow_passes(run, 6000)
        close_window(run.dialog)
        asked = time.time()
        ended = ends_with(run, 0)
        told = [line for line in run.log_lines() if "without waiting" in line or line.startswith("Render thread stuck")
                or "is stuck" in line or line.startswith("Plug-in Error")]
        assert not told, told
        print("ok: closed %.1f s into a 6 s pass; ended with 0 after %.1f s" % (asked - began, ended - asked))
    finally:
        run.cleanup()


def wm_close(program, library, make_project, _drag):
    run = start(program, library, make_project)
    try:
        run.open_first_recent()
        hold_note(run)
        waited = waits(run)
        began = slow_passes(run, 8000)
        edit(run)
        close_window(run.dialog)  # the window manager's close, during Edit's wait
        asked = time.time()
        # The wait's end is logged; the program then ends by itself.
        wait_for(lambda: waits(run) > waited or run.process.poll() is not None, 30, "the wait to end")
        wait_ended = time.time()
        ended = ends_with(run, 0, timeout=60)
        assert ended - wait_ended < 20, "the program ended %.1f s after the wait" % (ended - wait_ended)
        lines = run.log_lines()
        print("ok: closed %.1f s into an 8 s pass during Edit's wait; the wait ended %.1f s later (%s), the program "
              "%.1f s after the wait's end, exit 0" % (asked - began, wait_ended - asked,
                                                       [line for line in lines if line.startswith(WAIT_LINE)][-1],
                                                       ended - wait_ended))
    finally:
        run.cleanup()


def terminate(program, library, make_project, _drag):
    run = start(program, library, make_project)
    try:
        run.open_first_recent()
        hold_note(run)
        waited = waits(run)
        began = slow_passes(run, 8000)
        edit(run)
        run.process.send_signal(signal.SIGTERM)  # during Edit's wait
        asked = time.time()
        wait_for(lambda: waits(run) > waited or run.process.poll() is not None, 30, "the wait to end")
        wait_ended = time.time()
        ended = ends_with(run, 0, timeout=60)
        assert ended - wait_ended < 20, "the program ended %.1f s after the wait" % (ended - wait_ended)
        print("ok: SIGTERM %.1f s into an 8 s pass during Edit's wait; the wait ended %.1f s later, the program "
              "%.1f s after it, exit 0" % (asked - began, wait_ended - asked, ended - wait_ended))
    finally:
        run.cleanup()


def drag_source_window():
    found = windows_named("lv drag source")
    return found[0] if found else None


def drop(program, library, make_project, drag):
    def write_image(folder):
        save_png(os.path.join(folder, "dropped.png"), (2, 2, [b"\0\xc8\0" * 2] * 2))

    run = start(program, library, make_project, write_image)
    helper = None
    try:
        run.open_first_recent()
        hold_note(run)
        width, height = screen_size()
        helper = subprocess.Popen([drag, os.path.join(run.folder, "dropped.png")], stdout=subprocess.PIPE, text=True,
                                  env=dict(os.environ, QT_QPA_PLATFORM="xcb"))
        wait_for(lambda: drag_source_window(), 30, "the drag source's window")
        source = drag_source_window()
        # Beside the main dialog, covering none of it.
        x, y, w, h = frame_geometry(run.dialog)
        if x + w + 130 <= width:
            place = (x + w + 5, y)
        elif y + h + 130 <= height:
            place = (x, y + h + 5)
        else:
            assert x >= 130 or y >= 130, "no room beside the main dialog at %s" % ((x, y, w, h),)
            place = (0, 0)
        xdotool("windowmove", "--sync", source, *place)
        wait_for(lambda: client_geometry(source)[:2] == place or frame_geometry(source)[:2] == place, 10,
                 "the drag source in place")
        sx, sy = centre(client_geometry(source))
        target = centre(run.controls()["1141"][1])
        waited = waits(run)
        shown = shown_windows(run.process.pid)
        began = slow_passes(run, 8000)
        edit(run)
        # The drag, from the other program onto the patch list, while Edit waits.
        xdotool("mousemove", "--sync", sx, sy)
        xdotool("mousedown", "1")
        for step in range(1, 11):
            xdotool("mousemove", "--sync", sx + (target[0] - sx) * step // 10, sy + (target[1] - sy) * step // 10)
            time.sleep(0.05)  # the drag's positions are answered one by one
        xdotool("mouseup", "1")
        dropped = time.time()
        answer = helper.communicate(timeout=30)[0].strip()
        answered = time.time()
        assert waits(run) == waited, "the drop came after the wait; nothing was shown"
        assert answer == "refused", "the drop %.1f s into the pass was %s, %.1f s after it was let go" % (
            dropped - began, answer, answered - dropped)
        # Edit goes on after the wait: its chooser answers Escape.
        chooser = wait_window("Select A Note", timeout=30)
        opened = time.time()
        wait_focused(chooser)
        xdotool("key", "Escape")
        wait_for(lambda: not windows_named("Select A Note"), 10, "the note chooser to close by Escape")
        left = wait_for_value(lambda: shown_windows(run.process.pid) - shown, lambda found: not found, 10,
                              "no window left open by the drop")
        assert not left
        xdotool("keyup", "q")
        close_window(run.dialog)
        asked = time.time()
        ends_with(run, 0)
        print("ok: dropped %.1f s into an 8 s pass during Edit's wait: %s; Edit's chooser opened %.1f s later and "
              "closed by Escape; the program closed with 0 in %.1f s" % (dropped - began, answer, opened - dropped,
                                                                        time.time() - asked))
    finally:
        if helper is not None and helper.poll() is None:
            helper.kill()
            helper.wait()
        run.cleanup()


def display(program, library, make_project, _drag):
    if shutil.which("Xvnc") is None or shutil.which("xrandr") is None:
        print("skipped: Xvnc or xrandr is not installed (tigervnc-standalone-server, x11-xserver-utils)")
        sys.exit(SKIPPED)
    import projector_test as projector

    with projector.two_heads() as heads:
        subprocess.run(["xrandr", "--output", "VNC-0", "--primary"], check=True)
        autorepeat_off()
        manager = WindowManager()
        run = start(program, library, make_project)
        try:
            run.open_first_recent()
            projector.keyboard_play(run)
            text = projector.choose_adapter(run, 1)
            assert text.startswith("VNC-1 "), text
            projector.full_screen(run)
            xdotool("keydown", "q")
            began = slow_passes(run, 8000)
            switched = run.displays_set()
            started = run.log_lines().count("SetDisplay started")
            xdotool("key", "Escape")  # back to the window: the switch waits for the pass
            wait_for(lambda: run.log_lines().count("SetDisplay started") > started, 30, "the switch to begin")
            assert heads.layout([projector.LEFT]) == 0, "Xvnc kept its second head"
            removed = time.time()
            wait_for(lambda: run.displays_set() > switched, 60, "the switch to the window")
            finished = time.time()
            lines = run.log_lines()
            at = [i for i, line in enumerate(lines) if line == "SetDisplay started"][started]
            end = lines.index("SetDisplay finished", at)
            nested = [line for line in lines[at + 1:end] if line == "SetDisplay started"]
            assert not nested, "a switch ran inside the switch:\n" + "\n".join(lines[at:end + 1])
            told = [line for line in lines if "VNC-1" in line and "disconnected" in line]
            assert len(told) == 1, "the log tells %s" % told
            xdotool("keyup", "q")
            wait_for(lambda: projector.output_window() is None, 30, "the full-screen window to go")
            # The program answers: Edit's chooser opens and closes by Escape.
            xdotool("windowactivate", "--sync", run.dialog)
            edit(run)
            chooser = wait_window("Select A Note", timeout=30)
            wait_focused(chooser)
            xdotool("key", "Escape")
            wait_for(lambda: not windows_named("Select A Note"), 10, "the note chooser to close")
            answer_save_prompt_no(run)
            ends_with(run, 0)
            switches = run.displays_set() - switched
            print("ok: VNC-1 removed %.1f s into an 8 s pass during Esc's switch; one switch (%d after it), done "
                  "%.1f s after the removal; log: %r; exit 0" % (removed - began, switches - 1, finished - removed,
                                                                 told[0]))
        except BaseException:
            keep_for_failure(run, heads.server)
            raise
        finally:
            run.cleanup()
            manager.stop()


def box(program, library, make_project, _drag):
    if shutil.which("jackd") is None or shutil.which("jack_midiseq") is None:
        print("skipped: no jackd")
        sys.exit(SKIPPED)
    from audio_servers import JackdServer
    import jack_loss_test as loss

    jack = JackdServer("lvbusywaitbox", 44100)
    losing = None
    try:
        jack.start()
        # The MIDI input's source sends its note once an hour: notes would
        # answer Edit's chooser.
        hour = jack.rate * 3600
        jack.spawn("jack_midiseq", loss.KEYS, str(hour), str(hour - 1), "60", "1")
        jack.wait_for_port(loss.KEYS + ":out")
        losing = loss.LossRun(program, library, jack,
                              prepare=lambda folder: subprocess.run(
                                  [make_project, folder, "Test.LVP", str(NOTE), "--size=64x48"], check=True),
                              environment={"LV_TEST_FILL_SLOW_FILE": SLOW})
        run = losing.run
        wait_for(lambda: losing.opened_count() == 1, 30, "the MIDI input to open")
        run.open_first_recent()
        hold_note(run)
        waited = waits(run)
        began = slow_passes(run, 8000)
        edit(run)
        jack.kill()  # the "Device Lost" box is posted during Edit's wait
        killed = time.time()
        box = wait_window("Device Lost", timeout=60)
        shown = time.time()
        assert waits(run) > waited, "the box opened inside the wait"
        # Both answer: the box (closed by its close button: it is modal to the
        # main dialog only, and the chooser beside it may have the keys), then
        # Edit's chooser, which opened after the wait.
        close_window(box)
        wait_for(lambda: not windows_named("Device Lost"), 10, "the box to close")
        try:
            chooser = wait_window("Select A Note", timeout=30)
        except AssertionError:
            print("the program's windows: %s" % [xdotool("getwindowname", w).strip()
                                                 for w in shown_windows(run.process.pid)])
            save_png("/tmp/busy_wait_box.png", screenshot())
            raise
        wait_focused(chooser)
        xdotool("key", "Escape")
        wait_for(lambda: not windows_named("Select A Note"), 10, "the note chooser to close by Escape")
        xdotool("keyup", "q")
        losing.close()  # ends with 0, the settings written
        print("ok: the server killed %.1f s into an 8 s pass during Edit's wait; the box showed %.1f s later, after "
              "the wait (%s), and closed; the chooser by Escape; exit 0" %
              (killed - began, shown - killed, [line for line in run.log_lines() if line.startswith(WAIT_LINE)][-1]))
    except BaseException:
        keep_for_failure(losing.run if losing is not None else None, jack)
        raise
    finally:
        if losing is not None:
            losing.run.cleanup()


def answer_save_prompt_no(run):
    """Closes the program; the Options changed the project, whose save prompt is answered No."""
    close_window(run.dialog)

    def answered():
        prompts = windows_named("Are you sure?")
        if prompts:
            xdotool("windowactivate", "--sync", prompts[0])
            xdotool("key", "n")
        return bool(prompts) or run.process.poll() is not None

    wait_for(answered, 60, "the save prompt or the end")


def main():
    scenario = sys.argv[1]
    scenarios = {"close-slow": close_slow, "wm-close": wm_close, "terminate": terminate, "drop": drop,
                 "display": display, "box": box}
    if scenario == "display":
        display(*sys.argv[2:6])
        return
    autorepeat_off()
    wm = WindowManager()
    try:
        scenarios[scenario](*sys.argv[2:6])
    finally:
        wm.stop()


if __name__ == "__main__":
    main()
