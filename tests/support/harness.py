"""The harness of every whole-program test: the built program on a private X server.

A Session owns everything the program needs around it: an Xvfb display, a
private HOME and XDG_RUNTIME_DIR, optionally a private D-Bus session bus with
the accessibility bus, openbox (a window manager that honours the EWMH dock
type) and trayer (a real system tray host). Inside a session, Program copies the
built program folder to a fresh AppDir and runs it; the helpers drive it the
way a user and a screen reader would (xclip, xdotool, AT-SPI) and look at what
it leaves behind (sqlite3, option.ini, xprop, screenshots). Helpers wait for
conditions, never for times.

One Session per test process: libatspi keeps its bus connection for the life
of the process, so the session's environment is exported into os.environ
before pyatspi is first imported.

Run a test file as
    /usr/bin/python3 tests/FOLDER/test_x.py --program-dir BUILD/test-program
Set NORVESSA_E2E_ARTIFACTS=/some/dir to keep screenshots and program logs.
"""

import argparse
import ctypes
import hashlib
import os
import re
import select
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

POLL = 0.05
# How long a wait lasts when it names no time of its own; a test file whose
# steps are slower (hostile owners keeping a loaded machine busy) sets a longer
# one before its first wait.
TIMEOUT = 15.0

_program_dir = None


def program_dir():
    if _program_dir is None:
        raise RuntimeError("main() was not given --program-dir")
    return _program_dir


_sanitized = None


def sanitized():
    """True when the program under test is built with a sanitizer (make sanitize):
    its memory is then the sanitizer's as much as its own, and a bound on it
    says nothing about the program."""
    global _sanitized
    if _sanitized is None:
        needed = run(["readelf", "-d", os.path.join(program_dir(), "norvessa")]).stdout
        _sanitized = b"libasan.so" in needed or b"libtsan.so" in needed
    return _sanitized


def make_database(path, clips, script=None):
    """A copy of the delivered empty database holding the given text clips, in
    this order; script: SQL run on it afterwards (what a file from elsewhere
    holds beside the clips)."""
    shutil.copyfile(os.path.join(program_dir(), "ClipsData.db"), path)
    con = sqlite3.connect(path)
    with con:
        for clip_id, text in clips:
            con.execute("insert into ClipsData (ID, Title, Creator, TimeStamp, DataFormat, Size, Content) "
                        "values (?, ?, '/usr/bin/xclip', '1 Mar 2024 10:00:00', 1, ?, ?)",
                        (clip_id, text, len(text.encode()), text))
    if script:
        con.executescript(script)
    con.close()


def query(path, sql, args=(), as_dicts=False):
    """The rows of a query on a database file, read by a read-only connection of
    the test's own, as tuples or as dicts."""
    con = sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=10)
    try:
        if as_dicts:
            con.row_factory = sqlite3.Row
        rows = con.execute(sql, args).fetchall()
        return [dict(r) for r in rows] if as_dicts else rows
    finally:
        con.close()


def clip_rows(path):
    """Every row of ClipsData in a database file, in scan order, as dicts."""
    return query(path, "select * from ClipsData", as_dicts=True)


def wait_rows(path, predicate, what, timeout=None, context=None):
    """The rows of a database file (clip_rows), once predicate(rows) holds."""
    def check():
        rows = clip_rows(path)
        return (rows,) if predicate(rows) else None
    return wait_for(check, what, timeout, context)[0]


def integrity(path):
    """PRAGMA integrity_check of a database file by the sqlite3 shell, a client of its own."""
    out = subprocess.run(["sqlite3", "-cmd", ".timeout 10000", path, "PRAGMA integrity_check;"],
                         capture_output=True, text=True, timeout=120)
    return (out.stdout + out.stderr).strip()


_session = None

# The command line of the test file (see main).
ARGS = None


def main(*options):
    """Entry point of a test file: takes --program-dir and the other required
    options named (as "--owner"; their values in ARGS), hands the rest to
    unittest."""
    global _program_dir, ARGS
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--program-dir", required=True)
    for option in options:
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    _program_dir = os.path.abspath(ARGS.program_dir)
    if not os.path.isfile(os.path.join(_program_dir, "norvessa")):
        sys.exit("no program at %s (build the targets norvessa and program_files)" % _program_dir)
    # A terminated run still tears its desktop down.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    # (the GObject bindings behind pyatspi raise import-machinery warnings of their own)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, warnings="ignore")


def start_session(**options):
    """The test file's one session (see the module text); call from setUpModule."""
    global _session
    _session = Session(**options).start()
    return _session


def stop_session():
    global _session
    if _session is not None:
        _session.stop()
        _session = None


class TestCase(unittest.TestCase):
    """A test on the module's session: every program and clipboard owner it
    starts is ended when the test ends, pass or fail."""

    def setUp(self):
        if _session is None:
            raise RuntimeError("setUpModule must call harness.start_session()")
        self.session = _session
        self.tmp = self.session.unique_dir(self.id().rsplit(".", 1)[-1])
        self.addCleanup(self._end_programs)

    def _end_programs(self):
        for owner in self.session.clipboard_owners:
            _terminate(owner)
        self.session.clipboard_owners = []
        for program in self.session.programs:
            program.kill()
        programs, self.session.programs = self.session.programs, []
        self.session.move_pointer_away()
        # Whether or not the test looked: a program that died of a fault, or
        # that a sanitizer found fault with (also at its end, just now), fails it.
        faults = [program.log() for program in programs if program.died() or program.sanitizer_report()]
        if faults:
            raise AssertionError("a program of this test failed:\n" + "\n".join(faults))

    def start(self, cwd=None, **kw):
        """A fresh copy of the program, started; see Program for the options."""
        return self.session.program(**kw).start(cwd=cwd)

    @property
    def atspi(self):
        return self.session.atspi


