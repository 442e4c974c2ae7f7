"""Steps the whole-program fault tests share on top of the whole-program harness
(tests/support/harness.py).

The program folder of the build is copied once to a private AppDir; the program
is started from there, again and again, with a private runtime directory (so
its single-instance lock never meets another test's) and a private home. Tests
drive the clipboard with real X clients and read the database with SQLite
themselves.

The X server is the harness's session, started with the first AppDir; its
display is this process's DISPLAY from then on, so the X clients a test starts
itself find it.
"""

import atexit
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402

PROGRAM_DIR = os.environ.get("NORVESSA_PROGRAM_DIR", "")


def session():
    """The process's one desktop: Xvfb without a window manager or buses."""
    if harness._session is None:
        harness.start_session(accessibility=False)
        atexit.register(harness.stop_session)
        # A terminated run still tears its desktop down.
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
        os.environ["DISPLAY"] = harness._session.display
    return harness._session


def wait_for(condition, timeout, interval=None, what="condition"):
    """Polls until condition() is truthy and returns its value; fails after timeout."""
    return harness.wait_for(condition, what, timeout)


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
        harness._program_dir = os.path.abspath(PROGRAM_DIR)
        self.session = session()
        self.root = self.session.unique_dir("reliability")
        # The copy harness.Program makes, without an option.ini.
        self.path = harness.Program(self.session).appdir
        option_ini = os.path.join(self.path, "option.ini")
        if os.path.exists(option_ini):
            os.remove(option_ini)
        self.runtime = os.path.join(self.root, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.home = os.path.join(self.root, "home")
        os.mkdir(self.home, 0o700)
        self.db = os.path.join(self.path, "ClipsData.db")
        self.option_ini = option_ini

    def environment(self):
        """What a start of the program from this AppDir has on top of the session's."""
        return {"XDG_RUNTIME_DIR": self.runtime, "HOME": self.home,
                "XDG_CONFIG_HOME": os.path.join(self.home, ".config")}

    def remove(self):
        self.session.programs = [p for p in self.session.programs if p.appdir != self.path]
        shutil.rmtree(os.path.dirname(self.path), ignore_errors=True)
        shutil.rmtree(self.root, ignore_errors=True)


class Program:
    """One run of the program from an AppDir."""

    def __init__(self, app_dir, preexec_fn=None):
        self.app_dir = app_dir
        self.run = app_dir.session.program(appdir=app_dir.path).start(env=app_dir.environment(),
                                                                     preexec_fn=preexec_fn)
        self.process = self.run.proc
        self.pid = self.process.pid

    def log_tail(self, size=2000):
        return self.run.log()[-size:]

    def alive(self):
        return self.run.alive()

    def windows(self):
        """The program's shown top-level windows named Norvessa: the main window, and a
        message box for every error on screen (it carries the application's name)."""
        return self.app_dir.session.visible_windows("Norvessa", self.pid)

    def window_kinds(self):
        """(window, is the main window) for each shown window; the main window is the
        dock window. Windows that vanish meanwhile are left out."""
        kinds = []
        for window in self.windows():
            kind = self.app_dir.session.window_type(window)
            if kind:
                kinds.append((window, "_NET_WM_WINDOW_TYPE_DOCK" in kind))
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
                raise harness.WaitTimeout("the program ended while starting (rc %s); its output:\n%s"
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
