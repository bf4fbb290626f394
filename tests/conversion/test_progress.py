"""A job's progress as the user sees it: the progress label's text and the
taskbar button, with the converter double (a given duration for the probe,
given progress lines for the conversion) and with a real conversion.

The program runs with the fault DLL planted (tests/bench/faults): it records
the program's private posts (so a test can name the running job's messages),
its registered messages, its process starts, and stands in for the taskbar's
list (Wine's own does nothing), recording every call."""

import os
import shutil
import subprocess
import sys
import time
import unittest

import bench
import product
import jobkit
import planted
from jobkit import MSG_E, win_path

WM_JOB_PROGRESS = 0x8002
TBPF_NOPROGRESS, TBPF_NORMAL = 0, 2
PLAIN = product.text("kProgressLabelText")


def left(amount, end):
    """The time left as the label writes it after the percentage."""
    return " (%s%d%s)" % (product.text("kTimeLeftStart"), amount, product.text(end))


MINUTES, SECONDS = "kMinutesEnd", "kSecondsEnd"
PROBE_LIMIT = 10.0  # seconds: the program ends a probe that takes longer
FILE_TYPE_CHAR, FILE_TYPE_PIPE = 2, 3


def stats(clock, speed="2x"):
    """One of FFmpeg's -stats lines, ended by a carriage return as FFmpeg
    ends them while it runs (written escaped for the double's control file)."""
    return ("frame=  250 fps= 50 q=28.0 size=    1024kB time=%s bitrate= 838.9kbits/s "
            "speed=%s\\r" % (clock, speed))


