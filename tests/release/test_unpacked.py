"""The release as a user gets it: the zip that scripts/release.sh makes from a
clone of the last commit, unpacked with unzip into a folder whose path holds
spaces and "à", and started from there under Wine.

With only what the zip holds (its own ffmpeg.exe beside the program, no
bridge, nothing on the search path), a video chosen in the real dialog, +3
set with the step buttons and a click on "Converti" give "Conversione
completata." and the tone three semitones up. With the zip's ffmpeg.exe
taken away and none on the search path, "Converti" reports that ffmpeg.exe
cannot be started, and no file appears anywhere. The converter's source zip
holds every source the converter was built from."""

import os
import shutil
import subprocess
import tempfile
import unittest

import releasekit
import media
import program
from dispatch_bench import DispatchTestCase, bench, linux_path, output_for, win_path

FFMPEG = media.FFMPEG
SHIFT = 3
TOLERANCE_CENTS = 5.0
DONE = program.MSG_E[1::-1]  # (title, text), as the boxes are listed here
NOT_STARTED = program.MSG_G[1::-1]
BOM = b"\xef\xbb\xbf"


def listing(folder):
    return sorted(os.listdir(folder))


class UnpackedReleaseTest(DispatchTestCase):
    launch_at_start = False

    @classmethod
    def setUpClass(cls):
        if not FFMPEG:
            raise bench.BenchError("no ffmpeg on this machine (bash scripts/bootstrap.sh)")
        cls.work = tempfile.mkdtemp(prefix="qb release ")
        cls.addClassCleanup(shutil.rmtree, cls.work, True)
        cls.dist = releasekit.make_release(cls.work)
        cls.zip = os.path.join(cls.dist, releasekit.ZIP_NAME)
        super().setUpClass()
        cls.media = os.path.join(cls.work, "I miei video à")
        os.makedirs(cls.media)
        cls.clip = os.path.join(cls.media, "canzone à.mp4")
        # 8 s: rubberband's pitch wobbles over shorter spans.
        media.make_clip(cls.clip, seconds=8)

    def unpack(self, name):
        """unzip into <work>/<name>; gives the program's folder."""
        target = os.path.join(self.work, name)
        os.makedirs(target)
        subprocess.run(["unzip", "-q", self.zip, "-d", target], check=True,
                       stdin=subprocess.DEVNULL, timeout=60)
        self.assertEqual(listing(target), [releasekit.TOP])
        return os.path.join(target, releasekit.TOP)

    def convert(self, folder, env):
        """The user's road: dialog, +3 with the buttons, "Converti"; gives the
        boxes that came up and the output field's text."""
        exe = os.path.join(folder, "QuirnBrivane.exe")
        app = self.launch_app(exe=exe, env=env, cwd=folder)
        try:
            self.choose_file(self.clip)
            for _ in range(SHIFT):
                self.real_click("+1 semitone")
            output = output_for(win_path(self.clip), SHIFT)
            self.expect({"input": win_path(self.clip), "display": "+%d" % SHIFT,
                         "output": output})
            self.real_click("convert")
            box = self.b.wait_dialog(app.win_pid, timeout=240)[0]
            # Whatever else was going to appear has had time to.
            self.b.sync(app.hwnd)
            seen = [(d["text"], d["message"]) for d in self.dialogs()]
            self.b.close_dialog(box)
            self.assertTrue(self.b.info(self.hwnd("convert"))["enabled"])
            self.assertEqual(self.b.end(app, 30), 0)
            return seen, output
        finally:
            app.kill()

    def test_archive_as_unpacked(self):
        folder = self.unpack("Archivio aperto à")
        names = [e.filename for e in releasekit.zip_entries(self.zip)]
        self.assertEqual(names, releasekit.ENTRIES)
        self.assertEqual(listing(folder), sorted(n.split("/", 1)[1] for n in names[1:]))
        source_zip = os.path.join(self.dist, releasekit.SOURCE_ZIP_NAME)
        with open(os.path.join(self.dist, "SHA256SUMS")) as f:
            self.assertEqual(f.read(), "%s  %s\n%s  %s\n" % (
                releasekit.sha256(self.zip), releasekit.ZIP_NAME,
                releasekit.sha256(source_zip), releasekit.SOURCE_ZIP_NAME))
        for name in ("QuirnBrivane.exe", "ffmpeg.exe"):
            with self.subTest(name):
                exe = os.path.join(folder, name)
                dlls = releasekit.imported_dlls(exe)
                self.assertIn("KERNEL32.dll", dlls)
                self.assertEqual([d for d in dlls if d.lower() not in releasekit.SYSTEM_DLLS],
                                 [])
                sections = releasekit.section_names(exe)
                self.assertIn(".text", sections)
                self.assertEqual([s for s in sections if s.startswith(".debug")], [])
        # Built entirely in code: no resources, so no version block and no manifest.
        self.assertNotIn(".rsrc", releasekit.section_names(os.path.join(folder,
                                                                        "QuirnBrivane.exe")))
        # The shipped converter is the one the recipe records.
        with open(os.path.join(releasekit.SOURCE, "converter", "ffmpeg.exe.sha256")) as f:
            recorded = f.read().split()
        self.assertIn(releasekit.sha256(os.path.join(folder, "ffmpeg.exe")), recorded)
        # Its source: every Debian file the build used, with the recipes.
        names = [e.filename for e in releasekit.zip_entries(source_zip)]
        top = releasekit.SOURCE_TOP + "/"
        self.assertEqual(names[0], top)
        for part in ("ffmpeg", "x264", "lame", "rubberband", "dav1d", "zlib"):
            with self.subTest(source=part):
                self.assertTrue(any(n.startswith(top + "sources/" + part + "_") for n in names),
                                names)
                self.assertIn(top + "converter/recipes/%s.sh" % part, names)
        self.assertIn(top + "README.txt", names)
        self.assertIn(top + "configure.txt", names)
        for entry in releasekit.TEXTS:
            with self.subTest(entry):
                with open(os.path.join(folder, entry.split("/", 1)[1]), "rb") as f:
                    raw = f.read()
                self.assertTrue(raw.startswith(BOM))
                body = raw[len(BOM):]
                body.decode("utf-8")
                self.assertEqual(body.count(b"\n"), body.count(b"\r\n"))
                self.assertTrue(body.endswith(b"\r\n"))
                self.assertNotIn(b"@VERSION@", body)
        with open(os.path.join(folder, "LEGGIMI.txt"), "rb") as f:
            self.assertIn("tonalità".encode("utf-8"), f.read())

    def test_conversion_with_the_converter_beside_it(self):
        heard = media.pitch(media.steady_part(media.decode(self.clip)))["fundamental"]
        self.assertLess(abs(media.cents(heard, media.FUNDAMENTAL)), TOLERANCE_CENTS, heard)
        folder = self.unpack("Programmi à con ffmpeg")
        before = listing(folder)
        self.assertIn("ffmpeg.exe", before)

        # Nothing but the zip: no bridge, no search path.
        seen, output = self.convert(folder, {"WINEPATH": "", "WINEDLLPATH": ""})
        self.assertEqual(seen, [DONE])
        out = linux_path(output)
        self.assertEqual(listing(self.media),
                         sorted([os.path.basename(self.clip), os.path.basename(out)]))
        self.assertEqual(listing(folder), before)
        samples = media.steady_part(media.decode(out))
        self.assertGreater(len(samples), 5 * media.RATE)
        heard = media.pitch(samples)["fundamental"]
        want = media.FUNDAMENTAL * 2 ** (SHIFT / 12)
        self.assertLess(abs(media.cents(heard, want)), TOLERANCE_CENTS,
                        "heard %.2f Hz, want %.2f Hz" % (heard, want))
        os.remove(out)

    def test_no_converter_anywhere(self):
        folder = self.unpack("Programmi à senza ffmpeg")
        os.remove(os.path.join(folder, "ffmpeg.exe"))
        for sub in ("system32", ""):
            self.assertFalse(os.path.exists(os.path.join(
                self.b.prefix, "drive_c", "windows", sub, "ffmpeg.exe")))
        before_media, before_folder = listing(self.media), listing(folder)

        seen, output = self.convert(folder, {"WINEPATH": ""})
        # Message G, with what Windows says of the missing file below it.
        self.assertEqual([title for title, _ in seen], [NOT_STARTED[0]])
        self.assertTrue(seen[0][1].startswith(NOT_STARTED[1] + "\n\n"), seen[0][1])
        self.assertFalse(os.path.exists(linux_path(output)))
        self.assertEqual(listing(self.media), before_media)
        self.assertEqual(listing(folder), before_folder)


if __name__ == "__main__":
    unittest.main()
