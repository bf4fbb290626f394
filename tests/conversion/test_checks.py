"""The checks before a job: empty input, shift 0, equal paths, an output name
the converter cannot write, an output that already exists and an output that
cannot be created are refused with one message owned by the window, no
converter runs and no file is left; near misses start a job, an MP3 name the
job of the sound alone."""

import contextlib
import os
import sys
import time
import unittest

import jobkit
from jobkit import (MSG_A, MSG_B, MSG_C, MSG_CANNOT_CREATE, MSG_E, MSG_EXISTS,
                    MSG_UNWRITABLE, listing, win_path)


class ChecksTest(jobkit.WithDouble, jobkit.JobTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        with open(os.path.join(cls.folder, "clip.mp4"), "wb") as f:
            f.write(b"not really a video")
        os.makedirs(os.path.join(cls.folder, "sub"))
        os.makedirs(os.path.join(cls.folder, "film.mp4"))
        with open(os.path.join(cls.folder, "clip.webm"), "wb") as f:
            f.write(b"not really a video either")
        os.makedirs(os.path.join(cls.folder, "Vid\u00e9o"))
        cls.app = cls.bench.launch(exe=os.path.join(cls.folder, "QuirnBrivane.exe"))
        cls.w = jobkit.Window(cls.bench, cls.app)
        W = win_path(cls.folder)
        cls.existing = W + "\\clip.mp4"
        cls.absent = W + "\\absent.mp4"
        cls.out = W + "\\out.mp4"
        cls.dir = W + "\\sub"

    def setUp(self):
        self.w.close_boxes()
        self.assertTrue(self.w.idle())

    def refuse(self, input_path, pitch, output_path, expected, quiet_s=0.2):
        try:
            self._refuse(input_path, pitch, output_path, expected, quiet_s)
        finally:
            self.w.close_boxes()

    def _refuse(self, input_path, pitch, output_path, expected, quiet_s):
        b, w = self.bench, self.w
        before = len(self.double.records())
        w.request(input_path, pitch, output_path)
        w.press()
        boxes = w.wait_boxes()
        self.assertEqual(len(boxes), 1, [d["message"] for d in boxes])
        self.assertBox(boxes[0], expected, self.app.hwnd)
        # An owned box blocks the window while it is open.
        self.assertFalse(b.info(self.app.hwnd)["enabled"])
        self.assertTrue(w.idle())
        b.close_dialog(boxes[0])
        b.sync(self.app.hwnd)
        # Only the first failed check speaks, and nothing starts after it.
        time.sleep(quiet_s)
        self.assertEqual([d["message"] for d in w.boxes()], [])
        self.assertTrue(w.idle())
        self.assertTrue(b.info(self.app.hwnd)["enabled"])
        self.assertEqual(len(self.double.records()), before, "a converter was started")

    def test_refusals(self):
        cases = [
            # name, input, shift, output, message
            ("empty input", "", 3, self.out, MSG_A),
            ("empty input, shift 0", "", 0, self.out, MSG_A),
            ("empty input, shift 0, empty output", "", 0, "", MSG_A),
            ("empty input, existing output", "", 2, self.existing, MSG_A),
            ("shift 0", self.absent, 0, self.out, MSG_B),
            ("shift 0, equal paths", self.absent, 0, self.absent, MSG_B),
            ("shift 0, existing output", self.absent, 0, self.existing, MSG_B),
            ("equal paths", self.absent, 2, self.absent, MSG_C),
            ("equal but for ASCII case", "C:\\Video\\a.mp4", -5, "c:\\video\\A.MP4", MSG_C),
            ("equal, existing file", self.existing, 1, self.existing, MSG_C),
            ("equal, negative shift", self.absent, -12, self.absent.upper(), MSG_C),
        ]
        for name, inp, pitch, outp, expected in cases:
            with self.subTest(name):
                self.refuse(inp, pitch, outp, expected)

    def test_existing_output(self):
        # Without this check the converter would start and wait for ever on
        # its hidden Overwrite? prompt; here the double would run and answer
        # with the success message instead of the error.
        W = win_path(self.folder)
        cases = [
            ("existing file, forward slashes", self.existing, 3, W.replace("\\", "/") + "/clip.mp4"),
            ("existing file, other letter case", self.absent, 3, W + "\\CLIP.MP4"),
            ("existing file, dot segment", self.absent, 3, W + "\\sub\\..\\clip.mp4"),
            ("existing other file", self.absent, 3, self.existing),
            ("existing folder", self.absent, 3, W + "\\film.mp4"),
        ]
        for name, inp, pitch, outp in cases:
            with self.subTest(name):
                self.refuse(inp, pitch, outp, MSG_EXISTS)

    def test_output_cannot_be_created(self):
        # Nothing is started for an output that cannot be written: the
        # converter would only fail on it later.
        W = win_path(self.folder)
        cases = [
            ("folder missing", W + "\\absent folder\\out.mp4"),
            # Even root may not add files to /sys.
            ("folder not writable", "Z:\\sys\\out.mp4"),
            ("wildcard in the name", W + "\\out?.mp4"),
            ("reserved character", W + "\\out<1>.mp4"),
            ("device name with an extension", W + "\\con.mp4"),
            # A colon past the drive names an NTFS alternate stream: the
            # video would hide in a stream of another file.
            ("colon in the name", W + "\\Live: take 2.mp4"),
            ("stream of an existing file", self.existing + ":take 2.mp4"),
        ]
        for name, outp in cases:
            with self.subTest(name):
                before = listing(self.folder)
                self.refuse(self.absent, 3, outp, MSG_CANNOT_CREATE)
                self.assertEqual(listing(self.folder), before)
        self.assertFalse(os.path.exists("/sys/out.mp4"))
        with open(os.path.join(self.folder, "clip.mp4"), "rb") as f:
            self.assertEqual(f.read(), b"not really a video")

    def test_output_the_converter_cannot_write(self):
        # The converter would fail on these only after the probe and its own
        # start, with FFmpeg's words; the box names what works instead.
        W = win_path(self.folder)
        cases = [
            ("WebM", W + "\\x.webm"),
            ("WAV", W + "\\x.wav"),
            ("Ogg", W + "\\x.ogg"),
            ("M4A", W + "\\x.m4a"),
            ("3GP", W + "\\x.3gp"),
            ("M4V", W + "\\X.M4V"),
            ("no extension", W + "\\x"),
            ("no extension, relative", "x"),
            ("empty output", ""),
            ("device name", W + "\\NUL"),
            ("existing folder", self.dir),
            ("existing folder, trailing backslash", self.dir + "\\"),
            ("a dot in the folder only", W + "\\film.mp4\\x"),
            # The field holds 259 characters: the cut takes the extension.
            ("extension past the 259th character", W + "\\" + "p" * 300 + ".mp4"),
            # Refused before the claim: an existing file is not the reason.
            ("existing file", W + "\\clip.webm"),
        ]
        for name, outp in cases:
            with self.subTest(name):
                before = listing(self.folder)
                self.refuse(self.absent, 3, outp, MSG_UNWRITABLE)
                self.assertEqual(listing(self.folder), before)

    def test_output_names_that_start_a_job(self):
        # The containers that take H.264 and MP3 get the video line; an MP3
        # name the line of the sound alone.
        W = win_path(self.folder)
        # The two lines differ in whether they name the picture at all.
        video, sound = jobkit.LINE_TEMPLATE, jobkit.SOUND_LINE_TEMPLATE
        self.assertIn(" -vf ", video)
        self.assertNotIn(" -vf ", sound)
        cases = [
            ("MP4", W + "\\x.mp4", True),
            ("MKV", W + "\\x.mkv", True),
            ("MOV", W + "\\x.mov", True),
            ("AVI", W + "\\x.avi", True),
            ("FLV", W + "\\x.flv", True),
            ("WMV", W + "\\x.WMV", True),
            ("MPEG-TS", W + "\\x.ts", True),
            ("MP3", W + "\\x.mp3", False),
            ("MP3, upper case", W + "\\Canzone.MP3", False),
        ]
        self.double.set(exit=0)
        for name, outp, with_picture in cases:
            with self.subTest(name), self.closing_boxes(), self.removing_new_files():
                line = self.one_job(self.absent, -4, outp)["command_line"]
                self.assertEqual(line, jobkit.command_line(self.absent, -4, outp))
                self.assertEqual(" -vf " in line, with_picture, line)

    def one_job(self, inp, pitch, outp):
        """Presses Converti on the request: one converter run, success; its record."""
        before = len(self.double.records())
        self.w.request(inp, pitch, outp)
        self.w.press()
        boxes = self.w.wait_boxes()
        self.assertEqual(len(boxes), 1)
        self.assertResultBox(boxes[0], MSG_E)
        recs = self.double.records()
        self.assertEqual(len(recs), before + 1)
        return recs[-1]

    def test_near_misses_start_a_job(self):
        W = win_path(self.folder)
        cases = [
            # name, input, shift, output field, the output the converter
            # gets: the full path the claim resolved
            ("accented letters differ in case", W + "\\Vid\u00e9o\\\u00e8.mp4", 2,
             W + "\\Vid\u00e9o\\\u00c8.mp4", W + "\\Vid\u00e9o\\\u00c8.mp4"),
            ("slash instead of backslash, nothing there", W + "\\a.mp4", 2,
             W.replace("\\", "/") + "/a.mp4", W + "\\a.mp4"),
            # Windows drops a name's trailing blanks.
            ("blank added", self.absent, 2, self.absent + " ", self.absent),
        ]
        self.double.set(exit=0)
        for name, inp, pitch, outp, claimed in cases:
            with self.subTest(name), self.closing_boxes(), self.removing_new_files():
                self.assertEqual(self.one_job(inp, pitch, outp)["command_line"],
                                 jobkit.command_line(inp, pitch, claimed))

    @contextlib.contextmanager
    def removing_new_files(self):
        # A job that succeeds keeps its (here empty) output; the next case
        # must not find it.
        before = set(listing(self.folder))
        try:
            yield
        finally:
            for name in set(listing(self.folder)) - before - {"ffmpeg-double.log"}:
                os.remove(os.path.join(self.folder, name))

    @contextlib.contextmanager
    def closing_boxes(self):
        try:
            yield
        finally:
            self.w.close_boxes()


if __name__ == "__main__":
    unittest.main()
