"""One copy per database, whatever the environment it is started from: with
XDG_RUNTIME_DIR and without it (su, ssh -X, startx without logind), and with
the fallback folder /tmp/norvessa-UID planted by someone else.

The fallback folder is a fixed path outside the session, so the whole test
runs in a mount namespace of its own with a /tmp of its own: nothing planted
here is seen by any other program on the machine, and no other program's
folder is seen here. A program folder given below /tmp (a checkout there) is
copied out of it first, to a folder of /var/tmp that the test removes.
"""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402
import mounts  # noqa: E402

WITH_RUNTIME = {}
WITHOUT_RUNTIME = {"XDG_RUNTIME_DIR": None}
FALLBACK = "/tmp/norvessa-%d" % os.getuid()


def remove_fallback():
    if os.path.islink(FALLBACK) or os.path.isfile(FALLBACK):
        os.remove(FALLBACK)
    elif os.path.isdir(FALLBACK):
        shutil.rmtree(FALLBACK)


_copied_program = None


def setUpModule():
    global _copied_program
    why = mounts.private()
    if why:
        raise unittest.SkipTest("no private mounts here: " + why)
    if os.path.commonpath([harness.program_dir(), "/tmp"]) == "/tmp":
        _copied_program = tempfile.mkdtemp(prefix="norvessa-instances-", dir="/var/tmp")
        target = os.path.join(_copied_program, "program")
        shutil.copytree(harness.program_dir(), target, symlinks=True)
        harness._program_dir = target
    # Before the session, so its X server, buses and programs all live in this /tmp.
    mounts.small_disk("/tmp", 512)
    harness.start_session(openbox=True, trayer=True)


def tearDownModule():
    harness.stop_session()
    mounts.unmount("/tmp")
    if _copied_program:
        shutil.rmtree(_copied_program, ignore_errors=True)


class InstancesTest(harness.TestCase):

    def press_ok(self, program, title):
        window = self.atspi.window(program.app(), title)
        self.atspi.press(self.atspi.find(window, "push button", "OK"))
        self.assertEqual(program.wait_exit(), 0)

    def expect_turned_away(self, first, second_env):
        second = first.twin().start(env=second_env)
        second.wait_window("Warning")
        self.assertEqual(second.visible_titles(), ["Warning"])
        self.assertEqual(len(self.session.tray_icons()), 1, "the second copy must not add a tray icon")
        self.press_ok(second, "Warning")
        self.assertTrue(first.alive())

    def test_a_copy_started_with_another_runtime_folder_is_turned_away(self):
        for name, first_env, second_env in (("with, then without", WITH_RUNTIME, WITHOUT_RUNTIME),
                                            ("without, then with", WITHOUT_RUNTIME, WITH_RUNTIME)):
            with self.subTest(name):
                try:
                    first = self.session.program().start(env=first_env)
                    first.main_window()
                    first.tray_icon()
                    self.expect_turned_away(first, second_env)
                    # One copy captures: one copy gives one row.
                    self.session.copy_text("copied once, " + name)
                    first.wait_rows(lambda rows: len(rows) == 1, "the one clip")
                finally:
                    self._end_programs()

    def test_a_planted_fallback_folder_keeps_neither_a_second_copy_nor_the_reason_from_the_user(self):
        target = os.path.join(self.tmp, "planted-target")
        os.makedirs(target, mode=0o700)

        def open_folder():
            os.mkdir(FALLBACK)
            os.chmod(FALLBACK, 0o777)

        def symlink():
            os.symlink(target, FALLBACK)

        def plain_file():
            with open(FALLBACK, "w") as f:
                f.write("planted")

        for plant, why in ((open_folder, "may be written by other users (mode 0777)"),
                           (symlink, "is a symbolic link"),
                           (plain_file, "is not a folder")):
            with self.subTest(plant.__name__):
                remove_fallback()
                plant()
                try:
                    first = self.session.program().start(env=WITHOUT_RUNTIME)
                    first.main_window()
                    harness.wait_for(lambda: why in first.log(), "the program to say why it has no socket",
                                     context=first.log)
                    self.assertIn(FALLBACK, first.log())

                    self.expect_turned_away(first, WITHOUT_RUNTIME)

                    shown = first.command("show", env=WITHOUT_RUNTIME)
                    self.assertEqual(shown.returncode, 1)
                    self.assertIn(FALLBACK.encode(), shown.stderr)
                    self.assertIn(why.encode(), shown.stderr)
                    self.assertEqual(os.listdir(target), [])
                finally:
                    self._end_programs()
                    remove_fallback()


if __name__ == "__main__":
    harness.main()
