#!/usr/bin/env python3
"""The real program under a virtual X server on the JACK server a performer
has: jackd (dummy backend) or PipeWire standing in for it, at the rate the
test chooses. A third-party client (python-rtmidi) offers "Player:out":
  - the Options sheet's MIDI page lists it, it is chosen there and opens;
  - a note sent from it plays the project's patch (the output area turns
    green) and its note-off ends it;
  - the server stopped under the running program is told once, for the
    MIDI input and the audio input (the program's default input is the
    server's capture device);
  - with the server started again the device chosen again opens and plays;
  - the close exits with 0 and writes Lorvane.cfg.

Usage: jack_server_test.py <jackd|pipewire> <rate> <lorvan-gpu> <TestFill.so> <make_test_project>
"""
import shutil
import subprocess
import sys

from audio_servers import JackdServer, PipeWireServer
from jack_loss_test import LossRun
from program_support import green_pixels, poll, wait_for_value

PLAYER = "Player:out"
NOTE = 25
GREEN_MIN = 300 * 220  # most of the 320 x 240 output area
SENDER = """
import sys, rtmidi
out = rtmidi.MidiOut(rtmidi.API_UNIX_JACK, name="Player")
out.open_virtual_port("out")
print("ready", flush=True)
for line in sys.stdin:
    on = line.strip() == "on"
    out.send_message([0x90 if on else 0x80, %d, 100 if on else 0])
""" % NOTE
SYSTEM_PYTHON = "/usr/bin/python3"  # where Debian's python3-rtmidi is


def sender_available():
    return subprocess.run([SYSTEM_PYTHON, "-c", "import rtmidi"], capture_output=True).returncode == 0


class Player:
    """The sender, started on the server (again after each loss)."""

    def __init__(self):
        self.process = None

    def start(self, server):
        process = subprocess.Popen([SYSTEM_PYTHON, "-c", SENDER], env=server.environment(), stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        server.clients.append(process)  # ended with the server
        assert process.stdout.readline().strip() == "ready", "the sender did not start"
        server.wait_for_port(PLAYER)
        self.process = process

    def send(self, on):
        self.process.stdin.write("on\n" if on else "off\n")
        self.process.stdin.flush()


def plays(run, player):
    """A note from the player turns the output area green; its note-off ends it."""
    # A new connection goes live within a few server cycles, and a server
    # without real-time scheduling on a busy machine may skip a late client's
    # cycle: the note, and its note-off, are sent again until they take.
    try:
        for attempt in range(30):
            player.send(True)
            if poll(green_pixels, lambda count: count >= GREEN_MIN, 1) >= GREEN_MIN:
                break
        else:
            raise AssertionError("the note from the player never played")
    finally:
        for attempt in range(30):
            player.send(False)
            if poll(green_pixels, lambda count: count == 0, 1) == 0:
                break
    wait_for_value(green_pixels, lambda count: count == 0, 1, "the note-off to end it")
    run.running()


def chosen_and_played(run, player, when):
    """The player's port chosen on the Options sheet's MIDI page opens and plays."""
    opened = run.opened_count()
    chosen = run.options(choose_device=True)
    assert chosen == PLAYER, "the MIDI page lists %r %s" % (chosen, when)
    wait_for_value(run.opened_count, lambda count: count > opened, 30, "the chosen device to open " + when)
    plays(run, player)


def main():
    kind, rate, program, library, make_project = sys.argv[1:6]
    rate = int(rate)
    if kind == "pipewire":
        if not PipeWireServer.available():
            print("skipped: no PipeWire with pipewire-jack")
            return
        server = PipeWireServer(rate)
    else:
        if shutil.which("jackd") is None:
            print("skipped: no jackd")
            return
        server = JackdServer("lvjacke2e%d" % rate, rate)
    if not sender_available():
        print("skipped: no python3-rtmidi")
        return

    def prepare(folder):
        subprocess.run([make_project, folder, "Test.LVP", str(NOTE)], check=True)

    player = Player()
    run = None
    try:
        server.start()
        player.start(server)
        run = LossRun(program, library, server, keys="Player:out", prepare=prepare, start_client=player.start)
        run.run.open_first_recent()
        chosen_and_played(run, player, "at the start")
        run.kill_server()
        # The audio input ran on the server too: the close below is the one
        # that must not call into it.
        assert any("audio input" in line for line in run.lost), "the audio input was not on the server: %s" % run.lost
        run.restart_server()
        chosen_and_played(run, player, "with the server back")
        run.assert_told_once()
        run.close()
        print("ok: %s at %d Hz: listed, chosen, played; lost once (%s); chosen again, played; exit 0" %
              (kind, rate, "; ".join(run.lost)))
    except (AssertionError, subprocess.TimeoutExpired):
        if run is not None:
            print("\n".join(run.run.log_lines()[-40:]))
        if kind == "pipewire":
            print(server.log_text()[-3000:])
        raise
    finally:
        if run is not None:
            run.run.cleanup()
        server.cleanup()


if __name__ == "__main__":
    main()
