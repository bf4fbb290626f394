"""Paths at the edges: an output name cut at 259 characters (which takes its
extension away, so it is refused at the press), names with characters
outside the Basic Multilingual Plane (surrogate pairs), and,
with the real converter through the bridge, an input removed after it was
chosen and an output folder that does not exist. The input file is left as
it was, and no file appears but the expected output."""

import os
import sys
import unittest

from media import make_clip
import soakkit
from soakkit import jobkit, win_path

NOTE = "\U0001F3B5"  # musical note, U+1F3B5: two UTF-16 code units


def utf16_len(text):
    return len(text.encode("utf-16-le")) // 2


class DoublePathTest(jobkit.WithDouble, soakkit.SoakTestCase):
    """What the converter receives, recorded by the double."""

    def pressed(self, clip, pitch):
        """The program on clip and the shift, Converti pressed: the program,
        its window, the derived name, the input's hash and the folder's files
        before the press."""
        before = soakkit.sha256(clip)
        files = soakkit.listing(os.path.dirname(clip))
        app, w = self.launch(self.folder)
        w.request(win_path(clip), pitch)
        derived = self.bench.text(w.output)
        w.press()
        return app, w, derived, before, files

    def run_double(self, clip, pitch):
        self.double.clear()
        self.double.set(exit=0)
        media = os.path.dirname(clip)
        app, w, derived, before, files = self.pressed(clip, pitch)
        self.assertEqual(self.take_box(w), jobkit.MSG_E)
        recs = self.double.records()
        self.assertEqual(len(recs), 1)
        self.assertEqual(soakkit.sha256(clip), before, "input file changed")
        # The one new file is the output claimed for the job, at the path the
        # converter was given, holding what the double wrote.
        claimed = soakkit.linux_path(recs[0]["argv"][-1][len("file:"):])
        self.assertEqual(soakkit.listing(media),
                         files | {os.path.relpath(claimed, media)}, "files changed")
        with open(claimed, "rb") as f:
            self.assertEqual(f.read(), b"ffmpeg-double output\n")
        os.remove(claimed)
        return derived, recs[0]

    def refused_double(self, clip, pitch):
        """A derived name longer than 259 loses its extension at the cut: the
        box owned by the window, no converter, no file."""
        self.double.clear()
        media = os.path.dirname(clip)
        app, w, derived, before, files = self.pressed(clip, pitch)
        self.assertEqual(self.take_box(w, owner=app.hwnd), jobkit.MSG_UNWRITABLE)
        self.assertEqual(self.double.records(), [])
        self.assertEqual(soakkit.sha256(clip), before, "input file changed")
        self.assertEqual(soakkit.listing(media), files, "files changed")
        return derived

    def test_output_cut_at_259(self):
        media = os.path.join(self.work, "long")
        prefix_len = utf16_len(win_path(media)) + 1
        # Folders of 100 characters up to an input path of 255 characters,
        # whose derived output name (with "_pitch_+3") is longer than 259.
        parts, length = [], prefix_len
        while 255 - length > 110:
            parts.append("d" * 100)
            length += 101
        name = "v" * (255 - length - 4) + ".mp4"
        folder = os.path.join(media, *parts)
        os.makedirs(folder)
        clip = os.path.join(folder, name)
        with open(clip, "wb") as f:
            f.write(b"long clip")
        self.assertEqual(utf16_len(win_path(clip)), 255)
        # Read whole, the name would end in .mp4 and start a job; the
        # converter gets a cut name that keeps its extension in
        # conversion_job.
        derived = self.refused_double(clip, 3)
        self.assertGreater(len(derived), 259, derived)
        self.assertTrue(derived.endswith("_pitch_+3.mp4"), derived)

    def test_outside_bmp(self):
        cases = [
            # name, folder, file name, shift
            ("folder and file", NOTE + " dir", "clip " + NOTE + ".mp4", 2),
            ("pairs only", NOTE * 3, NOTE * 2 + ".mkv", -1),
            ("pairs in a path cut at 259", NOTE * 20 + "c" * 60, None, 3),
        ]
        for name, dirname, filename, pitch in cases:
            with self.subTest(name):
                if filename is None:
                    # Input of 255 units; the derived output name is longer than 259.
                    base = utf16_len(win_path(os.path.join(self.work, "bmp " + name, dirname))) + 1
                    filename = "n" * (255 - base - 4) + ".mp4"
                    self.assertEqual(utf16_len(win_path(os.path.join(self.work, "bmp " + name,
                                                                     dirname, filename))), 255)
                folder = os.path.join(self.work, "bmp " + name, dirname)
                os.makedirs(folder)
                clip = os.path.join(folder, filename)
                with open(clip, "wb") as f:
                    f.write(b"astral")
                if name.endswith("259"):
                    derived = self.refused_double(clip, pitch)
                    self.assertIn(NOTE, derived)
                    self.assertGreater(utf16_len(derived), 259)
                    continue
                derived, rec = self.run_double(clip, pitch)
                self.assertIn(NOTE, derived)
                want_out = derived
                # json.loads joins the escaped units; a broken pair would stay apart.
                self.assertEqual(rec["argv"][rec["argv"].index("-i") + 1], "file:" + win_path(clip))
                self.assertEqual(rec["argv"][-1], "file:" + want_out)
                self.assertEqual(rec["command_line"],
                                 jobkit.command_line(win_path(clip), pitch, want_out))