class WaitTimeout(AssertionError):
    pass


def wait_for(predicate, what, timeout=None, context=None, fail=True):
    """Polls predicate until it returns a true value and returns that value.
    A time-out fails the test, naming what was awaited and the last value seen;
    with fail=False it returns False instead (a wait whose either end is an
    answer: the window closed within a second, or it stayed)."""
    if timeout is None:
        timeout = TIMEOUT
    deadline = time.monotonic() + timeout
    last = None
    while True:
        try:
            last = predicate()
        except WaitTimeout:
            raise
        except Exception as e:  # a query that fails now may succeed on the next poll
            last = e
        else:
            if last:
                return last
        if time.monotonic() > deadline:
            if not fail:
                return False
            message = "timed out after %.0f s waiting for %s (last: %r)" % (timeout, what, last)
            if context is not None:
                message += "\n" + context()
            # A wait that names no program still says which one died meanwhile.
            for program in _session.programs if _session is not None else []:
                if program.died() and program.log_path not in message:
                    message += "\n" + program.log()
            raise WaitTimeout(message)
        time.sleep(POLL)


def _tied(args):
    """args run so that the process gets SIGTERM when the test process dies, even
    when a time-out kills it outright (not a preexec_fn: GLib runs threads here)."""
    return ["setpriv", "--pdeathsig", "TERM", "--"] + list(args)


def run(args, env=None, timeout=None, check=True, input=None):
    result = subprocess.run(args, env=env, input=input, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            timeout=TIMEOUT if timeout is None else timeout)
    if check and result.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(args), result.returncode,
                                                   result.stderr.decode(errors="replace")))
    return result


# --- what a process uses ---------------------------------------------------------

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


