#!/usr/bin/env python3
"""The real program keeps a recent file whose path is 4000 bytes long (deep
folders with spaces and accented letters in their names) in its File menu at
start, and opens the project from there.

Usage: long_names_test.py <lorvan-gpu> <TestFill.so> <make_test_project>
"""
import os
import subprocess
import sys

from program_support import RunningProgram

LENGTH = 4000  # bytes of the project's path; the system opens up to 4095
NOTE = 25


def deep_folder(base, length):
    """A folder under `base` whose path plus "/Test.LVP" is `length` bytes."""
    prefix = "Clips \u00e9t\u00e9 ".encode()
    path = base.encode()
    leaf = len(b"/Test.LVP")
    while True:
        need = length - len(path) - leaf
        if need == 0:
            break
        take = need - 1 if need <= 201 else (199 if need - 201 < 2 else 200)
        name = (prefix if take >= len(prefix) else b"").ljust(take, b"x")
        path += b"/" + name
    os.makedirs(path)
    return path.decode()


def main():
    program, library, make_project = sys.argv[1:4]
    project = []

    def prepare(folder):
        deep = deep_folder(folder, LENGTH)
        relative = os.path.relpath(deep, folder)
        subprocess.run([make_project, folder, os.path.join(relative, "Test.LVP"), str(NOTE)], check=True)
        project.append(os.path.join(deep, "Test.LVP"))
        assert len(project[0].encode()) == LENGTH

    run = RunningProgram(program, [library], prepare)
    try:
        run.open_first_recent()
        assert run.close() == 0, "the program did not end cleanly"
    finally:
        run.cleanup()
    print("long_names_test: passed")


if __name__ == "__main__":
    main()
