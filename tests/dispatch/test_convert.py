"""The user's road to "Converti" without a converter: a clip chosen in the real
dialog, +3 set with the buttons, "Converti" pressed; with no converter beside
the program or on its search path, the start failure is reported and nothing
changes. (The same road with the real converter is in tests/media.)"""

import hashlib
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import media  # noqa: E402
from dispatch_bench import DispatchTestCase, bench, linux_path, output_for, win_path  # noqa: E402

SHIFT = 3
NOT_STARTED = ("Errore", "Impossibile avviare ffmpeg.exe. "
                         "Verifica che ffmpeg sia accessibile nel PATH.")


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


@unittest.skipUnless(media.available(), "no ffmpeg on this machine")
class ConvertTest(DispatchTestCase):
    launch_at_start = False

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.work = tempfile.mkdtemp(prefix="qb convert ")
        cls.addClassCleanup(shutil.rmtree, cls.work, True)
        cls.media = os.path.join(cls.work, "vidéo di prova")
        os.makedirs(cls.media)
        cls.clip = os.path.join(cls.media, "clip à.mp4")
        media.make_clip(cls.clip)
        cls.clip_digest = digest(cls.clip)

    def program_in(self, folder):
        os.makedirs(folder)
        exe = os.path.join(folder, "QuirnBrivane.exe")
        shutil.copy(self.b.program, exe)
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

    def test_missing_converter_is_reported(self):
        exe = self.program_in(os.path.join(self.work, "programma senza ffmpeg"))
        # Nothing in the system folders or on the search path either.
        for folder in ("system32", ""):
            self.assertFalse(os.path.exists(os.path.join(
                self.b.prefix, "drive_c", "windows", folder, "ffmpeg.exe")))
        seen, output = self.convert(exe, {"WINEPATH": ""})
        self.assertEqual(seen, NOT_STARTED)
        self.assertFalse(os.path.exists(linux_path(output)))
        self.assertEqual(sorted(os.listdir(self.media)), [os.path.basename(self.clip)])
        self.assertEqual(digest(self.clip), self.clip_digest)


if __name__ == "__main__":
    unittest.main()
