"""The main window under a real window manager and tray: placement, window
type and states, the capture state text and tray menu, quitting."""

import os
import sqlite3
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402

SCREEN_W, SCREEN_H = 1366, 768
OUTER_W, OUTER_H = 229, 653


def setUpModule():
    harness.start_session(openbox=True, trayer=True)


def tearDownModule():
    harness.stop_session()


def file_state(path):
    with open(path, "rb") as f:
        return f.read(), os.stat(path).st_mtime_ns


class MainWindowTest(harness.TestCase):

    def wait_geometry(self, wid, expected):
        return harness.wait_for(lambda: self.session.geometry(wid) == expected,
                                "the window at %r" % (expected,),
                                context=lambda: "it is at %r" % (self.session.geometry(wid),))

    def quit_dialog(self, program, choose):
        """Opens the quit confirmation from the File menu and answers it."""
        app = program.app()
        quit_item = self.atspi.find(self.atspi.window(app, "Norvessa"), "menu item", "Quit", showing=False)
        self.atspi.press(quit_item)
        program.wait_window("Quit?")
        self.atspi.press(self.atspi.find(self.atspi.window(app, "Quit?"), "push button", choose))

    def test_first_start_opens_centred_as_a_capturing_dock(self):
        program = self.start()
        wid = program.main_window()
        left = round(SCREEN_W / 2 - OUTER_W / 2)
        top = round(SCREEN_H / 2 - OUTER_H / 2)
        self.assertEqual((left, top), (568, 58))
        self.wait_geometry(wid, (left, top, OUTER_W, OUTER_H))

        self.assertIn("_NET_WM_WINDOW_TYPE_DOCK", self.session.xprop(wid, "_NET_WM_WINDOW_TYPE"))
        harness.wait_for(lambda: "_NET_WM_STATE_ABOVE" in self.session.xprop(wid, "_NET_WM_STATE"),
                         "the window to be kept above")
        opacity = self.session.xprop(wid, "_NET_WM_WINDOW_OPACITY")
        self.assertTrue("not found" in opacity or "4294967295" in opacity, opacity)

        app = program.app()
        self.atspi.wait_panel(app, 1, "Capturing")
        self.assertEqual(self.atspi.status_panels(app)[0], "Clips: 0")
        items = self.atspi.tray_menu_items(program)
        self.assertTrue(items["Stop Capture"], items)
        self.assertFalse(items["Capture"], items)
        # The first start leaves only the first-use mark behind.
        self.assertEqual(program.ini(), {"others": {"firstuse": "0"}})

        shot = self.session.screenshot(os.path.join(self.tmp, "main-window.png"), wid)
        colours = subprocess.run(["/usr/bin/convert", shot, "-format", "%k", "info:"], stdout=subprocess.PIPE,
                                 check=True).stdout
        self.assertGreater(int(colours), 16, "the window looks unpainted")

    def test_capture_off_in_the_settings(self):
        program = self.start(option_ini="[Capture]\nEnableCapture=0\n")
        program.main_window()
        self.atspi.wait_panel(program.app(), 1, "Capture Stopped")
        items = self.atspi.tray_menu_items(program)
        self.assertTrue(items["Capture"], items)
        self.assertFalse(items["Stop Capture"], items)

    def test_quit_with_ok_saves_the_position_and_ends(self):
        program = self.start()
        wid = program.main_window()
        x, y, _, _ = self.wait_geometry(wid, (568, 58, OUTER_W, OUTER_H)) and self.session.geometry(wid)
        # Drag it by its caption bar to a new place, one the next start's clamp keeps
        # (the top stays within 1 .. 768 - 653 - 4).
        self.session.move_pointer(x + 80, y + 20)
        self.session.x("xdotool", "mousedown", "1")
        for step in range(1, 11):
            self.session.move_pointer(x + 80 - 20 * step, y + 20 + 3 * step)
        self.session.x("xdotool", "mouseup", "1")
        moved = self.wait_geometry(wid, (x - 200, y + 30, OUTER_W, OUTER_H)) and self.session.geometry(wid)

        self.quit_dialog(program, "OK")
        self.assertEqual(program.wait_exit(), 0)
        position = program.ini()["position"]
        self.assertEqual((int(position["positionx"]), int(position["positiony"])), moved[:2])

        again = program.twin().start()
        self.wait_geometry(again.main_window(), moved)

    def test_quit_answered_with_enter_keeps_running(self):
        program = self.start()
        wid = program.main_window()
        before = file_state(program.ini_path)

        menu = self.atspi.open_tray_menu(program)
        self.atspi.choose(menu, "Quit")
        dialog = program.wait_window("Quit?")
        self.session.focus(dialog)
        self.session.key("Return")
        program.wait_no_window("Quit?")

        self.assertTrue(program.alive())
        self.assertIn(wid, self.session.visible_windows("Norvessa", program.pid))
        self.assertEqual(file_state(program.ini_path), before)

    def test_minimised_to_the_tray_and_back(self):
        program = self.start(option_ini="[Position]\nPositionX=-5\nPositionY=9999\n[Others]\nFirstUse=0\n")
        wid = program.main_window()
        # A remembered place off the screen is clamped onto it.
        self.wait_geometry(wid, (2, 111, OUTER_W, OUTER_H))
        app = program.app()
        self.atspi.press(self.atspi.find(self.atspi.window(app, "Norvessa"), "push button", "Minimize"))
        harness.wait_for(lambda: wid not in self.session.visible_windows("Norvessa", program.pid),
                         "the main window to go to the tray")

        # Quit from the tray while hidden, then Cancel: it stays hidden and running.
        before = file_state(program.ini_path)
        self.atspi.choose(self.atspi.open_tray_menu(program), "Quit")
        program.wait_window("Quit?")
        self.atspi.press(self.atspi.find(self.atspi.window(app, "Quit?"), "push button", "Cancel"))
        program.wait_no_window("Quit?")
        self.assertTrue(program.alive())
        self.assertNotIn(wid, self.session.visible_windows("Norvessa", program.pid))
        self.assertEqual(file_state(program.ini_path), before)

        _, x, y, w, h = program.tray_icon()
        self.session.move_pointer(x + w // 2, y + h // 2)
        self.session.x("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        harness.wait_for(lambda: wid in self.session.visible_windows("Norvessa", program.pid),
                         "the main window back from the tray")
        self.session.move_pointer_away()
        self.wait_geometry(wid, (2, 111, OUTER_W, OUTER_H))
        self.assertEqual(self.atspi.status_panels(app)[1], "Capturing")

    def test_database_without_the_clip_table(self):
        db = os.path.join(self.tmp, "other.db")
        con = sqlite3.connect(db)
        con.execute("create table Other (x)")
        con.commit()
        con.close()

        program = self.start(database=db)
        app = program.app()
        box = harness.wait_for(
            lambda: next((w for w in self.atspi.children(app)
                          if self.atspi.showing(w) and any("no such table" in t for t in self.atspi.texts(w))),
                         None),
            "an error box about the missing table")
        self.assertIn("no such table: ClipsData", " ".join(self.atspi.texts(box)))
        self.atspi.press(self.atspi.find(box, "push button", "OK"))

        program.main_window()
        self.assertEqual(self.atspi.status_panels(app)[0], "Clips: 0")
        # Creation stopped before the capture switch was set: both items show.
        items = self.atspi.tray_menu_items(program)
        self.assertTrue(items["Capture"] and items["Stop Capture"], items)


if __name__ == "__main__":
    harness.main()
