"""Clipboard content that outlives the program that copied it, and the
freedesktop clipboard-manager handover, on the real X11 clipboard: xclip and a
Qt program as the owners, the built program as the clipboard manager."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402

QT_OWNER = os.environ.get("NORVESSA_QT_OWNER")
# A Qt program waits about this long for a clipboard manager that does not answer
# (3 s measured with Qt 6.4).
QT_MANAGER_TIMEOUT = 3.0
# A wait for an answer that never comes lasts the whole time-out, and the rest of
# the step comes on top; anything under it was answered. Tighter marks (half of
# it, then 80 %) were broken by a loaded machine with the answer given.
ANSWERED = QT_MANAGER_TIMEOUT


def setUpModule():
    harness.start_session(openbox=True)


def tearDownModule():
    harness.stop_session()


def make_png(path):
    subprocess.run(["/usr/bin/convert", "-size", "31x17", "gradient:yellow-green", "-type", "TrueColor",
                    "png24:" + path], check=True)
    return path


class QtOwner:
    """qt_clipboard_owner, started; it owns the clipboard once this returns."""

    def __init__(self, session, *args):
        if not QT_OWNER:
            raise unittest_skip("NORVESSA_QT_OWNER names no helper")
        self.proc = subprocess.Popen(harness._tied([QT_OWNER] + list(args)), env=session.env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        session.clipboard_owners.append(self.proc)
        line = self.proc.stdout.readline()
        if line.strip() != b"owner":
            raise RuntimeError("qt_clipboard_owner did not take the clipboard: %r" % line)

    def send(self, command):
        self.proc.stdin.write(command.encode() + b"\n")
        self.proc.stdin.flush()

    def quit(self):
        """Ends it the normal way and returns how long that took."""
        start = time.monotonic()
        self.send("quit")
        self.proc.wait(QT_MANAGER_TIMEOUT * 3)
        return time.monotonic() - start


def unittest_skip(reason):
    import unittest
    return unittest.SkipTest(reason)


class ContentOutlivesItsOwner(harness.TestCase):

    def setUp(self):
        super().setUp()
        self.program = self.start()
        self.program.main_window()
        self.app = self.program.app()

    def wait_count(self, count):
        rows = self.program.wait_rows(lambda rows: len(rows) == count, "%d clips in the database" % count)
        self.atspi.wait_panel(self.app, 0, "Clips: %d" % count)
        return rows

    def wait_clipboard(self, data, target=None):
        def context():
            xlib = self.session.xlib
            return "clipboard owner: %#x (pid %s; the program is pid %d), clipboard manager: %#x\n%s" % (
                xlib.selection_owner("CLIPBOARD"), xlib.selection_owner_pid("CLIPBOARD"), self.program.pid,
                xlib.selection_owner("CLIPBOARD_MANAGER"), self.program.log())
        harness.wait_for(lambda: self.session.read_clipboard(target) == data,
                         "the clipboard to hold %r" % (data[:40],), context=context)

    def targets(self):
        return sorted((self.session.read_clipboard("TARGETS") or b"").split())

    def assert_stays_empty(self):
        # Nothing announces that nothing happens: the program is given a while.
        time.sleep(1.0)
        self.assertIsNone(self.session.read_clipboard(), "the clipboard was filled again")

    def click_row(self, row):
        self.atspi.click(self.atspi.cell(self.atspi.clip_table(self.app), row, 1))
        self.session.move_pointer_away()

    def test_a_text_stays_pasteable_after_its_owner_is_killed(self):
        owner = self.session.copy_text("copied by a program that is gone")
        self.wait_count(1)
        harness._terminate(owner)
        self.wait_clipboard(b"copied by a program that is gone")
        put_back = self.targets()
        self.assertEqual(self.atspi.status_panels(self.app)[:2], ["Clips: 1", "Capturing"])
        self.assertEqual(len(self.program.rows()), 1)

        # The same formats as a retrieval of that clip gives.
        self.session.copy_text("something else")
        self.wait_count(2)
        self.click_row(1)
        self.wait_clipboard(b"copied by a program that is gone")
        self.assertEqual(put_back, self.targets())

        # Copied again after the owner went: a duplicate, not a second clip.
        owner = self.session.copy_text("again and gone")
        self.wait_count(3)
        harness._terminate(owner)
        self.wait_clipboard(b"again and gone")
        owner = self.session.copy_text("again and gone")
        self.atspi.wait_panel(self.app, 1, "Duplicate Clip")
        self.assertEqual(len(self.program.rows()), 3)
        harness._terminate(owner)
        self.wait_clipboard(b"again and gone")

        # Holding the clipboard itself, the program still quits at once: the
        # toolkit's own handover at exit finds no manager to wait for.
        quit_item = self.atspi.find(self.atspi.window(self.app, "Norvessa"), "menu item", "Quit", showing=False)
        self.atspi.press(quit_item)
        self.program.wait_window("Quit?")
        start = time.monotonic()
        self.atspi.press(self.atspi.find(self.atspi.window(self.app, "Quit?"), "push button", "OK"))
        self.program.wait_exit()
        self.assertLess(time.monotonic() - start, ANSWERED)

    def test_a_picture_stays_pasteable_after_its_owner_is_killed(self):
        png = make_png(os.path.join(self.tmp, "picture.png"))
        owner = self.session.copy_file(png, "image/png")
        self.wait_count(1)
        harness._terminate(owner)
        harness.wait_for(lambda: self.session.read_clipboard("image/png"), "a picture on the clipboard")
        kept = os.path.join(self.tmp, "kept.png")
        with open(kept, "wb") as f:
            f.write(self.session.read_clipboard("image/png"))
        r = subprocess.run(["/usr/bin/compare", "-metric", "AE", png, kept, "null:"], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE)
        self.assertEqual(r.stderr.split()[0], b"0", r.stderr)
        self.assertEqual(len(self.program.rows()), 1)
        put_back = self.targets()

        # The same formats as a retrieval of that clip gives, but for the
        # picture as an X pixmap.
        self.session.copy_text("something else")
        self.wait_count(2)
        self.click_row(1)
        harness.wait_for(lambda: b"image/png" in self.targets(), "the picture retrieved")
        self.assertEqual(put_back, [t for t in self.targets() if t not in (b"BITMAP", b"PIXMAP")])

    def test_a_qt_program_hands_its_text_over_when_it_quits(self):
        owner = QtOwner(self.session, "handed over by Qt")
        self.wait_count(1)
        self.assertNotEqual(self.session.xlib.selection_owner("CLIPBOARD_MANAGER"), 0,
                            "the program is the clipboard manager")
        took = owner.quit()
        # Qt waits for the manager's answer; unanswered it would wait 5 s.
        self.assertLess(took, ANSWERED)
        self.wait_clipboard(b"handed over by Qt")
        self.session.copy_text("handed over by Qt")
        self.atspi.wait_panel(self.app, 1, "Duplicate Clip")
        self.assertEqual(len(self.program.rows()), 1)

    def test_a_secret_is_gone_with_its_owner(self):
        self.session.copy_text("before the secret")
        self.wait_count(1)
        owner = QtOwner(self.session, "--secret", "hunter2")
        # Refused at once: no clip, and its handover is answered no without delay.
        self.assertLess(owner.quit(), ANSWERED)
        self.assert_stays_empty()
        self.assertEqual(len(self.program.rows()), 1)

    def test_a_clipboard_emptied_on_purpose_stays_empty(self):
        owner = QtOwner(self.session, "to be cleared")
        self.wait_count(1)
        owner.send("clear")
        self.assertEqual(owner.proc.stdout.readline().strip(), b"cleared")
        self.assert_stays_empty()


class PicturesOfOtherPrograms(harness.TestCase):

    def test_a_run_length_bmp_is_stored_as_the_same_picture(self):
        # ImageMagick writes palette pictures run-length compressed when asked.
        rle = os.path.join(self.tmp, "rle.bmp")
        subprocess.run(["/usr/bin/convert", "-size", "37x23", "gradient:red-blue", "-colors", "16", "-type",
                        "Palette", "-compress", "RLE", "bmp3:" + rle], check=True)
        with open(rle, "rb") as f:
            self.assertEqual(f.read(34)[30], 1, "not a run-length (RLE8) file")
        program = self.start()
        program.main_window()
        self.session.copy_file(rle, "image/bmp")
        (row,) = program.wait_rows(lambda rows: len(rows) == 1, "the picture clip")
        self.assertEqual(row["DataFormat"], 2)
        stored = os.path.join(self.tmp, "stored.bmp")
        with open(stored, "wb") as f:
            f.write(row["Content"])
        r = subprocess.run(["/usr/bin/compare", "-metric", "AE", rle, stored, "null:"], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE)
        self.assertEqual(r.stderr.split()[0], b"0", r.stderr)
        self.assertEqual(program.visible_titles(), ["Norvessa"], "an error box came up")


class NothingIsKeptWhileCaptureIsStopped(harness.TestCase):

    def test_an_owner_that_exits_leaves_the_clipboard_empty(self):
        program = self.start(option_ini="[Capture]\nEnableCapture=0\n[Others]\nFirstUse=0\n")
        program.main_window()
        owner = self.session.copy_text("not captured")
        time.sleep(0.5)
        harness._terminate(owner)
        time.sleep(1.0)
        self.assertIsNone(self.session.read_clipboard())
        self.assertEqual(program.rows(), [])


if __name__ == "__main__":
    harness.main()
