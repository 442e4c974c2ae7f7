"""Start-up: the single-instance guard, the database probe and where the
program finds its files."""

import os
import shutil
import signal
import sqlite3
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402
import mounts  # noqa: E402


def setUpModule():
    mounts.private()
    harness.start_session(openbox=True, trayer=True)


def tearDownModule():
    harness.stop_session()


def tree(folder):
    """Every file below folder with its bytes and modification time."""
    out = {}
    for dirpath, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(dirpath, name)
            with open(path, "rb") as f:
                out[os.path.relpath(path, folder)] = (f.read(), os.stat(path).st_mtime_ns)
    return out


class StartupTest(harness.TestCase):

    def press_ok(self, program, title):
        window = self.atspi.window(program.app(), title)
        self.atspi.press(self.atspi.find(window, "push button", "OK"))
        self.assertEqual(program.wait_exit(), 0)

    def test_second_copy_shows_only_the_warning_and_leaves_the_first_alone(self):
        first = self.start()
        first.main_window()
        harness.wait_for(lambda: (first.ini() or {}).get("others", {}).get("firstuse") == "0",
                         "the first copy to finish reading its settings")
        before = tree(first.appdir)
        self.assertIn("option.ini", before)

        second = first.twin().start()
        second.wait_window("Warning")
        self.assertEqual(second.visible_titles(), ["Warning"])
        self.assertIn("The Norvessa software is already running.",
                      self.atspi.texts(self.atspi.window(second.app(), "Warning")))
        self.assertEqual(len(self.session.tray_icons()), 1, "the second copy must not add a tray icon")

        self.press_ok(second, "Warning")
        self.assertEqual(tree(first.appdir), before)
        self.assertTrue(first.alive())
        first.main_window()

    def test_missing_database_shows_its_window_and_creates_nothing(self):
        program = self.start(database=False)
        before = tree(program.appdir)
        program.wait_window("lk ")
        self.assertEqual(program.visible_titles(), ["lk "])
        texts = self.atspi.texts(self.atspi.window(program.app(), "lk "))
        self.assertIn("The database of Norvessa software hasn't been found.", texts)
        self.assertIn("Please reinstall the software or recover the database.", texts)

        # The guard is held while the window shows: a copy started now is turned away.
        twin = program.twin().start()
        twin.wait_window("Warning")
        self.press_ok(twin, "Warning")

        self.press_ok(program, "lk ")
        self.assertEqual(tree(program.appdir), before)
        self.assertFalse(os.path.exists(program.db_path))
        self.assertFalse(os.path.exists(program.ini_path))

    def test_a_database_of_another_user_is_refused_by_name(self):
        # A portable folder others may write to, whose database leads to a file
        # another user owns and everyone may write: clips stored there are theirs.
        theirs = os.path.join(self.tmp, "theirs.db")
        shutil.copy(os.path.join(harness.program_dir(), "ClipsData.db"), theirs)
        try:
            os.chown(theirs, 65534, 65534)
        except PermissionError:
            self.skipTest("only root can hand a file to another user")
        os.chmod(theirs, 0o666)
        program = self.session.program(database=False)
        os.symlink(theirs, program.db_path)
        before = tree(self.tmp)
        program.start()

        program.wait_dialog()
        texts = self.atspi.box_texts(program.pid)
        self.assertTrue(any(program.db_path in t and "another user" in t for t in texts), texts)
        self.assertEqual(program.close_dialogs(), 1)
        self.assertNotEqual(program.wait_exit(), 0)
        self.assertEqual(tree(self.tmp), before, "nothing is written beside or into their file")
        self.assertFalse(os.path.exists(theirs + ".lock"))

        listed = program.command("list")
        self.assertEqual(listed.returncode, 1)
        self.assertIn(b"another user", listed.stderr)

    def test_a_read_only_folder_lists_its_clips_and_says_once_that_none_are_stored(self):
        # As a run leaves it: the database in write-ahead-log mode, whose index
        # SQLite cannot make in a read-only folder.
        db = os.path.join(self.tmp, "clips.db")
        clips = [(1, "first of three"), (2, "second of three"), (3, "third of three")]
        harness.make_database(db, clips)
        con = sqlite3.connect(db)
        con.execute("PRAGMA journal_mode = WAL")
        con.close()
        program = self.session.program(option_ini="[Others]\nFirstUse=0\n", database=db)
        mounts.Mounts(self).read_only(program.appdir)
        before = tree(program.appdir)
        program.start()

        program.wait_dialog()
        notice = ("The clip list cannot be written (%s: Read-only file system): its clips are listed and can "
                  "be retrieved, but new clips are not stored" % program.appdir)
        self.assertIn(notice, self.atspi.box_texts(program.pid))
        program.close_dialogs()  # (and the one of option.ini beside it)
        program.main_window()
        app = program.app()
        self.atspi.wait_panel(app, 0, "Clips: 3")
        self.assertEqual(self.atspi.titles(self.atspi.clip_table(app)), [t for _, t in reversed(clips)])

        # A copy is refused without another box; a clip is put back, and the
        # command line reads the folder too.
        self.session.copy_text("copied onto a read-only folder")
        self.assertEqual(program.command("copy", "2").returncode, 0)
        harness.wait_for(lambda: self.session.read_clipboard() == b"second of three", "clip 2 on the clipboard")
        listed = program.command("list")
        self.assertEqual((listed.returncode, listed.stdout.decode().splitlines()),
                         (0, ["3\ttext\tthird of three", "2\ttext\tsecond of three", "1\ttext\tfirst of three"]),
                         listed.stderr)
        added = program.command("add", input=b"added onto a read-only folder")
        self.assertEqual(added.returncode, 1)
        self.assertIn(notice.encode(), added.stderr)
        time.sleep(1)
        self.assertEqual(program.dialogs(), [])
        self.assertEqual(self.atspi.status_panels(app)[0], "Clips: 3")
        self.assertEqual(tree(program.appdir), before)

    def test_started_from_another_folder_it_uses_the_files_beside_the_executable(self):
        # Decoys in the working directory: a database and settings the program must not use.
        elsewhere = os.path.join(self.tmp, "elsewhere")
        os.makedirs(elsewhere)
        shutil.copy(os.path.join(harness.program_dir(), "ClipsData.db"), elsewhere)
        with open(os.path.join(elsewhere, "option.ini"), "w") as f:
            f.write("[Capture]\nEnableCapture=0\n")
        decoys = tree(elsewhere)

        program = self.start(cwd=elsewhere)
        program.main_window()
        self.session.copy_text("copied while started elsewhere")
        rows = program.wait_rows(lambda rows: len(rows) == 1, "the clip in the database beside the executable")
        self.assertEqual(rows[0]["Content"], "copied while started elsewhere")
        self.assertEqual(program.ini()["others"]["firstuse"], "0")
        self.assertEqual(tree(elsewhere), decoys)

    def test_a_copy_killed_hard_does_not_block_the_next_one(self):
        first = self.start()
        first.main_window()
        first.kill(signal.SIGKILL)
        first.wait_exit()

        second = first.twin().start()
        second.main_window()
        self.assertNotIn("Warning", second.visible_titles())
        self.atspi.wait_panel(second.app(), 1, "Capturing")


if __name__ == "__main__":
    harness.main()
