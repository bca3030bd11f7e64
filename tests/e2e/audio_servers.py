"""JACK servers of a test's own, for the program and third-party clients:
jackd on its dummy backend, and a PipeWire daemon standing in for JACK (the
server most performers have) with no D-Bus and no sound card.

Both offer the same calls: start() (again after kill()), kill(), running(),
environment() (what the program and each client process need to join it),
jack_tool(...) (jack_lsp, jack_connect... against it), spawn(...) (a client
process of it), log_text() (what the server wrote, across its restarts),
xruns() (how many it reported) and cleanup(). PipeWire is reached through its
libjack, on LD_LIBRARY_PATH for the processes started here only."""
import ctypes
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def _end_with_the_test():
    # A test ended from outside (a time-out) takes its server with it; a jackd
    # left behind holds one of the few places jackd allows.
    ctypes.CDLL(None).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def _end(process, terminate, grace=10):
    """Ends `process`: SIGKILL, or SIGTERM when `terminate`, and SIGKILL after
    `grace` seconds if it is still there (jackd can hang in its own stop,
    waiting on a client that will never answer)."""
    if process.poll() is None:
        if terminate:
            process.terminate()
        else:
            process.kill()
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def _wait_for(predicate, timeout, what):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if predicate():
            return
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def failing():
    """True inside an except or finally clause that a failure is passing
    through: any exception but an exit with 0 or 77 (skipped)."""
    error = sys.exc_info()[1]
    if error is None:
        return False
    return not (isinstance(error, SystemExit) and error.code in (None, 0, 77))


