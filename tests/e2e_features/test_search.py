"""Search through the criteria window on clips captured from another program:
what is found and in which order, retrieval of a result, and Delete All of
the results with its confirmation."""

import os
import subprocess
import unittest

import features
import harness

SEARCHED = "Searched clips"

# Captured in this order; the search lists the newest match first.
INVOICES = [
    "Invoice 2009",
    "Voice 2 memo",
    "invoice 2010 for ACME",
    "Meeting notes",
    "the invoice 2009 draft",
]


def setUpModule():
    harness.start_session(openbox=True, trayer=True)


def tearDownModule():
    harness.stop_session()


class SearchTest(harness.TestCase):

    def panels(self, program):
        return self.atspi.status_panels(program.app())

    def test_criteria_find_text_clips_newest_first(self):
        program = self.start()
        program.main_window()
        features.capture_texts(self, program, INVOICES)
        picture = os.path.join(self.tmp, "picture.png")
        subprocess.run(["/usr/bin/convert", "-size", "40x30", "xc:red", picture], check=True)
        self.session.copy_file(picture, "image/png")
        rows = program.wait_rows(lambda r: len(r) == 6 and r[-1]["DataFormat"] == 2, "the picture to be stored")

        cases = [
            # A run inside the title, case kept: "Voice 2" and "invoice" are no runs of "voice 2".
            ({"title": "voice 2"}, ["the invoice 2009 draft", "invoice 2010 for ACME", "Invoice 2009"]),
            ({"title": "invoice"}, ["the invoice 2009 draft", "invoice 2010 for ACME"]),
            # Both criteria must hold.
            ({"title": "voice 2", "content": "draft"}, ["the invoice 2009 draft"]),
            # Every clip has this creator; the picture is never found.
            ({"creator": "/usr/bin/xclip"}, list(reversed(INVOICES))),
            ({"title": "no such title"}, []),
        ]
        for criteria, expected in cases:
            with self.subTest(criteria=criteria):
                features.search(self, program, **criteria)
                features.wait_listed(self, program, SEARCHED, expected)
                self.atspi.wait_panel(program.app(), 2, "Searched: %d" % len(expected))
                self.assertEqual(self.panels(program)[0], "Clips: 6")
        self.assertEqual(program.rows(), rows, "a search changes no row")

    def test_clicking_a_result_retrieves_its_text_without_a_new_clip(self):
        program = self.start()
        program.main_window()
        features.capture_texts(self, program, INVOICES)
        features.search(self, program, title="voice 2")
        features.wait_listed(self, program, SEARCHED, ["the invoice 2009 draft", "invoice 2010 for ACME",
                                                       "Invoice 2009"])

        x, y, w, h = features.cell_rect(self, program, SEARCHED, 1, 1)
        self.session.click(x + w // 2, y + h // 2)
        harness.wait_for(lambda: self.session.read_clipboard() == b"invoice 2010 for ACME",
                         "the result's text on the clipboard",
                         context=lambda: "clipboard: %r" % self.session.read_clipboard())

        # The program takes clipboard changes in order: once a later copy is stored,
        # a capture of the retrieval would have been stored before it.
        rows = features.capture_texts(self, program, ["after the retrieval"])
        self.assertEqual([r["Content"] for r in rows], INVOICES + ["after the retrieval"])
        self.assertEqual([r["ID"] for r in rows], [1, 2, 3, 4, 5, 6])

    def test_delete_all_results_asks_first_and_removes_exactly_them(self):
        program = self.start()
        program.main_window()
        texts = ["report week 1", "holiday plan", "report week 2", "weekly report", "shopping list",
                 "report week 3", "Report draft", "final report"]
        features.capture_texts(self, program, texts)
        features.search(self, program, title="report")
        found = ["final report", "report week 3", "weekly report", "report week 2", "report week 1"]
        features.wait_listed(self, program, SEARCHED, found)
        self.atspi.wait_panel(program.app(), 2, "Searched: 5")

        def open_confirmation():
            window = features.main_window(self, program)
            grid_page = self.atspi.find(window, "table", SEARCHED)
            delete_all = next(b for b in self.atspi.find_all(grid_page.parent, "push button", "Delete All")
                              if self.atspi.showing(b))
            self.atspi.click(delete_all)
            return program.wait_window("Delete All Searched Clips?")

        # Enter presses the default button, Cancel.
        dialog = open_confirmation()
        self.session.focus(dialog)
        self.session.key("Return")
        program.wait_no_window("Delete All Searched Clips?")
        self.assertEqual([r["Content"] for r in program.rows()], texts)
        features.wait_listed(self, program, SEARCHED, found)
        self.assertEqual(self.panels(program), ["Clips: 8", "Capturing", "Searched: 5"])

        open_confirmation()
        confirmation = self.atspi.window(program.app(), "Delete All Searched Clips?")
        self.atspi.press(self.atspi.find(confirmation, "push button", "OK"))
        program.wait_no_window("Delete All Searched Clips?")
        kept = ["holiday plan", "shopping list", "Report draft"]
        harness.wait_for(lambda: [r["Content"] for r in program.rows()] == kept, "only the unfound clips to remain",
                         context=lambda: "rows: %r" % [r["Content"] for r in program.rows()])
        self.atspi.wait_panel(program.app(), 2, "Searched: 0")
        self.assertEqual(self.panels(program)[0], "Clips: 3")
        features.wait_listed(self, program, SEARCHED, [])

        # The clip list was read again from the database.
        self.atspi.click(self.atspi.find(features.main_window(self, program), "page tab", "Normal"))
        features.wait_listed(self, program, "Clips", list(reversed(kept)))

    @unittest.skipUnless(os.environ.get("NORVESSA_E2E_KNOWN_BUGS"),
                         "known bug: a dialog moved into place after it is mapped is often still at (0, 0) for the "
                         "toolkit, so the calendar drops down that far away from its input (set "
                         "NORVESSA_E2E_KNOWN_BUGS=1 to run)")
    def test_calendar_drops_down_under_its_date_input(self):
        # The fault shows on about one opening in ten; a dozen fresh copies make it likely to be met.
        for attempt in range(12):
            program = self.start()
            try:
                program.main_window()
                features.menu_command(self, program, "Search", "Search")
                window = features.Window(self, program, "Search")
                x, y, w, h = window.screen_rect(window.find("text", "Captured before"))
                # The drop-down button inside that input.
                button = next(b for b in self.atspi.find_all(window.acc, "push button", "Open calendar")
                              if y <= window.screen_rect(b)[1] < y + h)
                window.click(button)
                calendar = harness.wait_for(
                    lambda: [g for g in map(self.session.geometry, self.session.visible_windows(None, program.pid))
                             if g[2:] == (200, 150)], "the calendar to drop down")[0]
                self.assertEqual(calendar[:2], (x, y + h), "the calendar's top-left corner (opening %d)" % attempt)
                self.assertEqual(window.toolkit_offset(), (0, 0), "the window's place for screen readers")
            finally:
                program.kill()


if __name__ == "__main__":
    harness.main()
