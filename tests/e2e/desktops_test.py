#!/usr/bin/env python3
"""The program on the desktops performers run. One scenario per run:

  no-display  no X display to open (none set, one naming no server, Qt's
              -display option naming none): one line on stderr and a
              non-zero exit, no core dump; a platform the performer names
              (offscreen) is opened without one.
  sway        a headless sway (its own config, two outputs side by side)
              with XWayland, the program started as a Wayland session
              starts it (no QT_QPA_PLATFORM, WAYLAND_DISPLAY set): it runs
              on XWayland, a held note's colour shows in its window; Full on
              the output the dialog is not on fills that output with the
              colour (sway itself would put it on the focused one) and
              leaves the dialog's output without it; then Full on the
              dialog's own output fills that one; after each Esc the dialog
              has the keys.
  misplaced   Xvnc with two heads and openbox, where the output is moved to
              the first whatever the program does (a mover of the test's own
              stands for such a window manager): Full on the second is
              tried, then placed by the program, then given up: one box
              tells, and the show plays on in the window.
  i3          i3 under Xvnc with two heads: Full on the second lands there;
              after Esc (the pointer on the emptied display) the keys are
              the dialog's, and Alt+F opens the File menu.

Skipped (exit code 77), saying why, where a server or window manager is
missing or cannot run here.

Usage: desktops_test.py <scenario> <lorvan-gpu> <TestFill.so> <make_test_project>
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading

import projector_test as projector
from program_support import (RunningProgram, WindowManager, centre, click, green_pixels, keep_for_failure, shown_windows,
                             visible, wait_focused, wait_for, wait_for_value, xdotool)

SKIPPED = 77
HEAD = projector.HEAD


def skip(why):
    print("skipped: " + why)
    sys.exit(SKIPPED)


def no_display(program):
    """No DISPLAY; one naming no server; Qt's -display option naming none."""
    figures = []
    for arguments, display in (([], None), ([], ":65000"), (["-display", ":65000"], None)):
        folder = tempfile.mkdtemp(prefix="lvnodisplay-")
        try:
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY")}
            if display:
                env["DISPLAY"] = display
            done = subprocess.run([os.path.abspath(program), *arguments], cwd=folder, env=env, capture_output=True,
                                  text=True, timeout=60)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        lines = [line for line in done.stderr.splitlines() if line.strip()]
        case = "arguments %s, DISPLAY %s" % (arguments, display)
        assert done.returncode > 0, "%s: exit status %d (a negative one is a signal)" % (case, done.returncode)
        assert len(lines) == 1 and "display" in lines[0], "%s: stderr %r" % (case, done.stderr)
        figures.append("%s: exit status %d, %r" % (case, done.returncode, lines[0]))
    # A platform the performer names is Qt's to open: offscreen needs no display.
    folder = tempfile.mkdtemp(prefix="lvnodisplay-")
    try:
        shutil.copy(program, os.path.join(folder, "lorvan-gpu"))
        log = os.path.join(folder, "lorvan-gpu Log.txt")
        open(log, "w").close()  # the log is written only when it exists
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["QT_QPA_PLATFORM"] = "offscreen"
        process = subprocess.Popen([os.path.join(folder, "lorvan-gpu")], cwd=folder, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for(lambda: process.poll() is not None or "Entering main message loop" in open(log).read(), 60,
                     "the message loop offscreen")
            assert process.poll() is None, "exit status %s offscreen" % process.returncode
            process.terminate()
            code = process.wait(timeout=60)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        assert code == 0, "exit status %d after SIGTERM offscreen" % code
        figures.append("QT_QPA_PLATFORM=offscreen without DISPLAY: started, exit status %d after SIGTERM" % code)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("ok:\n  " + "\n  ".join(figures))


class Sway:
    """sway's headless backend with two outputs and XWayland, of the test's
    own. sway refuses to run as root: as root it runs in a user namespace
    of its own as another user."""

    def __init__(self):
        for tool, package in (("sway", "sway"), ("Xwayland", "xwayland"), ("grim", "grim")):
            if shutil.which(tool) is None:
                skip("%s is not installed (%s)" % (tool, package))
        self.folder = tempfile.mkdtemp(prefix="lvsway-")
        self.runtime = os.path.join(self.folder, "run")
        os.mkdir(self.runtime, 0o700)
        told = os.path.join(self.folder, "display")
        config = os.path.join(self.folder, "config")
        with open(config, "w") as f:
            f.write("xwayland enable\n"
                    "output HEADLESS-1 resolution %dx%d position 0 0\n"
                    "output HEADLESS-2 resolution %dx%d position %d 0\n"
                    "exec echo \"$DISPLAY\" > %s\n" % (HEAD + HEAD + (HEAD[0], told)))
        command = ["sway", "-c", config]
        if os.getuid() == 0:
            if subprocess.run(["unshare", "--user", "--map-user=1000", "--map-group=1000", "true"],
                              capture_output=True).returncode != 0:
                skip("sway does not run as root, and no user namespace can be made here to run it as another user")
            command = ["unshare", "--user", "--map-user=1000", "--map-group=1000", *command]
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                   WLR_HEADLESS_OUTPUTS="2", WLR_RENDERER="pixman")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(command, env=env, stdout=self.log, stderr=subprocess.STDOUT)
        try:
            wait_for(lambda: self.process.poll() is not None or os.path.exists(told) and open(told).read().strip(),
                     60, "sway and its X display")
        except AssertionError:
            self.tell_failure()
            raise
        if self.process.poll() is not None:
            self.tell_failure()
            skip("sway did not start here (its output above)")
        sockets = [name for name in os.listdir(self.runtime) if name.startswith("wayland-") and
                   not name.endswith(".lock")]
        os.environ.update(DISPLAY=open(told).read().strip(), WAYLAND_DISPLAY=sockets[0],
                          XDG_RUNTIME_DIR=self.runtime, XDG_SESSION_TYPE="wayland")
        wait_for(lambda: len(projector.monitors()) == 2, 60, "XWayland's two outputs")

    def output(self, name):
        """A screenshot of one of sway's outputs, as program_support's screenshots are."""
        data = subprocess.run(["grim", "-t", "ppm", "-o", name, "-"], check=True, capture_output=True).stdout
        magic, size, depth, pixels = data.split(b"\n", 3)
        assert magic == b"P6" and depth == b"255", data[:20]
        width, height = (int(v) for v in size.split())
        return width, height, [pixels[y * width * 3:(y + 1) * width * 3] for y in range(height)]

    def tell_failure(self):
        self.log.seek(0)
        print("sway's output:\n" + self.log.read().decode(errors="replace")[-6000:])

    def end(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


def plays_in_window(server, run):
    """A note played from the patch list shows in the dialog's output area
    (on the first output, screenshot by grim); its green pixels."""
    controls = run.controls()
    click(*centre(controls["1141"][1]))  # the patch list takes the keys
    wait_focused(run.dialog)
    area = controls["-1"][1]
    assert area[0] + area[2] <= HEAD[0], "the dialog is not on the first output: %s" % (area,)
    xdotool("keydown", "q")
    try:
        return wait_for_value(lambda: green_pixels(server.output("HEADLESS-1"), area),
                              lambda n: n >= area[2] * area[3] // 2, 30, "the note's green in the output area")
    finally:
        xdotool("keyup", "q")


def sway(program, library):
    server = Sway()
    figures = []
    try:
        run = RunningProgram(program, [library], projector.test_project,
                             environment={"QT_QPA_PLATFORM": None})
        try:
            run.open_first_recent()
            projector.keyboard_play(run)
            figures.append("%d green in the output area in the window" % plays_in_window(server, run))
            # First the output the dialog is not on (sway would put a
            # full-screen window on the focused one), then the dialog's own.
            x = projector.frame_geometry(run.dialog)[0]
            layout = projector.monitors()
            outputs = {name: "HEADLESS-1" if place[0] == 0 else "HEADLESS-2" for name, place in layout.items()}
            mine = [name for name, place in layout.items() if place[0] <= x < place[0] + place[2]]
            assert len(mine) == 1 and len(layout) == 2, layout
            other = [name for name in layout if name != mine[0]]
            entries = projector.adapter_entries(run)
            for name, beside in ((other[0], mine[0]), (mine[0], other[0])):
                index = [i for i, text in enumerate(entries) if text.startswith(name + " ")][0]
                projector.choose_adapter(run, index)
                window = projector.full_screen(run)
                area = (0, 0) + HEAD
                xdotool("keydown", "q")
                try:
                    shot = wait_for_value(lambda: server.output(outputs[name]),
                                          lambda s: green_pixels(s, area) == HEAD[0] * HEAD[1], 60,
                                          "the held note's colour over %s" % outputs[name], show_last=False)
                    elsewhere = green_pixels(server.output(outputs[beside]))
                finally:
                    xdotool("keyup", "q")
                assert elsewhere == 0, "%d green pixels on %s" % (elsewhere, outputs[beside])
                figures.append("Full on %s (entry %d %r): window %s, %d of %d pixels green, %d on %s" %
                               (outputs[name], index, entries[index], projector.client_geometry(window),
                                green_pixels(shot, area), HEAD[0] * HEAD[1], elsewhere, outputs[beside]))
                projector.back_to_window(run)
                wait_focused(run.dialog)
            figures.append("the dialog had the keys after each Esc; log: %s" %
                           [line for line in run.log_lines() if "full-screen output" in line])
            projector.close_saved(run)
        except BaseException:
            keep_for_failure(run)
            server.tell_failure()
            raise
        finally:
            run.cleanup()
    finally:
        server.end()
    print("ok:\n  " + "\n  ".join(figures))


class I3:
    def __init__(self):
        if shutil.which("i3") is None:
            skip("i3 is not installed (i3-wm)")
        self.folder = tempfile.mkdtemp(prefix="lvi3-")
        config = os.path.join(self.folder, "config")
        with open(config, "w") as f:
            # No bar and no key bindings: every key is the program's. The
            # focus follows the mouse, as i3 has it by default.
            f.write("focus_follows_mouse yes\n")
        self.process = subprocess.Popen(["i3", "-c", config], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(self._up, 30, "i3")

    def _up(self):
        if self.process.poll() is not None:
            raise AssertionError("i3 exited with %s" % self.process.returncode)
        found = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True)
        return "window id" in found.stdout

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        shutil.rmtree(self.folder, ignore_errors=True)


def pointer_place():
    where = dict(line.split("=") for line in xdotool("getmouselocation", "--shell").split())
    return int(where["X"]), int(where["Y"])


def i3(program, library):
    for tool, package in (("Xvnc", "tigervnc-standalone-server"), ("xrandr", "x11-xserver-utils")):
        if shutil.which(tool) is None:
            skip("%s is not installed (%s)" % (tool, package))
    with projector.two_heads() as heads:
        subprocess.run(["xrandr", "--output", "VNC-0", "--primary"], check=True)
        manager = I3()
        run = RunningProgram(program, [library], projector.test_project)
        try:
            run.open_first_recent()
            projector.keyboard_play(run)
            text = projector.choose_adapter(run, 1)
            assert text.startswith("VNC-1 "), text
            window = projector.full_screen(run)
            place, inside = projector.held_picture(window, projector.RIGHT)
            assert place == projector.RIGHT, "Full on VNC-1 covers %s" % (place,)
            # The performer's mouse on the projector when the output leaves
            # it: i3 focuses its emptied workspace then, and again at the
            # pointer's next move there.
            xdotool("mousemove", "--sync", projector.RIGHT[0] + HEAD[0] // 2, HEAD[1] // 2)
            projector.back_to_window(run)
            wait_focused(run.dialog)
            pointer = wait_for_value(pointer_place, lambda p: p[0] < HEAD[0], 30, "the pointer back on VNC-0")
            xdotool("mousemove_relative", "--sync", "5", "5")  # a hand on the mouse
            # Alt+F with the keys where the output left them: no focusing first.
            before = shown_windows(run.process.pid)
            xdotool("key", "alt+f")
            menu = wait_for_value(lambda: shown_windows(run.process.pid) - before, bool, 30, "the File menu")
            xdotool("key", "Escape")
            wait_for(lambda: not shown_windows(run.process.pid) & menu, 30, "the menu to close")
            taken_back = sum("the main dialog takes them back" in line for line in run.log_lines())
            workspace = [w for w in json.loads(subprocess.run(["i3-msg", "-t", "get_workspaces"], check=True,
                                                              capture_output=True, text=True).stdout) if w["focused"]]
            assert [w["output"] for w in workspace] == ["VNC-0"], "i3 has focused %s" % workspace
            wait_focused(run.dialog)
            projector.close_saved(run)
        except BaseException:
            keep_for_failure(run, heads.server)
            raise
        finally:
            run.cleanup()
            manager.stop()
    print("ok: Full on VNC-1 under i3: window %s, %d green; after Esc the keys are the dialog's (taken back %d "
          "times), the pointer back at %s, i3's focused workspace on VNC-0, and Alt+F opened the File menu" %
          (place, inside, taken_back, pointer))


class Mover(threading.Thread):
    """Stands for a window manager that puts the output elsewhere whatever
    is asked: it moves every window named "Lorvane" to the first display,
    the program's own placing too."""

    def __init__(self):
        super().__init__(daemon=True)
        self.stopping = threading.Event()
        self.moves = 0

    def run(self):
        while not self.stopping.is_set():
            for window in visible("^Lorvane$"):
                found = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True).stdout
                if "Absolute upper-left X:  0" not in found:
                    subprocess.run(["xdotool", "windowmove", str(window), "0", "0"], capture_output=True)
                    self.moves += 1
            self.stopping.wait(0.05)

    def stop(self):
        self.stopping.set()
        self.join()


def misplaced(program, library):
    for tool, package in (("Xvnc", "tigervnc-standalone-server"), ("xrandr", "x11-xserver-utils")):
        if shutil.which(tool) is None:
            skip("%s is not installed (%s)" % (tool, package))
    with projector.two_heads() as heads:
        subprocess.run(["xrandr", "--output", "VNC-0", "--primary"], check=True)
        manager = WindowManager()
        run = RunningProgram(program, [library], projector.test_project)
        mover = None
        try:
            run.open_first_recent()
            projector.keyboard_play(run)
            text = projector.choose_adapter(run, 1)
            assert text.startswith("VNC-1 "), text
            mover = Mover()
            mover.start()
            before = run.displays_set()
            click(*centre(run.controls()["1079"][1]))
            # Full, the program's own placing, then back to the window.
            wait_for(lambda: run.displays_set() >= before + 3, 60, "Full tried twice and the return to the window")
            boxes = wait_for_value(lambda: visible("^Full Screen Not Possible$"), bool, 30, "the box that tells")
            mover.stop()
            assert len(boxes) == 1, "%d boxes" % len(boxes)
            assert not visible("^Lorvane$"), "the output window still shows"
            told = [line for line in run.log_lines() if "full-screen output" in line]
            assert len(told) == 2 and "could not be put on the display VNC-1" in told[1], told
            xdotool("windowactivate", "--sync", boxes[0])
            xdotool("key", "Return")
            wait_for(lambda: not visible("^Full Screen Not Possible$"), 30, "the box to close")
            played = projector.plays_in_window(run)
            projector.close_saved(run)
        except BaseException:
            keep_for_failure(run, heads.server)
            raise
        finally:
            if mover is not None and mover.is_alive():
                mover.stop()
            run.cleanup()
            manager.stop()
    print("ok: the output moved away %d times; one box told, the output back in the window (%d green there); "
          "log: %s" % (mover.moves, played, told))


def main():
    scenario = sys.argv[1]
    if scenario == "no-display":
        no_display(sys.argv[2])
    else:
        {"sway": sway, "i3": i3, "misplaced": misplaced}[scenario](sys.argv[2], sys.argv[3])


if __name__ == "__main__":
    main()
