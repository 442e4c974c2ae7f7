"""The Help menu: Help File opens the help shipped beside the executable in the
browser, Home Page and Email Us the addresses of option.ini's [Help], and what
the desktop cannot open is said in the error box."""

import os
import shutil
import stat
from urllib.parse import unquote, urlparse

import features
import harness

HELP = "[Others]\nFirstUse=0\n[Help]\nHomePage=https://distro.example/norvessa\nEmail=help@distro.example\n"


class HelpTest(harness.TestCase):

    def fake_opener(self):
        """A folder whose xdg-open writes each address it is given to a file,
        one a line; the folder and the file."""
        folder = os.path.join(self.tmp, "bin")
        os.makedirs(folder)
        opened = os.path.join(self.tmp, "opened")
        script = os.path.join(folder, "xdg-open")
        with open(script, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % opened)
        os.chmod(script, stat.S_IRWXU)
        return folder, opened

    def opened(self, path, count):
        def lines():
            if not os.path.exists(path):
                return None
            with open(path) as f:
                got = f.read().splitlines()
            return got if len(got) == count else None
        return harness.wait_for(lines, "%d addresses handed to the desktop" % count)

    def error_box(self, program, message):
        app = program.app()
        return harness.wait_for(
            lambda: next((w for w in self.atspi.children(app)
                          if self.atspi.showing(w) and message in self.atspi.texts(w)), None),
            "the error box saying %r" % message, context=program.log)

    def test_each_command_hands_its_address_to_the_desktop(self):
        folder, opened = self.fake_opener()
        program = self.session.program(option_ini=HELP)
        program.start(env={"PATH": folder + os.pathsep + os.environ["PATH"], "BROWSER": None})
        program.main_window()
        for item in ("Help File", "Home Page", "Email Us"):
            features.menu_command(self, program, "Help", item)
            self.opened(opened, ["Help File", "Home Page", "Email Us"].index(item) + 1)
        help_url, home, mail = self.opened(opened, 3)
        self.assertEqual((home, mail), ("https://distro.example/norvessa", "mailto:help@distro.example"))
        # The help beside the portable executable: the README's use and the manual page.
        self.assertEqual(urlparse(help_url).scheme, "file")
        help_file = unquote(urlparse(help_url).path)
        self.assertEqual(help_file, os.path.join(program.appdir, "norvessa.html"))
        with open(help_file, encoding="utf-8") as f:
            page = f.read()
        for text in ("<h2>Using it</h2>", "Bounded history", "<strong>norvessa</strong> <em>command</em>",
                     "$XDG_CONFIG_HOME/norvessa/option.ini"):
            self.assertIn(text, page)

    def test_what_the_desktop_cannot_open_is_said_in_the_error_box(self):
        # No launcher at all: no xdg-open, no browser (only what the harness
        # starts the program with).
        empty = os.path.join(self.tmp, "empty")
        os.makedirs(empty)
        os.symlink(shutil.which("setpriv"), os.path.join(empty, "setpriv"))
        program = self.session.program(option_ini=HELP)
        os.remove(os.path.join(program.appdir, "norvessa.html"))
        program.start(env={"PATH": empty, "BROWSER": None, "DEFAULT_BROWSER": None})
        program.main_window()

        features.menu_command(self, program, "Help", "Home Page")
        box = self.error_box(program, "Unable to open https://distro.example/norvessa "
                                      "(no program on this desktop opens it)")
        self.atspi.press(self.atspi.find(box, "push button", "OK"))
        features.menu_command(self, program, "Help", "Help File")
        box = self.error_box(program, "Unable to open %s (No such file or directory)"
                             % os.path.join(program.appdir, "norvessa.html"))
        self.atspi.press(self.atspi.find(box, "push button", "OK"))
        self.assertTrue(program.alive())


def setUpModule():
    harness.start_session(openbox=True, trayer=True)


def tearDownModule():
    harness.stop_session()


if __name__ == "__main__":
    harness.main()
