"""A private X desktop and one copy of the built program, for the hostile tests.

Session starts Xvfb (and openbox, so a new dialog gets the keyboard focus) with
a private HOME and XDG_RUNTIME_DIR; Program copies the built program folder to
a fresh AppDir there and runs it. Helpers wait for conditions, never for times.
"""

import hashlib
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

TIMEOUT = 30.0


# One polling wait for every whole-program test: the end-to-end harness's.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402

WaitTimeout = harness.WaitTimeout


def wait_for(predicate, what, timeout=TIMEOUT, context=None):
    """Polls predicate until it returns a true value and returns that value."""
    return harness.wait_for(predicate, what, timeout, context)


def sha256_file(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def memory_kb(pid, field):
    """A field of /proc/PID/status in kB (VmRSS, VmHWM)."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError("no %s for %d" % (field, pid))


def reset_peak_memory(pid):
    """Starts VmHWM afresh at the current resident size."""
    with open("/proc/%d/clear_refs" % pid, "w") as f:
        f.write("5")


class Session:
    def __init__(self, program_dir, accessibility=False):
        """accessibility: also a session bus with the accessibility bus, so the
        program's message boxes can be read the way a screen reader reads them
        (one such session per process: the bus library keeps its connection)."""
        self.program_dir = program_dir
        self.want_accessibility = accessibility
        self._atspi = None
        self.root = tempfile.mkdtemp(prefix="norvessa-hostile-")
        self.procs = []
        self.env = None

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def start(self):
        try:
            runtime = self.path("runtime")
            os.makedirs(runtime, mode=0o700)
            home = self.path("home")
            os.makedirs(home)
            env = {k: v for k, v in os.environ.items()
                   if not k.startswith(("QT_", "DBUS_", "XDG_", "WAYLAND", "DISPLAY", "SESSION_MANAGER"))}
            env.update({"HOME": home, "XDG_RUNTIME_DIR": runtime, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                        "LANG": "C.UTF-8"})
            self.env = env
            self._start_xvfb()
            if self.want_accessibility:
                self._start_buses()
            self.spawn("openbox", ["openbox", "--sm-disable"])
            wait_for(lambda: b"window id" in self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK",
                                                     check=False).stdout, "openbox to manage the screen")
        except BaseException:
            self.stop()
            raise
        return self

    def _start_xvfb(self):
        r, w = os.pipe()
        try:
            self.spawn("xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0", "1366x768x24", "-nolisten", "tcp",
                                "-noreset", "-maxclients", "2048"], pass_fds=(w,))
        finally:
            os.close(w)
        number = b""
        with os.fdopen(r, "rb") as pipe:
            deadline = time.monotonic() + TIMEOUT
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk or time.monotonic() > deadline:
                    raise RuntimeError("Xvfb did not report its display")
                number += chunk
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def _start_buses(self):
        proc = self.spawn("dbus", ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = proc.stdout.readline().decode().strip()
        self.spawn("atspi-bus", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        wait_for(lambda: b"boolean true" in self.x(
            "dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus", check=False).stdout,
            "the accessibility bus launcher")
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.env["QT_ACCESSIBILITY"] = "1"
        # The accessibility library reads these when it is first imported.
        for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            os.environ[key] = self.env[key]

    def box_texts(self, pid):
        """The label texts of the program's showing message boxes, as a screen reader reads them."""
        if self._atspi is None:
            import pyatspi
            self._atspi = pyatspi
        pyatspi = self._atspi

        def children(acc):
            return [c for c in (acc.getChildAtIndex(i) for i in range(acc.childCount)) if c is not None]

        def labels(acc):
            out = []
            for c in children(acc):
                if c.getRoleName() == "label" and c.name:
                    out.append(c.name)
                out += labels(c)
            return out

        texts = []
        for app in children(pyatspi.Registry.getDesktop(0)):
            if app.get_process_id() != pid:
                continue
            for w in children(app):
                if w.getRoleName() == "alert" and w.getState().contains(pyatspi.STATE_SHOWING):
                    # The caption bar's title is the box's name, not its message.
                    texts += [t for t in labels(w) if t != w.name]
        return texts

    def spawn(self, name, args, stdout=None, stdin=subprocess.DEVNULL, **kw):
        log = open(self.path(name + ".log"), "ab")
        proc = subprocess.Popen(args, env=self.env, stdout=stdout or log, stderr=log, stdin=stdin,
                                start_new_session=True, **kw)
        log.close()
        self.procs.append(proc)
        return proc

    def stop(self):
        for proc in reversed(self.procs):
            terminate(proc)
        self.procs = []
        shutil.rmtree(self.root, ignore_errors=True)

    def x(self, *args, check=True, timeout=TIMEOUT, input=None):
        r = subprocess.run(list(args), env=self.env, input=input, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=timeout)
        if check and r.returncode != 0:
            raise RuntimeError("%s failed (%d): %s" % (" ".join(args), r.returncode, r.stderr.decode(errors="replace")))
        return r

    # the clipboard ---------------------------------------------------------------

    def offer_file(self, path, target=None):
        """xclip owning CLIPBOARD with a file's bytes (in the foreground, until it loses it)."""
        args = ["xclip", "-verbose", "-selection", "clipboard", "-i", path]
        if target:
            args[1:1] = ["-t", target]
        log = self.path("xclip-%d.log" % time.monotonic_ns())
        with open(log, "wb") as out:
            proc = subprocess.Popen(args, env=self.env, stdout=out, stderr=out, stdin=subprocess.DEVNULL,
                                    start_new_session=True)
        self.procs.append(proc)

        def owning():
            if proc.poll() is not None:
                raise WaitTimeout("xclip ended (%s): %s" % (proc.returncode, open(log, "rb").read()[-500:]))
            with open(log, "rb") as f:
                return b"Waiting for selection requests" in f.read()
        wait_for(owning, "xclip to own the clipboard", timeout=120)
        return proc

    def offer_text(self, text):
        path = self.path("text-%d.txt" % time.monotonic_ns())
        with open(path, "wb") as f:
            f.write(text.encode() if isinstance(text, str) else text)
        return self.offer_file(path)

    def helper(self, args):
        """A helper client that prints "owner" once it owns the clipboard."""
        # Unbuffered: lines are read one by one next to select(), which sees only
        # what no reader has buffered yet.
        proc = self.spawn("helper", args, stdout=subprocess.PIPE, bufsize=0)
        line = proc.stdout.readline()
        if not line.startswith(b"owner"):
            raise RuntimeError("%s did not take the clipboard (%r)" % (args[0], line))
        return proc

    @staticmethod
    def requests_until(proc, target, timeout=TIMEOUT):
        """Reads a helper's "request <target>" lines until `target` has been asked
        for; returns every target asked for up to then."""
        import select
        seen = []
        deadline = time.monotonic() + timeout
        while target not in seen:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([proc.stdout], [], [], left)[0]:
                raise WaitTimeout("no request for %s (requests: %r)" % (target, seen))
            line = proc.stdout.readline().decode()
            if not line:
                raise WaitTimeout("the helper ended (requests: %r)" % seen)
            if line.startswith("request "):
                seen.append(line.split(" ", 1)[1].strip())
        return seen

    def read_clipboard(self, target=None):
        args = ["xclip", "-o", "-selection", "clipboard"]
        if target:
            args += ["-t", target]
        r = self.x(*args, check=False, timeout=20)
        return r.stdout if r.returncode == 0 else None

    # windows ---------------------------------------------------------------------

    def windows(self, pid, name=None):
        args = ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid)]
        args += ["--name", "^%s$" % re.escape(name)] if name is not None else ["--name", ""]
        r = self.x(*args, check=False)
        return [int(w) for w in r.stdout.split()]

    def window_type(self, wid):
        return self.x("xprop", "-id", str(wid), "_NET_WM_WINDOW_TYPE", check=False).stdout.decode()

    def press(self, wid, *keys):
        """Focuses a window and types keys into it."""
        self.x("xdotool", "windowactivate", "--sync", str(wid), check=False)
        self.x("xdotool", "windowfocus", "--sync", str(wid), check=False)
        self.x("xdotool", "key", "--clearmodifiers", *keys)


