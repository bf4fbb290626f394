"""Closing the window during a job ends the program at once with exit value
0; the converter is neither waited for nor stopped and ends by itself."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bench  # noqa: E402
import jobkit  # noqa: E402
from jobkit import win_path  # noqa: E402


class ClosingDuringJobTest(jobkit.JobTestCase):
    def test_close_during_job(self):
        b = self.bench
        folder = jobkit.app_folder(self.work, "app")
        d = jobkit.Double(folder)
        d.clear()
        gate = os.path.join(self.work, "gate")
        end = os.path.join(self.work, "converter-ended")
        d.set(exit=0, wait_file=win_path(gate), end_file=win_path(end))
        app = b.launch(exe=os.path.join(folder, "QuirnBrivane.exe"))
        w = jobkit.Window(b, app)
        try:
            w.request(win_path(os.path.join(self.work, "in.mp4")), 7,
                      win_path(os.path.join(self.work, "out.mp4")))
            w.press()
            recs = d.wait_records(1)
            self.assertEqual(len(recs), 1, "converter not started")
            self.assertTrue(w.busy())

            t0 = time.monotonic()
            b.post(app.hwnd, bench.WM_CLOSE)
            self.assertEqual(app.wait(timeout=10), 0)
            self.assertLess(time.monotonic() - t0, 3.0, "the program waited before ending")
            self.assertEqual(b.toplevels(bench.MAIN_CLASS), [])

            # Still held at its gate: alive after the program, not stopped.
            time.sleep(0.5)
            self.assertFalse(os.path.exists(end), "converter ended with the program")
        finally:
            open(gate, "w").close()
        jobkit.wait_file(end, timeout=20)
        with open(end) as f:
            self.assertEqual(f.read().strip(), str(recs[0]["pid"]))
        self.assertEqual(len(d.records()), 1)
        self.assertEqual(b.dialogs(), [])


if __name__ == "__main__":
    unittest.main()