class _Server:
    def __init__(self, prefix):
        self.clients = []
        self.folder = tempfile.mkdtemp(prefix=prefix)
        self.log = os.path.join(self.folder, "server.log")
        self.told = False  # its output already shown for a failure

    def tell_failure(self):
        """Shows the server's output once, for a failure, and keeps it in a
        folder of its own that outlives the cleanup (its path printed)."""
        if self.told:
            return
        self.told = True
        kept = tempfile.mkdtemp(prefix="lvfailed-")
        with open(os.path.join(kept, "server.log"), "w") as f:
            f.write(self.log_text())
        print("The server's output (%d xruns):\n%s\nKept in %s" % (self.xruns(), self.log_text(), kept))

    def log_text(self):
        try:
            with open(self.log, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def xruns(self):
        """Periods the server reported it, or a client, ran late."""
        return self.log_text().count("XRun")

    def environment(self, base=None):
        raise NotImplementedError

    def jack_tool(self, *arguments, timeout=10):
        """Runs a JACK tool against the server: (exit code, output); -1 when
        it took longer than `timeout`."""
        try:
            done = subprocess.run(list(arguments), env=self.environment(), capture_output=True, text=True,
                                  timeout=timeout, stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            return -1, ""
        return done.returncode, done.stdout

    def ports(self):
        code, output = self.jack_tool("jack_lsp")
        return output.splitlines() if code == 0 else []

    def connect(self, source, destination):
        code, output = self.jack_tool("jack_connect", source, destination)
        assert code == 0, "jack_connect %s %s: %s" % (source, destination, output)

    def spawn(self, *arguments, stdout=subprocess.DEVNULL):
        """A client process of the server, ended by kill() or stop_clients()."""
        process = subprocess.Popen(list(arguments), env=self.environment(), stdout=stdout,
                                   stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        self.clients.append(process)
        return process

    def stop_clients(self, terminate=False):
        # A client killed outright leaves jackd waiting on it at its own end.
        for process in self.clients:
            _end(process, terminate)
        self.clients = []

    def wait_for_port(self, name, timeout=30):
        _wait_for(lambda: name in self.ports(), timeout, "the JACK port " + name)


class JackdServer(_Server):
    """jackd on its dummy backend at `rate`, under a name of the test's own
    (JACK_DEFAULT_SERVER), so no other program joins it."""

    def __init__(self, name, rate=48000):
        super().__init__("lvjackd-")
        self.name = name
        self.rate = rate
        self.server = None

    def available(self):
        return shutil.which("jackd") is not None

    def environment(self, base=None):
        env = dict(os.environ if base is None else base, JACK_DEFAULT_SERVER=self.name)
        return env

    def program_environment(self):
        """Changes for RunningProgram's environment."""
        return {"JACK_DEFAULT_SERVER": self.name}

    def running(self):
        return self.server is not None and self.server.poll() is None and self.jack_tool("jack_lsp")[0] == 0

    def start(self):
        self.remove_leftovers()
        # Synchronous, as the C++ tests' server (see dummy_jack_server.h):
        # a client run late still gets every period.
        with open(self.log, "a") as log:
            self.server = subprocess.Popen(["jackd", "-n", self.name, "--no-realtime", "-S", "-t", "20000", "-d",
                                            "dummy", "-r", str(self.rate), "-p", "1024"], stdout=log, stderr=log,
                                           stdin=subprocess.DEVNULL, preexec_fn=_end_with_the_test)
        _wait_for(self.running, 30, "jackd")

    def kill(self, terminate=False):
        """Ends the clients and the server (SIGKILL unless `terminate`)."""
        self.stop_clients(terminate)
        if self.server is not None:
            _end(self.server, terminate)
        self.server = None

    def remove_leftovers(self):
        # A killed server leaves its shared memory behind.
        for entry in os.listdir("/dev/shm"):
            if "_%s_" % self.name in entry or entry.endswith("_" + self.name):
                try:
                    os.remove(os.path.join("/dev/shm", entry))
                except OSError:
                    pass

    def cleanup(self):
        if failing():
            self.tell_failure()
        self.kill(terminate=True)
        self.remove_leftovers()
        shutil.rmtree(self.folder, ignore_errors=True)


def pipewire_jack_folder():
    """PipeWire's libjack folder, or None without pipewire-jack."""
    for folder in glob.glob("/usr/lib/*/pipewire-0.3/jack") + ["/usr/lib64/pipewire-0.3/jack"]:
        if os.path.exists(os.path.join(folder, "libjack.so.0")):
            return folder
    return None


class PipeWireServer(_Server):
    """A private PipeWire daemon at `rate`: its own XDG_RUNTIME_DIR, no D-Bus
    (support.dbus = false), the Dummy and Freewheel drivers instead of a
    sound card, and one virtual capture device, "Test source" (its input
    ports are fed, its capture ports recorded from). No session manager:
    links are made with jack_connect."""

    SOURCE = "Test source"

    def __init__(self, rate=48000):
        super().__init__("lvpipewire-")
        self.rate = rate
        self.runtime = os.path.join(self.folder, "run")
        os.mkdir(self.runtime, 0o700)
        self.config = os.path.join(self.folder, "pipewire.conf")
        self.daemon = None
        with open(self.config, "w") as f:
            f.write(CONFIG % {"rate": rate})

    @staticmethod
    def available():
        return shutil.which("pipewire") is not None and pipewire_jack_folder() is not None

    def environment(self, base=None):
        env = dict(os.environ if base is None else base)
        env.pop("JACK_DEFAULT_SERVER", None)  # pipewire-jack joins the daemon of XDG_RUNTIME_DIR
        env["XDG_RUNTIME_DIR"] = self.runtime
        env["LD_LIBRARY_PATH"] = self.library_path()
        return env

    @staticmethod
    def library_path():
        # PipeWire's libjack first, before what the test was given.
        given = os.environ.get("LD_LIBRARY_PATH")
        return pipewire_jack_folder() + (":" + given if given else "")

    def program_environment(self):
        """Changes for RunningProgram's environment."""
        return {"JACK_DEFAULT_SERVER": None, "XDG_RUNTIME_DIR": self.runtime,
                "LD_LIBRARY_PATH": self.library_path()}

    def running(self):
        return self.daemon is not None and self.daemon.poll() is None and self.jack_tool("jack_lsp")[0] == 0

    def start(self):
        with open(self.log, "a") as log:
            self.daemon = subprocess.Popen(["pipewire", "-c", self.config], stdout=log, stderr=log,
                                           stdin=subprocess.DEVNULL, preexec_fn=_end_with_the_test,
                                           env=dict(os.environ, XDG_RUNTIME_DIR=self.runtime))
        _wait_for(self.running, 30, "the PipeWire daemon")

    def kill(self, terminate=False):
        """Ends the clients and the daemon (SIGKILL unless `terminate`)."""
        self.stop_clients(terminate)
        if self.daemon is not None:
            _end(self.daemon, terminate)
        self.daemon = None

    def cleanup(self):
        if failing():
            self.tell_failure()
        self.kill(terminate=True)
        shutil.rmtree(self.folder, ignore_errors=True)


CONFIG = """context.properties = {
  core.daemon = true
  core.name = pipewire-0
  support.dbus = false
  default.clock.rate = %(rate)d
  default.clock.allowed-rates = [ %(rate)d ]
  default.clock.quantum = 1024
  default.clock.min-quantum = 16
  default.clock.max-quantum = 2048
}
context.spa-libs = {
  audio.convert.* = audioconvert/libspa-audioconvert
  support.* = support/libspa-support
}
context.modules = [
  { name = libpipewire-module-protocol-native }
  { name = libpipewire-module-metadata }
  { name = libpipewire-module-spa-node-factory }
  { name = libpipewire-module-client-node }
  { name = libpipewire-module-client-device }
  { name = libpipewire-module-adapter }
  { name = libpipewire-module-link-factory }
  { name = libpipewire-module-access }
  { name = libpipewire-module-profiler }
  { name = libpipewire-module-session-manager }
]
context.objects = [
  { factory = spa-node-factory
    args = { factory.name = support.node.driver node.name = Dummy-Driver
             node.group = pipewire.dummy priority.driver = 20000 } }
  { factory = spa-node-factory
    args = { factory.name = support.node.driver node.name = Freewheel-Driver
             priority.driver = 19000 node.group = pipewire.freewheel node.freewheel = true } }
  { factory = adapter
    args = { factory.name = support.null-audio-sink node.name = lvtest-source
             node.description = "Test source" media.class = Audio/Source/Virtual
             audio.position = [ FL FR ] audio.rate = %(rate)d object.linger = true
             adapter.auto-port-config = { mode = dsp monitor = true control = false
                                          position = preserve } } }
]
"""
