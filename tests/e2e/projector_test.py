#!/usr/bin/env python3
"""A performer's laptop and projector: the real program on an X server with
two displays, of the test's own, with openbox. One scenario per run:

  outputs   TigerVNC's Xvnc with two heads (outputs VNC-0 and VNC-1 side by
            side, as a two-monitor viewer asks for them), first VNC-0 then
            VNC-1 made primary. Each "Fullscreen Video Card" entry in turn:
            its text names its display (the primary first), and Full covers
            exactly that display, all green while a note is held.
  monitors  Xvfb with one 2560 x 1024 output split into the monitors LAPTOP
            and PROJ (xrandr --setmonitor): two entries; Full on the second
            covers PROJ only, and none of the main dialog.
  sheet     the Options sheet open on its Video page while the projector
            is plugged in and unplugged: "Fullscreen Video Card" lists it
            and drops it again without the sheet being opened anew, the
            laptop's entry chosen throughout.
  unplug    Xvnc's second head (the projector) removed while Full shows on it
            with a note held: within 3 s no output window covers the main
            dialog, one log line names the display, and the program plays on
            in its window. The head back, Full puts the picture on it again.

Xvnc takes its heads from the RFB SetDesktopSize message with the screens'
layout, which the test sends as a viewer does over Xvnc's socket. Skipped
(exit code 77) where the server or xrandr is missing.

Usage: projector_test.py <scenario> <lorvan-gpu> <TestFill.so> <make_test_project>
"""
import contextlib
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

from options_test import read_controls
from program_support import (OwnXServer, RunningProgram, WindowManager, autorepeat_off, centre, click,
                             client_geometry, frame_geometry, green_pixels, keep_for_failure, screenshot, shown_windows,
                             visible, wait_focused, wait_for, wait_for_value, xdotool)

NOTE = 25  # key Q: the test patch, all green
HEAD = 1280, 1024
LEFT = (0, 0) + HEAD
RIGHT = (HEAD[0], 0) + HEAD
GONE_WITHIN = 3.0  # seconds from the head's removal until the dialog is uncovered
SKIPPED = 77


class VncHeads:
    """Xvnc, whose heads a viewer sets: the RFB handshake without security,
    then SetDesktopSize (message 251) with the layout of the screens."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="lvvnc-")
        self.socket_path = os.path.join(self.folder, "rfb")
        self.server = OwnXServer(("Xvnc", "-geometry", "%dx%d" % (2 * HEAD[0], HEAD[1]), "-depth", "24",
                                  "-SecurityTypes", "None", "-rfbport", "-1", "-rfbunixpath", self.socket_path))
        autorepeat_off()  # a note held for long stays one press

    def layout(self, screens):
        """Asks for the screens [(x, y, w, h)] and waits for the server's answer: 0 when it took them."""
        width = max(x + w for x, y, w, h in screens)
        height = max(y + h for x, y, w, h in screens)
        with socket.socket(socket.AF_UNIX) as rfb:
            rfb.settimeout(30)
            rfb.connect(self.socket_path)
            version = receive(rfb, 12)
            assert version.startswith(b"RFB "), version
            rfb.sendall(b"RFB 003.008\n")
            types = receive(rfb, receive(rfb, 1)[0])
            assert 1 in types, "the server asks for security: %r" % types
            rfb.sendall(b"\x01")
            assert struct.unpack(">I", receive(rfb, 4))[0] == 0, "the server refused the connection"
            rfb.sendall(b"\x01")  # shared
            receive(rfb, 4 + 16)  # size and pixel format
            receive(rfb, struct.unpack(">I", receive(rfb, 4))[0])  # desktop name
            rfb.sendall(struct.pack(">BxHi", 2, 1, -308))  # SetEncodings: ExtendedDesktopSize
            message = struct.pack(">BxHHBx", 251, width, height, len(screens))
            for number, (x, y, w, h) in enumerate(screens):
                message += struct.pack(">IHHHHI", number + 1, x, y, w, h, 0)
            rfb.sendall(message)
            rfb.sendall(struct.pack(">BBHHHH", 3, 1, 0, 0, width, height))  # an update brings the answer
            while True:
                kind = receive(rfb, 1)[0]
                assert kind == 0, "unexpected server message %d" % kind
                receive(rfb, 1)
                for _ in range(struct.unpack(">H", receive(rfb, 2))[0]):
                    _, status, w, h, encoding = struct.unpack(">HHHHi", receive(rfb, 12))
                    assert encoding == -308, "unexpected encoding %d" % encoding
                    count = receive(rfb, 4)[0]
                    receive(rfb, 16 * count)
                    if (w, h, count) == (width, height, len(screens)) or status != 0:
                        return status

    def end(self):
        self.server.end()
        shutil.rmtree(self.folder, ignore_errors=True)


