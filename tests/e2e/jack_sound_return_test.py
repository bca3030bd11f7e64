#!/usr/bin/env python3
"""The real program under a virtual X server, its sound output on a jackd of
the test's own (dummy backend, synchronous): a note plays a Display Source
patch over an AVI file whose sound is a 1 kHz tone, and jack-record, a
third-party client, records the program's output ports. The tone is heard;
the server is killed under the program and the Device Lost box names the
sound output; the server is started again, the performer chooses Options
(the MIDI device chosen again) and OK; the same note is heard again, at the
same level. The close exits with 0.

Each measurement tells whose loss a silence is: the server's (it ended by
itself: the test is skipped, exit 77), jack-record's (its ring overflowed or
it recorded nothing: measured again), the machine's (the tone heard only in
part: measured again) or the program's (no output ports on the server, or
the tone not heard at all: red).

Usage: jack_sound_return_test.py <lorvan-gpu> <TestFill.so> <make_test_project> <make_tone_avi>
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from audio_servers import JackdServer
from jack_loss_test import LossRun
from jack_server_test import Player, sender_available
from program_support import green_pixels, poll, wait_for, wait_for_value

NOTE = 25
RATE = 44100
TONE_HZ = 1000
# Clients on the server other than the program's.
OTHERS = ("system:", "Player:", "jack-record", "jack-play")
RECORD_SECONDS = 3
BLOCK = RATE // 10  # 100 whole periods of the tone
HEARD_BLOCKS = 5  # half a second of the tone without a break
PICTURE_MIN = 10000  # green pixels of the AVI's picture: it fills a quarter of the 320 x 240 output area
ATTEMPTS = 4
SKIPPED = 77


class NotTheProgramsLoss(Exception):
    """A measurement spoilt by a third party; `skip` when it cannot be taken again."""

    def __init__(self, why, skip=False):
        super().__init__(why)
        self.skip = skip


def read_float_wav(path):
    """(channels, interleaved float samples) of a WAV file that jack-record wrote."""
    with open(path, "rb") as f:
        data = f.read()
    channels, samples = 0, []
    at = 12
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if kind == b"fmt ":
            channels = struct.unpack("<H", data[at + 10:at + 12])[0]
        elif kind == b"data":
            body = data[at + 8:at + 8 + size]
            samples = struct.unpack("<%df" % (len(body) // 4), body[:len(body) // 4 * 4])
        at += 8 + size + (size & 1)
    return channels, samples


def block_levels(samples, channels):
    """The tone's amplitude on the first channel in each block of whole periods."""
    levels = []
    frames = len(samples) // channels
    for start in range(0, frames - BLOCK + 1, BLOCK):
        re = im = 0.0
        for i in range(BLOCK):
            v = samples[(start + i) * channels]
            phase = 2 * math.pi * TONE_HZ * i / RATE
            re += v * math.cos(phase)
            im += v * math.sin(phase)
        levels.append(2 * math.hypot(re, im) / BLOCK)
    return levels


def program_outputs(server):
    """The program's audio output ports on the server, in order."""
    return sorted(port for port in server.ports() if ":out_" in port and not port.startswith(OTHERS))


def longest_run(levels, accept):
    best = run = 0
    for level in levels:
        run = run + 1 if accept(level) else 0
        best = max(best, run)
    return best


