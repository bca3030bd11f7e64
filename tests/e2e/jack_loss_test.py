#!/usr/bin/env python3
"""The real program under a virtual X server with its MIDI and audio input on
a JACK server of the test's own (dummy backend): the server is killed while
the program runs, and the performer is told once. Then, by scenario:
  new              File > New while the server is down opens nothing and
                   breaks nothing; with the server back, File > New opens the
                   device again;
  options-close    Options OK while the server is down, then the close;
  options-restart  Options OK while the server is down; with the server
                   back, Options, the device chosen on the MIDI page, OK: it
                   opens again.
  options-stopped  the server stopped (SIGSTOP, as a debugger or a hung
                   driver leaves it) instead of killed: Options opens at once
                   with what answered and says the server did not; SIGTERM
                   then ends the program with 0 and the settings written.
Each ends with a close that exits with 0 and writes the settings file.

Usage: jack_loss_test.py <scenario> <lorvan-gpu> <TestFill.so>
"""
import os
import shutil
import signal
import subprocess
import sys
import time

from audio_servers import JackdServer
from program_support import (RunningProgram, centre, click, close_window, keep_for_failure, poll, shown_windows,
                             visible, wait_for, wait_for_value, xdotool)

LOST_CAPTION = "Device Lost"
KEYS = "lvlosskeys"


def read_controls(path):
    found = {}
    if not os.path.exists(path):
        return found
    with open(path) as f:
        text = f.read()
    # The program rewrites the file while the sheet is open: a partial read
    # keeps its whole lines only.
    for line in text.splitlines(keepends=True):
        if line.endswith("\n"):
            parts = line.rstrip("\n").split("\t")
            if len(parts) >= 5:
                state = parts[5] if len(parts) > 5 else ""
                found[parts[0]] = (parts[1], tuple(int(v) for v in parts[2].split()), parts[3], state)
    return found


