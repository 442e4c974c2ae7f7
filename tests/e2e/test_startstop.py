"""Starting and ending around an option.ini that cannot be written, and the end
a session asks for (SIGTERM at shutdown, SIGHUP at logout): the program starts
whole and says so, tells the user what it could not keep, and ends as a
confirmed quit does.

option.ini is made unwritable with a read-only bind mount over the file
(tests/support/mounts.py): a write of the settings then fails as it does on a
read-only file system, while the database beside it stays writable.
"""

import ctypes
import os
import signal
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402
import mounts  # noqa: E402

CLIPS = [(1, "first of three"), (2, "second of three"), (3, "third of three")]
SETTINGS = "[Position]\nPositionX=120\nPositionY=40\n[Others]\nFirstUse=0\n"


def refused(program):
    """The message of a refused write of option.ini under the read-only mount:
    the file is a mount point, which the new file cannot be renamed over."""
    return "Unable to write to %s (Device or resource busy)" % program.ini_path


def setUpModule():
    mounts.private()
    harness.start_session(openbox=True, trayer=True)


def tearDownModule():
    harness.stop_session()


class StartStopTest(harness.TestCase):

    def setUp(self):
        super().setUp()
        self.mounts = mounts.Mounts(self)

    def start_with_clips(self, settings=SETTINGS, unwritable=False):
        db = os.path.join(self.tmp, "clips.db")
        harness.make_database(db, CLIPS)
        program = self.session.program(option_ini=settings, database=db)
        if unwritable:
            self.mounts.read_only(program.ini_path)
        return program.start()

    def error_box(self, program, text):
        """The error box whose message contains `text`."""
        app = program.app()
        return harness.wait_for(
            lambda: next((w for w in self.atspi.children(app)
                          if self.atspi.showing(w) and any(text in t for t in self.atspi.texts(w))), None),
            "an error box saying %r" % text, context=program.log)

    def quit_dialog(self, program, choose):
        app = program.app()
        quit_item = self.atspi.find(self.atspi.window(app, "Norvessa"), "menu item", "Quit", showing=False)
        self.atspi.press(quit_item)
        program.wait_window("Quit?")
        if choose:
            self.atspi.press(self.atspi.find(self.atspi.window(app, "Quit?"), "push button", choose))

    def drag_caption(self, wid, dx, dy):
        """Drags the window by its caption bar, as a user moves it."""
        harness.wait_for(lambda: self.session.geometry(wid)[:2] == (120, 40), "the window at (120, 40)",
                         context=lambda: "it is at %r" % (self.session.geometry(wid),))
        x, y = 120 + 80, 40 + 20
        self.session.move_pointer(x, y)
        self.session.x("xdotool", "mousedown", "1")
        for step in range(1, 11):
            self.session.move_pointer(x + dx * step // 10, y + dy * step // 10)
        self.session.x("xdotool", "mouseup", "1")
        harness.wait_for(lambda: self.session.geometry(wid)[:2] == (120 + dx, 40 + dy), "the window dragged",
                         context=lambda: "it is at %r" % (self.session.geometry(wid),))
        self.session.move_pointer_away()

    def expect_ended_cleanly(self, program):
        """The database was closed (its write-ahead log goes with the last
        connection) and the single-instance lock let go: the next start is the
        program, not the already-running warning."""
        self.assertFalse(os.path.exists(program.db_path + "-wal"), "the database was left open")
        again = program.twin().start()
        again.main_window()
        self.assertNotIn("Warning", again.visible_titles())
        again.kill()

    def test_an_unwritable_option_ini_at_the_start_is_shown_and_the_start_goes_on(self):
        program = self.start_with_clips(settings=SETTINGS + "[Capture]\nEnableCapture=1\n", unwritable=True)
        box = self.error_box(program, "Unable to write to")
        self.assertIn(refused(program), self.atspi.texts(box))
        self.atspi.press(self.atspi.find(box, "push button", "OK"))

        # The database, the list and the capture switch were all done.
        wid = program.main_window()
        app = program.app()
        self.atspi.wait_panel(app, 0, "Clips: 3")
        self.assertEqual(self.atspi.status_panels(app)[1], "Capturing")
        self.assertEqual(self.atspi.titles(self.atspi.clip_table(app)), [t for _, t in reversed(CLIPS)])
        items = self.atspi.tray_menu_items(program)
        self.assertTrue(items["Stop Capture"] and not items["Capture"], items)
        # The settings were read: the window is where they say.
        harness.wait_for(lambda: self.session.geometry(wid)[:2] == (120, 40), "the window at (120, 40)",
                         context=lambda: "it is at %r" % (self.session.geometry(wid),))

        # And it captures: the count follows the rows.
        self.session.copy_text("copied after the refused write")
        rows = program.wait_rows(lambda r: len(r) == 4, "the new clip stored")
        self.assertEqual((rows[-1]["ID"], rows[-1]["Content"]), (4, "copied after the refused write"))
        self.atspi.wait_panel(app, 0, "Clips: 4")
        self.assertEqual(program.ini(), harness_ini(SETTINGS + "[Capture]\nEnableCapture=1\n"))

    def test_the_command_line_is_answered_while_the_starts_error_box_is_open(self):
        program = self.start_with_clips(unwritable=True)
        box = self.error_box(program, "Unable to write to")

        def command(*args, input=None):
            # Longer than the command's own wait for an answer, so that a copy
            # that never answers fails here with the command's message.
            r = program.command(*args, input=input, timeout=45)
            self.assertEqual((r.returncode, r.stderr), (0, b""), args)
            return r.stdout

        command("add", input=b"added while the box is open")
        self.assertEqual(command("list", "1"), b"4\ttext\tadded while the box is open\n")
        command("copy", "2")
        harness.wait_for(lambda: self.session.read_clipboard() == b"second of three", "clip 2 on the clipboard",
                         context=lambda: "the clipboard holds %r" % self.session.read_clipboard())
        # The box is what the start waits for: show brings it, not a window without it.
        command("show")
        self.assertTrue(self.atspi.showing(box))
        self.assertEqual(program.dialogs(), [program.wait_dialog()])
        # quit ends the start there, as an end signal does. (Another program
        # takes the clipboard first: the toolkit offers content of the program's
        # own to the clipboard manager as it ends, and with the start ended
        # before the event loop ran, the program's own manager is not let go
        # and that offer waits its 5 s.)
        self.session.copy_text("taken by another program")
        command("quit")
        try:
            rc = program.proc.wait(5)
        except Exception:
            self.fail("the program did not end within 5 s of the quit\n" + program.log())
        self.assertEqual(rc, 0, program.log())
        self.mounts.undo()
        self.assertEqual(program.ini(), harness_ini(SETTINGS))
        self.expect_ended_cleanly(program)
        self.assertEqual(program.query("select Content from ClipsData where ID = 4"),
                         [("added while the box is open",)])

    def test_an_end_signal_while_the_start_shows_its_error_ends_there(self):
        program = self.start_with_clips(unwritable=True)
        self.error_box(program, "Unable to write to")
        sent = time.monotonic()
        program.proc.send_signal(signal.SIGTERM)
        try:
            rc = program.proc.wait(5)
        except Exception:
            self.fail("the program did not end within 5 s\n" + program.log())
        elapsed = time.monotonic() - sent
        print("SIGTERM while the start's error box is open: ended after %.0f ms" % (elapsed * 1000))
        # The time is a figure; the 5 s wait above is what a hang fails.
        self.assertEqual(rc, 0, program.log())
        self.mounts.undo()
        # The window never showed: the settings are as they were.
        self.assertEqual(program.ini(), harness_ini(SETTINGS))
        self.expect_ended_cleanly(program)

    def test_quit_then_ok_with_option_ini_unwritable_shows_the_error_before_the_end(self):
        program = self.start_with_clips()
        program.main_window()
        self.mounts.read_only(program.ini_path)
        self.quit_dialog(program, "OK")
        box = self.error_box(program, "Unable to write to")
        self.assertIn(refused(program), self.atspi.texts(box))
        # The end waits for the user to have read it.
        time.sleep(0.5)
        self.assertTrue(program.alive())
        self.atspi.press(self.atspi.find(box, "push button", "OK"))
        self.assertEqual(program.wait_exit(), 0)
        self.mounts.undo()
        self.assertEqual(program.ini(), harness_ini(SETTINGS))
        self.expect_ended_cleanly(program)

    def test_end_signals_quit_at_once_and_write_the_position(self):
        cases = [
            ("SIGTERM with nothing open", signal.SIGTERM, None, False),
            ("SIGHUP while the quit confirmation asks", signal.SIGHUP, "Quit?", False),
            ("SIGTERM with option.ini unwritable", signal.SIGTERM, None, True),
        ]
        for name, sig, dialog, unwritable in cases:
            with self.subTest(name):
                program = self.start_with_clips()
                wid = program.main_window()
                app = program.app()
                self.atspi.wait_panel(app, 0, "Clips: 3")
                # Moved from where the settings put it, so the written place is the window's own.
                self.drag_caption(wid, 150, 30)
                if dialog:
                    self.session.focus(wid)
                    self.session.key("ctrl+q")
                    program.wait_window(dialog)
                if unwritable:
                    self.mounts.read_only(program.ini_path)

                sent = time.monotonic()
                program.proc.send_signal(sig)
                try:
                    rc = program.proc.wait(5)
                except Exception:
                    self.fail("the program did not end within 5 s of %s\n%s" % (name, program.log()))
                elapsed = time.monotonic() - sent
                print("%s: ended after %.0f ms" % (name, elapsed * 1000))
                # How long it took is a figure, not a pass mark: a loaded machine
                # stretches it. The 5 s wait above is what a hang would fail.
                self.assertEqual(rc, 0, program.log())
                if unwritable:
                    self.assertIn("Unable to write to " + program.ini_path, program.log())
                    self.mounts.undo()
                    self.assertEqual(program.ini(), harness_ini(SETTINGS))
                else:
                    self.assertEqual(program.ini()["position"], {"positionx": "270", "positiony": "70"})
                self.expect_ended_cleanly(program)
                self._end_programs()


    def test_a_program_that_dies_of_a_fault_says_how(self):
        program = self.start_with_clips()
        program.main_window()
        # What a fault in the user-interface thread does: the signal goes to that
        # thread (tgkill), where the program waits for its next event.
        self.assertEqual(ctypes.CDLL(None, use_errno=True).tgkill(program.pid, program.pid, signal.SIGSEGV), 0)
        if harness.sanitized():
            # A sanitizer's handler stays in place, and its report says how.
            self.assertEqual(program.wait_exit(), 1)
            told_by = [r"program \(ended with exit code 1\)", r"ERROR: AddressSanitizer: SEGV"]
        else:
            self.assertEqual(program.wait_exit(), -signal.SIGSEGV)
            # The program's own report, its frames resolved to functions and lines.
            told_by = [r"program \(killed by SIGSEGV\)",
                       r"Norvessa: killed by SIGSEGV sent by process %d" % os.getpid(),
                       r"norvessa::runProgram\(int, char\*\*\) at \S*app/Startup\.cpp:\d+"]
        with self.assertRaises(harness.WaitTimeout) as raised:
            program.check_alive()
        # A test that never looks is failed when it ends, with the same words.
        with self.assertRaises(AssertionError) as ended:
            self._end_programs()
        for told in (str(raised.exception), str(ended.exception)):
            for pattern in told_by:
                self.assertRegex(told, pattern)

def harness_ini(text):
    """An option.ini text as Program.ini() reads one."""
    sections = {}
    current = None
    for line in text.splitlines():
        if line.startswith("["):
            current = sections.setdefault(line[1:-1].lower(), {})
        elif "=" in line:
            k, v = line.split("=", 1)
            current[k.lower()] = v
    return sections


if __name__ == "__main__":
    harness.main()