def receive(connection, size):
    data = b""
    while len(data) < size:
        chunk = connection.recv(size - len(data))
        if not chunk:
            raise AssertionError("the RFB server closed the connection")
        data += chunk
    return data


def monitors():
    """{name: (x, y, w, h)} of the server's RandR monitors."""
    found = {}
    for line in subprocess.run(["xrandr", "--listmonitors"], check=True, capture_output=True,
                               text=True).stdout.splitlines()[1:]:
        name, size = line.split()[1].lstrip("+*"), line.split()[2]
        w, rest = size.split("/", 1)
        h = rest.split("x", 1)[1].split("/", 1)[0]
        x, y = rest.split("+")[1:3]
        found[name] = (int(x), int(y), int(w), int(h.split("+")[0]))
    return found


def test_project(folder):
    subprocess.run([sys.argv[4], folder, "Test.LVP", str(NOTE)], check=True)


def sheet_control(sheet, name, what):
    """The control of the sheet's dump once it is there; the dump is written
    anew while the sheet is open, so a read may catch it half written."""
    return wait_for_value(lambda: read_controls(sheet).get(name), bool, 30, what)


def video_page(run):
    """Opens Options on its Video page; returns the path of its controls' dump."""
    sheet = run.geometry_path + ".options"
    if os.path.exists(sheet):
        os.remove(sheet)  # what an earlier opening left
    run.menu("alt+o", "o")
    click(*centre(sheet_control(sheet, "tab1", "the Options sheet")[1]))
    sheet_control(sheet, "1021", "the Video page")
    return sheet


def adapter_entries(run):
    """The entries of "Fullscreen Video Card"; the sheet left closed."""
    sheet = video_page(run)
    entries = sheet_control(sheet, "1021", "the video cards")[3].split("|")
    xdotool("key", "Escape")
    wait_for(lambda: not visible("^Performance Options$"), 30, "the sheet to close")
    return entries


def choose_adapter(run, index):
    """Chooses entry `index` of "Fullscreen Video Card", OK; waits for the
    display rebuilt after it; returns the entry's text."""
    sheet = video_page(run)
    combo = sheet_control(sheet, "1021", "the video cards")
    entries = combo[3].split("|")
    lists = shown_windows(run.process.pid)
    click(*centre(combo[1]))
    wait_for(lambda: shown_windows(run.process.pid) - lists, 30, "the list of video cards")
    xdotool("key", "Home")
    for _ in range(index):
        xdotool("key", "Down")
    xdotool("key", "Return")
    wait_for(lambda: sheet_control(sheet, "1021", "the video cards")[2] == entries[index], 30,
             "entry %d chosen" % index)
    before = run.displays_set()
    click(*centre(sheet_control(sheet, "button:OK", "the OK button")[1]))
    wait_for(lambda: run.displays_set() > before, 30, "the display rebuilt after OK")
    return entries[index]


def output_window():
    found = visible("^Lorvane$")
    return found[0] if found else None


def full_screen(run):
    """Full from the main dialog; returns the output window once it has the keys."""
    before = run.displays_set()
    click(*centre(run.controls()["1079"][1]))
    wait_for(lambda: run.displays_set() > before, 30, "the switch to full screen")
    window = wait_for_value(output_window, bool, 30, "the full-screen output window")
    wait_focused(window)
    return window


def held_picture(window, area):
    """Holds the note in the output window until its green fills `area`;
    returns the window's place and the green pixels in the area."""
    xdotool("keydown", "q")
    try:
        shot = wait_for_value(screenshot, lambda shot: green_pixels(shot, area) == area[2] * area[3], 30,
                              "the held note's green over %s" % (area,), show_last=False)
    finally:
        xdotool("keyup", "q")
    return client_geometry(window), green_pixels(shot, area)


def back_to_window(run):
    before = run.displays_set()
    xdotool("key", "Escape")
    wait_for(lambda: run.displays_set() > before, 30, "the switch back to the window")
    wait_for(lambda: output_window() is None, 30, "the full-screen window to go")


