"""One job with the real converter, through the winelib bridge to the
machine's ffmpeg: a steady 440 Hz tone shifted by +3 comes out at
440 * 2^(3/12) Hz, and the input file is left as it was."""

import hashlib
import math
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bench  # noqa: E402
import jobkit  # noqa: E402
from jobkit import MSG_E, win_path  # noqa: E402

RATE = 2000  # Hz: enough for a tone near 523 Hz, few samples for plain Python
SHIFT = 3
TONE = 440.0


def pcm(ffmpeg, path):
    """Mono float samples of the audio track, decoded through a pipe."""
    raw = subprocess.run([ffmpeg, "-v", "error", "-nostdin", "-i", path, "-vn", "-ac", "1",
                          "-ar", str(RATE), "-f", "s16le", "-"],
                         check=True, capture_output=True).stdout
    return [int.from_bytes(raw[i:i + 2], "little", signed=True) / 32768.0
            for i in range(0, len(raw) - 1, 2)]


def power(samples, freq):
    """|DFT|^2 of Hann-windowed samples at one frequency."""
    n = len(samples)
    w = 2 * math.pi * freq / RATE
    c, s = math.cos(w), math.sin(w)
    re = im = 0.0
    cr, ci = 1.0, 0.0  # e^{-i w k}, advanced by rotation
    hann_step = 2 * math.pi / (n - 1)
    for k, x in enumerate(samples):
        x *= 0.5 - 0.5 * math.cos(hann_step * k)
        re += x * cr
        im -= x * ci
        cr, ci = cr * c - ci * s, ci * c + cr * s
    return re * re + im * im


def peak(samples, lo, hi, step):
    """Frequency of the largest power on a grid, refined by a parabola."""
    grid = [lo + i * step for i in range(int((hi - lo) / step) + 1)]
    p = [power(samples, f) for f in grid]
    i = max(range(len(p)), key=p.__getitem__)
    if 0 < i < len(p) - 1:
        a, b, c = p[i - 1], p[i], p[i + 1]
        denom = a - 2 * b + c
        if denom:
            return grid[i] + step * 0.5 * (a - c) / denom
    return grid[i]


def dominant_frequency(samples):
    # Leave out the filters' start and end; a steady middle remains.
    middle = samples[RATE // 2:len(samples) - RATE // 2]
    # Coarse over the whole band on one second, then fine on everything.
    coarse = peak(middle[:RATE], 50.0, RATE / 2 - 50.0, 2.0)
    return peak(middle, coarse - 4.0, coarse + 4.0, 0.1), coarse


def linux_path(windows_path):
    assert windows_path[:3].upper() == "Z:\\", windows_path
    return windows_path[2:].replace("\\", "/")


class EndToEndTest(jobkit.JobTestCase):
    def test_real_conversion(self):
        ffmpeg = shutil.which("ffmpeg")
        bridge = jobkit.bridge_dir()
        if not ffmpeg or not os.path.exists(os.path.join(bridge, "ffmpeg.exe.so")):
            self.skipTest("needs the machine's ffmpeg and the bridge (build/windows/bridge)")
        folder = jobkit.app_folder(self.work, "app", converter="bridge")
        media = os.path.join(self.work, "media dir")
        os.makedirs(media)
        clip = os.path.join(media, "tone clip.mp4")
        subprocess.run([ffmpeg, "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                        "testsrc2=size=160x90:rate=25", "-f", "lavfi", "-i",
                        "sine=frequency=%g:sample_rate=44100" % TONE, "-t", "8",
                        "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-shortest", clip],
                       check=True)
        with open(clip, "rb") as f:
            before = hashlib.sha256(f.read()).hexdigest()
        # The original tone is where it should be, or the check below means nothing.
        self.assertAlmostEqual(dominant_frequency(pcm(ffmpeg, clip))[0], TONE, delta=0.5)

        b = self.bench
        app = b.launch(exe=os.path.join(folder, "QuirnBrivane.exe"), env={"WINEDLLPATH": bridge})
        try:
            w = jobkit.Window(b, app)
            w.request(win_path(clip), SHIFT)
            out_win = b.text(w.output)
            out = linux_path(out_win)
            self.assertFalse(os.path.exists(out))
            w.press()
            boxes = w.wait_boxes(timeout=180)
            self.assertEqual([(d["message"], d["text"]) for d in boxes], [MSG_E[:2]])
            self.assertTrue(w.idle())
            w.close_boxes()
        finally:
            b.post(app.hwnd, bench.WM_CLOSE)
            app.wait()

        self.assertTrue(os.path.isfile(out), out)
        with open(clip, "rb") as f:
            self.assertEqual(hashlib.sha256(f.read()).hexdigest(), before, "input file changed")
        samples = pcm(ffmpeg, out)
        self.assertGreater(len(samples), 7 * RATE)
        freq, coarse = dominant_frequency(samples)
        want = TONE * 2 ** (SHIFT / 12)
        cents = 1200 * math.log2(freq / want)
        print("tone: %.2f Hz (coarse %.1f), wanted %.2f Hz, %+.2f cents" % (freq, coarse, want, cents),
              file=sys.stderr)
        self.assertLess(abs(cents), 5.0)


if __name__ == "__main__":
    unittest.main()
