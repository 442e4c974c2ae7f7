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

Environment: CLIPBOARD_BURST, the helper of this folder (set by CTest).
"""

import os
import resource
import signal
import sqlite3
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402

HELPER = os.environ.get("CLIPBOARD_BURST", "")


def setUpModule():
    harness.start_session(accessibility=False)


def tearDownModule():
    harness.stop_session()


class CaptureErrors(harness.TestCase):
    def setUp(self):
        super().setUp()
        self.app = self.session.program()

    def start(self, preexec_fn=None):
        self.program = self.app.start(preexec_fn=preexec_fn)
        self.program.main_window(timeout=30)

    def write(self, text):
        """Another program copying the text: an xclip that holds it until the next one."""
        self.session.copy_text(text, target=None)

    def contents(self):
        return [r[0] for r in self.app.query("select CAST(Content AS BLOB) from ClipsData order by rowid")]

    def copy_and_wait(self, text):
        self.write(text)
        harness.wait_for(lambda: self.contents()[-1:] == [text], "%r to be stored" % text[:40], 30)

    def expect_error_box_and_program_running(self):
        # (a program that ends meanwhile fails the wait with its output)
        harness.wait_for(lambda: self.program.check_alive() and self.program.dialogs(), "an error box", 30,
                         self.program.log)
        self.assertTrue(self.program.main_window(timeout=0))

    def expect_runs_on(self, earlier):
        """The rows before the fault are there, the file is sound, and the next clip
        is captured (the error box stays open meanwhile, as nobody closes it)."""
        self.assertEqual(harness.integrity(self.app.db_path), "ok")
        self.assertEqual(self.contents()[:len(earlier)], earlier)
        self.copy_and_wait(b"captured after the error")
        self.assertTrue(self.program.alive())

    def test_a_database_locked_beyond_the_retry_window(self):
        self.start()
        earlier = [b"before the lock"]
        self.copy_and_wait(earlier[0])
        other = sqlite3.connect(self.app.db_path, timeout=10, isolation_level=None)
        other.execute("BEGIN EXCLUSIVE")
        try:
            self.write(b"copied while the database is locked")
            self.expect_error_box_and_program_running()
        finally:
            other.execute("COMMIT")
            other.close()
        self.assertNotIn(b"copied while the database is locked", self.contents())
        self.expect_runs_on(earlier)

    def test_a_file_size_limit_when_a_large_clip_is_stored(self):
        # The program runs with a file-size limit a little above its database;
        # a large clip cannot be stored under it.
        self.write(b"before the limit")
        limit = os.path.getsize(self.app.db_path) + 64 * 1024

        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        self.start(preexec_fn=limited)
        harness.wait_for(lambda: self.contents() == [b"before the limit"], "the first clip", 30)
        large = b"large " + b"0123456789abcdef" * 65536
        self.write(large)
        self.expect_error_box_and_program_running()
        self.assertNotEqual(self.program.proc.returncode, -signal.SIGXFSZ)
        self.assertNotIn(large, self.contents())
        self.expect_runs_on([b"before the limit"])

    def test_an_owner_that_never_hands_its_text_over(self):
        self.start()
        earlier = [b"before the mute owner"]
        self.copy_and_wait(earlier[0])
        self.session.owner([HELPER, "mute", "never handed over"])
        # The toolkit waits some seconds for an owner before it gives up.
        self.expect_error_box_and_program_running()
        self.expect_runs_on(earlier)


if __name__ == "__main__":
    harness.main()
