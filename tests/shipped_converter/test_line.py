"""The program's command line, exactly as the program builds it, on the
converter that ships, under Wine (qb_convert_line starts the exe with the
line unchanged): a steady tone in an MP4 with H.264 and MP3, moved by whole
semitones, its length kept and its title gone; shifts past the pitch
filter's range fail with nothing playable; every typed extension gives the
container it asks for, or fails where the program refuses it at the press;
an .mp3 name gives the transposed sound alone, in tune and as long as the
input's sound, and fails on a video without sound."""

import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile
import unittest

import bench
import jobkit
import media
import test_exe
from files import win_path

TIMEOUT = 300
SECONDS = 8.5  # rubberband's pitch wobbles over shorter spans
TOLERANCE_CENTS = 5.0
DURATION_S = 0.1
TITLE = "Titolo da togliere"
SHIFTS = (-12, -5, 3, 7, 12)
REFUSED_SHIFTS = (80, -80)  # past rubberband's pitch range of 0.01 to 100

MP4 = "mov,mp4,m4a,3gp,3g2,mj2"
# A typed extension ("" for none), what the program makes of the name, and
# the container the converter writes then (as ffprobe names it), None where
# it cannot write one: the program refuses those at the press.
TYPED = tuple((e, "video", c) for e, c in test_exe.TYPED_EXTENSIONS) + (
    ("MP4", "video", MP4), ("mp3", "sound", "mp3"), ("Mp3", "sound", "mp3"),
    ("webm", "unwritable", None), ("wav", "unwritable", None), ("ogg", "unwritable", None),
    ("m4a", "unwritable", None), ("3gp", "unwritable", None), ("m4v", "unwritable", None),
    ("", "unwritable", None),
)


class LineOnShippedConverterTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.exe = test_exe.converter_exe()
        cls.bench = bench.Bench()
        cls.addClassCleanup(cls.bench.close)
        cls.bench.start()
        # Blanks and accented letters in every path, as users' folders have them.
        cls.work = os.path.join(cls.bench.tmp, "Canzoni perch\u00e9 \u00e0 \u00f1")
        os.makedirs(cls.work)
        cls.clip = media.make_clip(os.path.join(cls.work, "Concerto dal vivo \u00e8.mp4"),
                                   seconds=SECONDS, tags={"title": TITLE})
        cls.source = media.probe(cls.clip)
        cls.source_hz = media.pitch(media.steady_part(media.decode(cls.clip)))["fundamental"]

    def convert(self, source, output, pitch):
        """qb_convert_line's records, the converter's exit code and the text
        to show when a check fails."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            # To files: a Wine service started here would hold a pipe open.
            subprocess.run(["wine", os.environ["QB_CONVERT_LINE"], win_path(self.exe),
                            win_path(source), win_path(output), str(pitch)],
                           env=self.bench.wine_env(), stdin=subprocess.DEVNULL, stdout=out,
                           stderr=err, timeout=TIMEOUT)
            out.seek(0)
            err.seek(0)
            text, errors = out.read().decode(errors="replace"), err.read().decode(errors="replace")
        records = [json.loads(line) for line in text.splitlines() if line.startswith("{")]
        detail = "%s: %s\n%s" % (os.path.basename(output), text, errors[-3000:])
        self.assertTrue(records and "command_line" in records[0], detail)
        self.assertIn("exit", records[-1], detail)
        return records[0], records[-1]["exit"], detail

    def convert_all(self, jobs):
        # Two at a time: each conversion keeps about one processor busy.
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            return list(pool.map(lambda job: self.convert(*job), jobs))

    def assert_in_tune(self, path, shift, detail):
        hz = media.pitch(media.steady_part(media.decode(path)))["fundamental"]
        off = media.cents(hz, self.source_hz * 2 ** (shift / 12))
        print("shift %+d: %+.2f cents" % (shift, off), file=sys.stderr)
        self.assertLess(abs(off), TOLERANCE_CENTS, detail)

    def test_video_line_moves_the_tone_keeps_the_length_drops_the_title(self):
        self.assertIn(TITLE, [v for _, _, v in media.tag_values(self.source)])
        outputs = {s: os.path.join(self.work, "Concerto dal vivo \u00e8_pitch_%+d.mp4" % s)
                   for s in SHIFTS}
        results = self.convert_all([(self.clip, outputs[s], s) for s in SHIFTS])
        for shift, (line, code, detail) in zip(SHIFTS, results):
            with self.subTest(shift=shift):
                # The converter got the very arguments of the program's line.
                self.assertEqual(line["argv"][1:], jobkit.converter_arguments(
                    win_path(self.clip), jobkit.ratio_text(shift), win_path(outputs[shift])))
                self.assertEqual(code, 0, detail)
                result = media.probe(outputs[shift])
                self.assertEqual(sorted((s["codec_type"], s["codec_name"])
                                        for s in result["streams"]),
                                 [("audio", "mp3"), ("video", "h264")])
                self.assertAlmostEqual(media.duration(result), media.duration(self.source),
                                       delta=DURATION_S)
                self.assertNotIn(TITLE, [v for _, _, v in media.tag_values(result)])
                self.assert_in_tune(outputs[shift], shift, detail)

    def test_shifts_past_the_filter_range_fail_with_nothing_playable(self):
        outputs = {s: os.path.join(self.work, "refused %+d.mp4" % s) for s in REFUSED_SHIFTS}
        results = self.convert_all([(self.clip, outputs[s], s) for s in REFUSED_SHIFTS])
        for shift, (_, code, detail) in zip(REFUSED_SHIFTS, results):
            with self.subTest(shift=shift):
                self.assertNotEqual(code, 0, detail)
                path = outputs[shift]
                # An empty file may be left; nothing a player could open.
                if os.path.exists(path) and os.path.getsize(path) > 0:
                    try:
                        result = media.probe(path)
                    except subprocess.CalledProcessError:
                        continue
                    self.assertEqual(media.streams(result, "audio"), [], detail)

    def test_typed_extensions(self):
        short = media.make_clip(os.path.join(self.work, "short.mp4"), seconds=0.5)
        # A stem of its own for each: Wine finds "typed.MP4" in "typed.mp4".
        jobs = [(short, os.path.join(self.work, "typed %d" % i + ("." + e if e else "")), 3)
                for i, (e, _, _) in enumerate(TYPED)]
        for (extension, kind, container), (line, code, detail), job in zip(
                TYPED, self.convert_all(jobs), jobs):
            with self.subTest(extension or "no extension"):
                self.assertEqual(line["output_kind"], kind)
                if container is None:
                    # Why the program refuses the name at the press.
                    self.assertNotEqual(code, 0, detail)
                    continue
                self.assertEqual(code, 0, detail)
                result = media.probe(job[1])
                self.assertEqual(result["format"]["format_name"], container)
                self.assertEqual(sorted(s["codec_name"] for s in result["streams"]),
                                 ["h264", "mp3"] if kind == "video" else ["mp3"])

    def test_mp3_is_the_transposed_sound_alone(self):
        shifts = (-5, 7)
        outputs = {s: os.path.join(self.work, "Concerto dal vivo \u00e8 %+d.mp3" % s)
                   for s in shifts}
        results = self.convert_all([(self.clip, outputs[s], s) for s in shifts])
        for shift, (line, code, detail) in zip(shifts, results):
            with self.subTest(shift=shift):
                self.assertEqual(line["argv"][1:], jobkit.converter_arguments(
                    win_path(self.clip), jobkit.ratio_text(shift), win_path(outputs[shift]),
                    jobkit.SOUND_LINE_TEMPLATE))
                self.assertEqual(code, 0, detail)
                result = media.probe(outputs[shift])
                self.assertEqual(result["format"]["format_name"], "mp3")
                # No picture and no cover: the one stream is the sound.
                self.assertEqual([(s["codec_type"], s["codec_name"]) for s in result["streams"]],
                                 [("audio", "mp3")])
                self.assertAlmostEqual(media.duration(result, "audio"),
                                       media.duration(self.source, "audio"), delta=DURATION_S)
                self.assertNotIn(TITLE, [v for _, _, v in media.tag_values(result)])
                self.assert_in_tune(outputs[shift], shift, detail)
        with self.subTest("a video without sound"):
            # Fails, rather than give an MP3 of nothing.
            silent = media.make_clip(os.path.join(self.work, "muto.mp4"), seconds=1, audio=None)
            out = os.path.join(self.work, "muto.mp3")
            _, code, detail = self.convert(silent, out, 3)
            self.assertNotEqual(code, 0, detail)
            self.assertFalse(os.path.exists(out) and os.path.getsize(out) > 0, detail)


if __name__ == "__main__":
    unittest.main()