def start_keys(server):
    """jack_midiseq on the server: a note every second, so the port is a live source."""
    server.spawn("jack_midiseq", KEYS, str(server.rate), "0", "60", str(server.rate // 10))
    server.wait_for_port(KEYS + ":out")


class LossRun:
    """The program on the test's server, with what each scenario does to it."""

    def __init__(self, program, library, jack, keys=KEYS, prepare=None, start_client=start_keys, environment=None):
        self.jack = jack
        self.keys = keys
        self.start_client = start_client
        self.run = RunningProgram(program, [library], prepare,
                                  environment=dict(jack.program_environment(), **(environment or {})))
        self.sheet_path = self.run.geometry_path + ".options"
        self.lost = []

    def running(self):
        assert self.run.process.poll() is None, "the program ended with %s" % self.run.process.returncode
        return True

    def opened_count(self):
        return sum(1 for line in self.run.log_lines() if line.startswith("MIDI input opened: " + self.keys))

    def not_opened_count(self):
        return sum(1 for line in self.run.log_lines() if line.startswith("MIDI input not opened"))

    def reopens(self):
        return self.opened_count() + self.not_opened_count()

    def answer_save_prompt(self):
        # The save prompt of a modified performance: No.
        prompts = visible("^Are you sure")
        if prompts:
            xdotool("windowfocus", "--sync", prompts[0])
            xdotool("key", "n")
        return bool(prompts)

    def kill_server(self):
        self.jack.kill()
        wait_for(lambda: visible(LOST_CAPTION), 30, "the message that the devices were lost")
        box = visible(LOST_CAPTION)[0]
        xdotool("windowfocus", "--sync", box)
        xdotool("key", "Return")
        wait_for(lambda: not visible(LOST_CAPTION), 30, "the message to close")
        self.lost = [line for line in self.run.log_lines() if line.startswith("Device lost:")]
        assert any("MIDI input" in line for line in self.lost), "\n".join(self.run.log_lines())

    def restart_server(self):
        self.jack.start()
        self.start_client(self.jack)

    def file_new(self):
        tried = self.reopens()
        self.run.menu("alt+f", "n")
        wait_for(lambda: self.answer_save_prompt() or self.reopens() > tried, 30, "File > New")
        wait_for(lambda: self.running() and self.reopens() > tried, 30, "File > New to reopen the MIDI input")

    def control(self, name, timeout=30):
        """The sheet's control `name` as the program last wrote it; a read
        that caught the file half rewritten, without it, is read again."""
        return wait_for_value(lambda: read_controls(self.sheet_path).get(name), lambda found: found is not None,
                              timeout, "the control " + name)

    def options(self, choose_device):
        """Options, the MIDI page, the device chosen from its list when asked
        (its text is returned), OK."""
        if os.path.exists(self.sheet_path):
            os.remove(self.sheet_path)
        self.run.menu("alt+o", "o")
        wait_for(lambda: "tab0" in read_controls(self.sheet_path), 30, "the Options sheet")
        click(*centre(self.control("tab0")[1]))
        wait_for(lambda: "1108" in read_controls(self.sheet_path), 30, "the MIDI page")
        chosen = self.control("1108")[2]
        if choose_device:
            wait_for(lambda: self.control("1108")[2].startswith(self.keys), 10, "the device listed")
            before = shown_windows(self.run.process.pid)
            click(*centre(self.control("1108")[1]))  # its list opens
            wait_for(lambda: shown_windows(self.run.process.pid) - before, 30, "the device list to open")
            xdotool("key", "Home")
            xdotool("key", "Return")
            wait_for(lambda: not shown_windows(self.run.process.pid) - before, 30, "the device list to close")
            chosen = poll(lambda: self.control("1108")[2], lambda text: text.startswith(self.keys), 30)
        click(*centre(self.control("button:OK")[1]))
        wait_for(lambda: self.running() and not visible("^Performance Options"), 30, "the sheet to close")
        return chosen

    def close(self):
        settings = os.path.join(self.run.folder, "Lorvane.cfg")
        if os.path.exists(settings):
            os.remove(settings)
        close_window(self.run.dialog)
        wait_for(lambda: self.answer_save_prompt() or self.run.process.poll() is not None, 30, "the close")
        code = self.run.process.wait(timeout=30)
        assert code == 0, "exit code %d" % code
        assert os.path.exists(settings), "Lorvane.cfg was not written"

    def assert_told_once(self):
        self.running()
        lost_again = [line for line in self.run.log_lines() if line.startswith("Device lost:")]
        assert len(lost_again) == len(self.lost), "told again:\n" + "\n".join(lost_again)
        assert len(visible(LOST_CAPTION)) == 0, "a second message"


def file_new_scenario(run):
    # File > New while the server is down: nothing opens, nothing breaks.
    run.kill_server()
    run.file_new()
    assert run.opened_count() == 1
    # The server comes back: the next reopen (File > New) opens the device again.
    run.restart_server()
    run.file_new()
    assert run.opened_count() == 2, "\n".join(run.run.log_lines()[-20:])
    run.assert_told_once()
    return "File > New reopened it"


def options_close_scenario(run):
    # The sheet needs a performance; the client of the dead server stays
    # the program's until it ends.
    run.file_new()
    run.kill_server()
    run.options(choose_device=False)
    assert run.opened_count() == 2
    run.assert_told_once()
    return "Options OK with the server gone"


def options_restart_scenario(run):
    run.file_new()
    run.kill_server()
    listed = run.options(choose_device=False)
    assert listed == "", "a device listed with the server gone: %r" % listed
    run.restart_server()
    opened = run.opened_count()
    chosen = run.options(choose_device=True)
    assert chosen.startswith(KEYS), "the MIDI page lists %r" % chosen
    wait_for(lambda: run.running() and run.opened_count() > opened, 30, "the chosen device to open")
    run.assert_told_once()
    return "Options opened %s again" % chosen


def options_stopped_scenario(run):
    run.file_new()
    server = run.jack.server.pid
    os.kill(server, signal.SIGSTOP)
    try:
        if os.path.exists(run.sheet_path):
            os.remove(run.sheet_path)
        started = time.time()
        run.run.menu("alt+o", "o")
        # Never, if the sheet waited for the server: it stays stopped.
        wait_for(lambda: "tab0" in read_controls(run.sheet_path), 30, "the Options sheet with the server stopped")
        took = time.time() - started
        told = [line for line in run.run.log_lines() if "the JACK server did not answer within" in line]
        assert told, "the listing did not say the server did not answer"
        settings = os.path.join(run.run.folder, "Lorvane.cfg")
        if os.path.exists(settings):
            os.remove(settings)
        ending = time.time()
        run.run.process.send_signal(signal.SIGTERM)
        # The sheet closes as its Cancel does; the save prompt is answered No.
        wait_for(lambda: run.answer_save_prompt() or run.run.process.poll() is not None, 60, "the terminate's close")
        code = run.run.process.wait(timeout=60)
        ended = time.time() - ending
        assert code == 0, "exit code %d" % code
        assert os.path.exists(settings), "Lorvane.cfg was not written"
    finally:
        os.kill(server, signal.SIGCONT)
    return "the sheet %.1f s after Options with the server stopped, SIGTERM ended with 0 in %.1f s" % (took, ended)


SCENARIOS = {"new": file_new_scenario, "options-close": options_close_scenario,
             "options-restart": options_restart_scenario, "options-stopped": options_stopped_scenario}


def main():
    scenario, program, library = sys.argv[1:4]
    if shutil.which("jackd") is None or shutil.which("jack_midiseq") is None:
        print("skipped: no jackd")
        return
    # One name throughout: libjack keeps a slot for each server name in its
    # registry, and only a server of the same name takes over the slot of a
    # killed one.
    jack = JackdServer("lvjackloss" + scenario.replace("-", ""), 44100)
    run = None
    try:
        jack.start()
        start_keys(jack)
        run = LossRun(program, library, jack)
        try:
            wait_for(lambda: run.opened_count() == 1, 30, "the MIDI input to open")
        except AssertionError:
            assert jack.running(), "the test's jackd stopped answering its clients by itself"
            raise
        done = SCENARIOS[scenario](run)
        if run.run.process.poll() is None:
            run.close()
        print("ok: lost once (%s), %s, exit 0" % ("; ".join(run.lost), done))
    except Exception:
        if run is not None:
            if os.environ.get("LV_E2E_GDB"):
                subprocess.run(["gdb", "-p", str(run.run.process.pid), "-batch", "-ex", "thread apply all bt 30"])
        keep_for_failure(run.run if run is not None else None, jack)
        raise
    finally:
        if run is not None:
            run.run.cleanup()
        jack.cleanup()


if __name__ == "__main__":
    main()
