#!/usr/bin/env python3
"""The real program under a virtual X server on the JACK server a performer
has: jackd (dummy backend) or PipeWire standing in for it, at the rate the
test chooses. A third-party client (python-rtmidi) offers "Player:out":
  - the Options sheet's MIDI page lists it, it is chosen there and opens;
  - a note sent from it plays the project's patch (the output area turns
    green) and its note-off ends it;
  - the audio input (the program's default input, on the server) hears a
    tone played into it by jack-play: while the note plays, the spectrum the
    plug-in is handed peaks in the tone's bin;
  - the server stopped under the running program is told once, for the
    MIDI input and the audio input;
  - with the server started again the audio input is not on it until the
    performer asks: Options OK opens it there and it hears the tone in its
    bin again; the MIDI device chosen again opens and plays;
  - the close exits with 0 and writes Lorvane.cfg.

Usage: jack_server_test.py <jackd|pipewire> <rate> <lorvan-gpu> <TestFill.so> <make_test_project>
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import wave

from audio_servers import JackdServer, PipeWireServer
from jack_loss_test import LossRun
from program_support import green_pixels, keep_for_failure, poll, wait_for, wait_for_value

PLAYER = "Player:out"
WITNESS = "Witness:in"
NOTE = 25
GREEN_MIN = 300 * 220  # most of the 320 x 240 output area
SENDER = """
import sys, rtmidi
out = rtmidi.MidiOut(rtmidi.API_UNIX_JACK, name="Player")
out.open_virtual_port("out")
# The test's own listener on the player's port: what the server delivered.
heard = rtmidi.MidiIn(rtmidi.API_UNIX_JACK, name="Witness")
heard.open_virtual_port("in")
heard.set_callback(lambda event, data: print("heard", *event[0], flush=True))
print("ready", flush=True)
for line in sys.stdin:
    on = line.strip() == "on"
    out.send_message([0x90 if on else 0x80, %d, 100 if on else 0])
""" % NOTE
SYSTEM_PYTHON = "/usr/bin/python3"  # where Debian's python3-rtmidi is
# The program's audio input: a JACK client of its own with a port per channel.
INPUT_PORTS = ["Lorvan GPU audio input:in_1", "Lorvan GPU audio input:in_2"]
# A tone on the centre of a bin of the program's analysis (2048 points at
# 44.1 kHz), whatever rate the server runs at: its peak stays in that bin.
TONE_BIN = 48
TONE_HZ = TONE_BIN * 44100 / 2048
TONE_MIN = 0.05  # a quarter of full scale peaks near 0.17 in bin 48; silence is 0


def sender_available():
    return subprocess.run([SYSTEM_PYTHON, "-c", "import rtmidi"], capture_output=True).returncode == 0


class Player:
    """The sender, started on the server (again after each loss), with a
    listener of the test's own on its port that counts the note-offs the
    server delivered."""

    def __init__(self):
        self.process = None
        self.offs = 0

    def start(self, server):
        process = subprocess.Popen([SYSTEM_PYTHON, "-c", SENDER], env=server.environment(), stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        server.clients.append(process)  # ended with the server
        assert process.stdout.readline().strip() == "ready", "the sender did not start"
        server.wait_for_port(PLAYER)
        server.wait_for_port(WITNESS)
        server.connect(PLAYER, WITNESS)
        self.process = process

        def listen():
            for line in process.stdout:
                if line.split()[:3] == ["heard", "128", str(NOTE)]:
                    self.offs += 1
        threading.Thread(target=listen, daemon=True).start()

    def send(self, on):
        self.process.stdin.write("on\n" if on else "off\n")
        self.process.stdin.flush()


def write_tone(path, rate, seconds=40):
    """A stereo 16-bit WAV of the tone at a quarter of full scale, at the server's rate."""
    import math
    frames = bytearray()
    for i in range(int(rate * seconds)):
        v = int(round(0.25 * 32767 * math.sin(2 * math.pi * TONE_HZ * i / rate)))
        frames += v.to_bytes(2, "little", signed=True) * 2
    with wave.open(path, "wb") as f:
        f.setnchannels(2)
        f.setsampwidth(2)
        f.setframerate(rate)
        f.writeframes(bytes(frames))


class Tone:
    """jack-play playing the tone into the program's audio input ports."""

    def __init__(self, path):
        self.path = path
        self.process = None

    def start(self, server):
        for port in INPUT_PORTS:
            server.wait_for_port(port)
        self.process = server.spawn("jack-play", self.path)
        outs = []

        def found():
            outs[:] = [p for p in server.ports() if p.startswith("jack-play") and ":out" in p]
            return len(outs) >= 2
        wait_for(found, 30, "jack-play's ports")
        for out, port in zip(sorted(outs), INPUT_PORTS):
            server.connect(out, port)

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        self.process = None


