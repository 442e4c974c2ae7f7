"""The desktop's files of the built tree pass their validators, the icon
sizes are what their folders say, and the command line answers without a
display. Takes the build folder as NORVESSA_BUILD_DIR."""

import os
import re
import struct
import subprocess
import tempfile
import unittest
from xml.etree import ElementTree

APP_ID = "org.norvessa.Norvessa"
BUILD_DIR = os.environ.get("NORVESSA_BUILD_DIR", "")
SHARE = os.path.join(BUILD_DIR, "program", "share")
EXECUTABLE = os.path.join(BUILD_DIR, "program", "bin", "norvessa")


def run(args, env=None):
    return subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)


class DesktopFilesTest(unittest.TestCase):

    def test_menu_entry_metainfo_and_manual_page_validate(self):
        entry = run(["desktop-file-validate", os.path.join(SHARE, "applications", APP_ID + ".desktop")])
        self.assertEqual((entry.returncode, entry.stdout + entry.stderr), (0, ""))
        metainfo_path = os.path.join(SHARE, "metainfo", APP_ID + ".metainfo.xml")
        metainfo = run(["appstreamcli", "validate", "--no-net", metainfo_path])
        self.assertEqual(metainfo.returncode, 0, metainfo.stdout + metainfo.stderr)
        # One application id: the metainfo's and the menu entry it launches.
        component = ElementTree.parse(metainfo_path).getroot()
        self.assertEqual(component.findtext("id"), APP_ID)
        self.assertEqual(component.findtext("launchable"), APP_ID + ".desktop")
        page = os.path.join(SHARE, "man", "man1", "norvessa.1.gz")
        checked = run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page])
        self.assertEqual((checked.returncode, checked.stderr), (0, ""))
        shown = run(["man", "-l", page], env=dict(os.environ, MANWIDTH="100"))
        self.assertEqual(shown.returncode, 0, shown.stderr)
        text = re.sub(".\b", "", shown.stdout)  # without the overstrike of bold and underlined words
        self.assertIn("norvessa - keep a history of the clipboard", text)
        self.assertIn("$XDG_DATA_HOME/norvessa/ClipsData.db", text)

    def test_every_icon_size_is_the_size_its_folder_names(self):
        hicolor = os.path.join(SHARE, "icons", "hicolor")
        self.assertTrue(os.path.isfile(os.path.join(hicolor, "scalable", "apps", "norvessa.svg")))
        for size in (16, 22, 24, 32, 48, 64, 128, 256):
            with open(os.path.join(hicolor, "%dx%d" % (size, size), "apps", "norvessa.png"), "rb") as f:
                head = f.read(33)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
            width, height, depth, colour = struct.unpack(">IIBB", head[16:26])
            self.assertEqual((width, height, depth, colour), (size, size, 8, 6), size)


class CommandLineTest(unittest.TestCase):

    def run_program(self, *args):
        with tempfile.TemporaryDirectory() as home:
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
            env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), XDG_CONFIG_HOME=os.path.join(home, "cfg"))
            result = run([EXECUTABLE] + list(args), env=env)
            self.assertEqual(os.listdir(home), [], "the command line touches no file")
            return result

    def test_help_and_version_need_no_display(self):
        for option in ("--help", "-h"):
            r = self.run_program(option)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertTrue(r.stdout.startswith("Usage: norvessa [OPTION]\n"), r.stdout)
            self.assertEqual(r.stderr, "")
        r = self.run_program("--version")
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "norvessa 4.0\n", ""))

    def test_anything_else_is_an_error_with_exit_status_2(self):
        for args, message in ((["--frobnicate"], "unknown option '--frobnicate'"),
                              (["--version", "x"], "unexpected argument 'x' after --version")):
            r = self.run_program(*args)
            self.assertEqual(r.returncode, 2, args)
            self.assertEqual(r.stdout, "")
            self.assertEqual(r.stderr, "norvessa: %s\nTry 'norvessa --help' for more information.\n" % message)

    def test_without_a_display_the_program_says_so(self):
        r = self.run_program()
        self.assertEqual(r.returncode, 1)
        self.assertIn("needs an X11 display", r.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
