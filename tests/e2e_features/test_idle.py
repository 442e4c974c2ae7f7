"""The idle program's CPU time, as a figure in the output: with the window away
from the screen's edges, and slid away at an edge, where the docking waits for
the pointer instead of asking for it. The checks are that the idle window stays
where it is."""

import time

import features
import harness

SPAN = 20.0  # seconds measured
OUT_LEFT = 3 - 229


def setUpModule():
    harness.start_session(openbox=True, trayer=True)


def tearDownModule():
    harness.stop_session()


class IdleTest(harness.TestCase):

    def idle_share(self, program, wid):
        """CPU time over SPAN seconds as a percentage of one core; the window must not move."""
        before = self.session.geometry(wid)
        cpu0, t0 = features.cpu_seconds(program.pid), time.monotonic()
        time.sleep(SPAN)
        cpu1, t1 = features.cpu_seconds(program.pid), time.monotonic()
        self.assertEqual(self.session.geometry(wid), before, "the idle window moved")
        self.assertTrue(program.alive())
        return 100.0 * (cpu1 - cpu0) / (t1 - t0)

    def test_idle_cpu_time(self):
        program = self.start(option_ini="[Position]\nPositionX=400\nPositionY=50\n[Others]\nFirstUse=0\n")
        wid = program.main_window()
        features.capture_texts(self, program, ["one clip, so the list is not empty"])
        self.session.move_pointer_away()
        features.wait_geometry(self, wid, 400, 50)
        away = self.idle_share(program, wid)

        left, top, _, _ = self.session.geometry(wid)
        features.drag(self, (left + 80, top + 20), (40, top + 20))
        self.session.move_pointer_away()
        features.wait_geometry(self, wid, OUT_LEFT, top, "the window slid away")
        slid = self.idle_share(program, wid)

        print("\nidle CPU over %.0f s, as a share of one core: window away from the edges %.2f %%, "
              "slid away at the left edge %.2f %%" % (SPAN, away, slid), flush=True)


if __name__ == "__main__":
    harness.main()
