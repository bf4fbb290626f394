"""A close at every millisecond from 0 to 50 after the converter's end (and a
few later) shows no result box after it, under Wine as the tests run it (no window manager,
where a window's end waits about 2 s) and with Wine's X11 driver leaving
windows unmanaged (Managed=N), where it does not wait. The double's end file
times the close (the driver posts WM_CLOSE that long after the file comes);
the box's show is logged inside the program by the fault DLL. Both moments
are read on the performance counter, one clock for every process, so that a
box shown in the millisecond of the close is told apart."""

import os
import subprocess
import sys
import unittest

import bench
import jobkit
import planted
import test_job_edges
from jobkit import MSG_E, win_path

# Every millisecond of the first 50, then a few later ones: on a busy machine
# the box may be made later than that.
SWEEP_MS = list(range(0, 51)) + [60, 70, 85, 100, 130, 160]
# A developer's shorter run: QB_SWEEP_MS=FIRST-LAST.
if os.environ.get("QB_SWEEP_MS"):
    _first, _last = (int(x) for x in os.environ["QB_SWEEP_MS"].split("-"))
    SWEEP_MS = list(range(_first, _last + 1))
X11_KEY = "HKCU\\Software\\Wine\\X11 Driver"
MODES = [("no window manager", None), ("unmanaged windows", "N")]


class CloseSweepTest(test_job_edges.EdgeCase):
    def reg(self, *args):
        return subprocess.run(["wine", "reg"] + list(args), env=self.bench.wine_env(),
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=120)

    def set_managed(self, value):
        """Wine's X11 driver reads it when a program starts."""
        if value is None:
            self.reg("delete", X11_KEY, "/v", "Managed", "/f")
        else:
            self.reg("add", X11_KEY, "/v", "Managed", "/d", value, "/f")

    def test_no_box_after_a_close_near_the_end(self):
        # The prefix's own setting is none; a run cut short may have left one.
        self.set_managed(None)
        self.addCleanup(self.set_managed, None)
        for mode, managed in MODES:
            with self.subTest(mode):
                self.set_managed(managed)
                late, met = [], 0
                for delay in SWEEP_MS:
                    before, after = self.close_at("%s %d" % (managed or "wm", delay), delay)
                    met += bool(before)
                    if after:
                        late.append((delay, after))
                print("\n%s: %d closes, %d found the box shown before them, boxes after the "
                      "close (delay ms, us after): %r" % (mode, len(SWEEP_MS), met, late),
                      file=sys.stderr)
                self.assertEqual(late, [], "a box appeared after the close")
                # A close well after the end finds the result shown.
                before, after = self.close_at("%s late" % (managed or "wm"), 1000)
                self.assertEqual((len(before), after), (1, []))

    def close_at(self, name, delay):
        try:
            return self.one_close(name, delay)
        except bench.BenchError as e:
            # Under heavy load Wine rarely loses a program's hooks at its
            # start; the cycle is run again once, never a second time.
            print("\n  cycle %s again after: %s" % (name, e), file=sys.stderr)
            for app in self.bench.apps:
                if app.running:
                    self.bench.end(app)
            return self.one_close(name + " again", delay)

    def one_close(self, name, delay):
        """One close delay ms after the converter's end; returns the moments
        (us from the close) of the boxes shown before and after it."""
        b = self.bench
        gate, end = self.gate("sweep " + name), os.path.join(self.work, "ended " + name)
        out = os.path.join(self.work, "sweep out %s.mp4" % name)
        try:
            app, w, d, folder = self.start("sweep app " + name, exit=0,
                                           wait_file=win_path(gate), end_file=win_path(end))
        except AssertionError as e:  # the fault DLL did not get in
            raise bench.BenchError(str(e))
        try:
            w.request(win_path(os.path.join(folder, "QuirnBrivane.exe")), 3, win_path(out))
            w.press()
            self.assertEqual(len(d.wait_records(1)), 1, "converter not started")
            open(gate, "w").close()
            answer = b.post_on_file_answer(win_path(end), delay / 1000.0, app.hwnd,
                                           bench.WM_CLOSE)
            self.assertEqual(app.wait(timeout=30), 0)
        finally:
            if app.running:
                b.end(app)
        # The counter runs at 10 MHz under Wine; microseconds here.
        queued, sent = answer["queued_qpc"], answer["before_qpc"]
        shown = [r["qpc"] for r in planted.calls(app, "MessageBoxShown")]
        before = [(q - queued) // 10 for q in shown if q < sent]
        after = [(q - queued) // 10 for q in shown if q > queued]
        if after:
            # What the program did around the close, for whoever reads the log.
            print("  close %d ms after the end, boxes shown after it: %r" % (delay, [
                (r["call"], r.get("phase"), r["tick"] - answer["posted"])
                for r in planted.records(app) if "tick" in r]), file=sys.stderr)
        # What a box asked for before the close said: the job's success.
        self.assertTrue(all(r["caption"] == MSG_E[1] for r in planted.boxes(app)))
        if os.path.exists(out):
            os.remove(out)
        return before, after


if __name__ == "__main__":
    unittest.main()
