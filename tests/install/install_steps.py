"""Steps the install tests share on top of the end-to-end harness: a program
started from a folder of its own with a fresh home, the Options that turn on
the sounds and the logon entry, the file opens of a running program, and the
window icon it shows."""

import os
import signal
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e_features"))
sys.path.insert(0, os.path.join(HERE, "..", "support"))

import features  # noqa: E402
import harness  # noqa: E402

SOURCE_DIR = os.environ.get("NORVESSA_SOURCE_DIR", os.path.abspath(os.path.join(HERE, "..", "..")))
BUILD_DIR = os.environ.get("NORVESSA_BUILD_DIR", "")
RUN_AT_LOGIN = ("Run Norvessa at login", "Run Norvessa at Windows startup")


def build_dir():
    if not BUILD_DIR or not os.path.isdir(os.path.join(BUILD_DIR, "program")):
        raise RuntimeError("NORVESSA_BUILD_DIR does not name a build folder with program/ in it")
    return BUILD_DIR


def fresh_home(test):
    """A new home for the rest of the test: the session's environment points
    at it (HOME and the XDG folders unset, so the defaults below it apply)."""
    home = os.path.join(test.tmp, "home")
    os.makedirs(home)
    saved = test.session.env
    env = {k: v for k, v in saved.items() if k not in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME")}
    env["HOME"] = home
    test.session.env = env

    def restore():
        test.session.env = saved
    test.addCleanup(restore)
    return home


def start(test, executable, cwd, db_path, ini_path):
    """The program at `executable`, started in `cwd`; the harness reads the
    given database and option.ini."""
    program = test.session.program(appdir=os.path.dirname(executable))
    program.db_path = db_path
    program.ini_path = ini_path
    program.start(cwd=cwd)
    program.main_window()
    return program


def mode(path):
    return oct(os.lstat(path).st_mode & 0o7777)


def png_bytes(width, height, rgba):
    """A PNG of one colour."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)
    raw = b"".join(b"\x00" + bytes(rgba) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def window_icons(test, wid):
    """{(width, height): [ARGB pixels]} of a window's _NET_WM_ICON."""
    out = test.session.x("xprop", "-id", str(wid), "-notype", "-f", "_NET_WM_ICON", "32c", "=$0+\\n",
                         "_NET_WM_ICON").stdout.decode()
    values = [int(v) for v in out.split("=", 1)[1].replace("\n", "").split(",") if v.strip()]
    icons, i = {}, 0
    while i + 2 <= len(values):
        w, h = values[i], values[i + 1]
        icons[(w, h)] = values[i + 2:i + 2 + w * h]
        i += 2 + w * h
    return icons


class FileOpens:
    """strace attached to a running program: the files it looks at from now on."""

    def __init__(self, test, pid):
        self.log = os.path.join(test.tmp, "strace.log")
        self.proc = subprocess.Popen(["strace", "-f", "-qq", "-e", "trace=%file", "-o", self.log, "-p", str(pid)],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        test.addCleanup(self.stop)
        # Attached once the kernel names strace as the tracer.
        harness.wait_for(lambda: self._traced(pid), "strace to attach to the program")

    @staticmethod
    def _traced(pid):
        with open("/proc/%d/status" % pid) as f:
            return any(line.startswith("TracerPid:") and line.split()[1] != "0" for line in f)

    def paths(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, errors="replace") as f:
            return [line for line in f if '"' in line]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGINT)  # detaches and leaves the program running
            self.proc.wait(10)


def turn_on_sound_and_logon_entry(test, program):
    """The Options dialog: the capture sound on, the logon entry on, OK."""
    features.menu_command(test, program, "File", "Option")
    window = features.Window(test, program, "Option")
    window.click(window.find("page tab", "Sound"))
    features.set_checked(test, window.find("check box", "Enable play sound when capturing"), True)
    window.click(window.find("page tab", "Others"))
    box = next((b for caption in RUN_AT_LOGIN for b in test.atspi.find_all(window.acc, "check box", caption)), None)
    test.assertIsNotNone(box, "the logon entry's check box")
    features.set_checked(test, box, True)
    window.press("OK")
    program.wait_no_window("Option")


def processes_of(executable):
    """Pids of the running processes whose executable is that file."""
    real = os.path.realpath(executable)
    pids = []
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                if os.readlink("/proc/%s/exe" % name) == real:
                    pids.append(int(name))
            except OSError:
                pass
    return pids
