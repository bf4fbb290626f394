"""The end of the program during a job.

- Closing the window during a job whose converter never ends by itself (the
  double held at its gate, writing nothing, so nothing but the program can
  end it, on Windows as under Wine): the label blinks and the window answers
  while the job runs, no box appears; on WM_CLOSE the window goes at once,
  the program ends the converter, removes the claimed output and ends with
  exit value 0 within a few seconds; the converter never reaches its end.
- The same during a real conversion by the shipped converter, while it
  writes its output: when the program has ended no converter is left and no
  output file.
- Closing the window while the job's start is held in the converter search
  (as by a network folder that does not answer): the program gives its
  worker a few seconds, then removes the claimed output itself and ends; no
  converter ever runs.
- The program ended from outside (TerminateProcess, as Task Manager does)
  during a job: the converter ends with it, through the job object, though
  it writes nothing (under Wine a converter writing to a pipe whose reader
  is gone dies by itself; on Windows it would go on). Nobody is left to
  remove the claimed output: the user finds it empty at its name, and the
  next conversion to that name says that it exists."""

import os
import sys
import time
import unittest

import bench
import jobkit
import media
import planted
from jobkit import MSG_EXISTS, win_path

WATCH_S = 4.0  # eight ticks of the 500 ms blink timer
# The window goes at once; Wine with no window manager spends about 2 s on
# hiding a managed top-level window, and a loaded machine more.
WINDOW_GONE_S = 4.0
EXIT_BUDGET_S = 5.0  # the program ends the converter and cleans up first
# Wine's teardown of a process can stall for a couple of seconds on a
# loaded machine, so a slow exit is tried again a bounded number of times. A
# program that leaves its converter running fails every attempt.
ATTEMPTS = 3
CONVERTER_GONE_S = 5.0
# The program waits this long for a worker that is held, then ends anyway.
WORKER_WAIT_S = 5.0
# Time for a converter that outlived the program to reach its end once its
# gate opens: it polls the gate every 20 ms.
OUTLIVED_S = 3.0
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


class EndDuringJobTest(jobkit.JobTestCase):
    def held_job(self, name):
        """A program whose job runs the double held at a gate; returns the
        app, its window, the double's record, the gate, its end file and the
        claimed output."""
        b = self.bench
        folder = jobkit.app_folder(self.work, "app " + name)
        d = jobkit.Double(folder)
        d.clear()
        gate = os.path.join(self.work, "gate " + name)
        end = os.path.join(self.work, "converter ended " + name)
        out = os.path.join(self.work, "out %s.mp4" % name)
        d.set(exit=0, wait_file=win_path(gate), end_file=win_path(end))
        self.addCleanup(lambda: open(gate, "w").close())
        app = b.launch(exe=os.path.join(folder, "QuirnBrivane.exe"))
        self.addCleanup(b.end, app)
        w = jobkit.Window(b, app)
        w.request(win_path(os.path.join(self.work, "in.mp4")), 7, win_path(out))
        return app, w, d, gate, end, out

    def assertNeverEnded(self, gate, end, pid):
        """The converter was ended from outside: with its gate open it never
        gets to write its end file."""
        open(gate, "w").close()
        time.sleep(OUTLIVED_S)
        self.assertFalse(os.path.exists(end), "the converter (pid %d) outlived the program" % pid)

    def converter_gone(self, pid, timeout):
        try:
            bench.wait_until(lambda: pid not in self.bench.processes("ffmpeg.exe"), timeout,
                             0.05, what="the end of the converter")
        except bench.BenchError:
            self.fail("the converter (pid %d) still runs %.0f s after the program" % (pid,
                                                                                     timeout))

    def close_during_job(self, attempt):
        """One run of the scenario; returns the seconds from WM_CLOSE to the
        end of the program."""
        b = self.bench
        app, w, d, gate, end, out = self.held_job("close %d" % attempt)
        changes, pings, _ = b.watch(WATCH_S, [w.progress, w.convert], click=w.convert,
                                    ping=app.hwnd)
        recs = d.wait_records(1)
        self.assertEqual(len(recs), 1, "converter not started")
        pid = recs[0]["pid"]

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
        self.assertIn(pid, b.processes("ffmpeg.exe"))
        self.assertTrue(os.path.isfile(out), "no claimed output")

        t0 = time.monotonic()
        b.post(app.hwnd, bench.WM_CLOSE)
        b.wait_gone(app.hwnd, timeout=10)
        gone = time.monotonic() - t0
        self.assertEqual(app.wait(timeout=20), 0)
        took = time.monotonic() - t0
        print("attempt %d: window gone after %.2f s, program after %.2f s" % (attempt, gone, took),
              file=sys.stderr)
        self.assertLess(gone, WINDOW_GONE_S, "the window waited for the converter")
        self.assertEqual(b.toplevels(bench.MAIN_CLASS), [])
        # By the program's end its converter is gone and the claimed file
        # with it; no message came.
        self.assertNotIn(pid, b.processes("ffmpeg.exe"), "the converter outlived the program")
        self.assertFalse(os.path.exists(out), "the claimed output was left")
        self.assertEqual(b.dialogs(), [])
        self.assertEqual(len(d.records()), 1)
        self.assertNeverEnded(gate, end, pid)
        return took

    def test_close_during_job(self):
        times = []
        for attempt in range(ATTEMPTS):
            times.append(self.close_during_job(attempt))
            if times[-1] < EXIT_BUDGET_S:
                break
        print("exit after WM_CLOSE: %s s" % ", ".join("%.2f" % t for t in times), file=sys.stderr)
        self.assertLess(min(times), EXIT_BUDGET_S, "the program took too long to end")

    def test_ended_from_outside(self):
        b = self.bench
        app, w, d, gate, end, out = self.held_job("terminated")
        w.press()
        recs = d.wait_records(1)
        self.assertEqual(len(recs), 1, "converter not started")
        pid = recs[0]["pid"]
        self.assertTrue(w.busy())
        self.assertIn(pid, b.processes("ffmpeg.exe"))

        b.terminate(app.win_pid)
        app.wait(timeout=20)
        # The system ends it when the program's handle to the job goes.
        self.converter_gone(pid, CONVERTER_GONE_S)
        self.assertNeverEnded(gate, end, pid)
        # What the user finds: the file reserved at the press, empty, which
        # the next conversion to that name will not write over.
        self.assertTrue(os.path.isfile(out), "the claimed output went")
        self.assertEqual(os.path.getsize(out), 0)
        again = b.launch(exe=os.path.join(d.folder, "QuirnBrivane.exe"))
        self.addCleanup(b.end, again)
        w2 = jobkit.Window(b, again)
        w2.request(win_path(os.path.join(self.work, "in.mp4")), 7, win_path(out))
        w2.press()
        boxes = w2.wait_boxes()
        self.assertEqual(len(boxes), 1)
        self.assertBox(boxes[0], MSG_EXISTS, again.hwnd)
        self.assertEqual(len(d.records()), 1, "a converter ran for the refused name")


