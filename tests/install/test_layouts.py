"""The two layouts on a private desktop, each started from an unrelated
working directory with a fresh home:
- installed (a DESTDIR install by `make install`): the user's files in the XDG
  folders, owner-only, the sounds and the icon from the install's own share/,
  a logon entry that starts that same program;
- portable (the folder `make portable` lays out): everything beside the
  executable, as the program always was, and a second layout keeps the history."""

import os
import shutil
import subprocess

import install_steps as steps
from install_steps import features, harness

from test_options import desktop_entry, exec_argv


def setUpModule():
    harness.start_session(openbox=True, trayer=True)


def tearDownModule():
    harness.stop_session()


RED = 0xffff0000


class LayoutsTest(harness.TestCase):

    def capture_with_sound(self, program, text, sound_file):
        """Copies `text`; the row is stored and the capture sound is looked up
        at `sound_file`."""
        opens = steps.FileOpens(self, program.pid)
        features.capture_texts(self, program, [text])
        harness.wait_for(lambda: any(sound_file in line for line in opens.paths()),
                         "the capture sound to be looked up at %s" % sound_file,
                         context=lambda: "file calls seen:\n" + "".join(opens.paths()[-30:]))
        self.assertFalse([line for line in opens.paths() if "sound/ok.wav" in line and sound_file not in line],
                         "a sound looked up anywhere else")
        opens.stop()

    def launch_entry(self, entry, program, executable):
        """Ends the program and starts the logon entry as a session does; checks
        that it starts that same executable, and returns its working directory."""
        self.assertEqual(subprocess.run(["desktop-file-validate", entry]).returncode, 0)
        first = program.pid
        program.kill()
        self.addCleanup(lambda: [os.kill(pid, 15) for pid in steps.processes_of(executable)])
        # (the started program keeps gio's output open: not read here)
        launched = subprocess.run(["gio", "launch", entry], env=self.session.env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, timeout=60)
        self.assertEqual(launched.returncode, 0)
        started = harness.wait_for(lambda: [p for p in steps.processes_of(executable) if p != first],
                                   "the program started by the logon entry")
        try:
            harness.wait_for(lambda: self.session.visible_windows("Norvessa", started[0]),
                             "the started program's window")
            return os.readlink("/proc/%d/cwd" % started[0])
        finally:
            for pid in started:
                os.kill(pid, 15)

    def test_installed_program_keeps_the_users_files_in_the_xdg_folders(self):
        dest = os.path.join(self.tmp, "dest")
        harness.run(["make", "-s", "-C", steps.SOURCE_DIR, "install", "BUILD_DIR=" + steps.build_dir(),
                     "PREFIX=/usr", "DESTDIR=" + dest], timeout=300)
        executable = os.path.join(dest, "usr", "bin", "norvessa")
        share = os.path.join(dest, "usr", "share")
        # A marker in place of one size of the theme icon shows which icon the windows use.
        with open(os.path.join(share, "icons", "hicolor", "64x64", "apps", "norvessa.png"), "wb") as f:
            f.write(steps.png_bytes(64, 64, (255, 0, 0, 255)))

        home = steps.fresh_home(self)
        data = os.path.join(home, ".local", "share", "norvessa")
        config = os.path.join(home, ".config", "norvessa")
        elsewhere = os.path.join(self.tmp, "elsewhere")
        os.makedirs(elsewhere)
        program = steps.start(self, executable, elsewhere, os.path.join(data, "ClipsData.db"),
                              os.path.join(config, "option.ini"))

        # The first start: the delivered database copied, owner-only.
        for path, expected in ((os.path.join(home, ".local"), "0o700"), (os.path.join(home, ".local", "share"), "0o700"),
                               (data, "0o700"), (program.db_path, "0o600"), (os.path.join(home, ".config"), "0o700"),
                               (config, "0o700")):
            self.assertEqual(steps.mode(path), expected, path)
        harness.wait_for(lambda: os.path.exists(program.ini_path), "option.ini to be written")
        self.assertEqual(steps.mode(program.ini_path), "0o600")
        self.assertEqual(os.listdir(elsewhere), [], "nothing is written to the working directory")
        self.assertEqual(sorted(os.listdir(os.path.join(dest, "usr", "bin"))), ["norvessa"])

        icon = steps.window_icons(self, program.main_window()).get((64, 64))
        self.assertIsNotNone(icon, "a 64 x 64 window icon")
        self.assertEqual(icon[32 * 64 + 32], RED, "the window icon is the installed theme icon")

        steps.turn_on_sound_and_logon_entry(self, program)
        self.capture_with_sound(program, "installed capture", os.path.join(share, "norvessa", "sound", "ok.wav"))
        self.assertEqual([r["Content"] for r in program.rows()], ["installed capture"])

        # The logon entry starts this same program, in no particular folder.
        entry = os.path.join(home, ".config", "autostart", "org.norvessa.Norvessa.desktop")
        keys = harness.wait_for(lambda: os.path.exists(entry) and desktop_entry(entry), "the logon entry")
        self.assertEqual(exec_argv(keys["Exec"]), [executable])
        self.assertEqual(keys.get("TryExec"), executable, "skipped once the program is uninstalled")
        self.assertNotIn("Path", keys)
        self.launch_entry(entry, program, executable)

    def test_portable_folder_keeps_everything_beside_the_executable(self):
        folder = os.path.join(self.tmp, "My Portable", "Norvessa")
        layout = ["cmake", "-DPROGRAM=" + os.path.join(steps.build_dir(), "program"), "-DBINDIR=bin",
                  "-DDATADIR=share/norvessa", "-DDEST=" + folder, "-P",
                  os.path.join(steps.SOURCE_DIR, "cmake", "PortableFolder.cmake")]
        harness.run(layout)
        self.assertEqual(sorted(os.listdir(folder)), ["ClipsData.db", "norvessa", "norvessa.html", "sound"])
        self.assertEqual(steps.mode(os.path.join(folder, "ClipsData.db")), "0o600")

        home = steps.fresh_home(self)
        elsewhere = os.path.join(self.tmp, "elsewhere")
        os.makedirs(elsewhere)
        program = steps.start(self, os.path.join(folder, "norvessa"), elsewhere,
                              os.path.join(folder, "ClipsData.db"), os.path.join(folder, "option.ini"))
        steps.turn_on_sound_and_logon_entry(self, program)
        self.capture_with_sound(program, "portable capture", os.path.join(folder, "sound", "ok.wav"))
        self.assertEqual(program.ini()["sound"]["enablesound"], "1")
        # (and the database's own side files, such as its write-ahead log; the
        # lock file that keeps a second copy off this database stays, as lock
        # files do: removing it at the end would let two copies lock two files)
        self.assertEqual(sorted(n for n in os.listdir(folder) if not n.startswith("ClipsData.db-")),
                         ["ClipsData.db", "ClipsData.db.lock", "norvessa", "norvessa.html", "option.ini", "sound"])
        self.assertEqual(os.listdir(elsewhere), [])
        # No per-user folder of the installed layout is made.
        for made in (os.path.join(home, ".local", "share", "norvessa"), os.path.join(home, ".config", "norvessa")):
            self.assertFalse(os.path.exists(made), made)

        entry = os.path.join(home, ".config", "autostart", "org.norvessa.Norvessa.desktop")
        keys = harness.wait_for(lambda: os.path.exists(entry) and desktop_entry(entry), "the logon entry")
        self.assertEqual(exec_argv(keys["Exec"]), [os.path.join(folder, "norvessa")])
        self.assertEqual(keys.get("Path"), folder)
        self.assertEqual(self.launch_entry(entry, program, os.path.join(folder, "norvessa")), folder)

        # Laid out again (a new build): the program is replaced, the history kept.
        harness.run(layout)
        self.assertEqual([r["Content"] for r in harness.clip_rows(os.path.join(folder, "ClipsData.db"))],
                         ["portable capture"])


if __name__ == "__main__":
    harness.main()
