"""Errors while the real program captures: shown, and the program runs on.

A capture can fail for reasons outside the program: the database locked by
another process for longer than the retry window, a file-size limit (or full
disk) when the clip is stored, a clipboard owner that never hands its text over.
Each must end in an error box (a second window of the program, named like it)
with the program still running, the earlier rows intact, and the next clip
captured. A file-size limit must not end the program with SIGXFSZ either.

The texts of the errors are checked by the widget tests (tests/reliability);
here it is the whole program on a real X server, where a clipboard change
reaches the program through the toolkit's X event handling.

Environment:
  NORVESSA_PROGRAM_DIR, CLIPBOARD_BURST   set by CTest
"""

import os
import resource
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import program_harness as h  # noqa: E402

HELPER = os.environ.get("CLIPBOARD_BURST", "")


class CaptureErrors(unittest.TestCase):
    def setUp(self):
        self.app = h.AppDir()
        self.writer = h.ClipboardWriter(self.app.root)
        self.others = []
        self.program = None

    def tearDown(self):
        if self.program is not None:
            self.program.stop()
        self.writer.stop()
        for p in self.others:
            if p.poll() is None:
                p.kill()
            p.wait()
            if p.stdout is not None:
                p.stdout.close()
        self.app.remove()

    def start(self, preexec_fn=None):
        self.program = h.Program(self.app, preexec_fn=preexec_fn)
        self.program.wait_ready()

    def contents(self):
        db = h.connect(self.app.db)
        try:
            return [r[0] for r in db.execute("select CAST(Content AS BLOB) from ClipsData order by rowid")]
        finally:
            db.close()

    def copy_and_wait(self, text):
        self.writer.write(text)
        h.wait_for(lambda: self.contents()[-1:] == [text], 30, what="%r to be stored" % text[:40])

    def expect_error_box_and_program_running(self):
        def error_shown():
            boxes = self.program.error_boxes()
            if not self.program.alive():
                raise AssertionError("the program ended (rc %s) instead of showing the error; its output:\n%s"
                                     % (self.program.process.returncode, self.program.log_tail()))
            return boxes >= 1
        h.wait_for(error_shown, 30, what="an error box")
        self.assertIsNotNone(self.program.main_window())

    def expect_runs_on(self, earlier):
        """The rows before the fault are there, the file is sound, and the next clip
        is captured (the error box stays open meanwhile, as nobody closes it)."""
        self.assertEqual(h.integrity(self.app.db), "ok")
        self.assertEqual(self.contents()[:len(earlier)], earlier)
        self.copy_and_wait(b"captured after the error")
        self.assertTrue(self.program.alive())

    def test_a_database_locked_beyond_the_retry_window(self):
        self.start()
        earlier = [b"before the lock"]
        self.copy_and_wait(earlier[0])
        other = h.connect(self.app.db)
        other.execute("BEGIN EXCLUSIVE")
        try:
            self.writer.write(b"copied while the database is locked")
            self.expect_error_box_and_program_running()
        finally:
            other.execute("COMMIT")
            other.close()
        self.assertNotIn(b"copied while the database is locked", self.contents())
        self.expect_runs_on(earlier)

    def test_a_file_size_limit_when_a_large_clip_is_stored(self):
        # The program runs with a file-size limit a little above its database;
        # a large clip cannot be stored under it.
        self.writer.write(b"before the limit")
        limit = os.path.getsize(self.app.db) + 64 * 1024

        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        self.start(preexec_fn=limited)
        h.wait_for(lambda: self.contents() == [b"before the limit"], 30, what="the first clip")
        large = b"large " + b"0123456789abcdef" * 65536
        self.writer.write(large)
        self.expect_error_box_and_program_running()
        self.assertNotEqual(self.program.process.returncode, -signal.SIGXFSZ)
        self.assertNotIn(large, self.contents())
        self.expect_runs_on([b"before the limit"])

    def test_an_owner_that_never_hands_its_text_over(self):
        self.start()
        earlier = [b"before the mute owner"]
        self.copy_and_wait(earlier[0])
        mute = subprocess.Popen([HELPER, "mute", "never handed over"], stdout=subprocess.PIPE, text=True)
        self.others.append(mute)
        self.assertEqual(mute.stdout.readline().strip(), "owner")
        # The toolkit waits some seconds for an owner before it gives up.
        self.expect_error_box_and_program_running()
        self.expect_runs_on(earlier)


if __name__ == "__main__":
    unittest.main(verbosity=2)
