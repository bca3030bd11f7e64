#!/usr/bin/env python3
"""The whole program with two Display Source patches held: one plays a clip
from a share that stalls or fails on demand (the tests' own FUSE file
system), the other a local clip. While the share holds every read for 10 s
no render pass waits for it (the program logs every pass of a second or
more: none as long as the stall may appear, and those of a loaded machine
are shown), nothing is taken for a stuck plug-in, the clip reads again when
the share answers, a read that fails (EIO) is told by the clip's name, and
the program closes with exit 0.

Usage: stalled_clip_test.py <lorvan-gpu> <TestFill.so> <make_test_project> <make_tone_avi> <lv_stall_fs>
Exits 77 (skipped) where FUSE cannot be had.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from close_paths_test import NOTE
from program_support import RunningProgram, WindowManager, autorepeat_off, centre, click, wait_for, xdotool

STALL_S = 10
# A pass that waited for the stalled file would last about the whole stall;
# a loaded machine makes passes of a second or two.
WAITED_MS = STALL_S * 1000 // 2


class Share:
    """A folder served at a mount point by lv_stall_fs, its rules written to a
    control file (see tests/support/stall_fs.c)."""

    def __init__(self, program, folder, mount_point):
        self.mount_point = mount_point
        self.control = mount_point + ".control"
        self.status = mount_point + ".status"
        os.makedirs(mount_point)
        self.rules("")
        errors = open(mount_point + ".stderr", "wb")
        self.process = subprocess.Popen([program, folder, mount_point, self.control, self.status],
                                        stdout=subprocess.DEVNULL, stderr=errors)
        errors.close()
        end = time.time() + 20
        while os.stat(mount_point).st_dev == os.stat(os.path.dirname(mount_point)).st_dev:
            if self.process.poll() is not None or time.time() > end:
                self.process = None
                raise RuntimeError(open(mount_point + ".stderr").read())
            time.sleep(0.01)

    def rules(self, text):
        with open(self.control + ".new", "w") as f:
            f.write(text)
        os.rename(self.control + ".new", self.control)

    def count(self, name):
        try:
            with open(self.status) as f:
                for line in f:
                    key, value = line.split()
                    if key == name:
                        return int(value)
        except FileNotFoundError:
            pass
        return 0

    def stop(self):
        if self.process is None:
            return
        self.rules("")
        if subprocess.run(["fusermount3", "-u", self.mount_point], capture_output=True).returncode != 0:
            subprocess.run(["fusermount3", "-u", "-z", self.mount_point], capture_output=True)
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process = None


def long_passes(run):
    return [int(line.split()[3]) for line in run.log_lines() if line.startswith("Long render pass: ")]


def scenario(program, library, make_project, make_avi, stall_fs):
    if not os.access("/dev/fuse", os.R_OK | os.W_OK):
        print("skipped: no usable /dev/fuse here")
        sys.exit(77)
    scratch = tempfile.mkdtemp(prefix="lvstalledclip-")
    files = os.path.join(scratch, "files")
    os.makedirs(files)
    # Raw 320 x 240 frames: the clip is read all the time it plays.
    subprocess.run([make_avi, os.path.join(files, "shared.avi"), "60", "440"], check=True)
    local = os.path.join(scratch, "local.avi")
    subprocess.run([make_avi, local, "60", "660"], check=True)
    try:
        share = Share(stall_fs, files, os.path.join(scratch, "share"))
    except RuntimeError as refused:
        shutil.rmtree(scratch, ignore_errors=True)
        print("skipped: the FUSE mount was refused here: %s" % refused)
        sys.exit(77)
    shared = os.path.join(share.mount_point, "shared.avi")

    def prepare(folder):
        # Notes Q and W.
        subprocess.run([make_project, folder, "Test.LVP", str(NOTE), "Display Source", shared + "," + local],
                       check=True)

    run = None
    try:
        run = RunningProgram(program, [library], prepare)
        run.open_first_recent()
        controls = run.controls()
        click(*centre(controls["1106"][1]))  # Use Keyboard
        click(*centre(controls["1141"][1]))  # the patch list takes the keys
        autorepeat_off()  # the held note stays one press, typing into windows opened meanwhile
        xdotool("keydown", "q")
        xdotool("keydown", "w")
        reads = share.count("read")
        wait_for(lambda: share.count("read") > reads + 20, 30, "the shared clip to play")

        before = len(long_passes(run))
        share.rules("all stall")
        wait_for(lambda: share.count("waiting") > 0, 30, "the share to hold a read of the clip")
        held = time.time()
        time.sleep(STALL_S)  # the stall itself: what the show goes through
        assert share.count("waiting") > 0, "the stall ended by itself"
        share.rules("")
        stalled = time.time() - held
        # Reads go on only as passes take the frames read ahead: passes ran
        # after the stall, so any pass that spanned it has ended and is logged.
        reads = share.count("read")
        wait_for(lambda: share.count("read") > reads + 20, 30, "the shared clip to read again")
        during = long_passes(run)[before:]
        waited = [ms for ms in during if ms >= WAITED_MS]
        assert not waited, "passes waited for the stalled clip: %s ms" % waited
        told = [line for line in run.log_lines() if line.startswith("Plug-in Error: ") or "stuck" in line]
        assert not told, told

        share.rules("read fail EIO")
        failed = time.time()
        wanted = 'can\'t read "%s": Input/output error' % shared
        wait_for(lambda: any(wanted in line for line in run.log_lines()), 30, "the failed read to be told")
        told_after = time.time() - failed
        share.rules("")
        wait_for(lambda: any('"%s" reads again' % shared in line for line in run.log_lines()), 30,
                 "the clip to read again")
        assert sum(wanted in line for line in run.log_lines()) == 1, "the failed read was told more than once"

        xdotool("keyup", "w")
        xdotool("keyup", "q")
        code = run.close()
        assert code == 0, "exit code %d" % code
        print("ok: a stall of %.1f s under the held clip: passes of a second or more meanwhile: %s; "
              "EIO told by the clip's name after %.2f s; exit 0" %
              (stalled, ", ".join("%d ms" % ms for ms in during) or "none", told_after))
    finally:
        if run is not None:
            run.cleanup()
        share.stop()
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    wm = WindowManager()
    try:
        scenario(*sys.argv[1:6])
    finally:
        wm.stop()


if __name__ == "__main__":
    main()