def terminate(proc):
    if proc.stdout is not None:
        proc.stdout.close()
    if proc.poll() is not None:
        return
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except OSError:
        proc.terminate()
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except OSError:
            proc.kill()
        proc.wait(5)


class Program:
    """A copy of the built program folder in a fresh AppDir, and its process."""

    # In one place on the screen, away from every edge, never sliding out of view.
    OPTIONS = ("[Others]\nFirstUse=0\n[Position]\nPositionX=400\nPositionY=50\n[Auto-Hide]\nAuto-Hide Top=0\n"
               "Auto-Hide Left=0\nAuto-Hide Right=0\nAuto-Hide Bottom=0\n")

    def __init__(self, session, option_ini=OPTIONS):
        self.session = session
        self.appdir = os.path.join(tempfile.mkdtemp(dir=session.root, prefix="app-"), "Norvessa")
        shutil.copytree(session.program_dir, self.appdir, symlinks=True, ignore=shutil.ignore_patterns('.*.new'))
        if option_ini is not None:
            with open(os.path.join(self.appdir, "option.ini"), "w") as f:
                f.write(option_ini)
        self.db_path = os.path.join(self.appdir, "ClipsData.db")
        self.proc = None

    def start(self, env=None, preexec_fn=None):
        e = dict(self.session.env)
        e.update(env or {})
        self.log_path = os.path.join(self.appdir, "..", "norvessa.log")
        log = open(self.log_path, "wb")
        self.proc = subprocess.Popen([os.path.join(self.appdir, "norvessa")], cwd=self.appdir, env=e,
                                     stdin=subprocess.DEVNULL, stdout=log, stderr=log, preexec_fn=preexec_fn)
        log.close()
        self.session.procs.append(self.proc)
        self.main_window()
        return self

    @property
    def pid(self):
        return self.proc.pid

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def log(self):
        try:
            with open(self.log_path, "rb") as f:
                return "program output:\n" + f.read()[-3000:].decode(errors="replace")
        except (OSError, AttributeError):
            return ""

    def check_alive(self):
        if not self.alive():
            raise WaitTimeout("the program ended (exit %s)\n%s" % (self.proc.returncode, self.log()))
        return True

    def main_window(self):
        def find():
            self.check_alive()
            for w in self.session.windows(self.pid, "Norvessa"):
                if "_NET_WM_WINDOW_TYPE_DOCK" in self.session.window_type(w):
                    return w
            return None
        return wait_for(find, "the main window", context=self.log)

    def dialogs(self):
        """The program's mapped message boxes: dialog windows titled Norvessa."""
        return [w for w in self.session.windows(self.pid, "Norvessa")
                if "_NET_WM_WINDOW_TYPE_DIALOG" in self.session.window_type(w)]

    def wait_dialog(self, timeout=TIMEOUT):
        return wait_for(lambda: self.check_alive() and self.dialogs(), "an error box", timeout, self.log)[0]

    def close_dialogs(self, timeout=TIMEOUT):
        """Answers every open message box with Return; returns how many there
        were. A box opened while another waited is modal over it, so each box is
        tried in turn until one closes."""
        closed = 0
        attempt = 0
        deadline = time.monotonic() + timeout
        while True:
            boxes = self.dialogs()
            if not boxes:
                return closed
            if time.monotonic() > deadline:
                raise WaitTimeout("%d error boxes stay open\n%s" % (len(boxes), self.log()))
            self.session.press(boxes[attempt % len(boxes)], "Return")
            attempt += 1
            try:
                wait_for(lambda: len(self.dialogs()) < len(boxes), "an error box to close", timeout=3)
                closed += 1
            except WaitTimeout:
                pass  # that one was not the box in front; the next one is tried

    # the database ------------------------------------------------------------------

    def query(self, sql, args=()):
        con = sqlite3.connect("file:%s?mode=ro" % self.db_path, uri=True, timeout=10)
        try:
            return con.execute(sql, args).fetchall()
        finally:
            con.close()

    def rows(self):
        return self.query("select ID, Title, Creator, DataFormat, Size, length(Content), typeof(Content) "
                          "from ClipsData")

    def wait_row(self, sql, args=(), what=None, timeout=TIMEOUT):
        """Waits until the query returns a row and returns the first."""
        return wait_for(lambda: self.check_alive() and (self.query(sql, args) or [None])[0],
                        what or sql, timeout, self.log)
