"""A burst of clipboard changes: the last change is never lost.

Other programs change the clipboard about 1,000 times a second, each change from a
process of its own: forked writers (clipboard_burst write), and xclip processes
started as fast as this test can start them. The program cannot and need not keep
every change of a burst (it reads what the clipboard holds when it gets to a
notification), but once the burst is over the newest clip in its database must be
exactly what the clipboard holds, read by another client with xclip -o. The rate is
measured by an X client of its own that counts the owner changes (XFixes) and is
printed with the number of changes the program kept.

Environment:
  NORVESSA_RELIABILITY_LONG=1   ten bursts of 10,000 forked changes and five of
                                1,000 xclips (under 2 minutes) instead of three and
                                one of 1,000 (a few seconds)
  CLIPBOARD_BURST               the helper of this folder (set by CTest)
"""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402

LONG = os.environ.get("NORVESSA_RELIABILITY_LONG") == "1"
HELPER = os.environ.get("CLIPBOARD_BURST", "")
FORKED_BURSTS, FORKED_CHANGES = (10, 10000) if LONG else (3, 1000)
XCLIP_BURSTS = 5 if LONG else 1
XCLIP_CHANGES = 1000
RATE = 1000


session = None


def setUpModule():
    global session
    session = harness.start_session(accessibility=False)


def tearDownModule():
    harness.stop_session()


class ChangeCounter:
    """Counts the clipboard's owner changes while it runs."""

    def __init__(self, session):
        self.process = subprocess.Popen([HELPER, "watch"], env=session.env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "watching":
            raise RuntimeError("the change counter did not start")

    def finish(self):
        """(changes, milliseconds from the first to the last)."""
        self.process.stdin.close()
        out = self.process.stdout.read()
        self.process.stdout.close()
        self.process.wait(timeout=30)
        m = re.match(r"changes (\d+) (\d+)", out)
        return int(m.group(1)), int(m.group(2))


class Burst(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.isfile(HELPER):
            raise RuntimeError("CLIPBOARD_BURST does not name the clipboard_burst helper")
        cls.session = session
        cls.program = cls.session.program().start()
        cls.program.main_window(timeout=30)
        # Writers are ended only after the program: the last one of each burst
        # leaves when the next burst takes over, as a normal program would. (One
        # ended while the program still reads from it is another test's matter.)
        # The xclips are the session's, ended when it stops.
        cls.writers = []

    @classmethod
    def tearDownClass(cls):
        cls.program.kill()
        for w in cls.writers:
            w.stdin.close()
            if w.poll() is None:
                w.kill()
            w.wait(timeout=60)
            w.stdout.close()

    def newest(self):
        return (self.program.query("select ID, CAST(Content AS BLOB) from ClipsData order by rowid desc limit 1")
                or [None])[0]

    def rows_since(self, clip_id):
        return self.program.query("select ID, CAST(Content AS BLOB) from ClipsData where ID > ? order by rowid",
                                  (clip_id,))

    def check_after_burst(self, prefix, count, before_id, changes, span_ms, kind):
        final = self.session.read_clipboard(timeout=30)
        self.assertIsNotNone(final, "nobody holds the clipboard after the burst")
        self.assertTrue(final.startswith(prefix + b"-"), final[:60])
        # The program may still be working through the notifications of the burst.
        harness.wait_for(lambda: (self.newest() or (0, b""))[1] == final or not self.program.alive(),
                         "the newest clip to be %r (it is %r)" % (final, (self.newest() or (0, b""))[1]), 60)
        self.assertTrue(self.program.alive(), self.program.log())
        self.assertEqual(harness.integrity(self.program.db_path), "ok")
        kept = self.rows_since(before_id)
        ids = [r[0] for r in kept]
        self.assertEqual(ids, sorted(set(ids)))
        pattern = re.compile(re.escape(prefix) + rb"-(\d+)")
        for _, content in kept:
            m = pattern.fullmatch(content)
            self.assertIsNotNone(m, "a clip that no writer of this burst wrote: %r" % content[:60])
            self.assertLess(int(m.group(1)), count)
        rate = (changes - 1) * 1000.0 / span_ms if span_ms else float("inf")
        # The rate is reported, not asserted: a loaded machine starts writers more
        # slowly, and the last change must survive at any rate.
        print("%s burst: %d changes in %d ms (%.0f a second), %d clips kept, the newest is the last"
              " change %r; error boxes on screen: %d"
              % (kind, changes, span_ms, rate, len(kept), final, len(self.program.dialogs())), flush=True)

    def test_forked_writers_at_1000_a_second(self):
        for b in range(FORKED_BURSTS):
            prefix = b"forked%d" % b
            before = (self.newest() or (0, b""))[0]
            counter = ChangeCounter(self.session)
            writers = subprocess.Popen([HELPER, "write", str(FORKED_CHANGES), str(RATE), prefix.decode()],
                                       env=self.session.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            self.writers.append(writers)
            word, written, _, failed = writers.stdout.readline().split()
            self.assertEqual((word, int(written), int(failed)), ("written", FORKED_CHANGES, 0))
            changes, span = counter.finish()
            self.assertEqual(changes, FORKED_CHANGES)
            self.check_after_burst(prefix, FORKED_CHANGES, before, changes, span, "forked")

    def test_xclip_processes_as_fast_as_they_start(self):
        for b in range(XCLIP_BURSTS):
            prefix = b"xclip%d" % b
            before = (self.newest() or (0, b""))[0]
            counter = ChangeCounter(self.session)
            processes = [self.session.copy_text(prefix + b"-%d" % i, target=None, wait=False)
                         for i in range(XCLIP_CHANGES)]
            # Each xclip ends when the next takes over; the last one stays.
            harness.wait_for(lambda: sum(p.poll() is None for p in processes) <= 1, "all but the last xclip to end",
                             60)
            changes, span = counter.finish()
            self.check_after_burst(prefix, XCLIP_CHANGES, before, changes, span, "xclip")


if __name__ == "__main__":
    harness.main()