class CloseDuringHeldSearchTest(jobkit.JobTestCase):
    def test_close_while_the_search_is_held(self):
        b = self.bench
        folder = jobkit.app_folder(self.work, "app")
        d = jobkit.Double(folder)
        d.clear()
        d.set(exit=0, touch_output=1)
        gate = os.path.join(self.work, "search gate")
        self.addCleanup(lambda: open(gate, "w").close())
        out = os.path.join(self.work, "held out.mp4")
        app = planted.launch(b, exe=os.path.join(folder, "QuirnBrivane.exe"),
                             faults={"search_gate": win_path(gate)})
        self.addCleanup(b.end, app)
        self.assertIsNotNone(planted.planted(app), "fault DLL not in the program")
        w = jobkit.Window(b, app)
        w.request(win_path(os.path.join(self.work, "in.mp4")), 4, win_path(out))
        w.press()
        # Every look for ffmpeg.exe waits at the gate (and is recorded after it).
        time.sleep(1.0)
        self.assertTrue(w.busy())
        self.assertEqual(w.boxes(), [])
        self.assertEqual(d.records(), [])
        self.assertTrue(os.path.isfile(out), "no claimed output")

        t0 = time.monotonic()
        b.post(app.hwnd, bench.WM_CLOSE)
        b.wait_gone(app.hwnd, timeout=10)
        # The starter's exit code is the program's, low 8 bits.
        self.assertEqual(app.wait(timeout=30), 0)
        took = time.monotonic() - t0
        print("\nprogram ended %.2f s after WM_CLOSE" % took, file=sys.stderr)
        self.assertGreater(took, WORKER_WAIT_S - 0.5, "the program did not wait for its worker")
        self.assertLess(took, WORKER_WAIT_S + EXIT_BUDGET_S)
        self.assertFalse(os.path.exists(out), "the claimed output was left")
        self.assertEqual(b.dialogs(), [])
        open(gate, "w").close()
        time.sleep(OUTLIVED_S)
        self.assertEqual(d.records(), [], "a converter ran")
        self.assertFalse(os.path.exists(out))


class CloseDuringRealConversionTest(jobkit.JobTestCase):
    """The shipped converter at work on a clip that takes it many seconds."""

    def test_close_while_converting(self):
        if not media.available():
            raise AssertionError("the clip needs the machine's ffmpeg (package ffmpeg)")
        b = self.bench
        folder = jobkit.app_folder(self.work, "shipped app", converter="shipped")
        clip = media.make_clip(os.path.join(self.work, "long clip.mp4"), seconds=60,
                               size="640x360")
        out = os.path.join(self.work, "long clip out.mp4")
        app = b.launch(exe=os.path.join(folder, "QuirnBrivane.exe"))
        self.addCleanup(b.end, app)
        w = jobkit.Window(b, app)
        w.request(win_path(clip), -3, win_path(out))
        w.press()
        # Converting: its output grows.
        bench.wait_until(lambda: os.path.isfile(out) and os.path.getsize(out) > 0, 60, 0.1,
                         what="the converter writing its output")
        converters = b.processes("ffmpeg.exe")
        self.assertEqual(len(converters), 1, converters)
        self.assertTrue(w.busy(), "the conversion ended before the window was closed")

        t0 = time.monotonic()
        b.post(app.hwnd, bench.WM_CLOSE)
        b.wait_gone(app.hwnd, timeout=10)
        gone = time.monotonic() - t0
        self.assertEqual(app.wait(timeout=20), 0)
        took = time.monotonic() - t0
        print("\nwindow gone after %.2f s, program after %.2f s" % (gone, took), file=sys.stderr)
        self.assertLess(gone, WINDOW_GONE_S, "the window waited for the converter")
        self.assertLess(took, 2 * EXIT_BUDGET_S, "the program took too long to end")
        self.assertEqual(b.processes("ffmpeg.exe"), [], "the converter outlived the program")
        self.assertFalse(os.path.exists(out), "the unfinished output was left")
        self.assertEqual(b.dialogs(), [])


if __name__ == "__main__":
    unittest.main()
