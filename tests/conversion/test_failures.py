"""What a failed job leaves behind, and the failure paths of starting one.

The program runs with the fault DLL of tests/bench/faults planted in it, which
records every message box as the program asked for it (owner and flags, read
inside the program at the MessageBoxW call): that is where MB_TOPMOST of the
result messages is checked, since Wine 8 shows no WS_EX_TOPMOST on them.

- A converter that ends with a code other than 0 (after writing part of its
  output, or crashing) leaves no file at the output path, gone already when
  the message shows; on 0 the output is kept; the input is never touched.
  With the real converter (the ffmpeg.exe that ships, under Wine): a shift
  of +84 or -80, which rubberband refuses after FFmpeg has opened its
  output; the message shows FFmpeg's reason.
- The worker thread cannot be created: message D over a window that stays
  busy without blinking until it is closed, then idle; nothing started.
- The converter is found but cannot be started: message G with Windows' own
  reason below it (the system's text for the error, here a file that is not
  a program); a folder named ffmpeg.exe is passed over for a converter
  later in the search order."""

import hashlib
import os
import shutil
import subprocess
import time
import unittest

import jobkit
import program
import planted
import watchdir
from jobkit import MSG_E, MSG_F, MSG_G, msg_code, msg_crash, win_path

MSG_D = program.MSG_D
ERROR_BAD_EXE_FORMAT = 193
DOUBLE_OUTPUT = b"ffmpeg-double output\n"  # what the double's touch_output writes


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def linux_path(windows_path):
    assert windows_path[:3].upper() == "Z:\\", windows_path
    return windows_path[2:].replace("\\", "/")


class FailureCase(jobkit.JobTestCase):
    """A program planted with the fault DLL, and the checks of its boxes."""

    def start(self, folder, faults=None, env=None, cwd=None):
        app = planted.launch(self.bench, exe=os.path.join(folder, "QuirnBrivane.exe"),
                             faults=faults, env=env, cwd=cwd)
        self.addCleanup(self.end, app)
        self.assertIsNotNone(planted.planted(app), "fault DLL not in the program")
        return app, jobkit.Window(self.bench, app)

    def end(self, app):
        if app.running:
            self.assertEqual(self.bench.end(app), 0)

    def result(self, w, app, expected, timeout=30.0, while_open=None):
        """The one result message, checked on screen and as asked for, then
        closed; while_open() runs while it is still open. An expected text
        ending in a line break is the start of the message."""
        boxes = w.wait_boxes(timeout=timeout)
        self.assertEqual(len(boxes), 1, [d["message"] for d in boxes])
        if while_open:
            while_open()
        if expected[0].endswith("\n"):
            self.assertTrue(boxes[0]["message"].startswith(expected[0]), boxes[0]["message"])
            expected = (boxes[0]["message"],) + expected[1:]
        self.assertBox(boxes[0], expected, 0)
        asked = planted.boxes(app)[-1]
        self.assertEqual((asked["text"], asked["caption"], asked["owner"]),
                         (expected[0], expected[1], 0))
        # MB_OK, the icon and MB_TOPMOST, nothing else.
        icon = planted.MB_ICONERROR if expected[2] == "hand" else planted.MB_ICONINFORMATION
        self.assertEqual(asked["type"], icon | planted.MB_TOPMOST,
                         "flags 0x%X asked for" % asked["type"])
        self.assertTrue(w.idle())
        w.close_boxes()