def overlap(a, b):
    w = min(a[0] + a[2], b[0] + b[2]) - max(a[0], b[0])
    h = min(a[1] + a[3], b[1] + b[3]) - max(a[1], b[1])
    return max(w, 0) * max(h, 0)


def covered_dialog_pixels(run):
    """Pixels of the main dialog (with its frame) under a visible output window."""
    window = output_window()
    return overlap(client_geometry(window), frame_geometry(run.dialog)) if window else 0


def keyboard_play(run):
    controls = run.controls()
    click(*centre(controls["1106"][1]))  # Use Keyboard


def plays_in_window(run):
    """A note played from the patch list shows in the dialog's output area; its green pixels."""
    controls = run.controls()
    xdotool("windowactivate", "--sync", run.dialog)
    click(*centre(controls["1141"][1]))  # the patch list takes the keys
    wait_focused(run.dialog)
    area = controls["-1"][1]
    xdotool("keydown", "q")
    try:
        return wait_for_value(lambda: green_pixels(box=area), lambda n: n >= area[2] * area[3] // 2, 30,
                              "the note's green in the output area")
    finally:
        xdotool("keyup", "q")


def close_saved(run):
    """Saves the project the Options changed, then closes the program, which must end with 0."""
    project = os.path.join(run.folder, "Test.LVP")
    saved_at = os.path.getmtime(project)
    run.menu("alt+f", "s")
    wait_for(lambda: os.path.getmtime(project) != saved_at, 30, "the project to be saved")
    code = run.close()
    assert code == 0, "exit code %d" % code


@contextlib.contextmanager
def two_heads():
    """Xvnc with a laptop and a projector, as a two-monitor viewer asks for them."""
    heads = VncHeads()
    try:
        assert heads.layout([LEFT, RIGHT]) == 0, "Xvnc refused two heads"
        wait_for(lambda: sorted(monitors()) == ["VNC-0", "VNC-1"], 30, "two heads")
        yield heads
    finally:
        heads.end()


@contextlib.contextmanager
def show_playing(program, library, server):
    """The program under a window manager, its show open and the keyboard playing; saved and closed with 0 at
    the end, its log and the server's output kept when anything failed."""
    manager = WindowManager()
    run = RunningProgram(program, [library], test_project)
    try:
        run.open_first_recent()
        keyboard_play(run)
        yield run
        close_saved(run)
    except BaseException:
        keep_for_failure(run, server)
        raise
    finally:
        run.cleanup()
        manager.stop()


def outputs(program, library):
    figures = []
    places = {"VNC-0": LEFT, "VNC-1": RIGHT}
    with two_heads() as heads, show_playing(program, library, heads.server) as run:
        for primary, other in (("VNC-0", "VNC-1"), ("VNC-1", "VNC-0")):
            subprocess.run(["xrandr", "--output", primary, "--primary"], check=True)
            for index, name in enumerate((primary, other)):
                text = choose_adapter(run, index)
                assert text.startswith("%s %dx%d (" % ((name,) + HEAD)), \
                    "entry %d reads %r, not %s" % (index, text, name)
                window = full_screen(run)
                place, inside = held_picture(window, places[name])
                assert place == places[name], "Full on %s covers %s" % (name, place)
                figures.append("%s primary, entry %d %r: window %s, %d green" % (primary, index, text, place, inside))
                back_to_window(run)
    print("ok:\n  " + "\n  ".join(figures))


def split_monitors(program, library):
    server = OwnXServer(("Xvfb", "-screen", "0", "%dx%dx24" % (2 * HEAD[0], HEAD[1])))
    try:
        autorepeat_off()
        # One output, split as a splitter box or a docking station does.
        subprocess.run(["xrandr", "--setmonitor", "LAPTOP", "%d/338x%d/270+0+0" % HEAD, "screen"], check=True)
        subprocess.run(["xrandr", "--setmonitor", "PROJ", "%d/338x%d/270+%d+0" % (HEAD + (HEAD[0],)), "none"],
                       check=True)
        wait_for(lambda: sorted(monitors()) == ["LAPTOP", "PROJ"], 30, "the two monitors")
        with show_playing(program, library, server) as run:
            entries = adapter_entries(run)
            assert len(entries) == 2, "the entries: %s" % entries
            assert entries[0].startswith("LAPTOP %dx%d (" % HEAD), entries
            text = choose_adapter(run, 1)
            assert text.startswith("PROJ %dx%d (" % HEAD), text
            window = full_screen(run)
            place, inside = held_picture(window, RIGHT)
            assert place == RIGHT, "Full on PROJ covers %s" % (place,)
            covered = overlap(place, frame_geometry(run.dialog))
            dialog = frame_geometry(run.dialog)
            assert covered == 0, "the output covers %d px of the main dialog at %s" % (covered, dialog)
            back_to_window(run)
    finally:
        server.end()
    print("ok: entries %s; Full on PROJ: window %s, %d green, the dialog at %s uncovered" %
          (entries, place, inside, dialog))


