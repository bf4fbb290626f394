"""The edges of a job's progress, with the converter double and the fault DLL
planted in the program (it records the program's posts and stands in for
the taskbar's list, recording every call).

- The label catches up: a report that comes within 200 ms of the last one is
  shown within 200 ms even when the converter then goes quiet.
- A probe that writes more than 64 KiB: a duration within the first 64 KiB
  is read, one beyond it is not, and in both the probe's whole output is
  read, so the conversion starts at once and not at the probe's time limit.
- The taskbar's list cannot be made: the label still shows the progress, the
  list is not asked for again at every report, and it is asked for again
  (and then shows the progress) when the taskbar says its button is new."""

import os
import sys
import time
import unittest

import jobkit
import planted
from jobkit import win_path
from test_progress import PLAIN, PROBE_LIMIT, ProgressCase, clock, stats

WM_JOB_PROGRESS = 0x8002
# The label shows the latest report within 200 ms; the rest is room for a
# loaded machine and the 50 ms between reads of the label.
CATCH_UP_S = 0.6


class EdgeProgressCase(jobkit.WithDouble, ProgressCase):
    def settle(self, w, gate, out):
        """Lets the job end, whatever a check said, so the next can start."""
        open(gate, "w").close()
        w.wait_boxes()
        w.close_boxes()
        if os.path.exists(out):
            os.remove(out)

    def gate(self, name):
        path = os.path.join(self.work, "gate-" + name)
        if os.path.exists(path):
            os.remove(path)
        self.addCleanup(lambda: open(path, "w").close())
        return path


class CatchUpTest(EdgeProgressCase):
    def test_label_catches_up(self):
        burst = "".join(stats(clock(s / 10.0)) for s in range(10, 151))  # 1.0 s to 15.0 s
        cases = [
            # name, double settings, the first percentage (None: any), the
            # last, how long the converter writes after its first line
            ("two lines 50 ms apart", dict(say=stats("00:00:07.00") + stats("00:01:06.00"),
                                           say_every_ms=50, duration="00:01:40.00"), 7, 66, 0.05),
            ("a line every 20 ms, then quiet", dict(say=burst, say_every_ms=20,
                                                    duration="00:00:20.00"), None, 75, 2.8),
        ]
        self.double.clear()
        app, w = self.start(self.folder)
        for n, (name, settings, first, last, writing) in enumerate(cases):
            with self.subTest(name):
                self.double.clear_log()
                gate = self.gate("catch up %d" % n)
                self.double.set(wait_file=win_path(gate), **settings)
                out = os.path.join(self.folder, "catch up %d.mp4" % n)
                before = len(self.progress_posts(app))
                w.request(self.W + "\\in.mp4", 3, win_path(out))
                w.press()
                try:
                    seen = self.texts_until(w, lambda texts: "%" in texts[-1])
                    if first is not None:
                        self.assertEqual(seen[-1][1], PLAIN + " %d%%" % first)
                    time.sleep(writing + CATCH_UP_S)
                    text = self.bench.text(w.progress)
                    ticks = [r["tick"] for r in self.progress_posts(app)[before:]]
                    print("\n%s: the label read %r after the last line; %d posts at %r ms" % (
                        name, text, len(ticks), [t - ticks[0] for t in ticks]), file=sys.stderr)
                    self.assertEqual(text, PLAIN + " %d%%" % last)
                finally:
                    self.settle(w, gate, out)

    def test_shown_within_200_ms(self):
        # A report held back for the rate goes out as soon as the rate allows.
        self.double.clear()
        app, w = self.start(self.folder)
        gate = self.gate("timed")
        self.double.set(wait_file=win_path(gate), duration="00:01:40.00",
                        say=stats("00:00:07.00") + stats("00:01:06.00"), say_every_ms=50)
        w.request(self.W + "\\in.mp4", 3, self.W + "\\timed.mp4")
        w.press()
        self.texts_until(w, lambda texts: "%" in texts[-1])
        time.sleep(CATCH_UP_S)
        posts = self.progress_posts(app)
        self.assertEqual([r["wparam"] & 0xFF for r in posts], [7, 66])
        gap = posts[1]["tick"] - posts[0]["tick"]
        print("\nposts %d ms apart" % gap, file=sys.stderr)
        # No sooner than the rate allows, and no later than it needs.
        self.assertGreaterEqual(gap, 190)
        self.assertLess(gap, 200 + 150)
        self.finish(w, gate)
        self.end(app)
        os.remove(os.path.join(self.folder, "timed.mp4"))


