"""The file dialog behind "Sfoglia", driven with the real mouse and keys: a
chosen file fills the input field and the derived output name and leaves the
shift controls alone; Cancel changes nothing and shows nothing; a name typed
into the output field lasts until the next file choice or shift change. When
comdlg32 cannot be loaded, the press shows nothing and the next press loads it
again, from the system folder only."""

import os
import shutil
import tempfile
import unittest

import program
from dispatch_bench import (FILENAME_BOX, FILTER_LIST, NO_INPUT_NAME,
                            DispatchTestCase, loads, output_for, system_folder_only,
                            win_path)


class BrowseTest(DispatchTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.folder = tempfile.mkdtemp(prefix="qb dialog à ")
        cls.addClassCleanup(shutil.rmtree, cls.folder, True)
        cls.clip = os.path.join(cls.folder, "clip à.mp4")
        with open(cls.clip, "wb") as f:
            f.write(b"not really a video; the dialog does not look inside")
        cls.other = os.path.join(cls.folder, "altro video.mkv")
        with open(cls.other, "wb") as f:
            f.write(b"x")

    def choose(self, path):
        def fresh(box, kids):
            # Modal to the main window, empty name, first filter.
            self.assertEqual(box["owner"], self.app.hwnd)
            self.assertEqual(box["class"], "#32770")
            self.assertFalse(self.b.info(self.app.hwnd)["enabled"])
            self.assertEqual(kids[("comboboxex32", FILENAME_BOX)]["text"], "")
            self.assertEqual(kids[("combobox", FILTER_LIST)]["text"], program.FILTERS[0][0])
        self.choose_file(path, fresh)

    def cancel(self):
        box, kids, xid = self.open_dialog()
        self.click_in(xid, kids[("button", 2)])  # "Cancel"
        self.b.wait_gone(box["hwnd"], 15)

    def test_choose_and_cancel(self):
        self.back_to_zero()
        for _ in range(3):
            self.real_click("+1 semitone")
        self.expect({"display": "+3", "field": "3", "row": 9, "output": NO_INPUT_NAME})
        # Row 0 and an empty field both differ from what a refresh to +3 shows,
        # so a refresh the dialog should not make would be seen.
        self.b.select(self.hwnd("preset list"), 0)
        self.clear_field("custom field")
        untouched = {"display": "+3", "field": "", "row": 0}
        self.expect(dict(untouched, output=NO_INPUT_NAME, input=""))

        cases = [
            ("cancel before any choice", None, dict(untouched, output=NO_INPUT_NAME, input="")),
            ("choose", self.clip, dict(untouched, input=win_path(self.clip),
                                       output=output_for(win_path(self.clip), 3))),
            ("cancel after a choice", None, dict(untouched, input=win_path(self.clip),
                                                 output=output_for(win_path(self.clip), 3))),
            ("choose another", self.other, dict(untouched, input=win_path(self.other),
                                                output=output_for(win_path(self.other), 3))),
        ]
        for name, path, want in cases:
            with self.subTest(name):
                self.choose(path) if path else self.cancel()
                self.assertTrue(self.b.info(self.app.hwnd)["enabled"])
                self.expect(want)
                self.steady(want)
                self.assert_no_dialog()
        self.back_to_zero()

    def test_typed_output_name_lasts_until_a_choice_or_a_step(self):
        self.back_to_zero()
        self.choose(self.clip)
        self.expect({"output": output_for(win_path(self.clip), 0)})
        changes = [
            ("file choice", lambda: self.choose(self.clip), 0),
            ("cancelled dialog", self.cancel, None),
            ("step", lambda: self.real_click("-1 semitone"), -1),
        ]
        p = 0
        for name, change, after in changes:
            with self.subTest(name):
                typed = self.b.text(self.hwnd("output field")) + " mio"
                self.type_into("output field", " mio")
                self.expect({"output": typed})
                change()
                p = p if after is None else after
                want = typed if after is None else output_for(win_path(self.clip), p)
                self.expect({"output": want, "display": "+%d" % p if p >= 0 else str(p)})
                self.steady({"output": want})
        self.back_to_zero()


class FailedLoadTest(DispatchTestCase):
    """The first load of comdlg32 fails (the fault DLL)."""

    faults = {"library": "comdlg32.dll"}
    cancel = BrowseTest.cancel

    def test_next_press_loads_again(self):
        cases = [
            # press, whether the dialog opens, whether each load so far failed
            ("first press", False, [True]),
            ("second press", True, [True, False]),
            ("third press", True, [True, False]),
        ]
        for name, opens, failed in cases:
            with self.subTest(name):
                if opens:
                    self.cancel()
                else:
                    before = self.state()
                    self.real_click("browse")
                    self.steady(before)
                    self.assert_no_dialog()
                made = loads(self.app, "comdlg32.dll")
                self.assertEqual([r["failed"] for r in made], failed, made)
                self.assertEqual([r for r in made if not system_folder_only(r)], [])
                self.assertTrue(self.b.info(self.app.hwnd)["enabled"])


if __name__ == "__main__":
    unittest.main()
