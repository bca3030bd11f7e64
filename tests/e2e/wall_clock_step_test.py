#!/usr/bin/env python3
"""The wall clock stepped back an hour while a command waits for a render
thread stuck in a plug-in (the test library's kind, asked to block): the
program's clock (shifted by a preloaded library of the test's own, the
machine's clock untouched) starts an hour ahead and steps back during Edit's
wait. The wait measures on the monotonic clock, so the "Plug-in Error" box
comes at the stuck limit as without the step, and the command is refused.

Usage: wall_clock_step_test.py <lorvan-gpu> <plug-in library> <make_test_project> <shifted wall clock library>
"""
import os
import subprocess
import sys
import time

from close_paths_test import BLOCK, NOTE, block_render, wait_blocked, windows_named
from program_support import RunningProgram, autorepeat_off, centre, click, wait_for, xdotool

HOUR = 3600
# The stuck limit is 15 s from the blocked call; a frozen wait would take the hour.
REPORT_WITHIN = 60
REFUSED = "the change that needs it is refused"


def main():
    program, library, make_project, shifter = sys.argv[1:5]
    shift_file = os.path.join(os.environ.get("TMPDIR", "/tmp"), "lv-wall-clock-%d" % os.getpid())
    with open(shift_file, "w") as f:
        f.write("%d\n" % HOUR)
    run = RunningProgram(program, [library],
                         lambda folder: subprocess.run([make_project, folder, "Test.LVP", str(NOTE)], check=True),
                         environment={"LD_PRELOAD": shifter, "LV_WALL_CLOCK_SHIFT_FILE": shift_file,
                                      "LV_TEST_FILL_BLOCK": BLOCK})
    try:
        run.open_first_recent()
        controls = run.controls()
        click(*centre(controls["1106"][1]))  # Use Keyboard
        click(*centre(controls["1141"][1]))  # the patch list takes the keys
        block_render(run)
        autorepeat_off()  # the held note stays one press, typing into windows opened meanwhile
        xdotool("keydown", "q")
        wait_blocked(run)
        blocked = time.time()
        xdotool("keyup", "q")

        click(*centre(controls["1001"][1]))  # Edit: waits for the stuck pass
        wait_for(lambda: any("Render thread stuck" in line for line in run.log_lines()) or
                 time.time() - blocked > 2, 30, "the wait to be under way")
        with open(shift_file, "w") as f:
            f.write("0\n")  # the clock steps back an hour
        stepped = time.time() - blocked

        wait_for(lambda: windows_named("Plug-in Error"), REPORT_WITHIN, "the Plug-in Error box")
        told = time.time() - blocked
        wait_for(lambda: any(REFUSED in line for line in run.log_lines()), 30, "the Edit command to be refused")
        print("ok: clock stepped back %d s at %.1f s into the block; the box came %.1f s after the block"
              % (HOUR, stepped, told))
    finally:
        run.cleanup()
        os.unlink(shift_file)


if __name__ == "__main__":
    main()