def clock(seconds):
    return "%02d:%02d:%05.2f" % (seconds // 3600, seconds % 3600 // 60, seconds % 60)


def packed(percent, seconds_left=-1):
    """A progress message's wParam: the percentage, the seconds left plus one."""
    return percent | ((seconds_left + 1) << 8)


class ProgressCase(jobkit.JobTestCase):
    def start(self, folder, faults=None, env=None):
        app = planted.launch(self.bench, exe=os.path.join(folder, "QuirnBrivane.exe"),
                             faults=dict({"taskbar": 1}, **(faults or {})), env=env)
        self.addCleanup(self.end, app)
        self.assertIsNotNone(planted.planted(app), "fault DLL not in the program")
        return app, jobkit.Window(self.bench, app)

    def end(self, app):
        if app.running:
            self.bench.end(app)

    def texts_until(self, w, done, timeout=30.0):
        """The label's texts, each once in the order seen, read every 50 ms
        until done(texts) holds."""
        seen = []
        deadline = time.monotonic() + timeout
        while True:
            text = self.bench.text(w.progress)
            if not seen or seen[-1][1] != text:
                seen.append((time.monotonic(), text))
            texts = [t for _, t in seen]
            if done(texts):
                return seen
            if time.monotonic() > deadline:
                self.fail("timed out; the label read %r" % texts)
            time.sleep(0.05)

    def progress_posts(self, app):
        return [r for r in planted.calls(app, "PostMessageW") if r["message"] == WM_JOB_PROGRESS]

    def finish(self, w, gate):
        open(gate, "w").close()
        boxes = w.wait_boxes()
        # A double that stops reporting short of the duration it described
        # has its success told as an input that ends early, on a line below.
        self.assertEqual([d["message"].split("\n\n")[0] for d in boxes], [MSG_E[0]])
        self.assertTrue(w.idle())
        # The label has its own text again, for the next job.
        self.assertEqual(self.bench.text(w.progress), PLAIN)
        w.close_boxes()


class DoubleProgressTest(jobkit.WithDouble, ProgressCase):
    def setUp(self):
        self.double.clear()
        self.app, self.w = self.start(self.folder)

    def gate(self, name):
        path = os.path.join(self.work, "gate-" + name)
        if os.path.exists(path):
            os.remove(path)
        return path

    def test_label_texts(self):
        lines_3min = "".join(stats(clock(240 + s)) for s in range(13))  # 4:00 to 4:12 of 10:00
        lines_15s = "".join(stats(clock(72 + s), "1.5x") for s in range(13))  # 1:12 to 1:24 of 1:40
        cases = [
            # name, double settings, the label's last text, a text seen before it
            ("a percentage", dict(duration="00:01:40.00", say=stats("00:00:42.00")),
             PLAIN + " 42%", None),
            ("the time left in minutes, once steady",
             dict(duration="00:10:00.00", say=lines_3min, say_every_ms=300),
             PLAIN + " 42%" + left(3, MINUTES), PLAIN + " 40%"),
            ("the time left in seconds",
             dict(duration="00:01:40.00", say=lines_15s, say_every_ms=300),
             PLAIN + " 84%" + left(15, SECONDS), PLAIN + " 72%"),
            ("a negative time is 0%", dict(duration="00:01:40.00", say=stats("-00:00:00.04")),
             PLAIN + " 0%", None),
            ("the end of the input is 100%",
             dict(duration="00:01:40.00", say=stats("00:01:40.03")), PLAIN + " 100%", None),
        ]
        for n, (name, settings, last, before) in enumerate(cases):
            with self.subTest(name):
                gate = self.gate("texts")
                self.double.set(wait_file=win_path(gate), **settings)
                self.w.request(self.W + "\\in.mp4", 3, self.W + "\\out %d.mp4" % n)
                self.w.press()
                seen = self.texts_until(self.w, lambda texts: texts[-1] == last)
                texts = [t for _, t in seen]
                self.assertTrue(all(t.startswith(PLAIN) for t in texts), texts)
                if before:
                    # Percentages alone first; the time left only once steady.
                    self.assertIn(before, texts)
                    first = next(t for t, text in seen if text.endswith("%"))
                    timed = next(t for t, text in seen if "circa" in text)
                    self.assertGreater(timed - first, 2.0, seen)
                self.assertTrue(self.w.busy())
                self.finish(self.w, gate)
                os.remove(os.path.join(self.folder, "out %d.mp4" % n))

    def test_unknown_duration(self):
        # The probe cannot tell, or fails: the label reads as it always did,
        # and the conversion goes on.
        lines = "".join(stats(clock(s)) for s in range(1, 9))
        cases = [("no description", dict()), ("Duration: N/A", dict(duration="N/A")),
                 ("the probe crashes", dict(probe_exit="0xC0000005"))]
        for name, settings in cases:
            with self.subTest(name):
                self.double.clear_log()
                gate = self.gate("unknown")
                self.double.set(wait_file=win_path(gate), say=lines, say_every_ms=100, **settings)
                self.w.request(self.W + "\\in.mp4", 3, self.W + "\\unknown.mp4")
                self.w.press()
                self.assertTrue(self.double.wait_records(1), "converter not started")
                time.sleep(1.5)  # every line written and read
                self.assertEqual(self.bench.text(self.w.progress), PLAIN)
                self.assertEqual(len(self.double.probe_records()), 1)
                self.assertEqual(self.progress_posts(self.app), [])
                self.finish(self.w, gate)
                os.remove(os.path.join(self.folder, "unknown.mp4"))

    def test_messages_from_outside(self):
        b, w = self.bench, self.w
        gate = self.gate("outside")
        self.double.set(wait_file=win_path(gate), duration="00:01:40.00",
                        say=stats("00:00:42.00"))
        w.request(self.W + "\\in.mp4", 3, self.W + "\\outside.mp4")
        w.press()
        self.texts_until(w, lambda texts: texts[-1] == PLAIN + " 42%")
        job = self.progress_posts(self.app)[-1]["lparam"]
        self.assertNotEqual(job, 0)
        # Naming no running job, or holding no report: nothing changes.
        for name, wparam, lparam in [("no job", packed(77), 0), ("another job", packed(77), job + 8),
                                     ("a percentage above 100", 101, job),
                                     ("no report", 0xFF, job), ("too wide", 1 << 40, job)]:
            with self.subTest(name):
                b.post(self.app.hwnd, WM_JOB_PROGRESS, wparam, lparam)
                b.sync(self.app.hwnd)
                self.assertEqual(b.text(w.progress), PLAIN + " 42%")
        # The running job's own message is shown: the path above is live.
        b.post(self.app.hwnd, WM_JOB_PROGRESS, packed(77, 100), job)
        b.sync(self.app.hwnd)
        self.assertEqual(b.text(w.progress), PLAIN + " 77%" + left(2, MINUTES))
        self.finish(w, gate)
        # After the result the job is gone: its message changes nothing.
        b.post(self.app.hwnd, WM_JOB_PROGRESS, packed(55), job)
        b.sync(self.app.hwnd)
        self.assertEqual(b.text(w.progress), PLAIN)
        self.assertTrue(w.idle())
        os.remove(os.path.join(self.folder, "outside.mp4"))

    def test_posts_are_few(self):
        # A converter that writes a line every 20 ms is heard at most five
        # times a second, and only of changes.
        gate = self.gate("few")
        lines = "".join(stats(clock(s / 10.0)) for s in range(1, 151))
        self.double.set(wait_file=win_path(gate), duration="00:00:20.00", say=lines,
                        say_every_ms=20)
        self.w.request(self.W + "\\in.mp4", 3, self.W + "\\few.mp4")
        self.w.press()
        self.texts_until(self.w, lambda texts: texts[-1].startswith(PLAIN + " 7"))
        time.sleep(1.0)  # the last lines written and read
        posts = self.progress_posts(self.app)
        self.assertGreater(len(posts), 2)
        # The program posts 200 ms apart at the least; the record of a post
        # may come a little late, which the first one's slack allows for.
        span = posts[-1]["tick"] - posts[0]["tick"]
        self.assertGreaterEqual(span, (len(posts) - 1) * 200 - 100,
                                [r["tick"] for r in posts])
        self.assertEqual(len(set(r["wparam"] for r in posts)), len(posts), posts)
        self.finish(self.w, gate)
        os.remove(os.path.join(self.folder, "few.mp4"))

    def test_probe(self):
        gate = self.gate("probe")
        self.double.set(wait_file=win_path(gate), duration="00:00:10.00")
        inp = self.W + "\\dir \u00e8\\in put.mp4"
        self.w.request(inp, 3, self.W + "\\probed.mp4")
        self.w.press()
        self.assertTrue(self.double.wait_records(1), "converter not started")
        probes, runs = self.double.probe_records(), self.double.records()
        self.assertEqual(len(probes), 1)
        probe, run = probes[0], runs[0]
        # The same converter on the input alone, started as the conversion
        # is: hidden, no console, nothing to read, its output to the program.
        self.assertEqual(probe["command_line"], 'ffmpeg.exe -hide_banner -i "file:%s"' % inp)
        self.assertEqual(probe["exe"], run["exe"])
        self.assertEqual(probe["cwd"], run["cwd"])
        self.assertTrue(probe["use_show_window"])
        self.assertEqual(probe["show_window"], 0)
        self.assertFalse(probe["console"])
        self.assertEqual(probe["stdin_type"], FILE_TYPE_CHAR)
        self.assertEqual((probe["stdout_type"], probe["stderr_type"]),
                         (FILE_TYPE_PIPE, FILE_TYPE_PIPE))
        self.assertLessEqual(probe["time_ms"], run["time_ms"])
        self.finish(self.w, gate)
        os.remove(os.path.join(self.folder, "probed.mp4"))

    def test_probe_that_hangs(self):
        # Ended at its time limit, before it described the input; the
        # conversion starts then, without the percentage.
        gate, probe_end = self.gate("hang"), os.path.join(self.work, "probe-end")
        self.double.set(wait_file=win_path(gate), probe_sleep_ms=30000,
                        probe_end_file=win_path(probe_end), say=stats("00:00:05.00"))
        self.w.request(self.W + "\\in.mp4", 3, self.W + "\\hang.mp4")
        self.w.press()
        self.assertTrue(self.double.wait_records(1, timeout=30), "converter not started")
        probe, run = self.double.probe_records()[0], self.double.records()[0]
        waited = (run["time_ms"] - probe["time_ms"]) / 1000.0
        print("\nconversion started %.2f s after the hung probe" % waited, file=sys.stderr)
        self.assertGreater(waited, PROBE_LIMIT - 0.5)
        self.assertLess(waited, PROBE_LIMIT + 5.0)
        time.sleep(1.0)
        self.assertEqual(self.bench.text(self.w.progress), PLAIN)
        self.finish(self.w, gate)
        self.assertFalse(os.path.exists(probe_end), "the hung probe was not ended")
        self.assertEqual(self.bench.processes("ffmpeg.exe"), [])
        os.remove(os.path.join(self.folder, "hang.mp4"))

    def test_probe_not_started(self):
        # A probe the platform refuses holds nothing back.
        self.end(self.app)
        self.app, self.w = self.start(self.folder, faults={"probes": 1})
        gate = self.gate("refused")
        self.double.set(wait_file=win_path(gate), duration="00:00:10.00", say=stats("00:00:05.00"))
        self.w.request(self.W + "\\in.mp4", 3, self.W + "\\refused.mp4")
        self.w.press()
        self.assertTrue(self.double.wait_records(1), "converter not started")
        starts = planted.calls(self.app, "CreateProcessW")
        self.assertEqual([(r["probe"], r["failed"]) for r in starts], [(True, True), (False, False)])
        self.assertEqual(self.double.probe_records(), [])
        time.sleep(1.0)
        self.assertEqual(self.bench.text(self.w.progress), PLAIN)
        self.finish(self.w, gate)
        os.remove(os.path.join(self.folder, "refused.mp4"))


class TaskbarTest(ProgressCase):
    """ITaskbarList3 through the fault DLL's stand-in."""

    def test_taskbar_button(self):
        folder = jobkit.app_folder(self.work, "taskbar app")
        double = jobkit.Double(folder)
        double.clear()
        app, w = self.start(folder)
        b, W = self.bench, win_path(folder)
        ui_thread = b.info(app.hwnd)["tid"]
        message = planted.registered(app, "TaskbarButtonCreated")
        self.assertIsNotNone(message, "TaskbarButtonCreated not registered")

        def taskbar_calls():
            return [r for r in planted.records(app)
                    if r["call"] == "CoCreateInstance" or r["call"].startswith("ITaskbarList3.")]

        def job(name, settings, last):
            gate = os.path.join(self.work, "gate-" + name)
            double.set(wait_file=win_path(gate), **settings)
            w.request(W + "\\in.mp4", 3, W + "\\%s.mp4" % name)
            w.press()
            self.texts_until(w, lambda texts: texts[-1] == last)
            return gate

        lines = "".join(stats(clock(s)) for s in (40, 41, 42))
        progress = dict(duration="00:01:40.00", say=lines, say_every_ms=400)

        # Before the taskbar has said the button exists, nothing is asked of it.
        self.finish(w, job("before", progress, PLAIN + " 42%"))
        self.assertEqual(taskbar_calls(), [])

        b.post(app.hwnd, message, 0, 0)
        b.sync(app.hwnd)
        self.assertEqual(taskbar_calls(), [], "the list is made at the first progress, not before")
        gate = job("shown", progress, PLAIN + " 42%")
        b.sync(app.hwnd)
        seen = taskbar_calls()
        want = [("CoCreateInstance", None, None), ("ITaskbarList3.HrInit", None, None),
                ("ITaskbarList3.SetProgressState", None, TBPF_NORMAL)]

        def shape(calls):
            return [(r["call"], r.get("done"), r.get("flags")) for r in calls]
        self.assertEqual(shape(seen[:3]), want)
        # Each percentage the label showed (a busy reader may take two lines
        # at once, and show the second only).
        values = [r.get("done") for r in seen[3:]]
        self.assertEqual(set(r["call"] for r in seen[3:]), {"ITaskbarList3.SetProgressValue"})
        self.assertEqual(values, sorted(set(values)))
        self.assertEqual(values[-1], 42)
        self.assertTrue(set(values) <= {40, 41, 42}, values)
        self.assertTrue(seen[0]["iid3"])
        for r in seen[2:]:
            self.assertEqual(r["window"], app.hwnd)
            self.assertEqual(r.get("total", 100), 100)
        self.assertTrue(all(r["tid"] == ui_thread for r in seen), "taskbar called off the UI thread")

        # Explorer restarted: a new button, a new list, the progress again.
        b.post(app.hwnd, message, 0, 0)
        b.sync(app.hwnd)
        again = taskbar_calls()[len(seen):]
        self.assertEqual(shape(again), [("ITaskbarList3.Release", None, None)] + want[:3] +
                         [("ITaskbarList3.SetProgressValue", 42, None)])
        done = len(taskbar_calls())
        self.finish(w, gate)
        self.assertEqual(shape(taskbar_calls()[done:]),
                         [("ITaskbarList3.SetProgressState", None, TBPF_NOPROGRESS)])

        # A job whose duration is unknown leaves the button alone.
        done = len(taskbar_calls())
        double.clear_log()
        gate = os.path.join(self.work, "gate-unknown")
        double.set(wait_file=win_path(gate), say=lines)
        w.request(W + "\\in.mp4", 3, W + "\\unknown.mp4")
        w.press()
        self.assertTrue(double.wait_records(1))
        time.sleep(1.0)
        self.finish(w, gate)
        self.assertEqual(taskbar_calls()[done:], [])


class RealProgressTest(ProgressCase):
    """A 40 s 720p clip through the shipped converter, long enough for the
    time left to show (after 3 s) on a fast machine; without the converter
    the test fails (converter/build.sh makes it)."""

    def test_real_conversion(self):
        ffmpeg = shutil.which("ffmpeg")
        if not ffmpeg:
            raise AssertionError("the clip needs the machine's ffmpeg (package ffmpeg)")
        folder = jobkit.app_folder(self.work, "real app", converter="shipped")
        media = os.path.join(self.work, "media")
        os.makedirs(media, exist_ok=True)
        clip = os.path.join(media, "clip.mp4")
        subprocess.run([ffmpeg, "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                        "testsrc2=size=1280x720:rate=30:duration=40", "-f", "lavfi", "-i",
                        "sine=frequency=440:duration=40", "-c:v", "libx264", "-preset",
                        "ultrafast", "-c:a", "aac", "-shortest", clip], check=True)
        app, w = self.start(folder)
        w.request(win_path(clip), 3)
        w.press()
        t0 = time.monotonic()
        seen = []  # the label's texts as they changed
        last_percent_at = 0.0  # when a percentage was last read
        while not w.boxes():
            text = self.bench.text(w.progress)
            now = time.monotonic() - t0
            if not seen or seen[-1][1] != text:
                seen.append((now, text))
            if "%" in text:
                last_percent_at = now
            if time.monotonic() - t0 > 300:
                self.fail("no result after 300 s; the label read %r" % seen)
            time.sleep(0.05)
        ended_at = time.monotonic() - t0
        boxes = w.wait_boxes()
        # A double that stops reporting short of the duration it described
        # has its success told as an input that ends early, on a line below.
        self.assertEqual([d["message"].split("\n\n")[0] for d in boxes], [MSG_E[0]])
        print("label: %r" % seen, file=sys.stderr)
        percents = [int(text[len(PLAIN) + 1:].split("%")[0]) for _, text in seen if "%" in text]
        self.assertTrue(percents, seen)
        self.assertEqual(percents, sorted(percents), "the percentage went back: %r" % seen)
        self.assertGreater(len(set(percents)), 3, seen)
        # The converter reports twice a second: the last figure shown is at
        # most one of its steps short of the end, however fast it ran, plus
        # what the label may have shown while a loaded machine kept this test
        # from reading it (at the fastest pace it was read moving).
        at = [t for t, text in seen if "%" in text]
        steps = [b - a for a, b in zip(percents, percents[1:])]
        pace = max([(b - a) / max(tb - ta, 0.1)
                    for a, b, ta, tb in zip(percents, percents[1:], at, at[1:])] + [0])
        end_at = next((t for t, text in seen if t > last_percent_at and "%" not in text), ended_at)
        unread = pace * (end_at - last_percent_at)
        self.assertLessEqual(100 - percents[-1], max(steps) + unread + 2, seen)
        self.assertTrue(any("(" + product.text("kTimeLeftStart") in text for _, text in seen), "no time left shown: %r" % seen)
        w.close_boxes()


if __name__ == "__main__":
    unittest.main()
