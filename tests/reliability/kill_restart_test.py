"""Killed in the middle of work: the clip database survives SIGKILL at any moment.

Another program (xclip) writes texts of mixed sizes, 1 byte to 10 MB, most of them
small, one after another, each once the previous one is in the database. Meanwhile
the program is killed with SIGKILL at random moments, mostly while it works and
now and then while it is still starting, and started again from the same AppDir.
After every restart the test checks, with SQLite clients of its own:

- PRAGMA integrity_check is "ok";
- every row the test had read before a kill is still there, byte for byte;
- every row holds exactly one clip: each text names itself ("clip-<n>-<len>-" and a
  filler derived from n; the few texts too short for that come from a table of
  unique short texts), so a row whose content, title or size belongs to another
  clip, or is cut or torn, is found by its own content;
- option.ini still holds what the program wrote at its start.

The default run is sized for CI (1,000 clips and 30 kills, under a minute).
Environment:
  NORVESSA_RELIABILITY_LONG=1   10,000 clips and 300 kills (about 7 minutes)
  NORVESSA_RELIABILITY_SEED=N   replay the random sizes and kill moments of a run
                                (each run prints its seed)

Run as /usr/bin/python3 tests/reliability/kill_restart_test.py --program-dir BUILD/test-program
"""

import os
import random
import re
import signal
import sqlite3
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402

LONG = os.environ.get("NORVESSA_RELIABILITY_LONG") == "1"
CLIPS = 10000 if LONG else 1000
KILLS = 300 if LONG else 30
MIB = 1024 * 1024
# Clips of 10 MB, the largest size: the first comes early.
TEN_MB_CLIPS = (7, 257, 507, 757)
# At most this many clips of 1 MB or more in a run, so that reading the whole
# database after every restart stays quick in the long run too.
LARGE_CLIPS = 40

PREFIX = re.compile(rb"clip-(\d+)-(\d+)-")
# Short texts use none of the letters of "clip-", so they never look like a long one.
SHORT_ALPHABET = "ABDEFGHJKMNOQRSTUVWXYZ0123456789"


def filler(n):
    """A block of text that depends on n, with a line break in it."""
    block = "".join(chr(0x21 + (n * 31 + i * 17) % 94) for i in range(96))
    cut = 7 + n % 80
    return (block[:cut] + "\n" + block[cut:]).encode()


def long_text(n, length):
    head = b"clip-%d-%d-" % (n, length)
    body = filler(n)
    repeat = (length - len(head)) // len(body) + 1
    return (head + body * repeat)[:length]


class Clips:
    """The texts of one run, by clip number, and how to recognise any of them."""

    def __init__(self, rng):
        self.rng = rng
        self.sizes = {}
        self.short = {}        # short text -> n
        self.short_of = {}     # n -> short text
        self.cache = {}
        self.large = 0         # clips of 1 MB or more so far

    def choose_size(self, n):
        if n in TEN_MB_CLIPS:
            size = 10 * MIB
        else:
            r = self.rng.random()
            if r < 0.06:
                return self.rng.randint(1, 12)
            if r < 0.80:
                return self.rng.randint(13, 400)
            if r < 0.95:
                return int(400 * (64 * 1024 / 400) ** self.rng.random())
            if r < 0.99 or self.large >= LARGE_CLIPS:
                return int(64 * 1024 * 16 ** self.rng.random())
            size = int(MIB * 10 ** self.rng.random())
        self.large += 1
        return size

    def text(self, n):
        if n in self.cache:
            return self.cache[n]
        text = self.make(n)
        if len(text) < MIB:  # the large ones are made again when needed
            self.cache[n] = text
        return text

    def make(self, n):
        if n not in self.sizes:
            self.sizes[n] = self.choose_size(n)
        length = self.sizes[n]
        if length >= len(b"clip-%d-%d-" % (n, length)):
            return long_text(n, length)
        if n not in self.short_of:
            while True:
                t = "".join(self.rng.choice(SHORT_ALPHABET) for _ in range(length)).encode()
                if t not in self.short:
                    break
                length = self.sizes[n] = min(length + 1, 12)
            self.short[t] = n
            self.short_of[n] = t
        return self.short_of[n]

    def identify(self, content):
        """The clip number whose text this is exactly, or None."""
        m = PREFIX.match(content)
        if m:
            n, length = int(m.group(1)), int(m.group(2))
            if self.sizes.get(n) == length and self.text(n) == content:
                return n
            return None
        return self.short.get(content)

    def identify_by_title(self, title, size):
        """The clip number a row's title and size name (the title is the text's first
        40 bytes, so it carries the text's own name), or None."""
        m = PREFIX.match(title)
        n = int(m.group(1)) if m else self.short.get(title)
        if n is None or n not in self.sizes:
            return None
        text = self.text(n)
        return n if text[:40] == title and len(text) == size else None


def setUpModule():
    harness.start_session(accessibility=False)


def tearDownModule():
    harness.stop_session()


def connect(db_path):
    """A connection of the test's own: autocommit, so no read holds a lock longer
    than its query; read-write, so it can recover what a killed program left."""
    return sqlite3.connect(db_path, timeout=10, isolation_level=None)


