"""Every way of quitting against every kind of window that can be open: the
process ends, the window's position is written once, and an edit pending in a
clip properties window is written back first.

The ways: File > Quit, the tray menu's Quit and Ctrl+Q (each answered "OK" in
"Quit?"), `norvessa quit`, SIGTERM and SIGHUP. The windows: none, the clip
properties window (kept open by the pointer on it, and by "Don't close" with
the pointer elsewhere), Option, Search, the Save Clip To file dialog and an
error box. While a modal window is open neither Ctrl+Q nor a click on the tray
icon reaches the program, so they have no cell there; File > Quit still can, as
a screen reader runs it.

One program start per cell. The table of the time each cell took to end is
printed; a cell that does not end within END_WAIT fails.
"""

import ctypes
import os
import signal
import struct
import time

import features
import harness

CLIPS = [(1, "first clip"), (2, "second clip")]
SETTINGS = "[Others]\nFirstUse=0\n[Position]\nPositionX=200\nPositionY=50\n"
EDITED_TITLE = "edited before the quit"
END_WAIT = 10.0
# A write of the position replaces option.ini once for each of its two keys.
POSITION_WRITE_REPLACEMENTS = 2

MODAL = ("Option", "Search", "save dialog", "error box")
WINDOWS = ("nothing", "properties", "properties, Don't close") + MODAL
WAYS = ("File > Quit", "tray Quit", "Ctrl+Q", "norvessa quit", "SIGTERM", "SIGHUP")


def setUpModule():
    harness.start_session(openbox=True, trayer=True)


def tearDownModule():
    harness.stop_session()


class FileReplacements:
    """Counts the times a file is written or has another renamed over it, from now on (inotify)."""

    IN_CLOSE_WRITE = 0x08
    IN_MOVED_TO = 0x80

    def __init__(self, path):
        self.name = os.path.basename(path).encode()
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0 or libc.inotify_add_watch(self.fd, os.path.dirname(path).encode(),
                                                 self.IN_CLOSE_WRITE | self.IN_MOVED_TO) < 0:
            raise OSError(ctypes.get_errno(), "inotify on %s" % path)
        self.count = 0

    def read(self):
        try:
            data = os.read(self.fd, 65536)
        except BlockingIOError:
            return self.count
        offset = 0
        while offset < len(data):
            _, _, _, length = struct.unpack_from("iIII", data, offset)
            name = data[offset + 16:offset + 16 + length].rstrip(b"\0")
            offset += 16 + length
            if name == self.name:
                self.count += 1
        return self.read() if len(data) == 65536 else self.count

    def close(self):
        os.close(self.fd)


