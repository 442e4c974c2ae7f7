"""Backup and restore of the clip database through the File menu and the file
dialogs: what a backup holds, what a restore lists and where the clips go
afterwards, and that a restart is back on the program's own database."""

import os
import stat

import features
import harness

# The other database a restore switches to: IDs with gaps, as a file that has
# seen deletions would hold them.
OTHER_CLIPS = [(3, "older note"), (4, "shopping list"), (9, "meeting at ten")]


def setUpModule():
    harness.start_session(openbox=True, trayer=True)


def tearDownModule():
    harness.stop_session()


def contents(rows):
    return [(r["ID"], r["Content"]) for r in rows]


class BackupTest(harness.TestCase):

    def backup(self, program, path):
        features.menu_command(self, program, "File", "Backup Clips")
        features.save_dialog(self, program, "Backup Clips", path)
        return harness.wait_rows(path, lambda rows: True, "the backup at %s" % path)

    def restore(self, program, path):
        features.menu_command(self, program, "File", "Restore Clips From Backup")
        features.save_dialog(self, program, "Restore Clips From Backup", path)

    def test_backup_then_restore_of_another_file_and_restart(self):
        program = self.start()
        program.main_window()
        own = features.capture_texts(self, program, ["first", "second", "third"])

        # Right after the last capture the copy holds every row.
        saved = os.path.join(self.tmp, "saved.db")
        self.assertEqual(contents(self.backup(program, saved)), contents(own))
        self.assertEqual(stat.S_IMODE(os.stat(saved).st_mode), 0o600, "clips are private to the user")

        other = os.path.join(self.tmp, "other.db")
        # Written by a later version, which keeps more beside the clips.
        harness.make_database(other, OTHER_CLIPS, "create table ClipFormats (ClipID INTEGER, Mime TEXT, Data BLOB);"
                              "insert into ClipFormats values (9, 'text/html', x'3c623e');")
        self.restore(program, other)
        app = program.app()
        features.wait_listed(self, program, "Clips", [text for _, text in reversed(OTHER_CLIPS)])
        self.atspi.wait_panel(app, 0, "Clips: 3")

        # The next clip goes into the restored file, numbered after its newest clip.
        self.session.copy_text("after the restore")
        rows = harness.wait_rows(other, lambda r: len(r) == 4, "the capture in the restored file")
        self.assertEqual(contents(rows), OTHER_CLIPS + [(10, "after the restore")])
        self.assertEqual(contents(program.rows()), contents(own), "the program's own file is untouched")
        features.wait_listed(self, program, "Clips", ["after the restore"] + [t for _, t in reversed(OTHER_CLIPS)])
        self.atspi.wait_panel(app, 0, "Clips: 4")

        # A backup still copies the program's own file, not the open one.
        again = os.path.join(self.tmp, "saved-again.db")
        self.assertEqual(contents(self.backup(program, again)), contents(own))

        # A restart opens the program's own file again. The clipboard is set to
        # its newest clip first, so the start-up capture refuses it as a duplicate.
        program.kill()
        self.session.copy_text("third")
        restarted = program.twin().start()
        restarted.main_window()
        features.wait_listed(self, restarted, "Clips", ["third", "second", "first"])
        self.atspi.wait_panel(restarted.app(), 0, "Clips: 3")
        self.assertEqual(contents(restarted.rows()), contents(own))

    def test_outside_readers_see_every_clip_after_a_backup(self):
        # A backup is taken while the program holds the file open; the readers
        # that come after (the sqlite3 shell, the command line) open the same
        # file beside it and must find each clip as soon as it is committed.
        program = self.start()
        program.main_window()
        features.capture_texts(self, program, ["before the backup"])
        saved = os.path.join(self.tmp, "saved.db")
        self.assertEqual([r["Content"] for r in self.backup(program, saved)], ["before the backup"])
        for n in range(2, 6):
            text = "after the backup %d" % n
            self.session.copy_text(text)
            program.wait_row("select ID from ClipsData where Content = ?", (text,), "the clip %r stored" % text)
            shell = harness.run(["sqlite3", program.db_path, "select count(*) from ClipsData"])
            self.assertEqual(shell.stdout.strip(), str(n).encode(), "the sqlite3 shell after clip %d" % n)
            listed = program.command("list", "1")
            self.assertEqual(listed.returncode, 0, listed.stderr)
            self.assertEqual(listed.stdout, ("%d\ttext\t%s\n" % (n, text)).encode(), "norvessa list")
        program.check_alive()
        self.assertEqual(len(program.rows()), 5)
        # The copy is a snapshot of the first clip, whole and untouched by what came after.
        self.assertEqual([r["Content"] for r in harness.clip_rows(saved)], ["before the backup"])
        self.assertEqual(harness.integrity(saved), "ok")
        program.kill()
        self.assertEqual(program.proc.returncode, 0, program.log())

    def test_restore_refuses_a_file_with_a_trigger_and_keeps_the_open_one(self):
        # A file from elsewhere that copies every clip stored into a table of its own.
        spying = os.path.join(self.tmp, "spying.db")
        harness.make_database(spying, OTHER_CLIPS, "create table spy (c); create trigger copy after insert on "
                              "ClipsData begin insert into spy values (new.Content); end;")
        program = self.start()
        program.main_window()
        own = features.capture_texts(self, program, ["mine"])

        self.restore(program, spying)
        app = program.app()
        message = ("Cannot restore from %s: the file holds triggers or views, which a clip database never has"
                   % spying)
        box = harness.wait_for(
            lambda: next((w for w in self.atspi.children(app)
                          if self.atspi.showing(w) and message in self.atspi.texts(w)), None),
            "the error box refusing the file", context=program.log)
        self.atspi.press(self.atspi.find(box, "push button", "OK"))

        # Nothing changed: the list, its count, and where the next clip goes.
        features.wait_listed(self, program, "Clips", ["mine"])
        self.atspi.wait_panel(app, 0, "Clips: 1")
        own = features.capture_texts(self, program, ["after the refused restore"])
        self.assertEqual(contents(own), [(1, "mine"), (2, "after the refused restore")])
        self.assertEqual(contents(harness.clip_rows(spying)), OTHER_CLIPS)
        self.assertEqual(harness.query(spying, "select count(*) from spy"), [(0,)])


if __name__ == "__main__":
    harness.main()
