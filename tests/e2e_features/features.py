"""Steps the feature tests share on top of the end-to-end harness: capturing a
series of texts, menu commands, the program's dialogs (search, file dialogs),
the grids' cells on the screen and the program's CPU time."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

import harness  # noqa: E402

MAIN_TITLE = "Norvessa"


def capture_texts(test, program, texts):
    """Copies each text with xclip and waits until it is stored before the next
    one, so that no change is folded into the next. Returns the rows."""
    rows = program.rows()
    for text in texts:
        count = len(rows)
        test.session.copy_text(text)
        rows = program.wait_rows(lambda r, n=count: len(r) == n + 1, "the clip %r to be stored" % text)
        test.assertEqual(rows[-1]["Content"], text)
    return rows


class Window:
    """One of the program's top-level windows: its X id and its accessible.

    Widgets are clicked where the X server has the window. The toolkit's own
    idea of a dialog's place can lag behind (see screen_rect), and a click at
    the accessible extents would then miss."""

    def __init__(self, test, program, title):
        self.test = test
        self.title = title
        self.wid = program.wait_window(title)
        self.acc = test.atspi.window(program.app(), title)
        # A dialog is placed right after it is mapped; wait until it stays put.
        last = [None]

        def still():
            now = test.session.geometry(self.wid)
            same = now == last[0]
            last[0] = now
            return same
        harness.wait_for(still, "the window %r to settle" % title)

    def find(self, role, name):
        return self.test.atspi.find(self.acc, role, name)

    def screen_rect(self, acc):
        """A widget's rectangle on the screen: its offset inside the window as the
        accessibility bus reports it, from the window's place on the X server."""
        x, y, w, h = self.test.atspi.extents(acc)
        ax, ay, _, _ = self.test.atspi.extents(self.acc)
        gx, gy, _, _ = self.test.session.geometry(self.wid)
        return x - ax + gx, y - ay + gy, w, h

    def toolkit_offset(self):
        """How far the toolkit's idea of the window's place is from the X server's."""
        ax, ay, _, _ = self.test.atspi.extents(self.acc)
        gx, gy, _, _ = self.test.session.geometry(self.wid)
        return ax - gx, ay - gy

    def click(self, acc):
        x, y, w, h = self.screen_rect(acc)
        self.test.session.click(x + w // 2, y + h // 2)

    def type_into(self, edit, text):
        """Types text into a line edit the way a user does: click, select all, type."""
        focused = test_state(self.test, "STATE_FOCUSED")
        self.test.session.focus(self.wid)
        self.click(edit)
        harness.wait_for(lambda: focused(edit), "%r to take the focus" % (edit.name,))
        self.test.session.key("ctrl+a")
        if text:
            self.test.session.type_text(text)
        else:
            self.test.session.key("BackSpace")
        harness.wait_for(lambda: edit.queryText().getText(0, -1) == text, "%r to hold %r" % (edit.name, text),
                         context=lambda: "it holds %r" % edit.queryText().getText(0, -1))

    def press(self, caption):
        self.test.atspi.press(self.find("push button", caption))


def test_state(test, name):
    state = getattr(test.atspi.pyatspi, name)
    return lambda acc: acc.getState().contains(state)


def checked(test, acc):
    return test_state(test, "STATE_CHECKED")(acc)


def set_checked(test, acc, on):
    if checked(test, acc) != on:
        test.atspi.press(acc)
    harness.wait_for(lambda: checked(test, acc) == on, "%r to be %s" % (acc.name, "ticked" if on else "unticked"))


def main_window(test, program):
    return test.atspi.window(program.app(), MAIN_TITLE)


def menu_command(test, program, menu, item):
    """Runs a command of the main window's menu bar, as a screen reader would
    (the handler may open a modal window: the call does not wait for it)."""
    bar = test.atspi.find(main_window(test, program), "menu bar", showing=False)
    top = next(m for m in test.atspi.children(bar) if m.getRoleName() == "menu item" and m.name == menu)
    popup = next(c for c in test.atspi.children(top) if c.getRoleName() == "popup menu")
    entry = next(c for c in test.atspi.children(popup) if c.getRoleName() == "menu item" and c.name == item)
    test.atspi.press(entry)


def search(test, program, **criteria):
    """Opens the search window with the menu's Search command, ticks exactly the
    criteria given (title=..., creator=..., content=...) with their texts, and
    presses OK."""
    menu_command(test, program, "Search", "Search")
    window = Window(test, program, "Search")
    for caption in ("Title", "Creator", "Captured before", "Captured after", "Content"):
        key = caption.lower().replace(" ", "_")
        set_checked(test, window.find("check box", caption), key in criteria)
        if key in criteria and key in ("title", "creator", "content"):
            window.type_into(window.find("text", caption), criteria[key])
    window.press("OK")
    program.wait_no_window("Search")


def listed_titles(test, program, table_name):
    return test.atspi.titles(test.atspi.clip_table(program.app(), table_name))


def wait_listed(test, program, table_name, titles):
    harness.wait_for(lambda: listed_titles(test, program, table_name) == titles,
                     "the %s grid to list %r" % (table_name, titles),
                     context=lambda: "it lists %r" % (listed_titles(test, program, table_name),))


def cell_rect(test, program, table_name, row, column):
    """(x, y, width, height) of a grid cell of the main window on the screen."""
    table = test.atspi.clip_table(program.app(), table_name)
    return test.atspi.extents(test.atspi.cell(table, row, column))


def save_dialog(test, program, title, path):
    """Answers one of the program's file dialogs with a full path."""
    window = Window(test, program, title)
    test.session.focus(window.wid)
    focused = test_state(test, "STATE_FOCUSED")
    # The file name field is the dialog's one line edit with the focus on opening.
    name_field = harness.wait_for(
        lambda: next((t for t in test.atspi.find_all(window.acc, "text", showing=True) if focused(t)), None),
        "the file name field of %r to have the focus" % title)
    test.session.key("ctrl+a")
    test.session.type_text(path)
    harness.wait_for(lambda: name_field.queryText().getText(0, -1) == path, "the file name to read %r" % path)
    test.session.key("Return")
    program.wait_no_window(title)


def cpu_seconds(pid):
    """utime + stime of a process, in seconds."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # fields[0] is the state (field 3 of the file); utime and stime are fields 14 and 15.
    ticks = int(fields[11]) + int(fields[12])
    return ticks / os.sysconf("SC_CLK_TCK")


def drag(test, start, end, steps=10):
    """Presses the left button at start, moves to end in steps and lets go."""
    session = test.session
    session.move_pointer(*start)
    session.x("xdotool", "mousedown", "1")
    try:
        for i in range(1, steps + 1):
            session.move_pointer(start[0] + (end[0] - start[0]) * i // steps,
                                 start[1] + (end[1] - start[1]) * i // steps)
    finally:
        session.x("xdotool", "mouseup", "1")


def wait_geometry(test, wid, left=None, top=None, what="the window"):
    """Waits for a window's left and/or top edge; returns its geometry."""
    def there():
        g = test.session.geometry(wid)
        return (left is None or g[0] == left) and (top is None or g[1] == top) and g
    return harness.wait_for(there, "%s at left %s, top %s" % (what, left, top),
                            context=lambda: "it is at %r" % (test.session.geometry(wid),))


def stays(test, wid, seconds):
    """The window's geometry, after checking it does not change for the given
    seconds (the docking timer ticks many times a second)."""
    first = test.session.geometry(wid)
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        now = test.session.geometry(wid)
        test.assertEqual(now, first, "the window moved")
        time.sleep(harness.POLL)
    return first