class RealConverterTest(soakkit.SoakTestCase):
    """The ffmpeg.exe that ships, under Wine."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.folder = jobkit.app_folder(cls.work, "app", converter="shipped")
        cls.env = {}

    def setUp(self):
        self.answers = []

    def convert(self, clip, pitch, output=None, remove_input=False, timeout=120, owned=False):
        app, w = self.launch(self.folder, env=self.env)
        w.request(win_path(clip), pitch, output)
        derived = self.bench.text(w.output)
        if remove_input:
            os.remove(clip)
        w.press()
        self.answers.append(self.responsive(app))
        got = self.take_box(w, owner=app.hwnd if owned else 0, timeout=timeout)
        self.answers.append(self.responsive(app))
        self.assertTrue(w.idle())
        self.assertEqual(self.end_program(app), 0)
        return got, derived

    def test_failures(self):
        cases = [
            # name, remove the input after choosing it, output folder, message,
            # owned by the window (refused before anything runs)
            ("input removed after it was chosen", True, None, jobkit.MSG_F, False),
            ("output folder does not exist", False, "no such folder", jobkit.MSG_CANNOT_CREATE,
             True),
        ]
        for name, remove, missing_dir, expected, owned in cases:
            with self.subTest(name):
                media = os.path.join(self.work, "fail " + name)
                os.makedirs(media)
                clip = os.path.join(media, "clip.mp4")
                make_clip(clip)
                before = soakkit.sha256(clip)
                files = soakkit.listing(media)
                output = (win_path(os.path.join(media, missing_dir, "out.mp4"))
                          if missing_dir else None)
                got, derived = self.convert(clip, 4, output, remove_input=remove, owned=owned)
                print("\n%s: %r" % (name, got[0]), file=sys.stderr)
                # FFmpeg's own lines may follow the text.
                self.assertEqual((got[0].split("\n\n")[0],) + got[1:], expected)
                if remove:
                    files.discard("clip.mp4")
                    self.assertFalse(os.path.exists(clip), "input came back")
                else:
                    self.assertEqual(soakkit.sha256(clip), before, "input file changed")
                self.assertEqual(soakkit.listing(media), files, "files changed")
        self.assertAnswersQuick(self.answers)

    def test_outside_bmp(self):
        folder = os.path.join(self.work, NOTE + " real")
        os.makedirs(folder)
        clip = os.path.join(folder, "tone " + NOTE + ".mp4")
        make_clip(clip)
        before = soakkit.sha256(clip)
        got, derived = self.convert(clip, 3)
        self.assertEqual(got, jobkit.MSG_E)
        self.assertEqual(derived, win_path(os.path.join(folder, "tone " + NOTE + "_pitch_+3.mp4")))
        out = soakkit.linux_path(derived)
        self.assertTrue(os.path.isfile(out), "no output named %r" % out)
        self.assertGreater(os.path.getsize(out), 0)
        self.assertEqual(soakkit.sha256(clip), before, "input file changed")
        self.assertEqual(soakkit.listing(folder),
                         {os.path.basename(clip), os.path.basename(out)})
        self.assertAnswersQuick(self.answers)


if __name__ == "__main__":
    unittest.main()