def unplug(program, library):
    with two_heads() as heads:
        subprocess.run(["xrandr", "--output", "VNC-0", "--primary"], check=True)
        with show_playing(program, library, heads.server) as run:
            text = choose_adapter(run, 1)
            assert text.startswith("VNC-1 "), text
            window = full_screen(run)
            xdotool("keydown", "q")
            try:
                wait_for(lambda: green_pixels(box=RIGHT) == RIGHT[2] * RIGHT[3], 30, "the held note on VNC-1")
                # The projector unplugged mid-show.
                switched = run.displays_set()
                assert heads.layout([LEFT]) == 0, "Xvnc kept its second head"
                removed = time.time()
                covered = wait_for_value(lambda: covered_dialog_pixels(run), lambda n: n == 0 and not output_window(),
                                         30, "the main dialog uncovered")
                took = time.time() - removed
            finally:
                xdotool("keyup", "q")
            assert took <= GONE_WITHIN, "the dialog was uncovered only after %.1f s" % took
            assert run.process.poll() is None, "the program ended"
            told = [line for line in run.log_lines() if "VNC-1" in line and "disconnected" in line]
            assert len(told) == 1, "the log tells %s" % told
            wait_for(lambda: run.displays_set() > switched, 30, "the switch to the window")
            played = plays_in_window(run)

            # Plugged in again: Full shows on it.
            assert heads.layout([LEFT, RIGHT]) == 0, "Xvnc refused the second head again"
            wait_for(lambda: any("The display VNC-1 was connected" == line for line in run.log_lines()), 30,
                     "the program to see VNC-1 again")
            window = full_screen(run)
            place, inside = held_picture(window, RIGHT)
            assert place == RIGHT, "Full after the head came back covers %s" % (place,)
            back_to_window(run)
    print("ok: VNC-1 removed, the dialog uncovered after %.2f s (%d px covered then), log: %r; %d green in the "
          "output area after; back again, Full: window %s, %d green" % (took, covered, told[0], played, place, inside))


def plugged_while_open(program, library):
    heads = VncHeads()
    try:
        assert heads.layout([LEFT]) == 0, "Xvnc refused one head"
        wait_for(lambda: sorted(monitors()) == ["VNC-0"], 30, "one head")
        with show_playing(program, library, heads.server) as run:
            sheet = video_page(run)
            lists = []
            for layout, names in (([LEFT, RIGHT], ["VNC-0", "VNC-1"]), ([LEFT], ["VNC-0"])):
                assert heads.layout(layout) == 0, "Xvnc refused the heads %s" % layout
                combo = wait_for_value(lambda: read_controls(sheet).get("1021"),
                                       lambda c: c and [e.split(" ")[0] for e in c[3].split("|")] == names, 30,
                                       "the list of %s" % names)
                assert combo[2].startswith("VNC-0 "), "the chosen entry is %r" % combo[2]
                lists.append(combo[3])
            xdotool("key", "Escape")
            wait_for(lambda: not visible("^Performance Options$"), 30, "the sheet to close")
    finally:
        heads.end()
    print("ok: plugged in, the open sheet lists %r; unplugged, %r" % tuple(lists))


def main():
    scenario = sys.argv[1]
    needed = {"outputs": "Xvnc", "unplug": "Xvnc", "sheet": "Xvnc", "monitors": "Xvfb"}[scenario]
    for tool in (needed, "xrandr"):
        if shutil.which(tool) is None:
            print("skipped: %s is not installed (%s)" % (tool, "tigervnc-standalone-server" if tool == "Xvnc" else
                                                         "x11-xserver-utils" if tool == "xrandr" else "xvfb"))
            sys.exit(SKIPPED)
    {"outputs": outputs, "monitors": split_monitors, "unplug": unplug, "sheet": plugged_while_open}[scenario](sys.argv[2], sys.argv[3])


if __name__ == "__main__":
    main()