class QuitTest(harness.TestCase):

    # --- the windows ------------------------------------------------------------------

    def open_properties(self, program, keep_open):
        """The newest clip's properties window, its title edited and not yet written."""
        title = "#2 Clip Properties"
        # From the icon the pointer goes onto the window; the close check may
        # find it between the two (see test_properties), then the hover starts again.
        for _ in range(3):
            x, y, w, h = features.cell_rect(self, program, "Clips", 0, 0)
            self.session.move_pointer(x + w // 2, y + h // 2)
            window = features.Window(self, program, title)
            edit = window.find("text", "Title")
            ex, ey, ew, eh = window.screen_rect(edit)
            self.session.move_pointer(ex + ew // 2, ey + eh // 2)
            if not harness.wait_for(lambda: not self.session.visible_windows(title, program.pid),
                                    "the window to close", 1.2, fail=False):
                break
        if keep_open:
            features.set_checked(self, window.find("check box", "Don't close"), True)
        window.type_into(edit, EDITED_TITLE)
        if keep_open:
            self.session.move_pointer_away()
            time.sleep(1.5)  # past the window's close check
            program.wait_window(title)

    def open_window(self, program, kind):
        if kind == "nothing":
            return
        if kind.startswith("properties"):
            return self.open_properties(program, keep_open="Don't close" in kind)
        if kind == "Option":
            features.menu_command(self, program, "File", "Option")
            program.wait_window("Option")
        elif kind == "Search":
            features.menu_command(self, program, "Search", "Search")
            program.wait_window("Search")
        elif kind in ("save dialog", "error box"):
            features.menu_command(self, program, "File", "Save Clip To")
            if kind == "save dialog":
                program.wait_window("Save Clip To File")
            else:
                # No file can be made there, also for root.
                features.save_dialog(self, program, "Save Clip To File", "/proc/norvessa-quit.txt")
                program.wait_dialog()

    # --- the ways ---------------------------------------------------------------------

    def confirm(self, program):
        program.wait_window("Quit?")
        window = self.atspi.window(program.app(), "Quit?")
        self.atspi.press(self.atspi.find(window, "push button", "OK"))

    def quit(self, program, way, wid):
        if way == "File > Quit":
            features.menu_command(self, program, "File", "Quit")
            self.confirm(program)
        elif way == "tray Quit":
            self.atspi.choose(self.atspi.open_tray_menu(program), "Quit")
            self.confirm(program)
        elif way == "Ctrl+Q":
            # The keyboard focus to the main window; the pointer stays where it is.
            self.session.focus(wid)
            self.session.key("ctrl+q")
            self.confirm(program)
        elif way == "norvessa quit":
            r = program.command("quit")
            self.assertEqual((r.returncode, r.stderr), (0, b""))
        else:
            program.proc.send_signal(signal.SIGTERM if way == "SIGTERM" else signal.SIGHUP)

    # --- the table --------------------------------------------------------------------

    def run_cell(self, kind, way):
        db = os.path.join(self.tmp, "clips.db")
        harness.make_database(db, CLIPS)
        program = self.session.program(option_ini=SETTINGS, database=db).start()
        try:
            wid = program.main_window()
            self.atspi.wait_panel(program.app(), 0, "Clips: 2")
            self.open_window(program, kind)
            # The position the quit writes is the window's, not what was read at the start.
            with open(program.ini_path, "w") as f:
                f.write(SETTINGS.replace("=200", "=0").replace("=50", "=0"))
            at = self.session.geometry(wid)[:2]
            writes = FileReplacements(program.ini_path)
            try:
                started = time.monotonic()
                self.quit(program, way, wid)
                try:
                    rc = program.proc.wait(END_WAIT)
                except Exception:
                    self.fail("still running %.0f s after the quit; windows %r\n%s"
                              % (END_WAIT, program.visible_titles(), program.log()))
                elapsed = time.monotonic() - started
                self.assertEqual(rc, 0, program.log())
                self.assertEqual(writes.read(), POSITION_WRITE_REPLACEMENTS, "option.ini writes")
            finally:
                writes.close()
            self.assertEqual(program.ini()["position"], {"positionx": str(at[0]), "positiony": str(at[1])})
            self.assertFalse(os.path.exists(program.db_path + "-wal"), "the database was left open")
            titles = [r["Title"] for r in program.rows()]
            self.assertEqual(titles, ["first clip", EDITED_TITLE if kind.startswith("properties") else "second clip"])
            return elapsed
        finally:
            program.kill()

    def test_every_way_of_quitting_ends_whatever_window_is_open(self):
        results = {}
        for kind in WINDOWS:
            for way in WAYS:
                if way in ("Ctrl+Q", "tray Quit") and kind in MODAL:
                    continue
                with self.subTest(window=kind, way=way):
                    results[kind, way] = "FAILED"
                    results[kind, way] = "%.0f ms" % (self.run_cell(kind, way) * 1000)
        width = max(map(len, WINDOWS))
        print("\ntime from the quit to the end of the process")
        print("%-*s  %s" % (width, "open window", "  ".join("%-13s" % w for w in WAYS)))
        for kind in WINDOWS:
            print("%-*s  %s" % (width, kind, "  ".join("%-13s" % results.get((kind, way), "-") for way in WAYS)))


if __name__ == "__main__":
    harness.main()
