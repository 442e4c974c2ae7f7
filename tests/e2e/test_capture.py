"""Capture from the real X11 clipboard, retrieval by a click on the grid, and
the clip commands, checked in the database file and on the clipboard."""

import datetime
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402


def setUpModule():
    harness.start_session(openbox=True)


def tearDownModule():
    harness.stop_session()


def make_png(path, size="37x23"):
    # An odd width, so BMP rows carry padding; a gradient, so every row differs.
    subprocess.run(["/usr/bin/convert", "-size", size, "gradient:red-blue", "-type", "TrueColor",
                    "png24:" + path], check=True)
    return path


def png_size(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n", data[:16]
    return struct.unpack(">II", data[16:24])


def bmp_size(data):
    width, height = struct.unpack("<ii", data[18:26])
    return width, abs(height)


def differing_pixels(a, b):
    r = subprocess.run(["/usr/bin/compare", "-metric", "AE", a, b, "null:"], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE)
    return float(r.stderr.split()[0]) if r.returncode in (0, 1) else r.stderr.decode()


class CaptureTest(harness.TestCase):

    def setUp(self):
        super().setUp()
        self.program = self.start()
        self.program.main_window()
        self.app = self.program.app()
        self.main = self.atspi.window(self.app, "Norvessa")

    # helpers ---------------------------------------------------------------------

    def copy_and_wait(self, text, count):
        """Copies a text and waits until the database holds count clips."""
        self.session.copy_text(text)
        return self.wait_count(count)

    def wait_count(self, count):
        rows = self.program.wait_rows(lambda rows: len(rows) == count, "%d clips in the database" % count)
        self.atspi.wait_panel(self.app, 0, "Clips: %d" % count)
        return rows

    def grid_titles(self):
        return self.atspi.titles(self.atspi.clip_table(self.app))

    def wait_grid(self, titles):
        harness.wait_for(lambda: self.grid_titles() == titles, "the grid to list %r" % (titles,),
                         context=lambda: "it lists %r" % (self.grid_titles(),))

    def click_row(self, row):
        cell = self.atspi.cell(self.atspi.clip_table(self.app), row, 1)
        self.atspi.click(cell)
        # Off the grid again, before the hover preview would open.
        self.session.move_pointer_away()

    def press(self, role, name):
        self.atspi.press(self.atspi.find(self.main, role, name))

    # capture -----------------------------------------------------------------------

    def test_copied_text_becomes_the_top_clip_and_a_repeat_is_a_duplicate(self):
        text = "Grüße aus dem Test\tmit Tab und\nZeilenumbruch, danach noch mehr Text"
        (row,) = self.copy_and_wait(text, 1)
        self.assertEqual(row["ID"], 1)
        self.assertEqual(row["Title"], text[:40])
        self.assertEqual(row["Creator"], "/usr/bin/xclip")
        self.assertIn(str(datetime.date.today().year), row["TimeStamp"])
        self.assertEqual(row["DataFormat"], 1)
        self.assertEqual(row["Size"], len(text.encode("utf-8")))
        self.assertEqual(row["Content"], text)
        self.assertEqual(self.program.typed_rows(), [(1, "text", "text", "null", "null", "text")])
        self.atspi.wait_panel(self.app, 1, "Capturing")
        self.wait_grid([text[:40].replace("\t", " ").replace("\n", " ")])

        self.session.copy_text(text)
        self.atspi.wait_panel(self.app, 1, "Duplicate Clip")
        self.assertEqual(len(self.program.rows()), 1)
        self.assertEqual(self.atspi.status_panels(self.app)[0], "Clips: 1")

    def test_a_large_text_arrives_whole(self):
        # Far beyond one X request: the owner hands it over in increments (INCR).
        line = "0123456789 large clipboard text, line after line\n"
        text = line * (2_000_000 // len(line))
        (row,) = self.copy_and_wait(text, 1)
        self.assertEqual(row["Size"], len(text))
        self.assertEqual(row["Title"], text[:40])
        self.assertTrue(row["Content"] == text, "the stored text differs from the copied one")

    def test_text_bitmap_text_gives_three_clips(self):
        png = make_png(os.path.join(self.tmp, "picture.png"))
        self.copy_and_wait("A", 1)
        self.session.copy_file(png, "image/png")
        picture = self.wait_count(2)[1]
        self.assertEqual(picture["DataFormat"], 2)
        self.assertTrue(picture["Title"].startswith("Graphic: "), picture["Title"])
        self.assertLessEqual(len(picture["Title"]), 40)
        self.assertEqual(picture["Creator"], "/usr/bin/xclip")
        content = picture["Content"]
        self.assertIsInstance(content, bytes)
        self.assertEqual(content[:2], b"BM")
        self.assertEqual(picture["Size"], len(content))
        self.assertEqual(bmp_size(content), (37, 23))

        # The bitmap cleared the duplicate reference: A is a clip again.
        rows = self.copy_and_wait("A", 3)
        self.assertEqual([(r["ID"], r["DataFormat"]) for r in rows], [(1, 1), (2, 2), (3, 1)])
        self.wait_grid(["A", picture["Title"], "A"])

    def test_content_neither_text_nor_picture_clears_the_duplicate_reference(self):
        self.copy_and_wait("A", 1)
        self.session.copy_text(b"\x00\x01 some private data", target="application/x-norvessa-test")
        rows = self.copy_and_wait("A", 2)
        self.assertEqual([r["Content"] for r in rows], ["A", "A"])

    # retrieval ---------------------------------------------------------------------

    def test_clicking_a_row_puts_the_clip_back_without_a_new_clip(self):
        png = make_png(os.path.join(self.tmp, "picture.png"))
        self.copy_and_wait("text to retrieve", 1)
        self.session.copy_file(png, "image/png")
        self.wait_count(2)
        self.wait_grid([self.program.rows()[1]["Title"], "text to retrieve"])

        self.click_row(1)
        harness.wait_for(lambda: self.session.read_clipboard() == b"text to retrieve",
                         "the text clip on the clipboard", context=lambda: repr(self.session.read_clipboard()))
        self.click_row(0)
        data = harness.wait_for(lambda: self.session.read_clipboard("image/png"), "a picture on the clipboard")
        back = os.path.join(self.tmp, "back.png")
        with open(back, "wb") as f:
            f.write(data)
        self.assertEqual(png_size(data), (37, 23))
        self.assertEqual(differing_pixels(png, back), 0)
        # BMP is handed over as the stored file, byte for byte.
        self.assertEqual(self.session.read_clipboard("image/bmp"), self.program.rows()[1]["Content"])

        # The arrow keys move the selection and retrieve each row it passes.
        self.session.key("Down")
        harness.wait_for(lambda: self.session.read_clipboard() == b"text to retrieve",
                         "the row below retrieved by the Down key",
                         context=lambda: repr(self.session.read_clipboard()))

        # A copy made after both retrievals is the next clip: neither retrieval was stored.
        rows = self.copy_and_wait("copied after retrieving", 3)
        self.assertEqual([r["ID"] for r in rows], [1, 2, 3])
        self.assertEqual(rows[2]["Content"], "copied after retrieving")
        self.assertEqual(self.atspi.status_panels(self.app)[0], "Clips: 3")

    # commands ----------------------------------------------------------------------

    def test_delete_selected_and_delete_all(self):
        for n, text in enumerate(["oldest", "middle", "newest"], 1):
            self.copy_and_wait(text, n)
        self.wait_grid(["newest", "middle", "oldest"])

        self.click_row(0)
        self.press("push button", "Delete Selected")
        rows = self.wait_count(2)
        self.assertEqual([r["Content"] for r in rows], ["oldest", "middle"])
        self.wait_grid(["middle", "oldest"])
        # The selection stays on row 0, now the next older clip.
        self.press("push button", "Delete Selected")
        self.assertEqual([r["Content"] for r in self.wait_count(1)], ["oldest"])

        self.press("push button", "Delete All")
        dialog = self.program.wait_window("Delete All Clips?")
        self.session.focus(dialog)
        self.session.key("Return")
        self.program.wait_no_window("Delete All Clips?")
        self.assertEqual(len(self.program.rows()), 1)
        self.assertEqual(self.grid_titles(), ["oldest"])

        self.press("push button", "Delete All")
        self.program.wait_window("Delete All Clips?")
        self.atspi.press(self.atspi.find(self.atspi.window(self.app, "Delete All Clips?"), "push button", "OK"))
        self.wait_count(0)
        self.wait_grid([])

        (row,) = self.copy_and_wait("after deleting all", 1)
        self.assertEqual(row["ID"], 1)

    def test_create_empty_clip(self):
        self.press("push button", "Create Empty Clip")
        (row,) = self.wait_count(1)
        self.assertEqual(row, {"ID": 1, "Title": "Empty Clip", "Creator": "Created by Norvessa",
                               "TimeStamp": row["TimeStamp"], "Modified": None, "DataFormat": 1, "Size": 0,
                               "HotKey": None, "Content": ""})
        self.assertTrue(row["TimeStamp"])
        self.assertEqual(self.program.typed_rows(), [(1, "text", "text", "null", "null", "text")])
        self.wait_grid(["Empty Clip"])
        self.atspi.wait_panel(self.app, 1, "Capturing")
        harness.wait_for(lambda: self.session.read_clipboard() == b"", "an empty text on the clipboard",
                         context=lambda: repr(self.session.read_clipboard()))

        rows = self.copy_and_wait("copied after the empty clip", 2)
        self.assertEqual([(r["ID"], r["Title"]) for r in rows],
                         [(1, "Empty Clip"), (2, "copied after the empty clip")])
        # An empty clip clears the duplicate reference: the same text again is a clip.
        self.press("push button", "Create Empty Clip")
        self.wait_count(3)
        rows = self.copy_and_wait("copied after the empty clip", 4)
        self.assertEqual([r["Title"] for r in rows], ["Empty Clip", "copied after the empty clip"] * 2)

    def save_clip_as(self, path):
        self.press("push button", "Save Clip To")
        dialog = self.program.wait_window("Save Clip To File")
        self.session.focus(dialog)
        self.session.key("ctrl+a")
        self.session.type_text(path)
        self.session.key("Return")
        self.program.wait_no_window("Save Clip To File")

    def wait_file(self, path, data):
        def content():
            with open(path, "rb") as f:
                return f.read()
        harness.wait_for(lambda: content() == data, "%s to hold %r" % (path, data),
                         context=lambda: "it holds %r" % (content(),))

    def test_save_clip_to_writes_crlf_line_breaks(self):
        self.copy_and_wait("a\nb", 1)
        self.click_row(0)
        target = os.path.join(self.tmp, "saved.txt")
        with open(target, "wb") as f:
            f.write(b"an older file that is replaced without a question")
        self.save_clip_as(target)
        self.wait_file(target, b"a\r\nb")

        # Again: the focus having gone into the first dialog did not move the command
        # off the clip list. A name typed without an extension gets .txt.
        self.save_clip_as(os.path.join(self.tmp, "no-extension"))
        self.wait_file(os.path.join(self.tmp, "no-extension.txt"), b"a\r\nb")

    def test_delete_selected_acts_on_the_top_row_before_any_click(self):
        # The grid always has a selected row, row 0 until the user picks another.
        self.copy_and_wait("older", 1)
        self.copy_and_wait("newer", 2)
        self.press("push button", "Delete Selected")
        self.assertEqual([r["Content"] for r in self.wait_count(1)], ["older"])


if __name__ == "__main__":
    harness.main()