class FailedOutputTest(jobkit.WithDouble, FailureCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.cwd = os.path.join(cls.work, "current dir")
        cls.out_dir = os.path.join(cls.work, "out dir")
        os.makedirs(cls.cwd)
        os.makedirs(cls.out_dir)
        cls.input = os.path.join(cls.work, "in put.mp4")
        with open(cls.input, "wb") as f:
            f.write(os.urandom(4096))
        cls.input_sha = sha256(cls.input)

    def test_outcomes(self):
        absolute = win_path(os.path.join(self.out_dir, "x.mp4"))
        cases = [
            # name, double settings, output field, message, output kept
            ("part of a file, then exit 1", dict(exit=1, touch_output=1), absolute, MSG_F,
             False),
            ("part of a file, then a crash", dict(crash=1, touch_output=1), absolute,
             msg_crash(0xC0000005), False),
            ("part of a file, then exit 2", dict(exit=2, touch_output=1), absolute, MSG_G,
             False),
            ("part of a file, then exit 3", dict(exit=3, touch_output=1), absolute, msg_code(3),
             False),
            ("exit 1, no file made", dict(exit=1), absolute, MSG_F, False),
            ("success", dict(exit=0, touch_output=1), absolute, MSG_E, True),
            # Resolved against the current directory, which the converter inherits.
            ("relative path, exit 1", dict(exit=1, touch_output=1), "rel out.mp4", MSG_F, False),
            ("relative path, success", dict(exit=0, touch_output=1), "rel out.mp4", MSG_E, True),
        ]
        app, w = self.start(self.folder, cwd=self.cwd)
        self.addCleanup(self.empty, self.cwd, self.out_dir)
        for name, settings, output, message, kept in cases:
            with self.subTest(name):
                target = (linux_path(output) if output.startswith("Z:")
                          else os.path.join(self.cwd, output))
                self.empty(self.cwd, self.out_dir)  # nothing left by a case that failed
                self.double.clear()
                self.double.set(**settings)
                w.request(win_path(self.input), 3, output)
                w.press()
                # Removed before the message, not some time after it.
                self.result(w, app, message,
                            while_open=lambda: self.assertEqual(os.path.exists(target), kept))
                recs = self.double.records()
                # The converter gets the claimed full path, as a plain file.
                self.assertEqual([r["argv"][-1] for r in recs], ["file:" + win_path(target)])
                if kept:
                    with open(target, "rb") as f:
                        self.assertEqual(f.read(), DOUBLE_OUTPUT)
                self.assertEqual(sha256(self.input), self.input_sha, "input changed")
                # No other file appears anywhere the converter could write.
                self.assertEqual(os.listdir(self.cwd) + os.listdir(self.out_dir),
                                 [os.path.basename(target)] if kept else [])

    @staticmethod
    def empty(*folders):
        for folder in folders:
            for name in os.listdir(folder):
                os.remove(os.path.join(folder, name))

    def test_second_try_after_a_failure(self):
        # The failed run's file would make the next press answer "esiste già".
        output = win_path(os.path.join(self.out_dir, "again.mp4"))
        self.addCleanup(self.empty, self.out_dir)
        self.empty(self.out_dir)
        app, w = self.start(self.folder, cwd=self.cwd)
        for settings, message in [(dict(exit=1, touch_output=1), MSG_F),
                                  (dict(exit=0, touch_output=1), MSG_E)]:
            self.double.set(**settings)
            w.request(win_path(self.input), -5, output)
            w.press()
            self.result(w, app, message)
        self.assertEqual(os.listdir(self.out_dir), ["again.mp4"])


class RealConverterTest(FailureCase):
    """The shipped FFmpeg with shifts rubberband refuses: FFmpeg has opened
    its output before it exits 1. The clip is made by the machine's FFmpeg."""

    def test_refused_shift(self):
        ffmpeg = shutil.which("ffmpeg")
        if not ffmpeg:
            raise AssertionError("the clip needs the machine's ffmpeg (package ffmpeg)")
        folder = jobkit.app_folder(self.work, "shipped app", converter="shipped")
        media = os.path.join(self.work, "media")
        os.makedirs(media)
        clip = os.path.join(media, "tone clip.mp4")
        subprocess.run([ffmpeg, "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                        "testsrc2=size=160x90:rate=25", "-f", "lavfi", "-i",
                        "sine=frequency=440:sample_rate=44100", "-t", "2", "-c:v", "libx264",
                        "-preset", "ultrafast", "-c:a", "aac", "-shortest", clip], check=True)
        clip_sha = sha256(clip)
        app, w = self.start(folder)
        cases = [
            # name, how the shift is set, shift shown
            ("+1 octave seven times", "octave", "+84"),
            ("typed 84", "84", "+84"),
            ("typed -80", "-80", "-80"),
        ]
        for name, how, shown in cases:
            with self.subTest(name):
                self.bench.set_text(w.custom, "0")
                self.bench.set_text(w.input, win_path(clip))
                if how == "octave":
                    for _ in range(7):
                        self.bench.click(w.octave_up)
                else:
                    self.bench.set_text(w.custom, how)
                self.bench.sync(app.hwnd)
                self.assertEqual(self.bench.text(w.display), shown)
                output = self.bench.text(w.output)
                self.assertTrue(output.endswith("_pitch_%s.mp4" % shown), output)
                name = os.path.basename(linux_path(output))
                with watchdir.Watch(media) as watch:
                    w.press()
                    self.result(w, app, (MSG_F[0] + "\n\n",) + MSG_F[1:], timeout=120,
                                while_open=lambda: self.assertFalse(
                                    os.path.exists(linux_path(output)), "failed output left"))
                    # FFmpeg's own reason, below the message.
                    said = planted.boxes(app)[-1]["text"][len(MSG_F[0]):]
                    self.assertIn("rubberband", said)
                    # The program claimed the file, and removed it after the
                    # failure (FFmpeg 7.1 refuses the pitch before it opens
                    # its output, so only the claim wrote it).
                    events = watch.events(name)
                self.assertIn("delete", events)
                self.assertIn("create", events[:events.index("delete")], events)
                self.assertEqual(os.listdir(media), ["tone clip.mp4"])
                self.assertEqual(sha256(clip), clip_sha, "input changed")


class ThreadFailureTest(FailureCase):
    def test_thread_cannot_be_created(self):
        folder = jobkit.app_folder(self.work, "thread app")
        double = jobkit.Double(folder)
        double.clear()
        double.set(exit=0, touch_output=1)
        output = os.path.join(self.work, "thread out.mp4")
        app, w = self.start(folder, faults={"threads": 1})
        b = self.bench
        w.request(win_path(folder + "/QuirnBrivane.exe"), 2, win_path(output))
        w.press()
        boxes = w.wait_boxes()
        self.assertEqual(len(boxes), 1)
        self.assertBox(boxes[0], MSG_D, app.hwnd)
        asked = planted.boxes(app)
        self.assertEqual([(a["owner"], a["type"], a["text"], a["caption"]) for a in asked],
                         [(app.hwnd, planted.MB_ICONERROR) + MSG_D[:2]])
        self.assertFalse(b.info(app.hwnd)["enabled"], "message D does not block the window")
        self.assertFalse(os.path.exists(output), "the claimed output left for a job never run")
        # Timer already stopped: over more than three periods the label stays
        # shown and the button disabled.
        samples, until = [], time.monotonic() + 1.8
        while time.monotonic() < until:
            samples.append((w.label_visible(), w.button_enabled()))
            time.sleep(0.05)
        self.assertGreater(len(samples), 6)
        self.assertEqual(set(samples), {(True, False)})
        b.close_dialog(boxes[0])
        b.sync(app.hwnd)
        self.assertFalse(w.label_visible())
        self.assertTrue(w.button_enabled())
        self.assertEqual(double.records(), [], "a converter was started")
        self.assertFalse(os.path.exists(output))
        threads = [r["failed"] for r in planted.records(app) if r["call"] == "CreateThread"]
        self.assertEqual(threads, [True])
        # Only that one call failed: the next press runs the job.
        w.press()
        self.result(w, app, MSG_E)
        self.assertEqual(len(double.records()), 1)
        self.assertTrue(os.path.exists(output))


class CannotStartTest(FailureCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # A copy left in the Windows folder by another test would be found
        # before the PATH entries.
        windows_dir = os.path.join(cls.bench.prefix, "drive_c", "windows")
        for name in ("ffmpeg.exe", "ffmpeg-double.log", "ffmpeg-double.ini"):
            path = os.path.join(windows_dir, name)
            if os.path.isfile(path):
                os.remove(path)

    def test_found_but_not_startable(self):
        later = os.path.join(self.work, "later")
        os.makedirs(later)
        shutil.copy(jobkit.double_exe(), os.path.join(later, "ffmpeg.exe"))
        double = jobkit.Double(later)
        cases = [
            # name, what stands beside the program as ffmpeg.exe, Windows' error
            # (None: it runs the later copy instead)
            ("a file that is not a program", "file", ERROR_BAD_EXE_FORMAT),
            ("a folder", "folder", None),
        ]
        for name, beside, refused in cases:
            with self.subTest(name):
                folder = jobkit.app_folder(self.work, "app " + beside, converter=None)
                converter = os.path.join(folder, "ffmpeg.exe")
                if beside == "file":
                    with open(converter, "w") as f:
                        f.write("not a program\n")
                else:
                    os.makedirs(converter)
                message, runs = MSG_E, 1
                if refused:
                    # What the platform says of this start, asked of it directly.
                    error, reason = jobkit.start_refusal(self.bench, win_path(converter))
                    self.assertEqual(error, refused)
                    self.assertNotEqual(reason, "", "the platform has no text for %d" % error)
                    message, runs = jobkit.msg_not_started(error, reason), 0
                double.clear()
                double.set(exit=0)
                output = os.path.join(self.work, "out %s.mp4" % beside)
                app, w = self.start(folder, env={"WINEPATH": win_path(later)})
                w.request(win_path(folder + "/QuirnBrivane.exe"), 1, win_path(output))
                w.press()
                self.result(w, app, message)
                # The conversion's own start; the duration probe before it is another.
                starts = [r for r in planted.records(app)
                          if r["call"] == "CreateProcessW" and not r.get("probe")]
                self.assertEqual([r["error"] for r in starts], [refused or 0])
                self.assertEqual(len(double.records()), runs)
                self.assertEqual(os.path.isdir(os.path.join(folder, "ffmpeg.exe")),
                                 beside == "folder")
                self.end(app)


if __name__ == "__main__":
    unittest.main()
