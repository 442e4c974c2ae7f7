"""The clip properties window as the hover preview of the clip list: where and
when it opens, what it shows for a text and a picture clip, closing when the
pointer leaves, and the title edit written back on closing."""

import os
import subprocess
import time

import features
import harness

# The properties window: client 433 x 410 inside the skin's 40-pixel caption and 4-pixel frame.
OUTER_W, OUTER_H = 441, 458
CLIENT_X, CLIENT_Y = 4, 44
NO_SHOW_WAIT = 1.5  # well past the 300 ms hover delay


def setUpModule():
    harness.start_session(openbox=True, trayer=True)


def tearDownModule():
    harness.stop_session()


class PropertiesTest(harness.TestCase):

    def rest_on(self, program, row, column):
        """Moves the pointer into a cell of the clip list; returns the cell's left
        edge and the pointer's height."""
        x, y, w, h = features.cell_rect(self, program, "Clips", row, column)
        self.session.move_pointer(x + w // 2, y + h // 2)
        return x, y + h // 2

    def fields(self, program, title):
        """The window's text fields top to bottom, left to right: Title, Size,
        Creator, Timestamp, Modified, then the text box when it shows."""
        window = self.atspi.window(program.app(), title)
        edits = self.atspi.find_all(window, "text", showing=True)
        edits.sort(key=lambda e: self.atspi.extents(e)[1::-1])
        return [e.queryText().getText(0, -1) for e in edits]

    def assert_closes_when_left(self, program, title):
        self.session.move_pointer_away()
        program.wait_no_window(title, timeout=5)

    def test_hovering_an_icon_opens_the_window_beside_its_row(self):
        # Centred at first start the window fits left of the row; near the
        # screen's left side it goes to the right of the row's icon.
        for option_ini, fits_left in ((None, True), ("[Position]\nPositionX=100\nPositionY=50\n"
                                                      "[Others]\nFirstUse=0\n", False)):
            with self.subTest(fits_left=fits_left):
                program = self.start(option_ini=option_ini)
                try:
                    self.hover_opens_beside_the_row(program, fits_left)
                finally:
                    program.kill()  # (the next case's copy would meet this one's lock)

    def hover_opens_beside_the_row(self, program, fits_left):
        program.main_window()
        # (the clipboard may still hold an earlier case's text, which this copy stores at start)
        rows = features.capture_texts(self, program, ["alpha", "beta text", "gamma"])
        n = len(rows)

        x, pointer_y = self.rest_on(program, 1, 0)
        title = "#%d Clip Properties" % (n - 1)
        wid = program.wait_window(title)
        left, top, width, height = self.session.geometry(wid)
        self.assertEqual((width, height), (OUTER_W, OUTER_H))
        if fits_left:
            self.assertEqual(left + width, x)
        else:
            self.assertLess(x - width, 0)
            self.assertEqual(left, x + 20)
        self.assertEqual(top, pointer_y)
        self.assertEqual(self.fields(program, title),
                         ["beta text", "9   Bytes", "/usr/bin/xclip", rows[n - 2]["TimeStamp"], "NULL", "beta text"])
        self.assert_closes_when_left(program, title)

        # The title column opens nothing; the same row's icon does.
        self.rest_on(program, 0, 1)
        time.sleep(NO_SHOW_WAIT)
        self.assertFalse([t for t in program.visible_titles() if "Clip Properties" in t])
        self.rest_on(program, 0, 0)
        program.wait_window("#%d Clip Properties" % n)
        self.assert_closes_when_left(program, "#%d Clip Properties" % n)

    def test_title_edited_in_the_window_is_written_when_it_closes(self):
        program = self.start()
        program.main_window()
        features.capture_texts(self, program, ["first clip", "second clip"])

        # The pointer goes from the icon onto the window. Between leaving the grid
        # and the window's next pointer check (every 50 ms) the close check may
        # find the pointer nowhere and close the window; then the hover starts again.
        for attempt in range(3):
            self.rest_on(program, 0, 0)
            window = features.Window(self, program, "#2 Clip Properties")
            title = window.find("text", "Title")
            x, y, w, h = window.screen_rect(title)
            self.session.move_pointer(x + w // 2, y + h // 2)
            if not harness.wait_for(lambda: not self.session.visible_windows("#2 Clip Properties", program.pid),
                                    "the window to close", 1.2, fail=False):
                break
        new_title = "Quarterly figures, revised after the Monday call"  # 48 characters
        window.type_into(title, new_title)
        self.assertEqual(program.rows()[1]["Title"], "second clip", "nothing is written while it is open")

        self.assert_closes_when_left(program, "#2 Clip Properties")
        rows = program.wait_rows(lambda r: r[1]["Title"] == new_title, "the new title in the database")
        self.assertEqual([(r["Title"], r["Content"], r["Modified"]) for r in rows],
                         [("first clip", "first clip", None), (new_title, "second clip", None)])
        features.wait_listed(self, program, "Clips", [new_title[:40], "first clip"])

    def test_screenshots_of_a_text_and_a_picture_clip(self):
        program = self.start()
        program.main_window()
        features.capture_texts(self, program, ["A text clip\nwith a second line\n\tand a tabbed third"])
        picture = os.path.join(self.tmp, "picture.png")
        # Left half red, right half blue: the window shows it at full size from its top-left corner.
        subprocess.run(["/usr/bin/convert", "-size", "150x200", "xc:red", "-size", "150x200", "xc:blue",
                        "+append", picture], check=True)
        self.session.copy_file(picture, "image/png")
        rows = program.wait_rows(lambda r: len(r) == 2 and r[1]["DataFormat"] == 2, "the picture clip")

        self.rest_on(program, 1, 0)
        wid = program.wait_window("#1 Clip Properties")
        self.assertEqual(self.fields(program, "#1 Clip Properties")[-1],
                         "A text clip\nwith a second line\n\tand a tabbed third")
        shot = self.session.screenshot(os.path.join(self.tmp, "properties-text.png"), wid)
        self.assertGreater(colour_count(shot), 16, "the window looks unpainted")
        self.assert_closes_when_left(program, "#1 Clip Properties")

        self.rest_on(program, 0, 0)
        wid = program.wait_window("#2 Clip Properties")
        fields = self.fields(program, "#2 Clip Properties")
        self.assertEqual(fields, [rows[1]["Title"], "%d   Bytes" % rows[1]["Size"], "/usr/bin/xclip",
                                  rows[1]["TimeStamp"], "NULL"], "a picture shows no text box")
        self.assertTrue(rows[1]["Title"].startswith("Graphic: "), rows[1]["Title"])
        shot = self.session.screenshot(os.path.join(self.tmp, "properties-picture.png"), wid)
        # The picture sits at (1, 77) of the client area, unscaled.
        left = (CLIENT_X + 1 + 20, CLIENT_Y + 77 + 20)
        right = (CLIENT_X + 1 + 170, CLIENT_Y + 77 + 20)
        self.assertEqual((pixel(shot, *left), pixel(shot, *right)), ((255, 0, 0), (0, 0, 255)))
        self.assert_closes_when_left(program, "#2 Clip Properties")


def colour_count(path):
    return int(subprocess.run(["/usr/bin/convert", path, "-format", "%k", "info:"], stdout=subprocess.PIPE,
                              check=True).stdout)


def pixel(path, x, y):
    out = subprocess.run(["/usr/bin/convert", path, "-format", "%%[fx:int(255*p{%d,%d}.r)] "
                          "%%[fx:int(255*p{%d,%d}.g)] %%[fx:int(255*p{%d,%d}.b)]" % (x, y, x, y, x, y), "info:"],
                         stdout=subprocess.PIPE, check=True).stdout.split()
    return tuple(int(v) for v in out)


if __name__ == "__main__":
    harness.main()
