"""The Options dialog on the running program: the capture switch, the
start-at-logon entry and the bounds on the history."""

import os
import shutil

import features
import harness


def setUpModule():
    harness.start_session(openbox=True, trayer=True)


def tearDownModule():
    harness.stop_session()


def exec_argv(value):
    """The argument vector of a desktop entry's Exec value: the string escapes
    of the file first, then the quoting rules of the Exec key."""
    unescaped = value.replace("\\s", " ").replace("\\\\", "\\")
    argv, current, quoted, i, started = [], "", False, 0, False
    while i < len(unescaped):
        c = unescaped[i]
        if quoted and c == "\\" and i + 1 < len(unescaped):
            current += unescaped[i + 1]
            i += 1
        elif c == '"':
            quoted, started = not quoted, True
        elif c == " " and not quoted:
            if started:
                argv.append(current)
            current, started = "", False
        else:
            current += c
            started = True
        i += 1
    if started:
        argv.append(current)
    return argv


def desktop_entry(path):
    """{key: value} of the [Desktop Entry] group."""
    group, keys = None, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                k, v = line.split("=", 1)
                keys[k.strip()] = v.lstrip()
    return keys


class OptionsTest(harness.TestCase):

    def open_options(self, program, tab):
        features.menu_command(self, program, "File", "Option")
        window = features.Window(self, program, "Option")
        window.click(window.find("page tab", tab))
        return window

    def box(self, window, caption):
        return window.find("check box", caption)

    def press_ok(self, program, window):
        window.press("OK")
        program.wait_no_window("Option")

    def test_stop_capture_leaves_the_chain_until_capture_is_switched_on(self):
        program = self.start()
        program.main_window()
        features.capture_texts(self, program, ["before the stop"])

        window = self.open_options(program, "Capture")
        features.set_checked(self, self.box(window, "Stop Capture"), True)
        self.press_ok(program, window)
        self.atspi.wait_panel(program.app(), 1, "Capture Stopped")
        self.assertEqual(program.ini()["capture"], {"enablecapture": "0", "enabletext": "1", "enableimage": "1"})

        self.session.copy_text("copied while stopped")
        self.session.copy_text("the last copy while stopped")

        # Switched on again, the program joins the chain and is told of the
        # clipboard's content at once: the last copy is stored, the earlier was never seen.
        window = self.open_options(program, "Capture")
        stop = self.box(window, "Stop Capture")
        self.assertTrue(features.checked(self, stop), "the dialog shows capture as stopped")
        features.set_checked(self, stop, False)
        self.press_ok(program, window)
        self.atspi.wait_panel(program.app(), 1, "Capturing")
        rows = program.wait_rows(lambda r: len(r) == 2, "the clipboard's content to be stored on joining")
        self.assertEqual([r["Content"] for r in rows], ["before the stop", "the last copy while stopped"])
        self.assertEqual(program.ini()["capture"]["enablecapture"], "1")

    def test_run_at_startup_writes_and_removes_the_autostart_entry(self):
        # A folder name with a blank: the entry must quote the path.
        appdir = os.path.join(self.tmp, "My Apps", "Norvessa")
        shutil.copytree(harness.program_dir(), appdir, symlinks=True, ignore=shutil.ignore_patterns('.*.new'))
        program = self.session.program(appdir=appdir).start()
        program.main_window()
        autostart = os.path.join(self.session.env["XDG_CONFIG_HOME"], "autostart")
        entry = os.path.join(autostart, "org.norvessa.Norvessa.desktop")
        if os.path.exists(entry):  # (left by an earlier test's OK)
            os.remove(entry)
        # The entry of the name earlier versions used is the same entry, replaced.
        old_entry = os.path.join(autostart, "Norvessa.desktop")
        os.makedirs(autostart, exist_ok=True)
        with open(old_entry, "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Norvessa\nExec=/usr/bin/norvessa\n")

        window = self.open_options(program, "Others")
        run = self.box(window, "Run Norvessa at login")
        self.assertTrue(features.checked(self, run), "on by default")
        self.press_ok(program, window)
        keys = harness.wait_for(lambda: os.path.exists(entry) and desktop_entry(entry), "the autostart entry")
        self.assertEqual(keys.get("Type"), "Application")
        self.assertEqual(exec_argv(keys["Exec"]), [os.path.join(appdir, "norvessa")], keys["Exec"])
        self.assertEqual(program.ini()["others"]["runatwindowsstart"], "1")
        self.assertFalse(os.path.exists(old_entry), "a second entry would start a second copy at logon")

        window = self.open_options(program, "Others")
        features.set_checked(self, self.box(window, "Run Norvessa at login"), False)
        self.press_ok(program, window)
        harness.wait_for(lambda: not os.path.exists(entry), "the autostart entry to be removed")
        self.assertEqual(program.ini()["others"]["runatwindowsstart"], "0")

    def test_keep_at_most_deletes_the_oldest_clips_as_new_ones_come(self):
        program = self.start()
        program.main_window()
        features.capture_texts(self, program, ["first", "second", "third"])

        window = self.open_options(program, "Others")
        keep = self.box(window, "Keep at most")
        self.assertFalse(features.checked(self, keep), "off by default")
        features.set_checked(self, keep, True)
        spin = window.find("spin button", "Most clips kept")
        self.session.focus(window.wid)
        window.click(spin)
        harness.wait_for(lambda: features.test_state(self, "STATE_FOCUSED")(spin), "the number to take the focus")
        self.session.key("ctrl+a")
        self.session.type_text("2")
        harness.wait_for(lambda: spin.queryValue().currentValue == 2, "the number to read 2",
                         context=lambda: "it reads %r" % spin.queryValue().currentValue)
        self.press_ok(program, window)

        # At OK the oldest goes; after each capture the history keeps two.
        rows = program.wait_rows(lambda r: [x["Content"] for x in r] == ["second", "third"], "the oldest clip to go")
        ids = [r["ID"] for r in rows]
        self.session.copy_text("fourth")
        rows = program.wait_rows(lambda r: [x["Content"] for x in r] == ["third", "fourth"],
                                 "the next oldest clip to go")
        self.assertEqual([r["ID"] for r in rows], [ids[1], ids[1] + 1])
        self.atspi.wait_panel(program.app(), 0, "Clips: 2")
        harness.wait_for(lambda: self.atspi.titles(self.atspi.clip_table(program.app())) == ["fourth", "third"],
                         "the list to show the two newest")
        self.assertEqual(program.ini()["history"],
                         {"keepatmost": "1", "maxclips": "2", "deleteolder": "0", "maxagedays": "30"})

        # Started again, the bound holds from the start and IDs go on.
        program.kill()
        program = program.twin().start()
        program.main_window()
        self.session.copy_text("fifth")
        rows = program.wait_rows(lambda r: [x["Content"] for x in r] == ["fourth", "fifth"], "the bound after a restart")
        self.assertEqual(rows[-1]["ID"], ids[1] + 2)


if __name__ == "__main__":
    harness.main()
