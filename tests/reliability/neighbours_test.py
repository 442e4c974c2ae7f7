"""The clip database among the other things on a desktop, with the whole
program on a real X server: another process holding the file while clips
arrive (the sqlite3 shell in a read transaction, or writing), a disk that fills
up, a file from elsewhere whose IDs are not in insert order, a restore offered a
file with a trigger in it.

What the user must be able to trust in each: a clip listed is a clip stored
(the count in the status bar is the number of rows), and nothing that could be
stored is lost.

Every clip is offered by a selection owner of the test's own that reports the
program's request for the text, so a clip counts as offered only once the
program has read it.

Environment: SELECTION_OWNER, the helper of tests/support (set by CTest).
"""

import os
import re
import shutil
import sqlite3
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402
import mounts  # noqa: E402

OWNER = os.environ.get("SELECTION_OWNER", "")
CONTENT_TARGETS = ("UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT", "text/plain")


def setUpModule():
    mounts.private()
    harness.start_session()


def tearDownModule():
    harness.stop_session()


class Holder:
    """The sqlite3 shell, another process, holding the database: in a read
    transaction (a backup or sync tool reading it), or with the write lock."""

    def __init__(self, path, kind):
        self.proc = subprocess.Popen(["sqlite3", path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True, bufsize=1)
        begin = "BEGIN;\nselect count(*) from ClipsData;\n" if kind == "reader" else "BEGIN IMMEDIATE;\n"
        self.proc.stdin.write(begin + "select 'held';\n")
        line = ""
        while line.strip() != "held":
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("the sqlite3 shell ended before it held the database")

    def release(self):
        self.proc.stdin.write("ROLLBACK;\n")
        self.proc.stdin.close()
        out = self.proc.stdout.read()
        self.proc.wait(10)
        return out.strip()


class Neighbours(harness.TestCase):

    def setUp(self):
        super().setUp()
        if not OWNER:
            self.skipTest("SELECTION_OWNER is not set")
        self.mounts = mounts.Mounts(self)

    # clips -----------------------------------------------------------------------

    def offer(self, text, timeout=harness.TIMEOUT):
        """Offers `text` on the clipboard and returns once the program has asked
        for it (its content, not only the list of targets)."""
        proc = self.session.owner([OWNER, "text", text])
        self.session.output_line(proc, lambda line: line.startswith("request ") and line.split()[1] in CONTENT_TARGETS,
                                 "request for the content of %r" % text, timeout)

    def contents(self, program):
        con = sqlite3.connect("file:%s?mode=ro" % program.db_path, uri=True, timeout=5)
        try:
            return [(i, c) for i, c in con.execute("select ID, Content from ClipsData where ID < 1000 "
                                                   "order by rowid")]
        finally:
            con.close()

    # what the window says ----------------------------------------------------------

    def listed_count(self, program):
        text = self.atspi.status_panels(program.app())[0]
        match = re.fullmatch(r"Clips: (\d+)", text)
        self.assertIsNotNone(match, text)
        return int(match.group(1))

    def expect_listed_is_stored(self, program):
        """The count shown is never ahead of the table: read first, then the rows."""
        listed = self.listed_count(program)
        stored = len(self.contents(program))
        self.assertLessEqual(listed, stored, "a clip is listed that is not stored")
        return listed

    def wait_listed_equals_stored(self, program, rows):
        harness.wait_for(lambda: len(self.contents(program)) == rows and self.listed_count(program) == rows,
                         "%d clips stored and listed" % rows, timeout=30,
                         context=lambda: "stored %d, listed %d\n%s" % (
                             len(self.contents(program)), self.listed_count(program), program.log()))

    def error_boxes(self, program):
        """The error boxes on screen: the program's shown windows but its main window."""
        main = program.main_window()
        return [w for w in self.session.visible_windows(None, program.pid) if w != main]

    # the tests ---------------------------------------------------------------------

    def test_another_process_holding_the_database_while_clips_arrive(self):
        cases = [("reader", 0.4), ("reader", 3.0), ("writer", 0.4), ("writer", 3.0)]
        for kind, hold in cases:
            with self.subTest(kind=kind, hold=hold):
                db = os.path.join(self.tmp, "held.db")
                harness.make_database(db, [(1, "before")])
                program = self.start(database=db)
                program.main_window()
                self.atspi.wait_panel(program.app(), 0, "Clips: 1")

                holder = Holder(program.db_path, kind)
                held = time.monotonic()
                offered = []
                try:
                    # Clips arrive for as long as the file is held, at least two.
                    while len(offered) < 2 or time.monotonic() - held < hold:
                        text = "%s %.1f s clip %d" % (kind, hold, len(offered) + 1)
                        self.offer(text)
                        offered.append(text)
                        self.expect_listed_is_stored(program)
                    still_held = time.monotonic() - held
                finally:
                    self.assertEqual(holder.release(), "")
                print("%s holding %.1f s: %d clips offered while it held the file for %.1f s"
                      % (kind, hold, len(offered), still_held))

                self.wait_listed_equals_stored(program, 1 + len(offered))
                self.assertEqual(self.contents(program), [(1, "before")] + list(enumerate(offered, start=2)))
                self.assertEqual(self.error_boxes(program), [])
                self.assertEqual(self.atspi.titles(self.atspi.clip_table(program.app()))[0], offered[-1])
                self._end_programs()

    def test_a_full_disk_while_30_clips_arrive(self):
        # The program folder on a disk of its own, a little larger than the program.
        disk = os.path.join(self.tmp, "disk")
        os.mkdir(disk)
        size = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(harness.program_dir()) for f in fs)
        self.mounts.small_disk(disk, size // 2 ** 20 + 4)
        appdir = os.path.join(disk, "Norvessa")
        shutil.copytree(harness.program_dir(), appdir, symlinks=True, ignore=shutil.ignore_patterns(".*.new"))
        harness.make_database(os.path.join(appdir, "ClipsData.db"), [(1, "before the disk filled up")])
        program = self.session.program(appdir=appdir).start()
        program.main_window()
        self.atspi.wait_panel(program.app(), 0, "Clips: 1")

        # Filled to the last byte by a file of the test's own.
        filler = os.path.join(disk, "filler")
        fd = os.open(filler, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        block = b"x" * 65536
        while block:
            try:
                os.write(fd, block)
            except OSError:
                block = block[:len(block) // 2]
        os.close(fd)
        self.assertEqual(shutil.disk_usage(disk).free, 0)

        offered = []
        most_boxes = 0
        for n in range(1, 31):
            text = "clip %d on a full disk %s" % (n, "abcdefghij" * (n * 40))
            self.offer(text)
            offered.append(text)
            self.expect_listed_is_stored(program)
            most_boxes = max(most_boxes, len(self.error_boxes(program)))
        box_texts = [t for w in self.atspi.children(program.app()) if self.atspi.showing(w)
                     for t in self.atspi.texts(w) if "SQLite Error" in t]
        self.assertEqual(box_texts, ["SQLite Error 13 - database or disk is full: the clip waits to be stored "
                                     "until there is room"])
        self.assertEqual(most_boxes, 1)
        self.assertEqual(self.contents(program), [(1, "before the disk filled up")])

        # Room again: every clip that waited is stored, in order, and listed.
        os.remove(filler)
        self.wait_listed_equals_stored(program, 31)
        self.assertEqual(self.contents(program),
                         [(1, "before the disk filled up")] + list(enumerate(offered, start=2)))
        self.assertEqual(len(self.error_boxes(program)), 1)
        self.assertTrue(program.alive())

    def test_a_file_whose_ids_are_not_in_insert_order_takes_the_next_capture(self):
        # A foreign or hand-edited file: the newest row does not hold the largest ID.
        db = os.path.join(self.tmp, "unordered.db")
        harness.make_database(db, [(7, "seven, inserted first"), (3, "three"), (5, "five, inserted last")])
        program = self.start(database=db)
        program.main_window()
        self.atspi.wait_panel(program.app(), 0, "Clips: 3")
        for n, text in ((8, "the next capture"), (9, "and the one after it")):
            self.offer(text)
            self.wait_listed_equals_stored(program, n - 4)
            self.assertEqual(self.contents(program)[-1], (n, text))
        self.assertEqual(self.error_boxes(program), [])
        self.assertEqual(self.atspi.titles(self.atspi.clip_table(program.app()))[:2],
                         ["and the one after it", "the next capture"])


if __name__ == "__main__":
    harness.main()
