"""The edges of a job's life, with the converter double and the fault DLL
planted in the program (tests/bench/faults), which records its message
boxes, process starts and power requests with the platform's clock.

- A close that comes within a few milliseconds of the converter's end: no
  result box appears after the close (the driver posts WM_CLOSE a chosen
  delay after the double's end file, written just before it exits).
- A close while the duration probe runs: the probe is ended, the converter
  that follows it is refused before it runs, the claimed output goes, no
  box, exit value 0; all of it within a second of the close, while the
  window may still be on its way out (under Wine with no window manager,
  destroying it takes about 2 s). A close during the conversion likewise.
- The session ends (log-off, shutdown) during a job: by the time
  WM_ENDSESSION returns, the converter is ended and the claimed output
  removed, and no box comes; a session end that is called off changes
  nothing.
- The computer is kept awake while a job runs (SetThreadExecutionState on the
  window's thread): asked at the start, let go before the result box and at
  the close; never for a press that starts no job.
- No job object can be made: the converter runs without it, the result is
  reported, and a close still ends the converter and removes the output.
- Stray messages from outside are not taken for a job: a WM_APP+1 of any
  code, idle or while a job runs, shows no box and leaves "Converti" as it
  was, and the job's own result still comes once, with its converter's
  lines, the computer kept awake until then; a WM_TIMER 1 or 2 while idle
  shows nothing.
- A converter whose child keeps its output pipe open: the result follows
  the converter's end within a few seconds."""

import os
import sys
import time
import unittest

import bench
import jobkit
import planted
from jobkit import MSG_E, MSG_F, win_path, with_lines

WM_QUERYENDSESSION, WM_ENDSESSION = 0x0011, 0x0016
ENDSESSION_LOGOFF = 0x80000000
WM_CONVERSION_DONE = 0x8001
ES_CONTINUOUS, ES_SYSTEM_REQUIRED = 0x80000000, 0x00000001
KEEP_AWAKE, LET_SLEEP = ES_CONTINUOUS | ES_SYSTEM_REQUIRED, ES_CONTINUOUS
# Delays of the close after the converter's end, in ms: the span in which a
# close used to find the result box on its way.
CLOSE_DELAYS_MS = (0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 25)
EXIT_BUDGET_S = 10.0  # the program ends its converter and cleans up first
OUTLIVED_S = 3.0  # a converter's gate is polled every 20 ms
STOPPED_WITHIN_S = 1.0  # from the close to no converter and no output
RESULT_AFTER_END_S = 5.0  # from a converter's end to its result


class EdgeCase(jobkit.JobTestCase):
    def start(self, name, faults=None, **settings):
        """A planted program beside a fresh double set to settings; returns
        the app, its window, the double and the folder."""
        folder = jobkit.app_folder(self.work, name)
        d = jobkit.Double(folder)
        d.clear()
        d.set(**settings)
        # The bench finds a program by its window class: one whose process
        # has just ended may take a moment to lose its window.
        try:
            bench.wait_until(lambda: not self.bench.toplevels(bench.MAIN_CLASS), 10, 0.05,
                             what="the windows of earlier programs to go")
        except bench.BenchError:
            self.fail("windows left: %r" % self.bench.toplevels(bench.MAIN_CLASS))
        app = planted.launch(self.bench, exe=os.path.join(folder, "QuirnBrivane.exe"),
                             faults=faults)
        self.addCleanup(self.bench.end, app)
        self.assertIsNotNone(planted.planted(app), "fault DLL not in the program")
        return app, jobkit.Window(self.bench, app), d, folder

    def gate(self, name):
        path = os.path.join(self.work, "gate " + name)
        if os.path.exists(path):
            os.remove(path)
        self.addCleanup(lambda: open(path, "w").close())
        return path

    def power(self, app):
        return [(r["flags"], r["tid"]) for r in planted.calls(app, "SetThreadExecutionState")]

    def assertStoppedSoon(self, app, t0, out):
        """A second after the close: no converter and no output, whether or
        not the window is gone by then."""
        time.sleep(max(0.0, t0 + STOPPED_WITHIN_S - time.monotonic()))
        running = self.bench.processes("ffmpeg.exe")
        left = os.path.exists(out)
        print("\n%.1f s after the close: program %s, converters %r, output %s"
              % (STOPPED_WITHIN_S, "still running" if app.running else "ended", running,
                 "left" if left else "gone"), file=sys.stderr)
        self.assertEqual(running, [], "a converter runs a second after the close")
        self.assertFalse(left, "the output is there a second after the close")

    def assertGone(self, pid, out):
        self.assertNotIn(pid, self.bench.processes("ffmpeg.exe"), "the converter still runs")
        self.assertFalse(os.path.exists(out), "the claimed output was left")


