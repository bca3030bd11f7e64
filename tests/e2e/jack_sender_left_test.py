#!/usr/bin/env python3
"""The real program under a virtual X server with its MIDI input taken from a
third-party client (jack_midiseq) on a JACK server of the test's own. The
sender is killed, and the program is closed while the server still deals with
the client that left: the synchronous server waits out its client timeout in
the cycle that client never finished, and answers no request meanwhile (every
close of a port, of the activation of a client or of a client is one). The
close must end by itself, with 0 and the settings written, not by the exit
watch after its bound.

Usage: jack_sender_left_test.py <lorvan-gpu> <TestFill.so>
"""
import os
import shutil
import subprocess
import sys
import time

from audio_servers import JackdServer
from jack_loss_test import KEYS, LossRun, start_keys
from program_support import close_window, poll, wait_for

WATCH_LINE = "The program did not end in time: ending the process"


def server_held_up(jack):
    """True while the server answers no new client within a second."""
    return jack.jack_tool("jack_lsp", timeout=1)[0] == -1


def main():
    program, library = sys.argv[1:3]
    if shutil.which("jackd") is None or shutil.which("jack_midiseq") is None:
        print("skipped: no jackd")
        return
    jack = JackdServer("lvjacksenderleft", 44100)
    jack.start()
    start_keys(jack)
    run = None
    try:
        run = LossRun(program, library, jack)
        wait_for(lambda: run.opened_count() == 1, 30, "the MIDI input to open")
        sender = jack.clients[0]
        sender.kill()  # it leaves without closing its client
        sender.wait()
        # The server learns of it through the client's socket, then waits for
        # the cycle that client never finishes.
        held = poll(lambda: server_held_up(jack), bool, 10)
        settings = os.path.join(run.run.folder, "Lorvane.cfg")
        started = time.time()
        close_window(run.run.dialog)
        code = run.run.process.wait(timeout=60)
        took = time.time() - started
        lines = run.run.log_lines()
        assert WATCH_LINE not in lines, "the exit watch ended the program after %.1f s" % took
        assert code == 0, "exit code %d after %.1f s" % (code, took)
        assert os.path.exists(settings), "Lorvane.cfg was not written"
        left = [line for line in lines if "did not answer" in line]
        print("ok: closed in %.1f s with 0, the server %s; %s" %
              (took, "held up by the client that left" if held else "never held up (nothing to wait out)",
               "; ".join(left) if left else "every close answered"))
    except (AssertionError, subprocess.TimeoutExpired):
        if run is not None:
            print("\n".join(run.run.log_lines()[-30:]))
        raise
    finally:
        if run is not None:
            run.run.cleanup()
        jack.cleanup()


if __name__ == "__main__":
    main()
