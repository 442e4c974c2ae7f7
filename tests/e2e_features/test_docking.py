"""Edge docking under a real window manager: the main window slides away at an
edge once the pointer leaves it, comes back when the pointer touches the strip
it leaves, stays put at an edge whose auto-hide is off, and stays in view while
the left button is held."""

import features
import harness

SW, SH = 1366, 768
W, H = 229, 653
OUT_LEFT = 3 - W  # -226: three columns stay on the screen
IN_LEFT = -1
STILL = 1.5  # seconds a window must stay put; the docking timer ticks many times in that span


def setUpModule():
    harness.start_session(openbox=True, trayer=True)


def tearDownModule():
    harness.stop_session()


def placed_at(left, top, extra=""):
    return "[Position]\nPositionX=%d\nPositionY=%d\n[Others]\nFirstUse=0\n%s" % (left, top, extra)


class DockingTest(harness.TestCase):

    def dock_left(self, program):
        """Drags the window by its caption past the left edge; returns its id and top."""
        wid = program.main_window()
        left, top, _, _ = features.wait_geometry(self, wid, 400, 50)
        features.drag(self, (left + 80, top + 20), (40, top + 20))
        features.wait_geometry(self, wid, IN_LEFT, top, "the window pulled to the edge")
        return wid, top

    def test_left_edge_slides_away_and_back_on_the_strip(self):
        program = self.start(option_ini=placed_at(400, 50))
        wid, top = self.dock_left(program)

        self.session.move_pointer_away()
        features.wait_geometry(self, wid, OUT_LEFT, top, "the window slid away")
        for column in (0, 1, 2):
            with self.subTest(column=column):
                self.session.move_pointer(column, top + 300)
                features.wait_geometry(self, wid, IN_LEFT, top, "the window back in view")
                self.session.move_pointer_away()
                features.wait_geometry(self, wid, OUT_LEFT, top, "the window slid away again")

        # Just off the strip, or beside it below the window, the pointer brings nothing back.
        for x, y in ((3, top + 300), (1, top + H + 10)):
            with self.subTest(pointer=(x, y)):
                self.session.move_pointer(x, y)
                self.assertEqual(features.stays(self, wid, STILL)[:2], (OUT_LEFT, top))

    def test_bottom_edge_follows_its_auto_hide_setting(self):
        low_top = SH - H + 5  # reaches 5 pixels past the bottom edge
        for auto_hide in (False, True):
            with self.subTest(auto_hide_bottom=auto_hide):
                program = self.start(option_ini=placed_at(600, 50, "[Auto-Hide]\nAuto-Hide Bottom=%d\n" % auto_hide))
                try:
                    wid = program.main_window()
                    features.wait_geometry(self, wid, 600, 50)
                    features.drag(self, (680, 70), (680, 70 + low_top - 50))
                    if not auto_hide:
                        features.wait_geometry(self, wid, 600, low_top, "the window dragged down")
                        self.assertEqual(features.stays(self, wid, STILL)[:2], (600, low_top), "pointer over it")
                        self.session.move_pointer_away()
                        self.assertEqual(features.stays(self, wid, STILL)[:2], (600, low_top), "pointer away")
                    else:
                        # The pointer on it pulls it up to one pixel past the edge.
                        features.wait_geometry(self, wid, 600, SH - H + 1, "the window in view")
                        self.session.move_pointer_away()
                        features.wait_geometry(self, wid, 600, SH - 3, "the window slid down")
                        self.session.move_pointer(700, SH - 2)
                        features.wait_geometry(self, wid, 600, SH - H + 1, "the window back in view")
                finally:
                    program.kill()  # (the next case's copy would meet this one's lock)

    def test_held_left_button_keeps_it_in_view_until_released(self):
        program = self.start(option_ini=placed_at(400, 50))
        wid, top = self.dock_left(program)
        self.session.move_pointer_away()
        features.wait_geometry(self, wid, OUT_LEFT, top, "the window slid away")

        # The button goes down elsewhere, on the desktop, and stays down.
        self.addCleanup(self.session.x, "xdotool", "mouseup", "1", check=False)
        self.session.x("xdotool", "mousedown", "1")
        self.session.move_pointer(1, top + 300)
        features.wait_geometry(self, wid, IN_LEFT, top, "the window back in view")
        self.session.move_pointer_away()
        self.assertEqual(features.stays(self, wid, STILL)[:2], (IN_LEFT, top), "held in view by the button")

        self.session.x("xdotool", "mouseup", "1")
        features.wait_geometry(self, wid, OUT_LEFT, top, "the window slid away after the release")


if __name__ == "__main__":
    harness.main()