class CloseAtTheEndTest(EdgeCase):
    def test_close_as_the_converter_ends(self):
        late = []
        for n, delay in enumerate(CLOSE_DELAYS_MS):
            with self.subTest(delay_ms=delay):
                before, after = self.close_at_the_end(n, delay)
                late.append(len(after))
                self.assertEqual(after, [], "a box appeared after the close")
        print("closes that met a box after them: %d of %d" % (sum(1 for x in late if x),
                                                              len(late)), file=sys.stderr)
        # A close that comes well after the end finds the result shown.
        before, after = self.close_at_the_end(len(CLOSE_DELAYS_MS), 1000)
        self.assertEqual((len(before), after), (1, []))

    def close_at_the_end(self, n, delay):
        """One close delay ms after the converter's end; returns when boxes
        were shown before and after the close was posted (ms from it)."""
        b = self.bench
        gate, end = self.gate("end %d" % n), os.path.join(self.work, "ended %d" % n)
        out = os.path.join(self.work, "end out %d.mp4" % n)
        app, w, d, folder = self.start("end app %d" % n, exit=0, wait_file=win_path(gate),
                                       end_file=win_path(end))
        try:
            w.request(win_path(os.path.join(folder, "QuirnBrivane.exe")), 3, win_path(out))
            w.press()
            self.assertEqual(len(d.wait_records(1)), 1, "converter not started")
            open(gate, "w").close()
            seen, posted = b.post_on_file(win_path(end), delay / 1000.0, app.hwnd,
                                          bench.WM_CLOSE)
            self.assertEqual(app.wait(timeout=30), 0)
        finally:
            if app.running:
                b.end(app)
        asked = planted.boxes(app)
        shown = planted.calls(app, "MessageBoxShown")
        # What the user sees is the box shown; one asked for may still be
        # given up before it shows.
        before = [r["tick"] - posted for r in shown if r["tick"] < posted]
        after = [r["tick"] - posted for r in shown if r["tick"] >= posted]
        print("\nclose %d ms after the converter's end (posted at %d ms): boxes asked at %r, "
              "shown at %r ms" % (delay, posted - seen, [r["tick"] - seen for r in asked],
                                  [r["tick"] - seen for r in shown]), file=sys.stderr)
        # What a box asked for before the close said: the job's success.
        self.assertTrue(all(r["caption"] == MSG_E[1] for r in asked), asked)
        return before, after


class CloseDuringProbeTest(EdgeCase):
    def test_close_while_the_probe_runs(self):
        b = self.bench
        probe_end = os.path.join(self.work, "probe ended")
        out = os.path.join(self.work, "probe out.mp4")
        app, w, d, folder = self.start("probe app", exit=0, touch_output=1, duration="00:01:40.00",
                                       probe_sleep_ms=20000, probe_end_file=win_path(probe_end))
        w.request(win_path(os.path.join(folder, "QuirnBrivane.exe")), 3, win_path(out))
        w.press()
        bench.wait_until(lambda: d.probe_records(), 30, 0.05, what="the probe's start")
        self.assertTrue(w.busy())
        self.assertTrue(os.path.isfile(out), "no claimed output")
        t0 = time.monotonic()
        b.post(app.hwnd, bench.WM_CLOSE)
        self.assertStoppedSoon(app, t0, out)
        self.assertEqual(app.wait(timeout=30), 0)
        took = time.monotonic() - t0
        print("\nprogram ended %.2f s after the close" % took, file=sys.stderr)
        self.assertLess(took, EXIT_BUDGET_S)
        # The probe was ended; the conversion that followed it was created,
        # and ended before it ran a single instruction of its own.
        starts = [(r["probe"], r["failed"]) for r in planted.calls(app, "CreateProcessW")]
        self.assertEqual(starts[0], (True, False), starts)
        self.assertIn(starts[1:], ([], [(False, False)]), starts)
        time.sleep(OUTLIVED_S)
        self.assertFalse(os.path.exists(probe_end), "the probe outlived the close")
        self.assertEqual(d.records(), [], "the converter ran after the close")
        self.assertFalse(os.path.exists(out), "the claimed output was left")
        self.assertEqual(planted.boxes(app), [])
        self.assertEqual(b.processes("ffmpeg.exe"), [])


