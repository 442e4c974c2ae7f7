"""What a screen reader finds: the main window is the program's frame, not a
dialog; the grid's columns have names; the read-only fields of the properties
window are text fields named by their labels."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402


def setUpModule():
    harness.start_session(openbox=True)


def tearDownModule():
    harness.stop_session()


class ScreenReader(harness.TestCase):

    def test_roles_and_names(self):
        program = self.start()
        program.main_window()
        app = program.app()
        main = self.atspi.window(app, "Norvessa")
        self.assertEqual(main.getRoleName(), "frame")

        self.session.copy_text("read to me")
        program.wait_rows(lambda rows: len(rows) == 1, "the clip")
        table = self.atspi.clip_table(app)
        t = table.queryTable()
        self.assertEqual([t.getColumnDescription(c) for c in range(t.nColumns)], ["Kind", "Title"])

        # Resting on the row's icon opens its properties window.
        x, y, w, h = self.atspi.extents(self.atspi.cell(table, 0, 0))
        self.session.move_pointer(x + w // 2, y + h // 2)
        program.wait_window("#1 Clip Properties")
        window = self.atspi.window(app, "#1 Clip Properties")
        fields = {f.name: f for f in self.atspi.find_all(window, "text")}
        for name in ["Size", "Creator", "Timestamp", "Modified"]:
            with self.subTest(name):
                self.assertIn(name, fields)
                states = fields[name].getState()
                self.assertTrue(states.contains(self.atspi.pyatspi.STATE_READ_ONLY)
                                or not states.contains(self.atspi.pyatspi.STATE_EDITABLE), name)
        self.assertIn("Title", fields)
        self.assertTrue(fields["Title"].getState().contains(self.atspi.pyatspi.STATE_EDITABLE))
        self.session.move_pointer_away()


if __name__ == "__main__":
    harness.main()
