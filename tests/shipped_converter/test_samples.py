"""Every sample of the sound, at every shift from two octaves down to two
up: a minute of bursts, one a second, through the shipped converter with
the program's own line (audio only, the conversions side by side). The
output holds as many samples as the input, give or take the last MP3
frame, and the train of bursts does not move against the input's: one
sample lost in 9,000 would move its end by 6 ms."""

import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile
import unittest

import bench
import media
import sound
from files import win_path
from test_exe import converter_exe

# 3 kHz: high enough to come out sharp two octaves down, low enough to stay
# in the MP3 two octaves up.
SECONDS, EVERY_S, BURST_S, BURST_HZ = 60, 1.0, 0.04, 3000.0
DECODED_RATE = 32000
RATE = 48000
SHIFTS = [s for s in range(-24, 25) if s != 0]
MP3_FRAME = 1152
DRIFT_MS = 1.8  # the train over the minute (at +11 it lost 2.5)
PLACE_MS = 10.0  # any burst against its place
TIMEOUT = 900


class SampleCountTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not media.available():
            raise unittest.SkipTest("needs the machine's ffmpeg and ffprobe (package ffmpeg)")
        cls.exe = converter_exe()
        cls.bench = bench.Bench()
        cls.addClassCleanup(cls.bench.close)
        cls.bench.start()
        cls.work = os.path.join(cls.bench.tmp, "work")
        os.makedirs(cls.work)

    def convert(self, source, shift):
        out = os.path.join(self.work, "treno %+d.mp4" % shift)
        with tempfile.TemporaryFile() as log:
            code = subprocess.run(["wine", os.environ["QB_CONVERT_LINE"], win_path(self.exe),
                                   win_path(source), win_path(out), str(shift)],
                                  env=self.bench.wine_env(), stdin=subprocess.DEVNULL,
                                  stdout=log, stderr=log, timeout=TIMEOUT).returncode
            log.seek(0)
            text = log.read().decode("utf-8", "replace")
        line = json.loads(text[text.index("{"):].splitlines()[0])["command_line"]
        return code, out, line, text[-2000:]

    def test_every_sample_at_every_shift(self):
        source = os.path.join(self.work, "treno.flac")
        subprocess.run([media.FFMPEG, "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                        "aevalsrc='%s':s=%d:c=stereo"
                        % (sound.burst_expression(EVERY_S, BURST_S, BURST_HZ), RATE),
                        "-t", str(SECONDS), source], check=True, timeout=120)
        count = sound.sample_count(source)
        before = sound.burst_times(source, EVERY_S, BURST_S, DECODED_RATE)
        self.assertEqual(count, SECONDS * RATE)
        self.assertEqual(len(before), int(SECONDS / EVERY_S))
        # Half the processors this test may use: other tests run beside it,
        # and a window test starved of processor time misses its answers.
        workers = max(1, min(len(SHIFTS), len(os.sched_getaffinity(0)) // 2))
        with concurrent.futures.ThreadPoolExecutor(workers) as pool:
            runs = dict(zip(SHIFTS, pool.map(lambda s: self.convert(source, s), SHIFTS)))
        rows = []
        for shift, (code, out, line, log) in runs.items():
            with self.subTest(shift=shift):
                # The program's line, audio only because the input is.
                self.assertIn("-map 0:V:0? -map 0:a:0?", line)
                self.assertEqual(code, 0, log)
                got = sound.sample_count(out)
                after = sound.burst_times(out, EVERY_S, BURST_S, DECODED_RATE)
                off = [a - b for a, b in zip(after, before)]
                drift = sound.drift_ms(off, EVERY_S, SECONDS)
                rows.append("%+3d: %+5d samples, bursts moved %+.2f ms over the minute, "
                            "the farthest %+.2f ms" % (shift, got - count, drift,
                                                       max(off, key=abs)))
                self.assertGreaterEqual(got, count)
                self.assertLessEqual(got, count + MP3_FRAME)
                self.assertEqual(len(after), len(before))
                self.assertLess(max(abs(x) for x in off), PLACE_MS, off)
                self.assertLess(abs(drift), DRIFT_MS, off)
        print("\n" + "\n".join(sorted(rows, key=lambda r: int(r.split(":")[0]))), file=sys.stderr)


if __name__ == "__main__":
    unittest.main()
