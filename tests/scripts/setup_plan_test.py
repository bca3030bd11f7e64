#!/usr/bin/env python3
"""scripts/setup's decisions (its --plan) on machines of the test's own.

Each machine is a dpkg database in a temporary folder: the packages apt itself
would install for a few named ones on an empty system, written as installed,
so the database holds what a real machine with them holds. setup judges it
with apt's simulation over this machine's real package lists (--admindir), as
any user: nothing is installed and no root is needed.

Usage: setup_plan_test.py <scripts/setup>
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SETUP = None
# No cache file of apt's is written for the test's databases.
NO_CACHE = ["-o", "Dir::Cache::pkgcache=", "-o", "Dir::Cache::srcpkgcache="]


def run(args, **kwargs):
    env = dict(os.environ, LC_ALL="C")
    return subprocess.run(args, capture_output=True, text=True, env=env, **kwargs)


def skip_reason():
    for tool in ("apt-get", "apt-cache", "dpkg-query"):
        if shutil.which(tool) is None:
            return f"no {tool} here (not a Debian-like system)"
    policy = run(["apt-cache", "policy", "jackd2", "jackd1", "pipewire-jack"]).stdout
    if "Candidate: (none)" in policy or "Candidate:" not in policy:
        return "apt's package lists hold no jackd2, jackd1 or pipewire-jack (run apt-get update)"
    return None


class Machine:
    """A dpkg database with the named packages and all they need installed,
    plus extra stanzas of the machine's own."""

    def __init__(self, folder, packages, extra=""):
        self.admindir = folder
        os.makedirs(os.path.join(folder, "info"), exist_ok=True)
        os.makedirs(os.path.join(folder, "updates"))
        status = os.path.join(folder, "status")
        open(status, "w").close()
        stanzas = []
        if packages:
            sim = run(["apt-get", "-s", "-o", f"Dir::State::status={status}", *NO_CACHE,
                       "install", "--no-install-recommends", *packages])
            if sim.returncode != 0:
                raise RuntimeError(f"apt cannot make a machine with {packages}:\n{sim.stdout}{sim.stderr}")
            versions = re.findall(r"^Inst (\S+) \((\S+) ", sim.stdout, re.M)
            shown = run(["apt-cache", *NO_CACHE, "show", *[f"{n}={v}" for n, v in versions]])
            seen = set()
            for stanza in shown.stdout.split("\n\n"):
                name = re.search(r"^Package: (\S+)", stanza, re.M)
                if not name or name.group(1) in seen:
                    continue
                seen.add(name.group(1))
                # A status file holds no fields of the archive's.
                lines = [line for line in stanza.strip().splitlines()
                         if not re.match(r"(Filename|Size|MD5sum|SHA\d+|Description-md5):", line)]
                stanzas.append("\n".join([lines[0], "Status: install ok installed", *lines[1:]]))
            self.packages = seen
        else:
            self.packages = set()
        with open(status, "w") as out:
            stanzas += [extra.strip()] if extra else []
            if stanzas:
                out.write("\n\n".join(stanzas) + "\n")

    def plan(self):
        return run([SETUP, "--plan", "--admindir", self.admindir])


def listed_packages():
    folder = os.path.join(os.path.dirname(SETUP), "packages")
    names = set()
    for list_file in os.listdir(folder):
        if list_file.endswith(".txt"):
            with open(os.path.join(folder, list_file)) as f:
                for line in f:
                    names.update(line.split("#")[0].split())
    return names


def missing(result):
    line = re.search(r"^setup: missing: (.*)$", result.stdout, re.M)
    return set(line.group(1).split()) if line else set()


class SetupPlanTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="lv_setup_plan_")
        self.addCleanup(shutil.rmtree, self.folder)

    def machine(self, packages, extra=""):
        return Machine(tempfile.mkdtemp(dir=self.folder), packages, extra)

    def assert_installs(self, result, jack_line):
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn(jack_line, result.stdout)
        self.assertIn("libjack-jackd2-dev", missing(result))
        self.assertIn("setup: removing nothing", result.stdout)
        self.assertNotIn("remove:", result.stdout + result.stderr)

    def test_keeps_a_performers_jack_2(self):
        # On these, apt left to choose took JACK1's libjack-dev for librtmidi-dev
        # and removed the JACK server; the plan names JACK 2's headers.
        for packages, jack_line in (
                (["jackd2", "qjackctl"], "JACK here: jackd2 (JACK 2)"),
                (["jackd2", "jack-tools", "a2jmidid"], "JACK here: jackd2 (JACK 2)"),
                (["pipewire-jack"], "JACK here: PipeWire's JACK (pipewire-jack)")):
            with self.subTest(machine=packages):
                machine = self.machine(packages)
                self.assertTrue(machine.packages >= set(packages))
                result = machine.plan()
                self.assert_installs(result, jack_line)
                self.assertNotIn("jackd1", result.stdout)

    def test_bare_machine_gets_jack_2(self):
        result = self.machine([]).plan()
        self.assert_installs(result, "no JACK here: installing JACK 2 (jackd2)")
        self.assertIn("jackd2", missing(result))
        count = re.search(r"^setup: installing (\d+) package", result.stdout, re.M)
        self.assertTrue(count and int(count.group(1)) > len(listed_packages()), result.stdout)

    def test_jack1_is_left_alone(self):
        result = self.machine(["jackd1"]).plan()
        self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
        self.assertIn("this machine has JACK1 (jackd1 libjack0)", result.stderr)
        self.assertIn("nothing was\nsetup: installed or removed", result.stderr)
        self.assertNotIn("setup: installing", result.stdout)

    def test_refuses_when_apt_would_remove(self):
        # A package of the machine's own that conflicts with one in the lists,
        # and one that depends on it: apt would remove both.
        extra = """
Package: lvtest-old-ninja
Status: install ok installed
Priority: optional
Section: misc
Maintainer: Nobody <nobody@example.org>
Architecture: all
Version: 1.0
Conflicts: ninja-build
Description: a package of this machine that conflicts with ninja-build

Package: lvtest-uses-old-ninja
Status: install ok installed
Priority: optional
Section: misc
Maintainer: Nobody <nobody@example.org>
Architecture: all
Version: 1.0
Depends: lvtest-old-ninja
Description: a package of this machine that needs lvtest-old-ninja
"""
        result = self.machine(["jackd2"], extra).plan()
        self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
        removed = re.search(r"^setup: it would remove: (.*)$", result.stderr, re.M)
        self.assertEqual(set(removed.group(1).split()) if removed else set(),
                         {"lvtest-old-ninja", "lvtest-uses-old-ninja"}, result.stderr)
        self.assertIn("lvtest-old-ninja: it conflicts with ninja-build, which would be installed", result.stderr)
        self.assertIn("lvtest-uses-old-ninja: it depends on a package that would be removed", result.stderr)
        self.assertIn("nothing was installed or removed", result.stderr)
        self.assertNotIn("setup: installing", result.stdout)

    def test_nothing_missing_is_quick_and_quiet(self):
        machine = self.machine(sorted(listed_packages() | {"libjack-jackd2-dev"}))
        result = machine.plan()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "setup: every package is installed; nothing to do\n")


