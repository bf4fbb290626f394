"""How the converter is started: at below-normal priority, with the
program's error mode, which the program sets at its start so that Windows
shows no box of its own for a missing disk or DLL.

The double reports the priority class it runs at and the error mode it was
started with; the program runs with the fault DLL planted in it, which
records, inside the program, the creation flags of each start and the
program's error mode at that moment."""

import os
import sys
import unittest

import jobkit
import planted
from jobkit import MSG_E, win_path

BELOW_NORMAL_PRIORITY_CLASS = 0x4000
CREATE_DEFAULT_ERROR_MODE = 0x04000000
SEM_FAILCRITICALERRORS = 0x0001
SEM_NOOPENFILEERRORBOX = 0x8000
WANTED_MODE = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX


class ConverterStartTest(jobkit.JobTestCase):
    def platform_hands_on_error_mode(self, folder):
        """Whether a child started here gets its parent's error mode: the
        launcher sets one and starts the double (Wine 8 gives children 0)."""
        d = jobkit.Double(folder)
        d.clear()
        run = self.bench.launch(exe=os.environ["QB_LAUNCH"],
                                args=[win_path(os.path.join(folder, "ffmpeg.exe")),
                                      "ffmpeg.exe -version"],
                                env={"QB_LAUNCH_ERROR_MODE": str(WANTED_MODE)}, window_class=None)
        run.wait(60)
        recs = d.records()
        self.assertEqual(len(recs), 1, "the launcher did not start the double")
        d.clear()
        return recs[0]["error_mode"] == WANTED_MODE

    def test_priority_and_error_mode(self):
        folder = jobkit.app_folder(self.work, "app")
        hands_on = self.platform_hands_on_error_mode(folder)
        d = jobkit.Double(folder)
        d.set(exit=0, touch_output=1)
        app = planted.launch(self.bench, exe=os.path.join(folder, "QuirnBrivane.exe"))
        self.addCleanup(self.bench.end, app)
        self.assertIsNotNone(planted.planted(app), "fault DLL not in the program")
        w = jobkit.Window(self.bench, app)
        output = os.path.join(self.work, "out.mp4")
        w.request(win_path(os.path.join(self.work, "in.mp4")), 2, win_path(output))
        w.press()
        boxes = w.wait_boxes()
        self.assertResultBox(boxes[0], MSG_E)
        recs = d.records()
        self.assertEqual(len(recs), 1)
        self.assertEqual(recs[0]["priority_class"], BELOW_NORMAL_PRIORITY_CLASS,
                         "the converter runs at priority class 0x%X" % recs[0]["priority_class"])
        # The conversion's own start; the duration probe before it is another.
        starts = [r for r in planted.records(app)
                  if r["call"] == "CreateProcessW" and not r.get("probe")]
        self.assertEqual(len(starts), 1)
        # The program's error mode holds both flags when it starts the
        # converter, and the converter is not given the default mode.
        self.assertEqual(starts[0]["error_mode"] & WANTED_MODE, WANTED_MODE,
                         "the program's error mode is 0x%X" % starts[0]["error_mode"])
        self.assertEqual(starts[0]["flags"] & CREATE_DEFAULT_ERROR_MODE, 0)
        if hands_on:
            self.assertEqual(recs[0]["error_mode"], starts[0]["error_mode"])
        else:
            print("\nnote: this platform does not hand a parent's error mode on to its "
                  "children (the double started with 0x%X), so the converter's own mode "
                  "cannot show it; checked at the program's CreateProcessW instead"
                  % recs[0]["error_mode"], file=sys.stderr)
        w.close_boxes()
        self.assertTrue(os.path.exists(output))


if __name__ == "__main__":
    unittest.main()