class CloseDuringTheJobTest(EdgeCase):
    def test_close_while_the_converter_runs(self):
        b = self.bench
        gate = self.gate("mid-job")
        end = os.path.join(self.work, "ended mid-job")
        out = os.path.join(self.work, "mid-job out.mp4")
        app, w, d, folder = self.start("mid-job app", exit=0, wait_file=win_path(gate),
                                       end_file=win_path(end))
        w.request(win_path(os.path.join(folder, "QuirnBrivane.exe")), 3, win_path(out))
        w.press()
        recs = d.wait_records(1)
        self.assertEqual(len(recs), 1, "converter not started")
        self.assertTrue(os.path.isfile(out), "no claimed output")
        t0 = time.monotonic()
        b.post(app.hwnd, bench.WM_CLOSE)
        self.assertStoppedSoon(app, t0, out)
        self.assertEqual(app.wait(timeout=30), 0)
        open(gate, "w").close()
        time.sleep(OUTLIVED_S)
        self.assertFalse(os.path.exists(end), "the converter outlived the close")
        self.assertFalse(os.path.exists(out), "the output came back")
        # One probe and one conversion, nothing started after the close.
        self.assertEqual(len(planted.calls(app, "CreateProcessW")), 2)
        self.assertEqual(len(d.records()), 1)
        self.assertEqual(planted.boxes(app), [])


class HeldPipeTest(EdgeCase):
    def test_child_holds_the_output_pipe(self):
        end = os.path.join(self.work, "ended held")
        out = os.path.join(self.work, "held out.mp4")
        app, w, d, folder = self.start("held app", exit=0, say="riga\\n", hold_pipe_ms=60000,
                                       end_file=win_path(end))
        w.request(win_path(os.path.join(folder, "QuirnBrivane.exe")), 3, win_path(out))
        w.press()
        jobkit.wait_file(end)
        t0 = time.monotonic()
        boxes = w.wait_boxes(timeout=30)
        took = time.monotonic() - t0
        print("\nresult %.2f s after the converter's end" % took, file=sys.stderr)
        self.assertLess(took, RESULT_AFTER_END_S)
        self.assertEqual(len(boxes), 1)
        self.assertResultBox(boxes[0], MSG_E)
        self.assertTrue(w.idle())
        self.assertTrue(os.path.isfile(out))
        # The child that held the pipe still runs: the result did not wait for it.
        self.assertEqual(len(self.bench.processes("ffmpeg.exe")), 1)
        w.close_boxes()