STUB_SUDO = """#!/bin/sh
# As sudo does by default (env_reset): the caller's environment is not passed on.
[ "$1" = -n ] && shift
exec env -i PATH="$PATH" "$@"
"""
STUB_APT_GET = """#!/bin/sh
# The simulation is apt's own; an update or an install does nothing but say
# how it was called.
for arg in "$@"; do [ "$arg" = -s ] && exec /usr/bin/apt-get "$@"; done
{{ echo "args: $*"; env | sed 's/^/env: /'; [ -t 0 ] && echo "stdin: terminal"; }} >> {log}
exit 0
"""


class SetupInstallTest(unittest.TestCase):
    """setup installing, with sudo and apt-get stand-ins on PATH that change
    nothing: this machine's own dpkg database says what is installed."""

    def test_apt_is_asked_without_questions_and_a_failed_install_is_told(self):
        candidates = ("hello", "cowsay", "sl", "fortune-mod")
        status = run(["dpkg-query", "-W", "-f=${Package} ${db:Status-Status}\n", *candidates]).stdout
        installed = {line.split()[0] for line in status.splitlines() if line.endswith(" installed")}
        absent = [name for name in candidates if name not in installed
                  and run(["apt-cache", "show", name]).returncode == 0]
        if not absent:
            self.skipTest(f"each of {candidates} is installed here or unknown to apt")
        package = absent[0]
        folder = tempfile.mkdtemp(prefix="lv_setup_install_")
        self.addCleanup(shutil.rmtree, folder)
        os.makedirs(os.path.join(folder, "scripts", "packages"))
        os.makedirs(os.path.join(folder, "bin"))
        shutil.copy(SETUP, os.path.join(folder, "scripts", "setup"))
        with open(os.path.join(folder, "scripts", "packages", "one.txt"), "w") as f:
            f.write(f"# one package this machine lacks\n{package}\n")
        log = os.path.join(folder, "apt-get.log")
        for name, text in (("sudo", STUB_SUDO), ("apt-get", STUB_APT_GET.format(log=log))):
            path = os.path.join(folder, "bin", name)
            with open(path, "w") as f:
                f.write(text)
            os.chmod(path, 0o755)

        env = dict(os.environ, PATH=os.path.join(folder, "bin") + os.pathsep + os.environ["PATH"])
        env.pop("DEBIAN_FRONTEND", None)
        result = subprocess.run([os.path.join(folder, "scripts", "setup")], capture_output=True, text=True,
                                env=env, stdin=subprocess.DEVNULL, timeout=300)
        output = result.stdout + result.stderr
        if "this machine has JACK1" in result.stderr:
            self.skipTest("this machine has JACK1, which setup leaves alone")

        with open(log) as f:
            calls = f.read().split("args: ")[1:]
        install = [call for call in calls if call.startswith("install")]
        self.assertEqual(len(install), 1, output + "".join(calls))
        for wanted in ("-y", "--no-remove", "--no-install-recommends", package,
                       "Dpkg::Options::=--force-confold", "Dpkg::Options::=--force-confdef"):
            self.assertIn(wanted, install[0].split("\n")[0].split(), install[0])
        self.assertIn("env: DEBIAN_FRONTEND=noninteractive\n", install[0])
        self.assertNotIn("stdin: terminal", install[0])
        # The stand-in installed nothing: setup says so and fails.
        self.assertEqual(result.returncode, 1, output)
        self.assertRegex(result.stderr, rf"still not installed:.* {re.escape(package)}\b")


if __name__ == "__main__":
    SETUP = os.path.abspath(sys.argv.pop(1))
    reason = skip_reason()
    if reason:
        print(f"skipped: {reason}")
        sys.exit(77)
    unittest.main(verbosity=2)
