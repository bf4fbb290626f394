"""The custom-value field under real keys: every keystroke acts at once (no
Enter); a third digit brings the range warning, owned by the main window, and
the field gets its value back after the box is closed; an emptied field stays
empty; a lone "-" and letters are put back. Focus entering and leaving the
field does nothing."""

import unittest

import bench
from dispatch_bench import (DispatchTestCase, RANGE_TEXT, RANGE_TITLE,
                            close_box_by_click, output_for)

INPUT = "Z:\\tmp\\qb dispatch\\typed.mkv"
WARN = "warn"

# (action, keys, display, field, row, warning): "type" adds keys at the end,
# "front" at the start, "back" is one BackSpace at the end, "clear" empties
# the field in one change, "click" presses a step button. With a warning, the
# field is what it shows once the box is closed.
STEPS = [
    ("clear", None, "+0", "", 0, None),
    ("type", "1", "+1", "1", 7, None),
    ("type", "2", "+12", "12", 0, None),
    ("type", "3", "+12", "12", 0, WARN),
    ("back", None, "+1", "1", 7, None),
    ("type", "2", "+12", "12", 0, None),
    ("clear", None, "+12", "", 0, None),
    ("type", "-", "+12", "12", 0, None),
    ("clear", None, "+12", "", 0, None),
    ("type", "0", "+0", "0", 0, None),
    ("type", "5", "+5", "05", 11, None),
    ("type", "a", "+5", "5", 11, None),
    ("type", " ", "+5", "5", 11, None),
    ("type", ".", "+5", "5", 11, None),
    ("front", "-", "-5", "-5", 2, None),
    ("front", "+", "-5", "-5", 2, None),
    ("back", None, "-5", "-5", 2, None),
    ("clear", None, "-5", "", 2, None),
    ("type", "9", "+9", "9", 0, None),
    ("type", "9", "+99", "99", 0, None),
    ("type", "0", "+99", "99", 0, WARN),
    ("front", "-", "-99", "-99", 0, None),
    ("type", "9", "-99", "-99", 0, WARN),
    ("type", "x", "-99", "-99", 0, None),
    ("front", "+", "-99", "-99", 0, None),
    ("front", " ", "-99", " -99", 0, None),
    # An emptied field is filled again by the next step.
    ("clear", None, "-99", "", 0, None),
    ("click", "+1 semitone", "-98", "-98", 0, None),
    ("clear", None, "-98", "", 0, None),
    ("type", "1", "+1", "1", 7, None),
    ("clear", None, "+1", "", 7, None),
    # ...unless it reads as the new value: empty is 0.
    ("click", "-1 semitone", "+0", "", 0, None),
    ("type", "7", "+7", "7", 0, None),
]


class TypingTest(DispatchTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.b.set_text(cls.controls["input field"]["hwnd"], INPUT)

    def test_keystrokes(self):
        self.back_to_zero()
        for i, (action, keys, display, field, row, warning) in enumerate(STEPS):
            before = self.b.text(self.hwnd("custom field"))
            with self.subTest("%d: %s %r on %r" % (i, action, keys, before)):
                p = int(display)
                if action == "clear":
                    self.clear_field("custom field")
                elif action == "back":
                    self.press("custom field", "BackSpace")
                elif action == "click":
                    self.real_click(keys)
                else:
                    self.type_into("custom field", keys, home=action == "front")
                if warning:
                    self.check_warning(before, keys, field)
                want = {"display": display, "field": field, "row": row,
                        "output": output_for(INPUT, p)}
                self.expect(want)
                self.steady(want)
                self.assert_no_dialog()
        self.back_to_zero()

    def check_warning(self, before, keys, field):
        box = self.b.wait_dialog(self.app.win_pid, timeout=10)[0]
        self.assertEqual((box["text"], box["message"]), (RANGE_TITLE, RANGE_TEXT))
        self.assertEqual(box["owner"], self.app.hwnd)
        self.assertEqual([b["text"] for b in box["buttons"]], ["OK"])
        self.assertEqual(self.b.icon(box["icon_hwnd"]), "exclamation")
        self.assertFalse(self.b.info(self.app.hwnd)["enabled"])
        # Written back only once the box is closed.
        self.assertEqual(self.b.text(self.hwnd("custom field")), before + keys)
        close_box_by_click(self.b, box)

    def test_focus_in_and_out_changes_nothing(self):
        self.back_to_zero()
        self.real_click("+1 semitone")
        self.expect({"display": "+1", "output": output_for(INPUT, 1)})
        # A name typed by hand shows whether anything refreshed.
        self.type_into("output field", " mio")
        typed = output_for(INPUT, 1) + " mio"
        self.expect({"output": typed})
        want = {"display": "+1", "field": "1", "row": 7, "output": typed}
        for target in ("custom field", "input field", "custom field", "output field"):
            with self.subTest("focus to " + target):
                self.real_click(target)
                self.assertTrue(self.has_focus(target))
                self.steady(want)
        self.assert_no_dialog()
        # The next shift change replaces the typed name.
        self.real_click("+1 semitone")
        self.expect({"display": "+2", "field": "2", "row": 8, "output": output_for(INPUT, 2)})
        self.back_to_zero()

    def has_focus(self, name):
        try:
            return bench.wait_until(lambda: self.focused() == self.hwnd(name), 5, 0.05)
        except bench.BenchError:
            return False


if __name__ == "__main__":
    unittest.main()