def sha256_file(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


# --- Xlib through ctypes: selection owners without a helper process -------------

class _XResClientIdMask(ctypes.Structure):
    _fields_ = [("client", ctypes.c_ulong), ("mask", ctypes.c_uint)]


class _XResClientIdValue(ctypes.Structure):
    _fields_ = [("client", _XResClientIdMask), ("length", ctypes.c_long), ("value", ctypes.c_void_p)]


class _Xlib:
    def __init__(self, display_name):
        self.lib = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XInternAtom.restype = ctypes.c_ulong
        self.lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.lib.XGetSelectionOwner.restype = ctypes.c_ulong
        self.lib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xres = ctypes.cdll.LoadLibrary("libXRes.so.1")
        self.xres.XResQueryClientIds.argtypes = [
            ctypes.c_void_p, ctypes.c_long, ctypes.POINTER(_XResClientIdMask), ctypes.POINTER(ctypes.c_long),
            ctypes.POINTER(ctypes.POINTER(_XResClientIdValue))]
        self.xres.XResGetClientPid.restype = ctypes.c_int
        self.xres.XResGetClientPid.argtypes = [ctypes.POINTER(_XResClientIdValue)]
        self.xres.XResClientIdsDestroy.argtypes = [ctypes.c_long, ctypes.POINTER(_XResClientIdValue)]
        self.display = self.lib.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError("cannot open display %s" % display_name)

    def selection_owner(self, name):
        atom = self.lib.XInternAtom(self.display, name.encode(), 0)
        return self.lib.XGetSelectionOwner(self.display, atom)

    def selection_owner_pid(self, name):
        """The process id of the selection's owner (X-Resource), 0 when there is none."""
        owner = self.selection_owner(name)
        if not owner:
            return 0
        wanted = _XResClientIdMask(owner, 2)  # XRES_CLIENT_ID_PID_MASK
        count = ctypes.c_long()
        values = ctypes.POINTER(_XResClientIdValue)()
        if self.xres.XResQueryClientIds(self.display, 1, ctypes.byref(wanted), ctypes.byref(count),
                                        ctypes.byref(values)) != 0:
            return 0
        try:
            pids = [self.xres.XResGetClientPid(ctypes.byref(values[i])) for i in range(count.value)]
        finally:
            self.xres.XResClientIdsDestroy(count, values)
        return next((pid for pid in pids if pid > 0), 0)

    def close(self):
        if self.display:
            self.lib.XCloseDisplay(self.display)
            self.display = None


# --- the session -------------------------------------------------------------------

class Session:
    """A private desktop: Xvfb, optionally D-Bus with AT-SPI, openbox and trayer."""

    def __init__(self, openbox=False, trayer=False, accessibility=True, screen="1366x768x24"):
        """accessibility: a session bus with the accessibility bus, so the program's
        widgets can be read and driven the way a screen reader does (and the
        program runs with its accessibility on)."""
        self.want_openbox = openbox
        self.want_trayer = trayer
        self.want_accessibility = accessibility
        self.screen = screen
        self.root = tempfile.mkdtemp(prefix="norvessa-e2e-")
        self.procs = []        # (name, Popen), killed in reverse order
        self.programs = []
        self.clipboard_owners = []
        self.env = None
        self.display = None
        self.xlib = None
        self._atspi = None
        self._counter = 0

    # life cycle ------------------------------------------------------------------

    def start(self):
        try:
            self._start()
        except BaseException:
            self.stop()
            raise
        return self

    def _start(self):
        runtime = self.path("runtime")
        os.makedirs(runtime, mode=0o700)
        home = self.path("home")
        os.makedirs(home)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "DBUS_", "XDG_", "AT_SPI", "WAYLAND", "DISPLAY", "SESSION_MANAGER"))}
        env.update({
            "HOME": home,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "LANG": os.environ.get("LANG") or "C.UTF-8",
        })
        self.env = env
        self._start_xvfb()
        if self.want_accessibility:
            self._start_dbus()
        if self.want_openbox:
            self._start_openbox()
        if self.want_trayer:
            self._start_trayer()
        if self.want_accessibility:
            # pyatspi reads these when it is first imported.
            for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
                os.environ[key] = self.env[key]

    def stop(self):
        for owner in self.clipboard_owners:
            _terminate(owner)
        self.clipboard_owners = []
        for program in self.programs:
            program.kill()
        if self.xlib is not None:
            self.xlib.close()
            self.xlib = None
        for _, proc in reversed(self.procs):
            _terminate(proc)
        self.procs = []
        keep = os.environ.get("NORVESSA_E2E_ARTIFACTS")
        if keep:
            self._keep_artifacts(keep)
        shutil.rmtree(self.root, ignore_errors=True)

    def _keep_artifacts(self, target):
        os.makedirs(target, exist_ok=True)
        for dirpath, _, files in os.walk(self.root):
            for f in files:
                if f.endswith((".png", ".log")):
                    rel = os.path.relpath(os.path.join(dirpath, f), self.root).replace(os.sep, "_")
                    shutil.copy(os.path.join(dirpath, f), os.path.join(target, rel))

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def unique_dir(self, prefix):
        self._counter += 1
        d = self.path("%s-%d" % (prefix, self._counter))
        os.makedirs(d)
        return d

    def _spawn(self, name, args, **kw):
        log = open(self.path(name + ".log"), "ab")
        proc = subprocess.Popen(_tied(args), env=self.env, stdout=kw.pop("stdout", log), stderr=log,
                                stdin=subprocess.DEVNULL, start_new_session=True, **kw)
        log.close()
        self.procs.append((name, proc))
        return proc

    def _start_xvfb(self):
        r, w = os.pipe()
        try:
            # (room for the many clients a burst of owners opens)
            self._spawn("xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0", self.screen, "-nolisten", "tcp",
                                 "-noreset", "-maxclients", "2048"], pass_fds=(w,))
        finally:
            os.close(w)
        number = b""
        deadline = time.monotonic() + TIMEOUT
        with os.fdopen(r, "rb") as pipe:
            os.set_blocking(r, False)
            while not number.endswith(b"\n"):
                if time.monotonic() > deadline:
                    raise RuntimeError("Xvfb did not report its display")
                try:
                    chunk = pipe.read()
                except BlockingIOError:
                    chunk = None
                if chunk:
                    number += chunk
                elif chunk == b"":
                    raise RuntimeError("Xvfb ended: " + self._log("xvfb"))
                time.sleep(POLL)
        self.display = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display
        self.xlib = wait_for(lambda: _Xlib(self.display), "the X display to open")

    def _start_dbus(self):
        proc = self._spawn("dbus", ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                           stdout=subprocess.PIPE)
        os.set_blocking(proc.stdout.fileno(), False)
        address = b""
        def got_address():
            nonlocal address
            chunk = proc.stdout.read()
            if chunk:
                address += chunk
            return address.endswith(b"\n")
        wait_for(got_address, "the session bus address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address.decode().strip()
        self._spawn("atspi-bus", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        wait_for(lambda: self._bus_has_owner("org.a11y.Bus"), "the accessibility bus launcher")

    def _bus_has_owner(self, name):
        r = run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                 "org.freedesktop.DBus.NameHasOwner", "string:" + name], env=self.env, check=False)
        return r.returncode == 0 and b"boolean true" in r.stdout

    def _start_openbox(self):
        self._spawn("openbox", ["openbox", "--sm-disable"])
        # The work area is among the last things openbox sets up before it manages windows.
        wait_for(lambda: b"_NET_WORKAREA(CARDINAL) =" in run(["xprop", "-root", "_NET_WORKAREA"], env=self.env,
                                                             check=False).stdout, "openbox to manage the screen")

    def _start_trayer(self):
        # A panel whose map request crosses the window manager's own start can stay
        # unmapped for good; a fresh trayer then comes up normally.
        for attempt in range(3):
            proc = self._spawn("trayer", ["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                                          "--width", "120", "--heighttype", "pixel", "--height", "24"])
            try:
                wait_for(lambda: self.xlib.selection_owner("_NET_SYSTEM_TRAY_S0"), "trayer to own the system tray")
                self.tray_panel = wait_for(lambda: self.visible_windows(name="panel"), "the trayer panel",
                                           timeout=5 if attempt < 2 else TIMEOUT)[0]
                return
            except WaitTimeout:
                if attempt == 2:
                    raise
                self.procs.remove(("trayer", proc))
                _terminate(proc)
                wait_for(lambda: not self.xlib.selection_owner("_NET_SYSTEM_TRAY_S0"), "the tray to be free")

    def _log(self, name):
        try:
            with open(self.path(name + ".log"), "rb") as f:
                return f.read()[-4000:].decode(errors="replace")
        except OSError:
            return ""

    # programs --------------------------------------------------------------------

    def program(self, **kw):
        p = Program(self, **kw)
        self.programs.append(p)
        return p

    # X helpers ---------------------------------------------------------------------

    def x(self, *args, check=True, timeout=None):
        return run(list(args), env=self.env, check=check, timeout=timeout)

    def visible_windows(self, name=None, pid=None):
        """Ids of mapped windows whose title matches the regular expression name
        (whole title) and that belong to pid."""
        args = ["xdotool", "search", "--all", "--onlyvisible"]
        if pid is not None:
            args += ["--pid", str(pid)]
        args += ["--name", "" if name is None else "^%s$" % name]
        r = self.x(*args, check=False)
        return [int(w) for w in r.stdout.split()]

    def tray_icons(self):
        """Every Norvessa icon embedded in the trayer panel, as (id, x, y, width, height)."""
        # An embedded icon sits a few levels below the panel and carries no
        # _NET_WM_PID; it is known by its title.
        tree = self.x("xwininfo", "-tree", "-id", str(self.tray_panel)).stdout.decode()
        icons = []
        for line in tree.splitlines():
            m = re.match(r'\s*(0x[0-9a-f]+) "Norvessa":.*\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$', line)
            if m and int(m.group(2)) > 1:
                icons.append((int(m.group(1), 16), int(m.group(4)), int(m.group(5)), int(m.group(2)),
                              int(m.group(3))))
        return icons

    def window_name(self, wid):
        return self.x("xdotool", "getwindowname", str(wid)).stdout.decode().rstrip("\n")

    def geometry(self, wid):
        """(x, y, width, height) of a window's outer rectangle on the screen."""
        out = self.x("xdotool", "getwindowgeometry", "--shell", str(wid)).stdout.decode()
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def xprop(self, wid, prop):
        return self.x("xprop", "-id", str(wid), prop).stdout.decode()

    def window_type(self, wid):
        """_NET_WM_WINDOW_TYPE of a window; empty when the window is gone meanwhile."""
        return self.x("xprop", "-id", str(wid), "_NET_WM_WINDOW_TYPE", check=False).stdout.decode()

    def screenshot(self, path, wid=None):
        args = ["import", "-window", "root"]
        if wid is not None:
            x, y, w, h = self.geometry(wid)
            args += ["-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage"]
        self.x(*(args + [path]), timeout=30)
        return path

    def move_pointer(self, x, y):
        # (xdotool's --sync waits for a motion that never comes when the pointer is there already)
        self.x("xdotool", "mousemove", str(int(x)), str(int(y)))
        def arrived():
            out = self.x("xdotool", "getmouselocation", "--shell").stdout.decode()
            values = dict(line.split("=", 1) for line in out.split())
            return int(values["X"]) == int(x) and int(values["Y"]) == int(y)
        wait_for(arrived, "the pointer to reach (%d, %d)" % (x, y))

    def click(self, x, y, button=1):
        self.move_pointer(x, y)
        self.x("xdotool", "click", str(button))

    def move_pointer_away(self):
        # A neutral spot: no edge a window could dock at, no window of ours.
        self.move_pointer(300, 700)

    def key(self, *keys):
        self.x("xdotool", "key", "--clearmodifiers", *keys)

    def send_keys(self, wid, *keys):
        """Raises and focuses a window as far as the window manager lets it, and
        types keys (a window behind a modal one does not get the focus: the keys
        then go to the one in front)."""
        self.x("xdotool", "windowactivate", "--sync", str(wid), check=False)
        self.x("xdotool", "windowfocus", "--sync", str(wid), check=False)
        self.key(*keys)

    def type_text(self, text):
        self.x("xdotool", "type", "--delay", "10", "--", text, timeout=60)

    def focus(self, wid):
        """Gives a window the keyboard focus and waits until it has it."""
        def focused():
            if self.want_openbox:
                self.x("xdotool", "windowactivate", str(wid), check=False)
            else:
                self.x("xdotool", "windowfocus", str(wid), check=False)
            r = self.x("xdotool", "getwindowfocus", check=False)
            return r.returncode == 0 and int(r.stdout.split()[0]) == wid
        wait_for(focused, "window %d to take the keyboard focus" % wid)

    # the clipboard -----------------------------------------------------------------

    def copy_text(self, text, foreground=True, target="UTF8_STRING", wait=True):
        """xclip owning CLIPBOARD with a text (bytes or str); target None offers
        xclip's own list of text targets. In the foreground it holds the
        selection until someone else takes it (ended when the test ends).
        wait=False (in the foreground) returns the process at once, before it
        owns the clipboard: owners one after another as fast as they start."""
        data = text.encode() if isinstance(text, str) else text
        return self._copy(target, data, None, foreground, TIMEOUT, wait)

    def copy_file(self, path, target=None, timeout=None):
        """xclip owning CLIPBOARD with a file's bytes, read by xclip itself (a large
        file can take a while: timeout)."""
        return self._copy(target, None, path, True, TIMEOUT if timeout is None else timeout)

    def _copy(self, target, data, path, foreground, timeout, wait=True):
        before = self.xlib.selection_owner("CLIPBOARD") if wait else None
        args = ["xclip", "-selection", "clipboard"] + (["-t", target] if target else []) + ["-i"]
        args += [path] if path else []
        if foreground:
            proc = subprocess.Popen(_tied(["xclip", "-quiet"] + args[1:]), env=self.env,
                                    stdin=subprocess.PIPE if path is None else subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
            self.clipboard_owners.append(proc)
            if path is None:
                proc.stdin.write(data)
                proc.stdin.close()
            if not wait:
                return proc
        else:
            # xclip forks a child that keeps the selection; it must not inherit our pipes.
            proc = None
            subprocess.run(args, env=self.env, input=data, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=timeout, check=True)

        def owning():
            if proc is None:
                return self.xlib.selection_owner("CLIPBOARD") not in (0, before)
            if proc.poll() is not None:
                raise WaitTimeout("xclip ended (%s) before it owned the clipboard" % proc.returncode)
            # (by its process: a window id of a client that has gone is given to the next one)
            return self.xlib.selection_owner_pid("CLIPBOARD") == proc.pid
        wait_for(owning, "xclip to own the clipboard", timeout,
                 lambda: "owner before: %#x, now: %#x" % (before, self.xlib.selection_owner("CLIPBOARD")))
        return proc

    def owner(self, args):
        """A helper client (tests/support/SelectionOwner.cpp) that prints "owner"
        once it owns the clipboard; ended when the test ends."""
        # Unbuffered: lines are read one by one next to select(), which sees only
        # what no reader has buffered yet.
        with open(self.path("owner.log"), "ab") as log:
            proc = subprocess.Popen(_tied(args), env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=log, start_new_session=True, bufsize=0)
        self.clipboard_owners.append(proc)
        line = proc.stdout.readline()
        if not line.startswith(b"owner"):
            raise RuntimeError("%s did not take the clipboard (%r)" % (args[0], line))
        return proc

    @staticmethod
    def output_line(proc, predicate, what, timeout=None):
        """Reads a helper's lines (an owner's, see owner) until one satisfies
        predicate, and returns it."""
        deadline = time.monotonic() + (TIMEOUT if timeout is None else timeout)
        while True:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([proc.stdout], [], [], left)[0]:
                raise WaitTimeout("no %s from the helper" % what)
            line = proc.stdout.readline().decode()
            if not line:
                raise WaitTimeout("the helper ended before %s" % what)
            if predicate(line):
                return line

    @classmethod
    def requests_until(cls, proc, target, timeout=None):
        """Reads an owner helper's "request <target>" lines until `target` has been
        asked for; returns every target asked for up to then."""
        seen = []

        def asked(line):
            if line.startswith("request "):
                seen.append(line.split(" ", 1)[1].strip())
            return target in seen
        try:
            cls.output_line(proc, asked, "request for %s" % target, timeout)
        except WaitTimeout as e:
            raise WaitTimeout("%s (requests: %r)" % (e, seen)) from None
        return seen

    def read_clipboard(self, target=None, timeout=None):
        """The CLIPBOARD contents as bytes read by another client, or None when
        there is no owner, no such target, or the owner does not answer within
        the timeout (an owner can hang in the middle of a transfer)."""
        args = ["xclip", "-o", "-selection", "clipboard"]
        if target:
            args += ["-t", target]
        try:
            r = run(args, env=self.env, check=False, timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        return r.stdout if r.returncode == 0 else None

    # AT-SPI --------------------------------------------------------------------------

    @property
    def atspi(self):
        if self._atspi is None:
            self._atspi = Accessibility(self)
        return self._atspi


def _terminate(proc):
    if proc.stdout is not None:
        proc.stdout.close()
    if proc.poll() is not None:
        return
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except OSError:
        proc.terminate()
    try:
        proc.wait(3)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except OSError:
            proc.kill()
        proc.wait(5)


# --- how a program ended ----------------------------------------------------------------

# The signals of a fault; the program writes a backtrace before it dies of one
# (app/CrashReport.cpp).
FAULT_SIGNALS = (signal.SIGSEGV, signal.SIGBUS, signal.SIGABRT, signal.SIGFPE, signal.SIGILL)
# The first line of each sanitizer's report.
SANITIZER_REPORTS = (b"ERROR: AddressSanitizer", b"ERROR: LeakSanitizer", b": runtime error: ",
                     b"WARNING: ThreadSanitizer")


def end_state(returncode):
    """A process' return code in words: "running", "ended with exit code 1",
    "killed by SIGSEGV"."""
    if returncode is None:
        return "running"
    if returncode < 0:
        try:
            return "killed by %s" % signal.Signals(-returncode).name
        except ValueError:
            return "killed by signal %d" % -returncode
    return "ended with exit code %d" % returncode


_FRAME = re.compile(r"^(?P<module>/[^(\s]+)\((?P<symbol>[^)+]*)\+0x(?P<offset>[0-9a-f]+)\) ?\[0x[0-9a-f]+\]$")


def resolve_backtrace(output):
    """The frames of the last crash report in a program's output (module(+offset)
    lines, as backtrace_symbols_fd writes them) as "#N function at file:line",
    read from the debug information with addr2line; frames that have none keep
    their symbol or their module."""
    start = output.rfind(b"Norvessa: killed by ")
    if start < 0:
        return ""
    frames = []
    for line in output[start:].decode(errors="replace").splitlines()[1:]:
        if line.startswith("Norvessa: end of backtrace"):
            break
        m = _FRAME.match(line.strip())
        frames.append(m.groupdict() if m else {"module": line.strip(), "symbol": "", "offset": None})
    resolved = []
    for number, frame in enumerate(frames):
        text = "%s %s" % (frame["module"], frame["symbol"])
        if frame["offset"] and not frame["symbol"]:
            # (a return address: the call is the byte before it)
            address = "%#x" % max(int(frame["offset"], 16) - 1, 0)
            try:
                out = subprocess.run(["addr2line", "-f", "-C", "-i", "-e", frame["module"], address],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30).stdout.decode()
                lines = out.splitlines()
                places = ["%s at %s" % (lines[i], lines[i + 1]) for i in range(0, len(lines) - 1, 2)
                          if lines[i] != "??"]
                if places:
                    text = " / inlined in ".join(places)
            except (OSError, subprocess.TimeoutExpired):
                pass
        elif frame["symbol"]:
            try:
                text = "%s in %s" % (subprocess.run(["c++filt", frame["symbol"]], stdout=subprocess.PIPE,
                                                    timeout=30).stdout.decode().strip(), frame["module"])
            except (OSError, subprocess.TimeoutExpired):
                pass
        resolved.append("  #%d %s" % (number, text))
    return "backtrace, resolved:\n" + "\n".join(resolved) + "\n"


# --- one copy of the program -----------------------------------------------------------

def _overlaid(base, env):
    """base with env on top; a variable whose value in env is None is left out."""
    out = dict(base)
    for key, value in (env or {}).items():
        if value is None:
            out.pop(key, None)
        else:
            out[key] = value
    return out


class Program:
    """A copy of the built program folder in a fresh AppDir, and its process."""

    def __init__(self, session, option_ini=None, database=True, appdir=None):
        """option_ini: text of an option.ini to place beside the executable.
        database: True for the delivered ClipsData.db, False for none, or a path to copy in."""
        self.session = session
        self.proc = None
        self.log_path = None
        self.signals_sent = set()
        if appdir is None:
            appdir = os.path.join(session.unique_dir("app"), "Norvessa")
            shutil.copytree(program_dir(), appdir, symlinks=True, ignore=shutil.ignore_patterns('.*.new'))
            if database is False:
                os.remove(os.path.join(appdir, "ClipsData.db"))
            elif database is not True:
                shutil.copy(database, os.path.join(appdir, "ClipsData.db"))
            if option_ini is not None:
                with open(os.path.join(appdir, "option.ini"), "w") as f:
                    f.write(option_ini)
        self.appdir = appdir
        self.db_path = os.path.join(appdir, "ClipsData.db")
        self.ini_path = os.path.join(appdir, "option.ini")

    def twin(self):
        """Another copy of the program started from the same AppDir."""
        return self.session.program(appdir=self.appdir)

    # process ---------------------------------------------------------------------

    def start(self, cwd=None, env=None, preexec_fn=None):
        """Starts the program (from the AppDir, or cwd) with the session's
        environment and env on top (a value None drops that variable);
        preexec_fn runs in the child before it."""
        e = dict(self.session.env)
        if self.session.want_accessibility:
            e.update({"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1"})
        e = _overlaid(e, env)
        self.log_path = os.path.join(self.session.unique_dir("log"), "norvessa.log")
        log = open(self.log_path, "wb")
        self.proc = subprocess.Popen(_tied([os.path.join(self.appdir, "norvessa")]), cwd=cwd or self.appdir,
                                     env=e, stdin=subprocess.DEVNULL, stdout=log, stderr=log, preexec_fn=preexec_fn)
        log.close()
        return self

    @property
    def pid(self):
        return self.proc.pid

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def wait_exit(self, timeout=None):
        wait_for(lambda: not self.alive(), "the program (pid %d) to end" % self.pid, timeout, self.log)
        return self.proc.returncode

    def kill(self, sig=signal.SIGTERM):
        """Sends sig and waits for the end (SIGKILL after 10 s); True when the
        program was running and died of sig (one it does not handle)."""
        if not self.alive():
            return False
        self.signals_sent.add(sig)
        self.proc.send_signal(sig)
        try:
            # (time for a sanitized program's leak check at its end)
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait(5)
        return self.proc.returncode == -sig

    def died(self):
        """True when the program ended of a fault signal that this harness did not send."""
        return (self.proc is not None and self.proc.poll() is not None and self.proc.returncode < 0
                and -self.proc.returncode in FAULT_SIGNALS and -self.proc.returncode not in self.signals_sent)

    def output(self):
        if not self.log_path:
            return b""
        with open(self.log_path, "rb") as f:
            return f.read()

    def sanitizer_report(self):
        """The output from a sanitizer's first report on (at most 12,000 characters), or ""."""
        output = self.output()
        starts = [i for i in (output.find(marker) for marker in SANITIZER_REPORTS) if i >= 0]
        if not starts:
            return ""
        start = output.rfind(b"\n", 0, min(starts)) + 1
        return output[start:start + 12000].decode(errors="replace")

    def log(self):
        """The end of the program's output, headed by whether it runs or how it
        ended; after a crash the backtrace resolved, and a sanitizer's report whole."""
        if not self.log_path:
            return ""
        # A program that died says nothing of its own: its end is told here.
        state = end_state(self.proc.poll())
        output = self.output()
        shown = output[-4000:]
        # A deep backtrace's raw frames would push the line that names the
        # signal out of the tail: that line is kept in front of it.
        crash = output.rfind(b"Norvessa: killed by")
        if 0 <= crash < len(output) - len(shown):
            shown = output[crash:output.find(b"\n", crash) + 1] + b"[...]\n" + shown
        text = "program (%s) output:\n%s" % (state, shown.decode(errors="replace"))
        report = self.sanitizer_report()
        if report and report not in text:
            text += "\nsanitizer report:\n" + report
        return text + resolve_backtrace(output)

    def command(self, *args, input=None, timeout=None, env=None):
        """The program's command line (list, get, add, quit ...) with the session's
        environment and env on top (as for start), as a finished process with its output."""
        return subprocess.run([os.path.join(self.appdir, "norvessa")] + list(args),
                              env=_overlaid(self.session.env, env),
                              input=input, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=TIMEOUT if timeout is None else timeout)

    # windows -----------------------------------------------------------------------

    def wait_window(self, title, timeout=None):
        """The id of the program's mapped window with exactly this title."""
        pattern = re.escape(title)
        return wait_for(lambda: self.check_alive() and self.session.visible_windows(pattern, self.pid),
                        "a window titled %r" % title, timeout, self.log)[0]

    def wait_no_window(self, title, timeout=None):
        wait_for(lambda: not self.session.visible_windows(re.escape(title), self.pid),
                 "the window %r to close" % title, timeout, self.log)

    def visible_titles(self):
        return sorted(self.session.window_name(w) for w in self.session.visible_windows(None, self.pid))

    def main_window(self, timeout=None):
        """The main window: the dock window titled Norvessa (the tray icon bears the same title)."""
        def find():
            self.check_alive()
            for wid in self.session.visible_windows("Norvessa", self.pid):
                if "_NET_WM_WINDOW_TYPE_DOCK" in self.session.xprop(wid, "_NET_WM_WINDOW_TYPE"):
                    return wid
            return None
        return wait_for(find, "the main window", timeout, self.log)

    def dialogs(self):
        """The program's mapped message boxes: dialog windows titled Norvessa."""
        return [w for w in self.session.visible_windows("Norvessa", self.pid)
                if "_NET_WM_WINDOW_TYPE_DIALOG" in self.session.window_type(w)]

    def wait_dialog(self, timeout=None):
        return wait_for(lambda: self.check_alive() and self.dialogs(), "an error box", timeout, self.log)[0]

    def close_dialogs(self, timeout=None):
        """Answers every open message box with Return; returns how many there
        were. A box opened while another waited is modal over it, so each box is
        tried in turn until one closes."""
        closed = 0
        attempt = 0
        deadline = time.monotonic() + (TIMEOUT if timeout is None else timeout)
        while True:
            boxes = self.dialogs()
            if not boxes:
                return closed
            if time.monotonic() > deadline:
                raise WaitTimeout("%d error boxes stay open\n%s" % (len(boxes), self.log()))
            self.session.send_keys(boxes[attempt % len(boxes)], "Return")
            attempt += 1
            try:
                wait_for(lambda: len(self.dialogs()) < len(boxes), "an error box to close", timeout=3)
                closed += 1
            except WaitTimeout:
                pass  # that one was not the box in front; the next one is tried

    def tray_icon(self, timeout=None):
        """The program's icon window embedded in the trayer panel, as (id, x, y, width, height)."""
        def find():
            self.check_alive()
            icons = self.session.tray_icons()
            return icons[0] if icons else None
        return wait_for(find, "the tray icon inside the tray", timeout, self.log)

    def check_alive(self):
        if not self.alive():
            raise WaitTimeout("the program ended\n" + self.log())
        return True

    # files -------------------------------------------------------------------------

    def rows(self):
        """Every row of ClipsData in scan order, as dicts."""
        return clip_rows(self.db_path)

    def typed_rows(self):
        """(ID, typeof(Title), typeof(Creator), typeof(Modified), typeof(HotKey), typeof(Content)) per row."""
        return self.query("select ID, typeof(Title), typeof(Creator), typeof(Modified), typeof(HotKey), "
                          "typeof(Content) from ClipsData")

    def query(self, sql, args=()):
        """The rows of a query on the program's database, read-only."""
        return query(self.db_path, sql, args)

    def wait_row(self, sql, args=(), what=None, timeout=None):
        """Waits until the query returns a row and returns the first."""
        return wait_for(lambda: self.check_alive() and (self.query(sql, args) or [None])[0],
                        what or sql, timeout, self.log)

    def wait_rows(self, predicate, what, timeout=None):
        """The rows, once predicate(rows) holds."""
        return wait_rows(self.db_path, predicate, what, timeout, self.log)

    def ini(self):
        """option.ini as {section: {key: value}} with lower-case names, or None when there is none."""
        if not os.path.exists(self.ini_path):
            return None
        sections = {}
        current = None
        with open(self.ini_path, encoding="utf-8", errors="replace") as f:
            for line in f:
                line = line.strip()
                if line.startswith("[") and line.endswith("]"):
                    current = sections.setdefault(line[1:-1].lower(), {})
                elif "=" in line and current is not None:
                    k, v = line.split("=", 1)
                    current[k.strip().lower()] = v.strip()
        return sections

    # accessibility -----------------------------------------------------------------

    def app(self, timeout=None):
        return self.session.atspi.application(self, timeout)


# --- AT-SPI ------------------------------------------------------------------------------

class Accessibility:
    """The program's widgets as a screen reader sees them."""

    def __init__(self, session):
        import pyatspi  # after the session's bus is in os.environ
        from gi.repository import Gio, GLib
        self.pyatspi = pyatspi
        self.GLib = GLib
        self.Gio = Gio
        self.session = session
        self._bus = None
        self._events = []
        self._listening = False

    def desktop(self):
        return self.pyatspi.Registry.getDesktop(0)

    def application(self, program, timeout=None):
        def find():
            program.check_alive()
            d = self.desktop()
            for i in range(d.childCount):
                a = d.getChildAtIndex(i)
                if a is not None and (a.name or "").lower() == "norvessa" and a.get_process_id() == program.pid:
                    return a
            return None
        return wait_for(find, "the program on the accessibility bus", timeout, program.log)

    # finding -----------------------------------------------------------------------

    def children(self, acc):
        out = []
        for i in range(acc.childCount):
            c = acc.getChildAtIndex(i)
            if c is not None:
                out.append(c)
        return out

    def find_all(self, root, role=None, name=None, showing=False):
        found = []
        stack = [root]
        while stack:
            a = stack.pop()
            for c in self.children(a):
                if ((role is None or c.getRoleName() == role) and (name is None or c.name == name)
                        and (not showing or self.showing(c))):
                    found.append(c)
                if c.getRoleName() != "table":  # rows are asked through the Table interface
                    stack.append(c)
        return found

    def find(self, root, role=None, name=None, showing=True, timeout=None, what=None):
        return wait_for(lambda: (self.find_all(root, role, name, showing) or [None])[0],
                        what or "%s %r" % (role or "a widget", name), timeout)

    def window(self, app, title, timeout=None):
        """A top-level window of the application (dialog, alert, frame) with this title."""
        return wait_for(lambda: next((w for w in self.children(app) if w.name == title and self.showing(w)), None),
                        "the window %r on the accessibility bus" % title, timeout)

    def showing(self, acc):
        return acc.getState().contains(self.pyatspi.STATE_SHOWING)

    def visible(self, acc):
        return acc.getState().contains(self.pyatspi.STATE_VISIBLE)

    def texts(self, root):
        """Every label text below root."""
        return [l.name for l in self.find_all(root, "label")]

    def box_texts(self, pid):
        """The label texts of the showing message boxes of the process pid."""
        texts = []
        for app in self.children(self.desktop()):
            if app.get_process_id() != pid:
                continue
            for w in self.children(app):
                if w.getRoleName() == "alert" and self.showing(w):
                    # The caption bar's title is the box's name, not its message.
                    texts += [t for t in self.texts(w) if t and t != w.name]
        return texts

    def extents(self, acc):
        e = acc.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height

    def click(self, acc):
        """A real pointer click in the middle of the widget."""
        x, y, w, h = self.extents(acc)
        self.session.click(x + w // 2, y + h // 2)

    # the main window's pieces ------------------------------------------------------

    def status_panels(self, app):
        """The three status panel texts of the main window."""
        main = self.window(app, "Norvessa")
        bar = self.find(main, "status bar")
        return [c.name for c in self.children(bar)]

    def wait_panel(self, app, index, text, timeout=None):
        return wait_for(lambda: self.status_panels(app)[index] == text,
                        "status panel %d to read %r" % (index + 1, text), timeout,
                        lambda: "panels: %r" % (self.status_panels(app),))

    def clip_table(self, app, name="Clips"):
        return self.find(self.window(app, "Norvessa"), "table", name)

    def cell(self, table, row, column):
        return table.queryTable().getAccessibleAt(row, column)

    def titles(self, table):
        """Column 1 of every row that holds a clip (an empty list shows one blank row)."""
        t = table.queryTable()
        out = []
        for r in range(t.nRows):
            cell = t.getAccessibleAt(r, 1)
            kind = t.getAccessibleAt(r, 0)
            if kind is not None and kind.name:
                out.append(cell.name)
        return out

    # acting ------------------------------------------------------------------------

    def press(self, acc, action=0):
        """Runs a widget's action without waiting for it to finish: the program
        answers an action only when its handler returns, and a handler that opens
        a modal dialog returns only when the dialog closes."""
        bus = self._a11y_bus()
        msg = self.Gio.DBusMessage.new_method_call(acc.app.bus_name, acc.path, "org.a11y.atspi.Action", "DoAction")
        msg.set_body(self.GLib.Variant("(i)", (action,)))
        msg.set_flags(self.Gio.DBusMessageFlags.NO_REPLY_EXPECTED)
        bus.send_message(msg, self.Gio.DBusSendMessageFlags.NONE)
        bus.flush_sync(None)

    def _a11y_bus(self):
        if self._bus is None:
            session = self.Gio.DBusConnection.new_for_address_sync(
                self.session.env["DBUS_SESSION_BUS_ADDRESS"],
                self.Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                | self.Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
            reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                      self.GLib.VariantType.new("(s)"), self.Gio.DBusCallFlags.NONE, 5000, None)
            address = reply.unpack()[0]
            self._bus = self.Gio.DBusConnection.new_for_address_sync(
                address, self.Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                | self.Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        return self._bus

    # popup menus -------------------------------------------------------------------

    def _listen(self):
        if not self._listening:
            self.pyatspi.Registry.registerEventListener(self._on_event, "object:state-changed:showing")
            self._listening = True

    def _on_event(self, event):
        try:
            if event.detail1 == 1 and event.source is not None and event.source.getRoleName() == "popup menu":
                self._events.append(event.source)
        except Exception:
            pass

    def _pump(self):
        ctx = self.GLib.MainContext.default()
        while ctx.iteration(False):
            pass

    def open_popup(self, program, opener, timeout=None):
        """Runs opener (a click that opens a popup menu) and returns the menu that
        came up. Popup menus are not children of any window on the accessibility
        bus; the menu's own showing event is how a screen reader finds them."""
        self._listen()
        self._pump()
        self._events = []
        opener()
        def popped():
            self._pump()
            return next((m for m in self._events if m.get_process_id() == program.pid and self.showing(m)), None)
        return wait_for(popped, "a popup menu to open", timeout, program.log)

    def menu_items(self, menu):
        """{caption: visible} of a menu's items (separators left out)."""
        return {c.name: self.visible(c) for c in self.children(menu) if c.getRoleName() == "menu item"}

    def open_tray_menu(self, program):
        _, x, y, w, h = program.tray_icon()
        return self.open_popup(program, lambda: self.session.click(x + w // 2, y + h // 2, button=3))

    def tray_menu_items(self, program):
        """menu_items of the tray icon's menu, opened and closed again."""
        items = self.menu_items(self.open_tray_menu(program))
        self.session.key("Escape")
        return items

    def choose(self, menu, caption):
        """Clicks a visible item of an open popup menu."""
        item = next(c for c in self.children(menu) if c.getRoleName() == "menu item" and c.name == caption
                    and self.visible(c))
        self.click(item)
