"""Keys on the program's windows under a real window manager (openbox): Alt+F4
on the main window (a dock, which the window manager does not close) asks the
quit question as the close button does; Escape closes a dialog as its Cancel;
refusal windows and dialogs take the keyboard focus when they appear, so Enter
answers them without a click."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402


def setUpModule():
    harness.start_session(openbox=True)


def tearDownModule():
    harness.stop_session()


class Keys(harness.TestCase):

    def open_from_menu(self, program, menu, caption):
        bar = self.atspi.find(self.atspi.window(program.app(), "Norvessa"), "menu bar", showing=False)
        top = next(m for m in self.atspi.children(bar) if m.getRoleName() == "menu item" and m.name == menu)
        popup = next(c for c in self.atspi.children(top) if c.getRoleName() == "popup menu")
        self.atspi.press(next(c for c in self.atspi.children(popup)
                              if c.getRoleName() == "menu item" and c.name == caption))

    def test_alt_f4_on_the_main_window_asks_to_quit(self):
        program = self.start()
        wid = program.main_window()
        self.session.focus(wid)
        self.session.key("alt+F4")
        dialog = program.wait_window("Quit?")
        # The question has the focus: Enter is its Cancel, and the program runs on.
        harness.wait_for(lambda: int(self.session.x("xdotool", "getwindowfocus").stdout.split()[0]) == dialog,
                         "the question to take the focus")
        self.session.key("Return")
        program.wait_no_window("Quit?")
        self.assertTrue(program.alive())

        # Alt+F4 again, then the question's own Alt+F4: closing it counts as Cancel.
        self.session.focus(wid)
        self.session.key("alt+F4")
        program.wait_window("Quit?")
        self.session.key("alt+F4")
        program.wait_no_window("Quit?")
        self.assertTrue(program.alive())

    def test_escape_closes_dialogs_as_cancel(self):
        program = self.start()
        program.main_window()
        before = program.ini()
        for menu, caption, title in [("Help", "About", "About"), ("File", "Option", "Option"),
                                     ("File", "Quit", "Quit?"), ("Search", "Search", "Search")]:
            with self.subTest(title):
                self.open_from_menu(program, menu, caption)
                dialog = program.wait_window(title)
                harness.wait_for(
                    lambda: int(self.session.x("xdotool", "getwindowfocus").stdout.split()[0]) == dialog,
                    "the %s window to take the focus" % title)
                self.session.key("Escape")
                program.wait_no_window(title)
                self.assertTrue(program.alive())
        self.assertEqual(program.ini(), before, "a Cancel changed the settings")
        self.assertEqual(program.rows(), [])

    def test_refusal_windows_take_enter_at_once(self):
        first = self.start()
        first.main_window()
        second = first.twin().start()
        second.wait_window("Warning")
        # No click, no focusing by the test: the window took the focus itself.
        harness.wait_for(lambda: self.session.x("xdotool", "getwindowfocus", check=False).stdout.split()
                         and int(self.session.x("xdotool", "getwindowfocus").stdout.split()[0])
                         in self.session.visible_windows("Warning", second.pid), "the warning to take the focus")
        self.session.key("Return")
        self.assertEqual(second.wait_exit(), 0)

        missing = self.start(database=False)
        title = harness.wait_for(lambda: missing.visible_titles(), "the database-not-found window")[0]
        harness.wait_for(lambda: int(self.session.x("xdotool", "getwindowfocus").stdout.split()[0])
                         in self.session.visible_windows(None, missing.pid), "the %r window to take the focus" % title)
        self.session.key("Return")
        missing.wait_exit()


if __name__ == "__main__":
    harness.main()