class SessionEndTest(EdgeCase):
    CASES = [("log-off", ENDSESSION_LOGOFF), ("shutdown", 0)]

    def test_session_ends_during_a_job(self):
        for name, reason in self.CASES:
            with self.subTest(name):
                gate = self.gate(name)
                end = os.path.join(self.work, "ended " + name)
                started = self.start(name + " app", exit=0, wait_file=win_path(gate),
                                     end_file=win_path(end))
                try:
                    self.session_ends(name, reason, started, gate, end)
                finally:
                    if started[0].running:
                        self.bench.call("terminate", started[0].win_pid, check=False)
                        started[0].wait(timeout=20)

    def session_ends(self, name, reason, started, gate, end):
        b = self.bench
        app, w, d, folder = started
        out = os.path.join(self.work, "%s out.mp4" % name)
        w.request(win_path(os.path.join(folder, "QuirnBrivane.exe")), 3, win_path(out))
        w.press()
        recs = d.wait_records(1)
        self.assertEqual(len(recs), 1, "converter not started")
        pid = recs[0]["pid"]
        self.assertTrue(os.path.isfile(out))
        # What Windows sends each top-level window: may the session end, then
        # that it does.
        asked = b.send(app.hwnd, WM_QUERYENDSESSION, 0, reason, timeout=10)
        self.assertEqual((asked["ok"], asked["result"]), (True, 1), asked)
        t0 = time.monotonic()
        ended = b.send(app.hwnd, WM_ENDSESSION, 1, reason, timeout=20)
        took = time.monotonic() - t0
        self.assertTrue(ended["ok"], ended)
        print("\n%s: WM_ENDSESSION answered after %.2f s" % (name, took), file=sys.stderr)
        # Windows may end the process as soon as the answer comes.
        self.assertGone(pid, out)
        time.sleep(1.0)
        self.assertEqual(planted.boxes(app), [], "a box during the session's end")
        if app.running:
            b.call("terminate", app.win_pid, check=False)
        app.wait(timeout=20)
        open(gate, "w").close()
        time.sleep(OUTLIVED_S)
        self.assertFalse(os.path.exists(end), "the converter outlived the session")
        self.assertFalse(os.path.exists(out), "the output came back")

    def test_session_end_called_off(self):
        # Another program refused: WM_ENDSESSION comes with FALSE, and the
        # job goes on to its result.
        b = self.bench
        gate = self.gate("called off")
        out = os.path.join(self.work, "called off out.mp4")
        app, w, d, folder = self.start("called off app", exit=0, touch_output_late=1,
                                       wait_file=win_path(gate))
        w.request(win_path(os.path.join(folder, "QuirnBrivane.exe")), 3, win_path(out))
        w.press()
        self.assertEqual(len(d.wait_records(1)), 1, "converter not started")
        self.assertEqual(b.send(app.hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF)["result"], 1)
        self.assertTrue(b.send(app.hwnd, WM_ENDSESSION, 0, ENDSESSION_LOGOFF)["ok"])
        time.sleep(0.5)
        self.assertTrue(w.busy())
        self.assertIn(d.records()[0]["pid"], b.processes("ffmpeg.exe"))
        open(gate, "w").close()
        boxes = w.wait_boxes()
        self.assertResultBox(boxes[0], MSG_E)
        self.assertTrue(os.path.isfile(out))


class KeepAwakeTest(EdgeCase):
    def test_awake_while_a_job_runs(self):
        b = self.bench
        gate = self.gate("awake")
        out = os.path.join(self.work, "awake out.mp4")
        app, w, d, folder = self.start("awake app", exit=0, wait_file=win_path(gate))
        ui = b.info(app.hwnd)["tid"]
        # A press the checks refuse starts no job: nothing asked.
        w.request("", 3, win_path(out))
        w.press()
        b.close_dialog(w.wait_boxes()[0])
        self.assertEqual(self.power(app), [])

        w.request(win_path(os.path.join(folder, "QuirnBrivane.exe")), 3, win_path(out))
        w.press()
        self.assertEqual(len(d.wait_records(1)), 1, "converter not started")
        time.sleep(1.0)
        self.assertEqual(self.power(app), [(KEEP_AWAKE, ui)], "not kept awake while converting")
        open(gate, "w").close()
        boxes = w.wait_boxes()
        self.assertResultBox(boxes[0], MSG_E)
        calls = planted.calls(app, "SetThreadExecutionState")
        self.assertEqual([(r["flags"], r["tid"]) for r in calls], [(KEEP_AWAKE, ui), (LET_SLEEP, ui)])
        # Let go before the result is shown, not when its box is closed.
        self.assertLessEqual(calls[1]["tick"], planted.boxes(app)[-1]["tick"])
        w.close_boxes()
        os.remove(out)

        # Kept again for the next job, and let go when the window closes.
        gate = self.gate("awake close")
        d.set(exit=0, wait_file=win_path(gate))
        w.press()
        self.assertEqual(len(d.wait_records(2)), 2, "second converter not started")
        time.sleep(0.5)
        self.assertEqual(self.power(app)[2:], [(KEEP_AWAKE, ui)])
        b.post(app.hwnd, bench.WM_CLOSE)
        self.assertEqual(app.wait(timeout=30), 0)
        self.assertEqual(self.power(app)[2:], [(KEEP_AWAKE, ui), (LET_SLEEP, ui)])
        self.assertEqual(len(planted.boxes(app)), 2)  # the refusal and the first result


