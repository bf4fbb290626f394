"""The preset list under the real mouse and keys: a row picked with a click in
the open list or with Down/Up on the closed list sets its shift; "-- Seleziona
--" keeps the shift; opening and closing the list without a pick does
nothing."""

import unittest

from dispatch_bench import bench, layout
from dispatch_bench import (CB_GETDROPPEDSTATE, CB_GETITEMHEIGHT, LB_GETTOPINDEX,
                            DispatchTestCase, output_for, shown)

INPUT = "Z:\\tmp\\qb dispatch\\preset.avi"
SENTINEL = "Z:\\tmp\\qb dispatch\\scritto a mano.mp4"

# Rows picked one after the other with the mouse: (row, shift shown after).
MOUSE_PICKS = [(4, -3), (9, 3), (0, 3), (12, 6), (1, -6), (7, 1), (0, 1)]

# Keys on the closed list, from row 0 with shift 0: (key, row, shift after).
KEY_PICKS = [("Down", 1, -6), ("Down", 2, -5), ("Up", 1, -6), ("Up", 0, -6),
             ("Up", 0, -6), ("End", 12, 6), ("Home", 0, 6), ("Down", 1, -6)]


class PresetListTest(DispatchTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.combo = cls.controls["preset list"]["hwnd"]
        cls.b.set_text(cls.controls["input field"]["hwnd"], INPUT)

    def dropped(self):
        return self.b.send(self.combo, CB_GETDROPPEDSTATE)["result"] == 1

    def open_list(self):
        if self.dropped():  # left open by a failed case
            self.b.x_key("Escape")
        self.real_click("preset list")
        bench.wait_until(self.dropped, 5, 0.05, what="the list to open")
        lists = [w for w in self.b.toplevels("ComboLBox", self.app.win_pid) if w["visible"]]
        self.assertEqual(len(lists), 1)
        return lists[0]

    def list_marker(self):
        """Opens and closes the list with the keyboard's focus kept on it: the
        list coming down is the visible effect, and closing it without a pick
        changes nothing."""
        self.open_list()
        self.b.x_key("Escape")
        bench.wait_until(lambda: not self.dropped(), 5, 0.05, what="the list to close")

    def click_row(self, row):
        box = self.open_list()
        height = self.b.send(self.combo, CB_GETITEMHEIGHT, 0)["result"]
        visible = box["client_rect"][3] // height
        # The list is a window of its own: its client, in main-client terms.
        ox, oy = self.b.info(self.app.hwnd)["client_origin"]
        x = box["client_origin"][0] - ox + box["client_rect"][2] // 3
        y0 = box["client_origin"][1] - oy
        # Thirteen rows, fewer shown: the wheel brings the row into view.
        for _ in range(6):
            top = self.b.send(box["hwnd"], LB_GETTOPINDEX)["result"]
            if top <= row < top + visible:
                break
            self.b.x_click(self.xid, x, y0 + height, button=4 if row < top else 5)
        self.assertTrue(top <= row < top + visible, (row, top, visible))
        self.b.x_click(self.xid, x, y0 + (row - top) * height + height // 2)
        bench.wait_until(lambda: not self.dropped(), 5, 0.05, what="the list to close")

    def test_pick_with_the_mouse(self):
        self.back_to_zero()
        for row, p in MOUSE_PICKS:
            with self.subTest(layout.PRESETS[row]):
                self.click_row(row)
                want = dict(shown(p, row=row), output=output_for(INPUT, p))
                self.expect(want)
                self.steady(want)
        self.assert_no_dialog()
        self.back_to_zero()

    def test_pick_with_the_keys(self):
        self.back_to_zero()
        # Open and close gives the closed list the keyboard.
        self.open_list()
        self.b.x_key("Escape")
        bench.wait_until(lambda: not self.dropped(), 5, 0.05, what="the list to close")
        for key, row, p in KEY_PICKS:
            with self.subTest(key, row=row):
                self.b.x_key(key)
                want = dict(shown(p, row=row), output=output_for(INPUT, p))
                self.expect(want)
                # The keys go to the closed list: the marker keeps the focus there.
                self.steady(want, marker=self.list_marker)
        self.assert_no_dialog()
        self.back_to_zero()

    def test_open_and_close_without_a_pick(self):
        self.back_to_zero()
        self.click_row(10)
        self.expect(dict(shown(4), output=output_for(INPUT, 4)))
        # Any refresh would replace a name written into the output field.
        self.b.set_text(self.hwnd("output field"), SENTINEL)
        want = dict(shown(4), output=SENTINEL)
        closings = [
            ("click on the list again", lambda: self.real_click("preset list")),
            ("Escape", lambda: self.b.x_key("Escape")),
            ("click on the background", lambda: self.b.x_click(self.xid, 700, 400)),
            ("Alt+Up", lambda: self.b.x_key("alt+Up")),
        ]
        for name, close in closings:
            with self.subTest(name):
                self.open_list()
                close()
                bench.wait_until(lambda: not self.dropped(), 5, 0.05, what="the list to close")
                self.steady(want)
        self.assert_no_dialog()
        self.back_to_zero()


if __name__ == "__main__":
    unittest.main()
