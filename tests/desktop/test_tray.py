"""The tray on every host: a single click (the activation status-notifier hosts
send) brings the window back, and without any tray host minimising iconifies the
window the ordinary way, so the window manager can bring it back; once a tray
appears, minimising goes to the tray again."""

import os
import select
import subprocess
import time
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
APP_ID = "org.norvessa.Norvessa"


def setUpModule():
    # The tray host is started by the test that needs one.
    harness.start_session(openbox=True)


def tearDownModule():
    harness.stop_session()


class TrayHosts(harness.TestCase):

    def minimise(self, program):
        app = program.app()
        self.atspi.press(self.atspi.find(self.atspi.window(app, "Norvessa"), "push button", "Minimize"))

    def wm_state(self, wid):
        return self.session.xprop(wid, "WM_STATE")

    def test_minimised_without_a_tray_and_brought_back_then_with_a_tray(self):
        program = self.start(option_ini="[Position]\nPositionX=400\nPositionY=50\n[Others]\nFirstUse=0\n")
        wid = program.main_window()
        placed = harness.wait_for(lambda: self.session.geometry(wid)[:2] == (400, 50) and self.session.geometry(wid),
                                  "the window at its place")

        # No tray host: iconified as an ordinary window the window manager lists.
        self.minimise(program)
        harness.wait_for(lambda: "Iconic" in self.wm_state(wid), "the window to be iconified",
                         context=lambda: self.wm_state(wid))
        self.assertIn("_NET_WM_WINDOW_TYPE_NORMAL", self.session.xprop(wid, "_NET_WM_WINDOW_TYPE"))
        self.assertNotIn("SKIP_TASKBAR", self.session.xprop(wid, "_NET_WM_STATE"))
        clients = self.session.x("xprop", "-root", "_NET_CLIENT_LIST").stdout.decode()
        self.assertIn(wid, [int(w, 16) for w in clients.split("#")[-1].replace(",", " ").split()],
                      "listed by the window manager")

        # Brought back the way a task bar does: a dock again, at its place. On a
        # loaded machine the window manager may still be busy with the iconify
        # when the first request comes; a task bar's user clicks again, so the
        # request is repeated each second until the window is back.
        def back_as_dock():
            if time.monotonic() >= next_activate[0]:
                self.session.x("xdotool", "windowactivate", str(wid), check=False)
                next_activate[0] = time.monotonic() + 1.0
            return (wid in self.session.visible_windows("Norvessa", program.pid)
                    and "_NET_WM_WINDOW_TYPE_DOCK" in self.session.xprop(wid, "_NET_WM_WINDOW_TYPE"))

        next_activate = [0.0]
        harness.wait_for(back_as_dock, "the window back as a dock", context=lambda: self.wm_state(wid))
        harness.wait_for(lambda: self.session.geometry(wid) == placed, "the window back at its place",
                         context=lambda: repr(self.session.geometry(wid)))

        # A tray appears: minimising goes to it, and one click brings the window back.
        self.session._start_trayer()
        _, x, y, w, h = program.tray_icon()
        self.minimise(program)
        harness.wait_for(lambda: wid not in self.session.visible_windows("Norvessa", program.pid),
                         "the window to go to the tray")
        self.assertNotIn("Iconic", self.wm_state(wid))
        self.session.click(x + w // 2, y + h // 2)
        harness.wait_for(lambda: wid in self.session.visible_windows("Norvessa", program.pid),
                         "the window back after one click on the tray icon")
        self.session.move_pointer_away()
        harness.wait_for(lambda: self.session.geometry(wid) == placed, "the window back at its place")

    def test_the_item_and_the_windows_bear_the_application_id(self):
        # A status-notifier host (KDE Plasma, GNOME's AppIndicator extension)
        # remembers an item by its Id.
        watcher = self.session._spawn("sni-watcher", [sys.executable, os.path.join(HERE, "sni_watcher.py")],
                                      stdout=subprocess.PIPE)
        self.addCleanup(watcher.kill)

        def line():
            ready, _, _ = select.select([watcher.stdout], [], [], harness.TIMEOUT)
            self.assertTrue(ready, "the watcher said nothing")
            return watcher.stdout.readline().decode().rstrip("\n")

        self.assertEqual(line(), "ready")
        program = self.start(option_ini="[Others]\nFirstUse=0\n")
        wid = program.main_window()
        self.assertEqual(line(), APP_ID)
        # X11 task bars match the class to the menu entry's name.
        self.assertEqual(self.session.xprop(wid, "WM_CLASS"), 'WM_CLASS(STRING) = "norvessa", "%s"\n' % APP_ID)
        # A screen reader still announces the program by its name.
        self.assertEqual(program.app().name, "Norvessa")


if __name__ == "__main__":
    harness.main()