class NoJobObjectTest(EdgeCase):
    def test_converters_without_a_job_object(self):
        b = self.bench
        gate = self.gate("no job")
        end = os.path.join(self.work, "ended no job")
        out = os.path.join(self.work, "no job out.mp4")
        app, w, d, folder = self.start("no job app", faults={"job_object": 1}, exit=0,
                                       touch_output=1)
        w.request(win_path(os.path.join(folder, "QuirnBrivane.exe")), 3, win_path(out))
        w.press()
        self.assertResultBox(w.wait_boxes()[0], MSG_E)
        self.assertEqual([r["failed"] for r in planted.calls(app, "CreateJobObjectW")], [True])
        self.assertTrue(os.path.isfile(out))
        w.close_boxes()
        os.remove(out)

        # The close still ends a converter that never ends by itself.
        d.set(exit=0, wait_file=win_path(gate), end_file=win_path(end))
        w.press()
        recs = d.wait_records(2)
        self.assertEqual(len(recs), 2, "second converter not started")
        pid = recs[1]["pid"]
        t0 = time.monotonic()
        b.post(app.hwnd, bench.WM_CLOSE)
        self.assertEqual(app.wait(timeout=30), 0)
        print("\nprogram ended %.2f s after the close" % (time.monotonic() - t0), file=sys.stderr)
        self.assertGone(pid, out)
        open(gate, "w").close()
        time.sleep(OUTLIVED_S)
        self.assertFalse(os.path.exists(end), "the converter outlived the program")
        # Made once, not tried again at every start.
        self.assertEqual(len(planted.calls(app, "CreateJobObjectW")), 1)


class StrayMessagesTest(EdgeCase):
    # WM_APP+1 as any program on the desktop may post it: (wParam, lParam).
    STRAY_RESULTS = [(0, 0), (1, 0), (2, 0), (0, 0x12345678), (1, 1)]

    def post_strays(self, app, timers):
        b = self.bench
        for code, lparam in self.STRAY_RESULTS:
            b.post(app.hwnd, WM_CONVERSION_DONE, code, lparam)
        for timer in timers:
            b.post(app.hwnd, bench.WM_TIMER, timer, 0)
        b.sync(app.hwnd)
        # A result's box would follow on its own timer.
        time.sleep(0.5)
        b.sync(app.hwnd)

    def test_stray_messages_idle_and_during_a_job(self):
        b = self.bench
        gate = self.gate("stray")
        out = os.path.join(self.work, "stray out.mp4")
        app, w, d, folder = self.start("stray app", exit=1, say="la riga del convertitore\\n",
                                       wait_file=win_path(gate))
        ui = b.info(app.hwnd)["tid"]
        with self.subTest("idle, before any job"):
            self.post_strays(app, timers=(1, 2))
            self.assertEqual(planted.boxes(app), [])
            self.assertTrue(w.idle(), "a stray message left the window busy or blinking")

        w.request(win_path(os.path.join(folder, "QuirnBrivane.exe")), 3, win_path(out))
        w.press()
        recs = d.wait_records(1)
        self.assertEqual(len(recs), 1, "converter not started")
        with self.subTest("during the job"):
            self.post_strays(app, timers=(2,))
            self.assertEqual(planted.boxes(app), [])
            self.assertTrue(w.busy(), "a stray result enabled Converti")
            self.assertEqual(len(d.records()), 1, "a second converter was started")
        # The job itself goes on: its converter, its file, the computer awake.
        self.assertIn(recs[0]["pid"], b.processes("ffmpeg.exe"))
        self.assertTrue(os.path.isfile(out))
        self.assertEqual(self.power(app), [(KEEP_AWAKE, ui)])
        open(gate, "w").close()
        boxes = w.wait_boxes()
        self.assertEqual(len(boxes), 1)
        # Its own result, once, with its converter's last line.
        self.assertResultBox(boxes[0], with_lines(MSG_F, ["la riga del convertitore"]))
        self.assertEqual(self.power(app), [(KEEP_AWAKE, ui), (LET_SLEEP, ui)])
        self.assertFalse(os.path.exists(out), "the failed output was left")
        self.assertTrue(w.idle())
        w.close_boxes()
        with self.subTest("idle, after the job"):
            self.post_strays(app, timers=(1, 2))
            self.assertEqual(len(planted.boxes(app)), 1, "a box for a stray message")
            self.assertTrue(w.idle())
            self.assertEqual(len(d.records()), 1)


if __name__ == "__main__":
    unittest.main()
