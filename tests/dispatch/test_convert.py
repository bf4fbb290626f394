"""End to end with the real converter (the Linux ffmpeg through the winelib
bridge): a clip with a 440 Hz tone, chosen in the real dialog, +3 set with the
buttons, "Converti" pressed; the file named in the output field holds the tone
three semitones up and the input is unchanged. (A missing converter is
tests/conversion/test_search.py.)"""

import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import tone  # noqa: E402
from dispatch_bench import DispatchTestCase, bench, linux_path, output_for, win_path  # noqa: E402

FFMPEG = shutil.which("ffmpeg")
TONE = 440.0
SHIFT = 3
TOLERANCE_CENTS = 5.0
DONE = ("Successo", "Conversione completata.")


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


@unittest.skipUnless(FFMPEG, "no ffmpeg on this machine")
class ConvertTest(DispatchTestCase):
    launch_at_start = False

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.bridge = os.environ.get("QB_BRIDGE_DIR") or os.path.join(cls.b.build_dir, "bridge")
        for name in ("ffmpeg.exe", "ffmpeg.exe.so"):
            if not os.path.isfile(os.path.join(cls.bridge, name)):
                raise bench.BenchError("the bridge is not built: no %s in %s" % (name, cls.bridge))
        cls.work = tempfile.mkdtemp(prefix="qb convert ")
        cls.addClassCleanup(shutil.rmtree, cls.work, True)
        cls.media = os.path.join(cls.work, "vidéo di prova")
        os.makedirs(cls.media)
        cls.clip = os.path.join(cls.media, "clip à.mp4")
        # 8 s: rubberband's pitch wobbles over shorter spans.
        subprocess.run([FFMPEG, "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                        "testsrc2=size=160x90:rate=25", "-f", "lavfi", "-i",
                        "sine=frequency=%g:sample_rate=44100" % TONE, "-t", "8",
                        "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-shortest",
                        cls.clip], check=True, timeout=120)
        cls.clip_digest = digest(cls.clip)

    def program_in(self, folder, with_converter):
        os.makedirs(folder)
        exe = os.path.join(folder, "QuirnBrivane.exe")
        shutil.copy(self.b.program, exe)
        if with_converter:
            shutil.copy(os.path.join(self.bridge, "ffmpeg.exe"), os.path.join(folder, "ffmpeg.exe"))
        return exe

    def convert(self, exe, env):
        """Runs the user's road: dialog, +3 with the buttons, "Converti"; gives
        the box that ends it and the output field's text."""
        app = self.launch_app(exe=exe, env=env, cwd=os.path.dirname(exe))
        try:
            self.choose_file(self.clip)
            for _ in range(SHIFT):
                self.real_click("+1 semitone")
            output = output_for(win_path(self.clip), SHIFT)
            self.expect({"input": win_path(self.clip), "display": "+%d" % SHIFT,
                         "output": output})
            self.real_click("convert")
            box = self.b.wait_dialog(app.win_pid, timeout=240)[0]
            seen = (box["text"], box["message"])
            self.b.close_dialog(box)
            self.b.send(app.hwnd, bench.WM_CLOSE)
            self.assertEqual(app.wait(30), 0)
            return seen, output
        finally:
            app.kill()

    def test_real_converter_shifts_the_tone(self):
        # The measure itself, on the input: 440 Hz.
        heard = tone.dominant_frequency(tone.steady_part(tone.decode(FFMPEG, self.clip)))
        self.assertLess(abs(tone.cents(heard, TONE)), TOLERANCE_CENTS, heard)

        exe = self.program_in(os.path.join(self.work, "programma con ffmpeg"), True)
        seen, output = self.convert(exe, {"WINEDLLPATH": self.bridge})
        self.assertEqual(seen, DONE)
        out = linux_path(output)
        self.assertTrue(os.path.isfile(out), out)
        # The converter's output is the only new file.
        self.assertEqual(sorted(os.listdir(self.media)),
                         sorted([os.path.basename(self.clip), os.path.basename(out)]))
        samples = tone.steady_part(tone.decode(FFMPEG, out))
        self.assertGreater(len(samples), 5 * tone.RATE)
        heard = tone.dominant_frequency(samples)
        want = TONE * 2 ** (SHIFT / 12)
        self.assertLess(abs(tone.cents(heard, want)), TOLERANCE_CENTS,
                        "heard %.2f Hz, want %.2f Hz" % (heard, want))
        self.assertEqual(digest(self.clip), self.clip_digest)
        os.remove(out)


if __name__ == "__main__":
    unittest.main()