class LongProbeTest(EdgeProgressCase):
    def test_probe_over_64_kib(self):
        cases = [
            # name, probe settings, whether the percentage shows
            ("80 KiB of streams after the duration", dict(probe_tail_kb=80), True),
            ("the duration after 70 KiB of tags", dict(probe_head_kb=70), False),
        ]
        self.double.clear()
        app, w = self.start(self.folder)
        for n, (name, settings, known) in enumerate(cases):
            with self.subTest(name):
                self.double.clear_log()
                gate = self.gate("long %d" % n)
                self.double.set(wait_file=win_path(gate), duration="00:01:40.00",
                                say=stats("00:00:42.00"), **settings)
                w.request(self.W + "\\in.mp4", 3, self.W + "\\long %d.mp4" % n)
                w.press()
                self.assertTrue(self.double.wait_records(1), "converter not started")
                probe, run = self.double.probe_records()[0], self.double.records()[0]
                waited = (run["time_ms"] - probe["time_ms"]) / 1000.0
                print("\n%s: conversion started %.2f s after the probe" % (name, waited),
                      file=sys.stderr)
                self.assertLess(waited, PROBE_LIMIT - 1.0, "the probe was held until its limit")
                time.sleep(1.0)
                self.assertEqual(self.bench.text(w.progress), PLAIN + (" 42%" if known else ""))
                self.finish(w, gate)
                os.remove(os.path.join(self.folder, "long %d.mp4" % n))


class TaskbarFailureTest(EdgeProgressCase):
    def test_list_that_cannot_be_made(self):
        b = self.bench
        self.double.clear()
        app, w = self.start(self.folder, faults={"taskbar_fails": 1})
        message = planted.registered(app, "TaskbarButtonCreated")
        self.assertIsNotNone(message)

        def made():
            return [r["answer"] == 0 for r in planted.calls(app, "CoCreateInstance")]

        def list_calls():
            return [r["call"] for r in planted.records(app) if r["call"].startswith("ITaskbarList3.")]

        lines = "".join(stats(clock(s)) for s in range(40, 50))
        b.post(app.hwnd, message, 0, 0)
        gate = self.gate("taskbar 1")
        self.double.set(wait_file=win_path(gate), duration="00:01:40.00", say=lines,
                        say_every_ms=250)
        w.request(self.W + "\\in.mp4", 3, self.W + "\\taskbar 1.mp4")
        w.press()
        self.texts_until(w, lambda texts: texts[-1] == PLAIN + " 49%")
        # Failed once, and not asked again at each of the reports after it.
        self.assertEqual(made(), [False])
        self.assertEqual(list_calls(), [])
        self.finish(w, gate)

        # A new button: asked again, and this time the progress shows there.
        b.post(app.hwnd, message, 0, 0)
        b.sync(app.hwnd)
        self.assertEqual(made(), [False], "the list is made at a progress, not before")
        gate = self.gate("taskbar 2")
        self.double.clear_log()
        self.double.set(wait_file=win_path(gate), duration="00:01:40.00", say=lines,
                        say_every_ms=250)
        w.request(self.W + "\\in.mp4", 3, self.W + "\\taskbar 2.mp4")
        w.press()
        self.texts_until(w, lambda texts: texts[-1] == PLAIN + " 49%")
        self.assertEqual(made(), [False, True])
        calls = list_calls()
        self.assertEqual(calls[:2], ["ITaskbarList3.HrInit", "ITaskbarList3.SetProgressState"])
        self.assertIn("ITaskbarList3.SetProgressValue", calls[2:])
        values = [r["done"] for r in planted.calls(app, "ITaskbarList3.SetProgressValue")]
        self.assertEqual(values[-1], 49)
        self.finish(w, gate)
        self.assertEqual(list_calls()[-1], "ITaskbarList3.SetProgressState")
        for name in ("taskbar 1.mp4", "taskbar 2.mp4"):
            os.remove(os.path.join(self.folder, name))


if __name__ == "__main__":
    unittest.main()