def spectrum_peak(report):
    """(bin, value) of the spectrum the playing note's plug-in was handed last, or None."""
    try:
        with open(report) as f:
            words = f.read().split()
        return int(words[0]), float(words[1])
    except (OSError, ValueError, IndexError):
        return None


def spectrum_while_playing(run, player, server, report, accept, what):
    """Holds the note (its plug-in reports the spectrum at every frame) until
    the spectrum is accepted; a server that went away by itself is told apart
    from the program failing."""
    if os.path.exists(report):
        os.remove(report)
    sent = [0.0]

    def playing():
        # The report is written every 50 ms while the note plays.
        try:
            return time.time() - os.path.getmtime(report) < 1
        except OSError:
            return False

    def measure():
        # The note-on again, now and then, until the note plays: a new
        # connection takes a few cycles. Once it plays it is left alone.
        if not playing() and time.time() - sent[0] > 2:
            player.send(True)
            sent[0] = time.time()
        run.running()
        return spectrum_peak(report) if playing() else None
    try:
        return wait_for_value(measure, lambda peak: peak is not None and accept(peak), 60, what)
    except AssertionError:
        assert server.running(), "the test's server went away by itself while waiting for " + what
        raise
    finally:
        player.send(False)


def end_note(player):
    """Sends the note-off until the note ends. A client the machine runs
    late may miss a period on a busy machine, and a note-off with it: it is
    sent again, up to 30 times. Red for the program only when the server
    delivered note-offs (the test's listener heard them) and the note played
    on through every one."""
    delivered = 0
    for attempt in range(30):
        before = player.offs
        player.send(False)
        if poll(green_pixels, lambda count: count == 0, 1) == 0:
            return
        delivered += player.offs > before
    if delivered:
        raise AssertionError("the program's loss: the note played on through %d note-offs the server delivered"
                             % delivered)
    raise AssertionError("the server never delivered the note-off in 30 tries (its loss, or the sender's)")


def hears_tone(run, player, server, tone, report, when):
    """The tone played into the audio input peaks in its bin; once it stops the spectrum is silent."""
    tone.start(server)
    try:
        heard = spectrum_while_playing(run, player, server, report,
                                       lambda peak: peak[0] == TONE_BIN and peak[1] > TONE_MIN,
                                       "the tone in bin %d %s" % (TONE_BIN, when))
    finally:
        tone.stop()
    spectrum_while_playing(run, player, server, report, lambda peak: peak[1] == 0, "silence after the tone " + when)
    end_note(player)
    return heard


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
    displays = run.run.displays_set()
    chosen = run.options(choose_device=True)
    assert chosen == PLAYER, "the MIDI page lists %r %s" % (chosen, when)
    wait_for_value(run.opened_count, lambda count: count > opened, 30, "the chosen device to open " + when)
    # The change rebuilds the display (the performance halted meanwhile): the
    # note is played once the rebuild is over.
    wait_for(lambda: run.run.displays_set() > displays, 30, "the display rebuilt after Options " + when)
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

    if shutil.which("jack-play") is None:
        print("skipped: no jack-play (jack-tools)")
        return

    def prepare(folder):
        subprocess.run([make_project, folder, "Test.LVP", str(NOTE)], check=True)

    scratch = tempfile.mkdtemp(prefix="lvjacke2e-")
    tone = Tone(os.path.join(scratch, "tone.wav"))
    write_tone(tone.path, rate)
    report = os.path.join(scratch, "spectrum.txt")
    player = Player()
    run = None
    try:
        server.start()
        player.start(server)
        run = LossRun(program, library, server, keys="Player:out", prepare=prepare, start_client=player.start,
                      environment={"LV_TEST_FILL_SPECTRUM": report})
        run.run.open_first_recent()
        chosen_and_played(run, player, "at the start")
        before = hears_tone(run, player, server, tone, report, "at the start")
        run.kill_server()
        # The audio input ran on the server too: the close below is the one
        # that must not call into it.
        assert any("audio input" in line for line in run.lost), "the audio input was not on the server: %s" % run.lost
        run.restart_server()
        # Until the performer asks, the input stays off the new server.
        assert not any(port in server.ports() for port in INPUT_PORTS), "the audio input came back unasked"
        opened = run.run.log_lines().count("Audio input opened.")
        chosen_and_played(run, player, "with the server back")
        assert run.run.log_lines().count("Audio input opened.") == opened + 1, "Options OK did not open the audio input"
        after = hears_tone(run, player, server, tone, report, "with the server back")
        run.assert_told_once()
        run.close()
        print("ok: %s at %d Hz: listed, chosen, played, tone heard (%s); lost once (%s); Options OK: chosen again, "
              "played, tone heard (%s); exit 0" % (kind, rate, before, "; ".join(run.lost), after))
    except Exception:
        keep_for_failure(run.run if run is not None else None, server)
        raise
    finally:
        tone.stop()
        if run is not None:
            run.run.cleanup()
        server.cleanup()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
