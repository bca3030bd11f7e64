#!/usr/bin/env python3
"""A show from elsewhere whose files are odd but plausible, opened from the
recent list as a performer does: its project file a FIFO first, then the
project itself, whose notes read a FIFO named .avi and one named .bmp, links
to /dev/zero named .bmp and .avi, a folder named .avi, /etc/passwd, a name
eight folders up, a file whose name holds newlines (and a log line of its own), and a picture that
moved with the show. Each opens or is refused at once, the File menu answers
afterwards, the program's peak memory stays under a bound, the log holds one
line per refused file with its reason and no line a name forged, and the
close ends 0. The show is opened twice: a refusal is still one line.

Usage: refused_files_test.py <lorvan-gpu> <TestFill.so> <make_test_project>
"""
import os
import subprocess
import sys
import time

from program_support import RunningProgram, WindowManager, save_png, shown_windows, visible, wait_for, xdotool

NOTE = 40
FORGED = "SetDisplay finished"
NEWLINE_NAME = "clip\n%s\n.avi" % FORGED
# The program's resident peak, start to end. A show of small files needs
# far less; reading /dev/zero as an image took 8.5 GB before it was refused.
PEAK_BOUND_KB = 512 * 1024
# Loose for a busy machine: an open that waits on a FIFO never ends at all.
WITHIN = 30
BOX = "^Load Lorvan file$"
# Out of the show, eight folders up: nothing there, nor beside the project.
DEEP = "../" * 8 + "home/performer/clip.avi"


def escaped(name):
    """A name as the log writes it."""
    return name.replace("\\", "\\\\").replace("\n", "\\n")


def cases(show):
    """(name the project gives, what its refusal line says; None: it opens)."""
    fifo_avi, fifo_bmp = os.path.join(show, "fifo.avi"), os.path.join(show, "fifo.bmp")
    zero_avi, zero_bmp = os.path.join(show, "zero.avi"), os.path.join(show, "zero.bmp")
    folder, newline = os.path.join(show, "folder.avi"), os.path.join(show, NEWLINE_NAME)
    not_regular = "not a regular file"
    return [
        (fifo_avi, "cannot open %s: %s" % (fifo_avi, not_regular)),
        (fifo_bmp, "cannot load %s: %s" % (fifo_bmp, not_regular)),
        (zero_bmp, "cannot load %s: %s" % (zero_bmp, not_regular)),
        (zero_avi, "cannot open %s: %s" % (zero_avi, not_regular)),
        (folder, "cannot open %s: %s" % (folder, not_regular)),
        ("/etc/passwd", 'No source kind opens "/etc/passwd"'),
        (DEEP, "cannot open %s: " % DEEP),  # the system says why, in the performer's language
        (newline, "%s is not an AVI file" % escaped(newline)),
        # Moved with the show: found beside the project, and shown.
        ("/media/elsewhere/picture.png", None),
    ]


def prepare_show(make_project, folder):
    show = os.path.join(folder, "Show")
    os.mkdir(show)
    os.mkfifo(os.path.join(show, "fifo.avi"))
    os.mkfifo(os.path.join(show, "fifo.bmp"))
    os.symlink("/dev/zero", os.path.join(show, "zero.bmp"))
    os.symlink("/dev/zero", os.path.join(show, "zero.avi"))
    os.mkdir(os.path.join(show, "folder.avi"))
    with open(os.path.join(show, NEWLINE_NAME), "wb") as f:
        f.write(b"no clip at all")
    rows = [bytes(v for x in range(32) for v in (x * 8, y * 10, 128)) for y in range(24)]
    save_png(os.path.join(show, "picture.png"), (32, 24, rows))
    names = [name for name, _ in cases(show)]
    subprocess.run([make_project, folder, "Show/Show.LVP", str(NOTE), "Display Source", ",".join(names)], check=True)
    return show


def peak_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise AssertionError("no VmHWM for %d" % pid)


def file_menu_answers(run):
    """The File menu opens, and closes again."""
    xdotool("windowactivate", "--sync", run.dialog)
    before = shown_windows(run.process.pid)
    xdotool("key", "alt+f")
    wait_for(lambda: shown_windows(run.process.pid) - before, WITHIN, "the File menu")
    xdotool("key", "Escape")
    wait_for(lambda: not shown_windows(run.process.pid) - before, WITHIN, "the File menu to close")


def open_recent(run):
    """Opens the first recent file; the seconds until the display is set."""
    started = time.time()
    run.open_first_recent(timeout=WITHIN)
    return time.time() - started


def fifo_project_refused(run, project):
    """The project file swapped for a FIFO after the recent list was read."""
    os.rename(project, project + ".kept")
    os.mkfifo(project)
    started = time.time()
    run.menu("alt+f", "1")
    wait_for(lambda: visible(BOX), WITHIN, "the box telling why the project was refused")
    took = time.time() - started
    told = "Load Lorvan file: %s: %s cannot be opened: not a regular file." % (project, project)
    assert run.log_lines().count(told) == 1, "\n".join(run.log_lines())
    xdotool("windowactivate", "--sync", visible(BOX)[0])
    xdotool("key", "Return")
    wait_for(lambda: not visible(BOX), WITHIN, "the box to close")
    os.remove(project)
    os.rename(project + ".kept", project)
    return took


def refusal_lines(run, show):
    """{name: the log's lines about it}."""
    lines = run.log_lines()
    return {name: [line for line in lines if escaped(name) in line] for name, _ in cases(show)}


def check_refusals(run, show):
    found = refusal_lines(run, show)
    for name, reason in cases(show):
        if reason is None:
            assert not found[name], "%r was refused: %s" % (name, found[name])
            continue
        assert len(found[name]) == 1, "%r: %d lines\n%s" % (name, len(found[name]), "\n".join(run.log_lines()))
        assert reason in found[name][0], "%r: %r says no %r" % (name, found[name][0], reason)
    lines = run.log_lines()
    assert lines.count("SetDisplay started") == lines.count(FORGED), "a forged line:\n" + "\n".join(lines)
    assert ".avi" not in lines, "a name's end on a line of its own"
    return found


def main():
    program, library, make_project = sys.argv[1:4]
    show = []

    def prepare(folder):
        show.append(prepare_show(make_project, folder))

    manager = WindowManager()
    run = None
    try:
        run = RunningProgram(program, [library], prepare)
        project = os.path.join(show[0], "Show.LVP")
        fifo_took = fifo_project_refused(run, project)
        file_menu_answers(run)
        first = open_recent(run)
        refused = [name for name, reason in cases(show[0]) if reason]
        wait_for(lambda: all(refusal_lines(run, show[0])[name] for name in refused), WITHIN,
                 "a line for every refused file")
        check_refusals(run, show[0])
        file_menu_answers(run)
        again = open_recent(run)
        found = check_refusals(run, show[0])
        file_menu_answers(run)
        peak = peak_kb(run.process.pid)
        assert peak < PEAK_BOUND_KB, "peak memory %d kB, above %d kB" % (peak, PEAK_BOUND_KB)
        code = run.close()
        assert code == 0, "exit code %d" % code
        print("ok: the FIFO project refused with its box in %.1f s; the show opened in %.1f s and again in %.1f s; "
              "peak memory %d kB (bound %d kB); closed with 0" % (fifo_took, first, again, peak, PEAK_BOUND_KB))
        for name, reason in cases(show[0]):
            print("  %-40s %s" % (escaped(name)[-40:], found[name][0] if reason else "opened"))
    finally:
        if run:
            run.cleanup()
        manager.stop()


if __name__ == "__main__":
    main()
