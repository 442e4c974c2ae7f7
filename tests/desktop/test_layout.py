"""Layout that follows the font and the scale: on a desktop at Xft.dpi 144 the
main window shows every menu title and button whole, a long count reads whole
("Clips: 20000"), and the window stays inside the screen, with the toolkit's
scaling off (larger text in the same pixels) and on (the same text in more
pixels). The screenshots are kept beside the test's logs for a person to look
at; the widget tests measure every text against its control."""

import os
import shutil
import sqlite3
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402

SCREEN = (1024, 768)
CLIPS = 20000


def setUpModule():
    session = harness.start_session(openbox=True, screen="%dx%dx24" % SCREEN)
    harness.run(["xrdb", "-merge"], env=session.env, input=b"Xft.dpi: 144\n")


def tearDownModule():
    harness.stop_session()


class LargeFont(harness.TestCase):

    def database(self):
        path = os.path.join(self.tmp, "ClipsData.db")
        shutil.copy(os.path.join(harness.program_dir(), "ClipsData.db"), path)
        with sqlite3.connect(path) as db:
            db.executemany(
                "insert into ClipsData (ID, Title, Creator, TimeStamp, Modified, HotKey, DataFormat, Size, Content) "
                "values (?, ?, '/usr/bin/xclip', '2026/12/21 07:00:00', NULL, NULL, 1, ?, ?)",
                ((i, "clip number %d" % i, len("clip number %d" % i), "clip number %d" % i)
                 for i in range(1, CLIPS + 1)))
        return path

    def inside(self, inner, outer):
        x, y, w, h = inner
        ox, oy, ow, oh = outer
        return w > 0 and h > 0 and ox <= x and oy <= y and x + w <= ox + ow and y + h <= oy + oh

    def check_main_window(self, scaling):
        env = self.session.env
        saved = dict(env)
        if not scaling:
            env["QT_ENABLE_HIGHDPI_SCALING"] = "0"
        try:
            program = self.start(database=self.database())
            wid = program.main_window()
        finally:
            env.clear()
            env.update(saved)
        app = program.app()
        main = self.atspi.window(app, "Norvessa")
        self.atspi.wait_panel(app, 0, "Clips: %d" % CLIPS, timeout=60)
        self.session.move_pointer_away()
        shot = self.session.screenshot(os.path.join(self.tmp, "dpi144-scaling-%s.png" % ("on" if scaling else "off")))

        x, y, w, h = self.session.geometry(wid)
        self.assertTrue(self.inside((x, y, w, h), (0, 0) + SCREEN), "window %r off a %r screen" % ((x, y, w, h), SCREEN))

        window = self.atspi.extents(main)
        bar = self.atspi.find(main, "menu bar")
        titles = {m.name: m for m in self.atspi.children(bar)}
        for title in ("File", "Search", "Help"):
            self.assertIn(title, titles, "menu titles: %r (%s)" % (sorted(titles), shot))
            self.assertTrue(self.atspi.showing(titles[title]), "%s folded away (%s)" % (title, shot))
            self.assertTrue(self.inside(self.atspi.extents(titles[title]), self.atspi.extents(bar)),
                            "%s not on the menu bar (%s)" % (title, shot))
        for caption in ("Delete Selected", "Delete All"):
            button = self.atspi.find(main, "push button", caption)
            self.assertTrue(self.inside(self.atspi.extents(button), window), "%s cut (%s)" % (caption, shot))
        status = self.atspi.find(main, "status bar")
        for panel in self.atspi.children(status):
            if panel.name:
                self.assertTrue(self.inside(self.atspi.extents(panel), window), "%r cut (%s)" % (panel.name, shot))
        return program

    def test_scaling_off_larger_text_in_the_same_pixels(self):
        self.check_main_window(scaling=False)

    def test_scaling_on_the_window_fits_the_screen(self):
        self.check_main_window(scaling=True)


if __name__ == "__main__":
    harness.main()
