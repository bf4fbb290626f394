"""Closing the window during a job whose converter never ends by itself: the
label blinks and the window answers while the job runs, no box appears; on
WM_CLOSE the program ends at once with exit value 0, without waiting for the
converter or stopping it, and the converter ends by itself later, its output
file left as the converter leaves it."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bench  # noqa: E402
import jobkit  # noqa: E402
from jobkit import win_path  # noqa: E402

WATCH_S = 4.0  # eight ticks of the 500 ms blink timer
EXIT_BUDGET_S = 3.0
# The program's own exit is quick; Wine's teardown of a process can stall
# for a couple of seconds on a loaded machine, so a slow exit is tried again
# a bounded number of times. A program that waits for its converter never
# ends while the converter is held, and fails every attempt.
ATTEMPTS = 3
ANSWER_S = 1.0  # most WM_NULL answers come within this
HUNG_S = 5.0  # no answer this long is a hung window


def label_toggles(changes, start):
    """Times at which the progress label (first watched window) changed
    visibility after start."""
    times, shown = [], None
    for t, ((visible, _), _) in changes:
        if t < start:
            continue
        if shown is not None and visible != shown:
            times.append(t)
        shown = visible
    return times


class ClosingDuringJobTest(jobkit.JobTestCase):
    def close_during_job(self, attempt):
        """One run of the scenario; returns the seconds from WM_CLOSE to the
        end of the program."""
        b = self.bench
        folder = jobkit.app_folder(self.work, "app %d" % attempt)
        d = jobkit.Double(folder)
        d.clear()
        gate = os.path.join(self.work, "gate %d" % attempt)
        end = os.path.join(self.work, "converter ended %d" % attempt)
        out = os.path.join(self.work, "out %d.mp4" % attempt)
        d.set(exit=0, wait_file=win_path(gate), end_file=win_path(end))
        app = b.launch(exe=os.path.join(folder, "QuirnBrivane.exe"))
        self.addCleanup(b.end, app)
        w = jobkit.Window(b, app)
        try:
            w.request(win_path(os.path.join(self.work, "in.mp4")), 7, win_path(out))
            changes, pings, _ = b.watch(WATCH_S, [w.progress, w.convert], click=w.convert,
                                        ping=app.hwnd)
            recs = d.wait_records(1)
            self.assertEqual(len(recs), 1, "converter not started")

            # Busy from the press on: the button stays disabled.
            started = next((t for t, (label, button) in changes if not button[1]), None)
            self.assertIsNotNone(started, "convert button never disabled: %r" % changes)
            self.assertEqual([t for t, (_, button) in changes if t > started and button[1]], [],
                             "convert button enabled during the job")
            toggles = label_toggles(changes, started)
            gaps = [b2 - a for a, b2 in zip(toggles, toggles[1:])]
            print("\nattempt %d: label toggled %d times in %.0f s, gaps %s" % (
                attempt, len(toggles), WATCH_S, ["%.2f" % g for g in gaps]), file=sys.stderr)
            self.assertGreaterEqual(len(toggles), 6, "progress label does not blink: %r" % changes)
            self.assertTrue(all(0.2 < g < 1.5 for g in gaps), gaps)
            answered = [p for p in pings if p is not None]
            self.assertEqual(len(answered), len(pings), "the window did not answer WM_NULL")
            slow = [p for p in answered if p > ANSWER_S]
            self.assertLessEqual(len(slow), max(1, len(answered) // 20), slow)
            self.assertLess(max(answered), HUNG_S)
            self.assertEqual(w.boxes(), [])
            self.assertTrue(w.busy())

            t0 = time.monotonic()
            b.post(app.hwnd, bench.WM_CLOSE)
            self.assertEqual(app.wait(timeout=10), 0)
            took = time.monotonic() - t0
            self.assertEqual(b.toplevels(bench.MAIN_CLASS), [])
        finally:
            open(gate, "w").close()
        # Still held at its gate when the program ended: had the program
        # stopped it, it would never write its end file.
        jobkit.wait_file(end, timeout=20)
        with open(end) as f:
            self.assertEqual(f.read().strip(), str(recs[0]["pid"]))
        self.assertEqual(len(d.records()), 1)
        self.assertEqual(b.dialogs(), [])
        # The output claimed at the press stays for the converter, which
        # outlives the program; this one wrote nothing into it.
        self.assertTrue(os.path.isfile(out))
        self.assertEqual(os.path.getsize(out), 0)
        return took

    def test_close_during_job(self):
        times = []
        for attempt in range(ATTEMPTS):
            times.append(self.close_during_job(attempt))
            if times[-1] < EXIT_BUDGET_S:
                break
        print("exit after WM_CLOSE: %s s" % ", ".join("%.2f" % t for t in times), file=sys.stderr)
        self.assertLess(min(times), EXIT_BUDGET_S, "the program waited before ending")


if __name__ == "__main__":
    unittest.main()