class KillRestart(harness.TestCase):
    def setUp(self):
        super().setUp()
        self.seed = int(os.environ.get("NORVESSA_RELIABILITY_SEED", str(time.time_ns() % 1000000007)))
        print("seed %d (NORVESSA_RELIABILITY_SEED replays it)" % self.seed, flush=True)
        self.rng = random.Random(self.seed)
        self.clips = Clips(self.rng)
        # The AppDir every start of the program uses.
        self.app = self.session.program()
        self.program = None
        self.seen = {}           # ID -> clip number, for every row the test has read
        self.last_rowid = 0
        self.checked_rows = 0

    # ------------------------------------------------------------------ checks

    def check_row(self, row):
        """One row as read: (rowid, ID, Title, Creator, DataFormat, Size, type, content)."""
        rowid, clip_id, title, _creator, data_format, size, kind, content = row
        n = self.clips.identify(content)
        self.assertIsNotNone(n, "row ID %s holds a text that is no clip of this run: %r..."
                             % (clip_id, content[:60]))
        expected = self.clips.text(n)
        self.assertEqual(kind, "text", "row ID %s" % clip_id)
        self.assertEqual(data_format, 1, "row ID %s" % clip_id)
        self.assertEqual(size, len(expected), "row ID %s: Size of clip %d" % (clip_id, n))
        self.assertEqual(title.encode(), expected[:40], "row ID %s: Title of clip %d" % (clip_id, n))
        self.checked_rows += 1
        return n

    def read_rows(self, db, after_rowid=0):
        return db.execute(
            "select rowid, ID, Title, Creator, DataFormat, Size, typeof(Content), CAST(Content AS BLOB)"
            " from ClipsData where rowid > ? order by rowid", (after_rowid,))

    def poll_new_rows(self):
        """Reads the rows added since the last read, while the program works; returns
        their clip numbers. The read leaves the contents alone (the title names the
        clip): reading megabytes would hold the database long enough to make the
        program's next insert fail as locked. Contents are checked, byte for byte,
        after each restart, before the program is given more work."""
        found = []
        db = connect(self.app.db_path)
        try:
            rows = db.execute("select rowid, ID, Title, Size from ClipsData where rowid > ? order by rowid",
                              (self.last_rowid,)).fetchall()
        finally:
            db.close()
        for rowid, clip_id, title, size in rows:
            n = self.clips.identify_by_title(title.encode(), size)
            self.assertIsNotNone(n, "row ID %s has a title and size of no clip of this run: %r, %d"
                                 % (clip_id, title, size))
            self.seen.setdefault(clip_id, n)
            self.assertEqual(self.seen[clip_id], n, "ID %s changed its clip" % clip_id)
            self.last_rowid = rowid
            found.append(n)
        return found

    def verify_after_restart(self):
        self.assertEqual(harness.integrity(self.app.db_path), "ok")
        db = connect(self.app.db_path)
        try:
            present = {}
            previous_id = None
            for row in self.read_rows(db):
                n = self.check_row(row)
                clip_id = row[1]
                if previous_id is not None:
                    self.assertGreater(clip_id, previous_id, "IDs in insertion order")
                previous_id = clip_id
                present[clip_id] = n
                self.last_rowid = max(self.last_rowid, row[0])
        finally:
            db.close()
        for clip_id, n in self.seen.items():
            self.assertIn(clip_id, present, "row ID %d (clip %d) was read before a kill and is gone"
                          % (clip_id, n))
            self.assertEqual(present[clip_id], n)
        self.seen.update(present)
        # The start writes FirstUse=0 through a temporary file renamed over the old
        # one: a kill leaves the old file or the new one, never a broken one.
        with open(self.app.ini_path, "rb") as f:
            ini = f.read()
        self.assertIn(b"[Others]", ini)
        self.assertRegex(ini, rb"(?m)^FirstUse=0\r?$")

    # ------------------------------------------------------------------- run

    def start(self):
        self.program = self.app.twin().start()

    def kill_later(self, delay):
        timer = threading.Timer(delay, self.program.proc.send_signal, (signal.SIGKILL,))
        timer.start()
        return timer

    def write(self, text):
        """Another program copying the text: an xclip that holds it until the next one."""
        return self.session.copy_text(text, target=None, wait=False)

    def write_next(self):
        self.n += 1
        self.text = self.clips.text(self.n)
        self.writer_process = self.write(self.text)
        self.waiting_since = time.monotonic()

    def after_kill(self):
        self.figures["kills"] += 1
        self.figures["hot journals"] += os.path.exists(self.app.db_path + "-journal")
        if self.n not in self.captured and self.session.read_clipboard(timeout=5) != self.text:
            # xclip feeds a large text in pieces to one reader at a time and waits
            # for ever for a reader that was killed in the middle. Such a writer
            # answers no one; another xclip takes its place.
            self.writer_process.kill()
            self.writer_process = self.write(self.text)
            self.figures["hung writers"] += 1

    def work_until_killed(self, mode):
        """Writes clips one after another, each once the previous one is stored,
        until the program is killed (or the run is complete)."""
        timer = None
        if mode == "any time":
            timer = self.kill_later(self.rng.uniform(0.02, 1.5))
        # Otherwise right after a new clip is written, while the program reads it
        # from the clipboard or stores it: the k-th one, or the next large one
        # (storing that takes long enough to be hit often).
        kill_at_write = self.rng.randint(1, 40)
        kill_at_large = self.rng.random() < 0.5
        writes = 0
        self.waiting_since = time.monotonic()
        try:
            while self.program.alive() and not self.complete():
                if self.n in self.captured or time.monotonic() - self.waiting_since > 60:
                    if self.n not in self.captured:
                        on_clipboard = self.session.read_clipboard(timeout=5)
                        self.lost.append("clip %d (%d bytes): its xclip %s, the clipboard holds %s, windows %s"
                                         % (self.n, len(self.text),
                                            "runs" if self.writer_process.poll() is None else "ended",
                                            "it" if on_clipboard == self.text else repr((on_clipboard or b"")[:40]),
                                            self.program.visible_titles()))
                    self.write_next()
                    writes += 1
                    if mode == "capturing" and timer is None and (
                            len(self.text) >= 256 * 1024 if kill_at_large else writes == kill_at_write):
                        timer = self.kill_later(self.rng.uniform(0.0, 0.02 + len(self.text) / (100 * MIB)))
                elif self.writer_process.poll() is not None:
                    # Its writer is gone: the same text once more, from a new one.
                    self.writer_process = self.write(self.text)
                    self.figures["writers ended"] += 1
                elif time.monotonic() - self.waiting_since > 10 and len(self.program.dialogs()) > self.boxes:
                    # The program reported an error for this clip (a read that
                    # timed out on a loaded machine, say) and left it: a user
                    # would copy it again.
                    self.boxes = len(self.program.dialogs())
                    self.writer_process = self.write(self.text)
                    self.waiting_since = time.monotonic()
                    self.figures["after an error box"] += 1
                time.sleep(0.004)
                self.captured.update(self.poll_new_rows())
        finally:
            if timer is not None:
                timer.cancel()

    def complete(self):
        return len(self.captured) >= CLIPS and self.figures["kills"] >= KILLS

    def test_sigkill_at_random_moments_loses_no_committed_clip(self):
        self.figures = dict.fromkeys(["kills", "while starting", "right after a write", "hot journals",
                                      "writers ended", "hung writers", "after an error box"], 0)
        self.captured = set()
        self.lost = []
        self.n = 0
        started = time.monotonic()
        self.write_next()
        while not self.complete():
            self.start()
            mode = self.rng.choice(["starting", "any time", "any time", "capturing", "capturing", "capturing"])
            if mode == "starting":
                # While starting: loading the list, or storing the clip that waited
                # on the clipboard.
                time.sleep(self.rng.uniform(0.0, 0.25))
                if self.program.kill(signal.SIGKILL):
                    self.figures["while starting"] += 1
                    self.after_kill()
                    continue
            self.program.main_window(timeout=30)
            self.boxes = 0
            self.verify_after_restart()
            self.captured.update(self.seen.values())
            self.work_until_killed(mode)
            if self.program.alive():
                break
            self.program.proc.wait()
            self.assertEqual(self.program.proc.returncode, -signal.SIGKILL,
                             "the program ended by itself; its output:\n%s" % self.program.log())
            self.figures["right after a write"] += mode == "capturing"
            self.after_kill()
            if LONG and self.figures["kills"] % 25 == 0:
                print("... %d kills, %d clips, %.0f s" % (self.figures["kills"], len(self.captured),
                                                         time.monotonic() - started), flush=True)
        # One more start after the last kill, and the checks once more.
        if not self.program.alive():
            self.start()
            self.program.main_window(timeout=30)
        self.verify_after_restart()
        self.captured.update(self.seen.values())
        f = self.figures
        stored_twice = len(self.seen) - len(set(self.seen.values()))
        sizes = [self.clips.sizes[c] for c in self.captured]
        print("kills survived: %d (%d while starting, %d right after a clip was written); %d left a hot journal"
              % (f["kills"], f["while starting"], f["right after a write"], f["hot journals"]))
        print("clips captured: %d of %d written (written again: %d after their xclip ended, %d after it"
              " hung, %d after an error box); rows in the database: %d (%d clips stored twice); row checks: %d;"
              " largest clip %d bytes; %d clips of 1 MB or more; %.1f MB in all; error boxes on screen at the"
              " end: %d; %.0f s"
              % (len(self.captured), self.n, f["writers ended"], f["hung writers"], f["after an error box"],
                 len(self.seen), stored_twice,
                 self.checked_rows, max(sizes), sum(s >= MIB for s in sizes), sum(sizes) / MIB,
                 len(self.program.dialogs()), time.monotonic() - started), flush=True)
        self.assertGreaterEqual(f["kills"], KILLS)
        self.assertGreaterEqual(len(self.captured), CLIPS)
        self.assertEqual(self.lost, [], "clips never stored although the program ran for a minute with them"
                         " on the clipboard")


if __name__ == "__main__":
    harness.main()
