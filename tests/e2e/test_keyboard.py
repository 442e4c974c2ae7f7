"""The keyboard and the command line with the real program under openbox and a
tray: the desktop-wide shortcut from the tray and from the strip, Enter, Escape,
the paste into another program's text field, the menu shortcuts, and each
command's output and exit status with and without a running copy."""

import ctypes
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402

PASTE_TARGET = os.environ.get("NORVESSA_PASTE_TARGET", "")
OUTER_W = 229
SETTLED = "[Others]\nFirstUse=0\n[Position]\nPositionX=500\nPositionY=60\n"


def setUpModule():
    harness.start_session(openbox=True, trayer=True)


def tearDownModule():
    harness.stop_session()


class KeyboardTest(harness.TestCase):

    def command(self, program, *args, input=None, timeout=harness.TIMEOUT):
        return subprocess.run([os.path.join(program.appdir, "norvessa")] + list(args), env=self.session.env,
                              input=input, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)

    def active(self):
        r = self.session.x("xdotool", "getactivewindow", check=False)
        return int(r.stdout.split()[0]) if r.returncode == 0 and r.stdout.strip() else 0

    def shown(self, program, wid):
        return wid in self.session.visible_windows("Norvessa", program.pid)

    def text_field(self):
        """Another program's text field with the focus; (process, window, its texts so far)."""
        proc = subprocess.Popen(harness._tied([PASTE_TARGET]), env=self.session.env, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(harness._terminate, proc)
        wid = int(proc.stdout.readline().split()[1])
        harness.wait_for(lambda: self.active() == wid, "the text field to be active")
        return proc, wid

    def field_text(self, proc, expected):
        seen = [""]

        def read():
            line = proc.stdout.readline()
            if line.startswith("text "):
                seen[0] = bytes.fromhex(line.split(" ", 1)[1].strip()).decode()
            return seen[0] == expected
        harness.wait_for(read, "the field to read %r" % expected, context=lambda: "it reads %r" % seen[0])

    def shortcut(self):
        self.session.key("ctrl+alt+v")

    def to_tray(self, program, wid):
        app = program.app()
        self.atspi.press(self.atspi.find(self.atspi.window(app, "Norvessa"), "push button", "Minimize"))
        harness.wait_for(lambda: not self.shown(program, wid), "the window to go to the tray")

    def test_the_shortcut_shows_and_hides_the_window_from_the_tray_and_from_the_strip(self):
        program = self.start(option_ini=SETTLED)
        wid = program.main_window()
        program.tray_icon()
        _, field = self.text_field()

        self.to_tray(program, wid)
        self.shortcut()
        harness.wait_for(lambda: self.shown(program, wid) and self.active() == wid, "the window shown and active")
        self.assertEqual(self.session.geometry(wid)[:2], (500, 60))
        self.shortcut()
        harness.wait_for(lambda: not self.shown(program, wid), "the window back in the tray")
        harness.wait_for(lambda: self.active() == field, "the focus back in the text field")

        # Slid away at the left edge, it comes in view and goes back to its strip.
        self.shortcut()
        harness.wait_for(lambda: self.shown(program, wid), "the window shown")
        self.session.x("xdotool", "windowmove", str(wid), "0", "60")
        self.session.move_pointer_away()
        harness.wait_for(lambda: self.session.geometry(wid)[0] == 3 - OUTER_W, "the window slid away")
        self.shortcut()
        harness.wait_for(lambda: self.session.geometry(wid)[0] == -1, "the window in view at the edge")
        harness.wait_for(lambda: self.active() == wid, "the window active at the edge")
        time.sleep(0.5)
        self.assertEqual(self.session.geometry(wid)[0], -1, "it stays in view while it is used")
        self.shortcut()
        harness.wait_for(lambda: self.session.geometry(wid)[0] == 3 - OUTER_W, "the window back on its strip")

    def test_a_shortcut_another_client_holds_is_reported(self):
        xlib = ctypes.CDLL("libX11.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        xlib.XStringToKeysym.restype = ctypes.c_ulong
        xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        xlib.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
                                  ctypes.c_int, ctypes.c_int]
        xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        d = xlib.XOpenDisplay(self.session.display.encode())
        self.addCleanup(xlib.XCloseDisplay, d)
        code = xlib.XKeysymToKeycode(d, xlib.XStringToKeysym(b"v"))
        xlib.XGrabKey(d, code, (1 << 2) | (1 << 3), xlib.XDefaultRootWindow(d), 0, 1, 1)  # Control, Mod1
        xlib.XSync(d, 0)

        program = self.start(option_ini=SETTLED)
        wid = program.main_window()
        app = program.app()
        bar = self.atspi.find(self.atspi.window(app, "Norvessa"), "status bar")
        harness.wait_for(lambda: bar.description == "Ctrl+Alt+V is in use", "the report in the status bar",
                         context=lambda: "it says %r" % bar.description)
        self.assertEqual(set(program.visible_titles()), {"Norvessa"}, "no box")
        self.shortcut()
        time.sleep(0.5)
        self.assertTrue(self.shown(program, wid))

    def test_enter_retrieves_escape_hides_and_paste_reaches_the_field_that_had_the_focus(self):
        program = self.start(option_ini=SETTLED + "[HotKey]\nPasteAfterRetrieve=1\n")
        wid = program.main_window()
        program.tray_icon()
        for text in ("older clip", "newest clip \u2713"):
            self.assertEqual(self.command(program, "add", input=text.encode()).returncode, 0)
        proc, field = self.text_field()

        self.to_tray(program, wid)
        self.shortcut()
        harness.wait_for(lambda: self.active() == wid, "the window active")
        self.session.key("Return")
        self.field_text(proc, "newest clip \u2713")
        harness.wait_for(lambda: not self.shown(program, wid), "the window back in the tray")
        self.assertEqual(self.active(), field)

        self.shortcut()
        harness.wait_for(lambda: self.active() == wid, "the window active")
        self.session.key("Escape")
        harness.wait_for(lambda: not self.shown(program, wid), "Escape to hide the window")

    def test_enter_retrieves_the_selected_clip_without_paste(self):
        # Capture off: the text another program copies below stays out of the list.
        program = self.start(option_ini=SETTLED + "[Capture]\nEnableCapture=0\n")
        wid = program.main_window()
        for text in ("first", "second"):
            self.assertEqual(self.command(program, "add", input=text.encode()).returncode, 0)
        self.shortcut()
        harness.wait_for(lambda: self.active() == wid, "the window active")
        self.session.key("Down")
        harness.wait_for(lambda: self.session.read_clipboard() == b"first", "the arrow key to retrieve")
        self.session.copy_text("something else")
        self.session.key("Return")
        harness.wait_for(lambda: self.session.read_clipboard() == b"first", "Enter to retrieve the row")
        self.assertTrue(self.shown(program, wid))

    def test_every_menu_shortcut_works(self):
        program = self.start(option_ini=SETTLED)
        wid = program.main_window()
        self.command(program, "add", input=b"a clip")
        self.session.focus(wid)
        self.session.key("ctrl+n")
        program.wait_rows(lambda rows: len(rows) == 2, "Ctrl+N to make an empty clip")
        self.session.key("Delete")
        program.wait_rows(lambda rows: len(rows) == 1, "Delete to delete the selected clip")
        for keys, title in (("ctrl+s", "Save Clip To File"), ("ctrl+f", "Search"), ("ctrl+q", "Quit?")):
            self.session.focus(wid)
            self.session.key(keys)
            dialog = program.wait_window(title)
            self.session.focus(dialog)
            self.session.key("alt+F4")  # closing a dialog is its Cancel
            program.wait_no_window(title)
        self.assertTrue(program.alive(), "closing the quit confirmation cancels")

    def test_each_command_with_and_without_a_running_copy(self):
        program = self.session.program(option_ini=SETTLED)
        for cmd in ("show", "toggle", "quit"):
            r = self.command(program, cmd)
            self.assertEqual((r.returncode, r.stderr), (1, b"norvessa: Norvessa is not running\n"), cmd)
        for args, status in ((["bogus"], 2), (["list", "x"], 2), (["get", "12a"], 2), (["get", "99"], 1)):
            r = self.command(program, *args)
            self.assertEqual(r.returncode, status, args)
            self.assertEqual(r.stderr.count(b"\n"), 1, r.stderr)
            self.assertTrue(r.stderr.startswith(b"norvessa: "), r.stderr)
        text = "line one\r\nline\ttwo \u00e9\n".encode()
        self.assertEqual(self.command(program, "add", input=text).returncode, 0)
        self.assertEqual(self.command(program, "list").stdout, b"1\ttext\tline one  line two \xc3\xa9 \n")
        self.assertEqual(self.command(program, "get", "1").stdout, text)
        self.assertEqual(program.visible_titles() if program.proc else [], [], "never a window")

        # With the running copy: add shows at once, copy retrieves, quit ends it.
        program.start()
        wid = program.main_window()
        app = program.app()
        self.assertEqual(self.command(program, "add", input=b"through the window").returncode, 0)
        table = self.atspi.clip_table(app)
        harness.wait_for(lambda: self.atspi.titles(table)[:1] == ["through the window"], "the new clip listed")
        # Every stored text is UTF-8: a byte that is none becomes U+FFFD, and get
        # gives the text as stored.
        self.assertEqual(self.command(program, "add", input=b"not \xff UTF-8").returncode, 0)
        harness.wait_for(lambda: len(self.atspi.titles(table)) == 3, "the second clip listed")
        self.assertEqual(self.command(program, "get", "3").stdout, b"not \xef\xbf\xbd UTF-8")
        picture = os.path.join(self.tmp, "picture.png")
        harness.run(["convert", "-size", "5x3", "gradient:red-blue", "-depth", "8", picture])
        self.session.copy_file(picture, "image/png")
        rows = program.wait_rows(lambda rows: len(rows) == 4, "the picture captured")
        got = self.command(program, "get", str(rows[-1]["ID"])).stdout
        self.assertEqual(got[1:4], b"PNG")
        decoded = os.path.join(self.tmp, "got.png")
        with open(decoded, "wb") as f:
            f.write(got)
        pixels = [harness.run(["convert", p, "-depth", "8", "rgb:-"]).stdout for p in (picture, decoded)]
        self.assertEqual(pixels[0], pixels[1])

        self.assertEqual(self.command(program, "copy", "1").returncode, 0)
        harness.wait_for(lambda: self.session.read_clipboard() == text, "copy to retrieve clip 1")
        r = self.command(program, "copy", "77")
        self.assertEqual((r.returncode, r.stderr), (1, b"norvessa: no clip has the ID 77\n"))
        self.assertEqual(self.command(program, "toggle").returncode, 0)
        harness.wait_for(lambda: not self.shown(program, wid) or self.active() == wid, "toggle to act")
        self.assertEqual(self.command(program, "quit").returncode, 0)
        self.assertEqual(program.wait_exit(), 0)

    def test_copy_without_a_running_copy_holds_the_clipboard_until_another_program_takes_it(self):
        program = self.session.program(option_ini=SETTLED)
        self.command(program, "add", input=b"held by the command")
        proc = subprocess.Popen([os.path.join(program.appdir, "norvessa"), "copy", "1"], env=self.session.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(harness._terminate, proc)
        harness.wait_for(lambda: self.session.read_clipboard() == b"held by the command", "copy to own it")
        self.assertIsNone(proc.poll())
        self.session.copy_text("another program")
        harness.wait_for(lambda: proc.poll() is not None, "copy to end once another program took over")
        self.assertEqual(proc.returncode, 0)


if __name__ == "__main__":
    harness.main()
