"""The four step buttons under real mouse clicks: each click moves the shift by
one step (a double-click by two), and the pitch display, the custom-value
field, the preset list and the output name follow, in every sequence."""

import unittest

import layout
from dispatch_bench import (DispatchTestCase, NO_INPUT_NAME, STEP_BUTTONS,
                            label, output_for, shown)

# What the output field shows from its creation on.
CREATED_OUTPUT = next(c["text"] for c in layout.controls() if c["name"] == "output field")

# A path only written into the input field (no dialog), so names carry the shift.
INPUT = "Z:\\tmp\\qb dispatch\\clip à.mp4"

# (step button, clicks at once) ... -> what the three controls show at the end.
SEQUENCES = [
    ([("+1 semitone", 1)], ("+1", "1", 7)),
    ([("-1 octave", 1)], ("-12", "-12", 0)),
    ([("+1 semitone", 1), ("-1 semitone", 1)], ("+0", "0", 0)),
    ([("-1 semitone", 1)], ("-1", "-1", 6)),
    ([("+1 octave", 1)], ("+12", "12", 0)),
    ([("+1 semitone", 1)] * 6, ("+6", "6", 12)),
    ([("+1 semitone", 1)] * 7, ("+7", "7", 0)),
    ([("-1 semitone", 1)] * 6, ("-6", "-6", 1)),
    ([("+1 octave", 1), ("-1 semitone", 1), ("-1 octave", 1)], ("-1", "-1", 6)),
    ([("+1 octave", 1)] * 8, ("+96", "96", 0)),
    # Beyond what may be typed: shown without the range warning.
    ([("+1 octave", 1)] * 9, ("+108", "108", 0)),
    ([("-1 octave", 1)] * 9, ("-108", "-108", 0)),
    # Double-clicks: two steps each.
    ([("+1 semitone", 2)], ("+2", "2", 8)),
    ([("+1 octave", 2)], ("+24", "24", 0)),
    ([("-1 semitone", 2)], ("-2", "-2", 5)),
    ([("-1 octave", 2)], ("-24", "-24", 0)),
    ([("+1 semitone", 2), ("-1 semitone", 1)], ("+1", "1", 7)),
]


class StepButtonsTest(DispatchTestCase):
    def test_1_fresh_start_then_plus_one(self):
        # Nothing refreshes at start: creation texts until the first change.
        self.assertEqual(self.state(), {"display": "0", "field": "0", "row": 0,
                                        "output": CREATED_OUTPUT, "input": ""})
        self.real_click("+1 semitone")
        self.expect(dict(shown(1), output=NO_INPUT_NAME))
        self.steady(dict(shown(1), output=NO_INPUT_NAME))
        self.assert_no_dialog()
        self.back_to_zero()

    def test_2_sequences(self):
        self.b.set_text(self.hwnd("input field"), INPUT)
        for clicks, (display, field, row) in SEQUENCES:
            name = " ".join("%s%s" % (c, " x2" if n == 2 else "") for c, n in clicks)
            with self.subTest(name):
                self.back_to_zero()
                p = 0
                for button, repeat in clicks:
                    control, delta = STEP_BUTTONS[button]
                    self.real_click(control, repeat=repeat)
                    p += delta * repeat
                    self.expect(dict(shown(p), output=output_for(INPUT, p)),
                                msg="after %s to %s" % (button, label(p)))
                # One click more than asked for would show up now.
                self.steady({"display": display, "field": field, "row": row,
                             "output": output_for(INPUT, p), "input": INPUT})
                self.assert_no_dialog()
        self.back_to_zero()


if __name__ == "__main__":
    unittest.main()
