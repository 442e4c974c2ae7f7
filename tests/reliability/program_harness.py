"""Runs the built program as a user would, for the whole-program fault tests.

The program folder of the build is copied once to a private AppDir; the program
is started from there with a private runtime directory (so its single-instance
lock never meets another test's) and a private home. Tests drive the clipboard
with real X clients and read the database with SQLite themselves.

The display is the one the test runs under (tests/run-under-xvfb.sh).
"""

import os
import shutil
import signal
import sqlite3
import subprocess
import tempfile
import time

PROGRAM_DIR = os.environ.get("NORVESSA_PROGRAM_DIR", "")
WINDOW_NAME = "^Norvessa$"


def wait_for(condition, timeout, interval=0.02, what="condition"):
    """Polls until condition() is truthy and returns its value; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def integrity(db_path):
    """PRAGMA integrity_check by the sqlite3 shell, a client of its own."""
    out = subprocess.run(["sqlite3", "-cmd", ".timeout 10000", db_path, "PRAGMA integrity_check;"],
                         capture_output=True, text=True, timeout=120)
    return (out.stdout + out.stderr).strip()


def connect(db_path):
    """A connection of the test's own: autocommit, so no read holds a lock longer than its query."""
    return sqlite3.connect(db_path, timeout=10, isolation_level=None)


class AppDir:
    """The build's program folder, copied once; every start of the program uses this copy."""

    def __init__(self):
        if not PROGRAM_DIR or not os.path.isfile(os.path.join(PROGRAM_DIR, "norvessa")):
            raise RuntimeError("NORVESSA_PROGRAM_DIR does not name the built program folder")
        self.root = tempfile.mkdtemp(prefix="norvessa-reliability-")
        self.path = os.path.join(self.root, "app")
        shutil.copytree(PROGRAM_DIR, self.path, symlinks=True, ignore=shutil.ignore_patterns('.*.new'))
        option_ini = os.path.join(self.path, "option.ini")
        if os.path.exists(option_ini):
            os.remove(option_ini)
        self.runtime = os.path.join(self.root, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.home = os.path.join(self.root, "home")
        os.mkdir(self.home, 0o700)
        self.db = os.path.join(self.path, "ClipsData.db")
        self.option_ini = os.path.join(self.path, "option.ini")

    def environment(self):
        env = dict(os.environ)
        env.pop("QT_QPA_PLATFORM", None)
        env.update(XDG_RUNTIME_DIR=self.runtime, HOME=self.home,
                   XDG_CONFIG_HOME=os.path.join(self.home, ".config"))
        return env

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Program:
    """One run of the program from an AppDir."""

    def __init__(self, app_dir, preexec_fn=None):
        self.app_dir = app_dir
        self.log_path = os.path.join(app_dir.root, "program.log")
        with open(self.log_path, "ab") as log:
            self.process = subprocess.Popen([os.path.join(app_dir.path, "norvessa")], cwd=app_dir.path,
                                            env=app_dir.environment(), stdout=log, stderr=log,
                                            preexec_fn=preexec_fn)
        self.pid = self.process.pid

    def log_tail(self, size=2000):
        try:
            with open(self.log_path, "rb") as f:
                return f.read()[-size:].decode(errors="replace")
        except OSError:
            return ""

    def alive(self):
        return self.process.poll() is None

    def windows(self):
        """The program's shown top-level windows named Norvessa: the main window, and a
        message box for every error on screen (it carries the application's name)."""
        out = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.pid),
                              "--name", WINDOW_NAME], capture_output=True, text=True, timeout=30)
        return out.stdout.split()

    def window_kinds(self):
        """(window, is the main window) for each shown window; the main window is the
        dock window. Windows that vanish meanwhile are left out."""
        kinds = []
        for window in self.windows():
            out = subprocess.run(["xprop", "-id", window, "_NET_WM_WINDOW_TYPE"], capture_output=True,
                                 text=True, timeout=30)
            if out.returncode == 0:
                kinds.append((window, "_NET_WM_WINDOW_TYPE_DOCK" in out.stdout))
        return kinds

    def main_window(self):
        return next((w for w, main in self.window_kinds() if main), None)

    def error_boxes(self):
        return sum(not main for _, main in self.window_kinds())

    def wait_ready(self, timeout=30):
        """The main window is shown: creation (loading the list, joining the clipboard
        watch and the capture that joining brings) is over."""
        def ready():
            if not self.alive():
                raise AssertionError("the program ended while starting (rc %s); its output:\n%s"
                                     % (self.process.returncode, self.log_tail()))
            return self.main_window() is not None
        wait_for(ready, timeout, what="the main window (windows shown: %s)" % self.windows())

    def kill(self):
        """SIGKILL; True when it was still running and died of it."""
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait(timeout=30)
        return self.process.returncode == -signal.SIGKILL

    def stop(self):
        if self.alive():
            self.kill()


class ClipboardWriter:
    """Another program writing the clipboard: one xclip per text, staying in the
    foreground (-quiet) so it can be waited for and ended by its own id."""

    def __init__(self, work_dir):
        self.work_dir = work_dir
        self.running = []  # (process, file)

    def write(self, data):
        path = os.path.join(self.work_dir, "clip-%d.txt" % time.monotonic_ns())
        with open(path, "wb") as f:
            f.write(data)
        process = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i", path],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.running.append((process, path))
        self.reap()
        return process

    def reap(self):
        """Forgets the writers that are done (each ends when the next one takes over)."""
        keep = []
        for process, path in self.running:
            if process.poll() is None:
                keep.append((process, path))
            else:
                os.remove(path)
        self.running = keep

    def stop(self):
        for process, _ in self.running:
            if process.poll() is None:
                process.kill()
            process.wait()
        self.reap()


def clipboard_text(timeout=30):
    """What the clipboard holds, read by another client (xclip -o); None when nothing,
    or when the owner does not answer within the timeout."""
    try:
        out = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    return out.stdout if out.returncode == 0 else None