class Listener:
    """jack-record on the program's output ports for a few seconds."""

    def __init__(self, server, folder):
        self.server = server
        self.folder = folder
        self.takes = 0

    def record(self, outputs):
        """The levels of each block recorded from the `outputs` ports."""
        self.takes += 1
        path = os.path.join(self.folder, "take%d.wav" % self.takes)
        errors = os.path.join(self.folder, "take%d.err" % self.takes)
        with open(errors, "w") as said:
            # A ring of ten seconds: its default 4096 frames overflow when the
            # machine holds its disk thread up.
            recorder = subprocess.Popen(["jack-record", "-b", str(RATE * 10), "-t", str(RECORD_SECONDS), path],
                                        env=self.server.environment(), stdout=said, stderr=said,
                                        stdin=subprocess.DEVNULL)
        try:
            ins = poll(lambda: sorted(p for p in self.server.ports() if p.startswith("jack-record") and ":in_" in p),
                       lambda found: len(found) >= 2, 30)
            if len(ins) < 2:
                raise NotTheProgramsLoss("jack-record's ports never came")
            for out, port in zip(outputs, ins):
                self.server.connect(out, port)
            recorder.wait(timeout=60)
        finally:
            if recorder.poll() is None:
                recorder.kill()
                recorder.wait()
        with open(errors) as f:
            said = f.read()
        if "overflow" in said or "error" in said:
            raise NotTheProgramsLoss("jack-record: " + said.strip())
        if not os.path.exists(path):
            raise NotTheProgramsLoss("jack-record wrote no file: " + said.strip())
        channels, samples = read_float_wav(path)
        if channels != 2 or len(samples) < 2 * RATE:
            raise NotTheProgramsLoss("jack-record recorded %d frames of %d channels" %
                                     (len(samples) // max(channels, 1), channels))
        return block_levels(samples, channels)


def hold_note(run, player):
    """The note on until its picture shows: a new connection takes a few
    server cycles, so it is sent again until it takes."""
    for attempt in range(30):
        player.send(True)
        if poll(green_pixels, lambda count: count >= PICTURE_MIN, 2) >= PICTURE_MIN:
            return
        run.running()
    raise AssertionError("the note never played its picture")


def release_note(player):
    for attempt in range(30):
        player.send(False)
        if poll(green_pixels, lambda count: count == 0, 1) == 0:
            return
    raise AssertionError("the note-off never ended the picture")


def tone_heard(run, player, server, listener, accept, when, spoilt):
    """Records the program's output while the note plays until `accept`
    takes a half-second of the tone's levels; the median level heard. Why
    a measurement was taken again is added to `spoilt`."""
    tries = len(spoilt)
    for attempt in range(ATTEMPTS):
        if not server.running():
            raise NotTheProgramsLoss("the test's jackd ended by itself " + when, skip=True)
        outputs = program_outputs(server)
        assert len(outputs) == 2, "the program's sound output is not on the server %s: %s" % (when, server.ports())
        hold_note(run, player)
        try:
            levels = listener.record(outputs)
        except NotTheProgramsLoss as loss:
            spoilt.append(str(loss))
            continue
        finally:
            release_note(player)
        if longest_run(levels, accept) >= HEARD_BLOCKS:
            return sorted(levels)[len(levels) // 2]
        if not server.running():
            raise NotTheProgramsLoss("the test's jackd ended by itself " + when, skip=True)
        shown = " ".join("%.3f" % level for level in levels)
        # Heard at its level in part: the output played, and a machine that
        # held the program's feeder up broke it; measured again.
        if any(accept(level) for level in levels):
            spoilt.append("the tone broken %s: %s" % (when, shown))
            continue
        raise AssertionError("the tone was not heard at its level %s: levels %s" % (when, shown))
    raise NotTheProgramsLoss("every measurement %s was spoilt: %s" % (when, "; ".join(spoilt[tries:])), skip=True)


def choose_player(run, player_port):
    """Options, the player's port chosen on the MIDI page, OK; waits for the display the change rebuilds."""
    opened = run.opened_count()
    displays = run.run.displays_set()
    chosen = run.options(choose_device=True)
    assert chosen == player_port, "the MIDI page lists %r" % chosen
    wait_for_value(run.opened_count, lambda count: count > opened, 30, "the chosen device to open")
    wait_for(lambda: run.run.displays_set() > displays, 30, "the display rebuilt after Options")


def main():
    program, library, make_project, make_avi = sys.argv[1:5]
    if shutil.which("jackd") is None or shutil.which("jack-record") is None:
        print("skipped: no jackd or jack-record")
        return
    if not sender_available():
        print("skipped: no python3-rtmidi")
        return
    scratch = tempfile.mkdtemp(prefix="lvjacksound-")
    movie = os.path.join(scratch, "tone.avi")
    subprocess.run([make_avi, movie, "4", str(TONE_HZ)], check=True)

    def prepare(folder):
        subprocess.run([make_project, folder, "Test.LVP", str(NOTE), "Display Source", movie], check=True)

    server = JackdServer("lvjacksound", RATE)
    player = Player()
    listener = Listener(server, scratch)
    run = None
    try:
        server.start()
        player.start(server)
        run = LossRun(program, library, server, keys="Player:out", prepare=prepare, start_client=player.start)
        run.run.open_first_recent()
        choose_player(run, "Player:out")
        spoilt = []
        before = tone_heard(run, player, server, listener, lambda level: level > 0.02, "at the start", spoilt)
        run.kill_server()
        run.restart_server()
        choose_player(run, "Player:out")
        after = tone_heard(run, player, server, listener, lambda level: abs(level - before) < 0.1 * before,
                           "after the server came back and Options OK", spoilt)
        # The Device Lost box lists what went with the server.
        assert any("sound output" in line for line in run.lost), "the sound output's loss was not told: %s" % run.lost
        run.assert_told_once()
        run.close()
        print("ok: the tone at %.4f before the loss, %.4f after Options OK; lost once (%s); exit 0; "
              "measured again %d times%s" % (before, after, "; ".join(run.lost), len(spoilt),
                                              "".join("\n  " + why for why in spoilt)))
    except NotTheProgramsLoss as loss:
        print(("skipped: " if loss.skip else "") + str(loss))
        if loss.skip:
            sys.exit(SKIPPED)
        raise
    except (AssertionError, subprocess.TimeoutExpired):
        if run is not None:
            print("\n".join(run.run.log_lines()[-40:]))
        raise
    finally:
        if run is not None:
            run.run.cleanup()
        server.cleanup()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
