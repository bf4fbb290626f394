"""The converter that ships, as converter/build.sh makes it: the bytes recorded
beside its recipe (where the installed toolchain is the recorded one), Windows' own DLLs only, the filters and codecs the
program's command line needs and no encoder or protocol more, the container
each typed extension asks for, its pitch shifter on the finer engine, and
under Wine a conversion of an AV1 clip with the command line the program
builds, giving H.264 video and MP3 sound."""

import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

import bench
import media
from files import sha256, win_path

SOURCE_DIR = os.environ.get("QB_SOURCE_DIR") or os.path.normpath(os.path.join(HERE, "..", ".."))
RECORDED = os.path.join(SOURCE_DIR, "converter", "ffmpeg.exe.sha256")
OBJDUMP = shutil.which("x86_64-w64-mingw32-objdump")
TIMEOUT = 300

# What the program's command line and its users' files need, by listing.
LISTED = (
    ("-filters", ("aresample", "aformat", "rubberband", "alimiter", "bwdif", "crop", "scale", "zscale",
                  "tonemap", "sidedata", "hqdn3d", "cas", "eq", "hue", "format")),
    ("-encoders", ("libx264", "libmp3lame")),
    ("-decoders", ("libdav1d",)),
)

# What a user may type as the output's extension for the line's H.264 and
# MP3, and the container FFmpeg must then write (as ffprobe names it).
TYPED_EXTENSIONS = (
    ("mp4", "mov,mp4,m4a,3gp,3g2,mj2"), ("mov", "mov,mp4,m4a,3gp,3g2,mj2"),
    ("mkv", "matroska,webm"), ("avi", "avi"), ("flv", "flv"), ("wmv", "asf"), ("asf", "asf"),
    ("ts", "mpegts"), ("mts", "mpegts"), ("m2ts", "mpegts"), ("mpg", "mpeg"), ("vob", "mpeg"),
    ("nut", "nut"),
)

# Debian's AV1 encoders, the quickest first.
AV1_ENCODERS = (
    ("libaom-av1", ("-cpu-used", "8", "-usage", "realtime", "-crf", "40", "-b:v", "0")),
    ("libsvtav1", ("-preset", "12")),
    ("librav1e", ("-speed", "10")),
)


def converter_exe():
    """The exe under test; missing, it fails the test and says how to make it."""
    path = os.environ.get("QB_CONVERTER_EXE") or os.path.join(
        SOURCE_DIR, "build", "converter", "ffmpeg.exe")
    if not os.path.isfile(path):
        raise AssertionError("no converter at %s: run bash converter/build.sh" % path)
    return path


def imported_dlls(exe):
    text = subprocess.run([OBJDUMP, "-p", exe], check=True, capture_output=True,
                          text=True).stdout
    return re.findall(r"DLL Name: (\S+)", text)


def mingw_dlls():
    """The runtime DLLs mingw-w64 ships, which a Windows machine lacks."""
    found = set()
    for pattern in ("/usr/x86_64-w64-mingw32/lib/*.dll", "/usr/lib/gcc/x86_64-w64-mingw32/*/*.dll"):
        found.update(os.path.basename(p).lower() for p in glob.glob(pattern))
    return found


def listed_names(text):
    """The names in a listing of -filters, -encoders or -decoders: the second
    word of each entry line (the first is its flags)."""
    names = set()
    for line in text.splitlines():
        words = line.split()
        if len(words) >= 2 and re.fullmatch(r"[A-Z.|]{2,}", words[0]):
            names.add(words[1])
    return names


class ShippedConverterTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.exe = converter_exe()
        if not OBJDUMP:
            raise AssertionError("x86_64-w64-mingw32-objdump is missing (binutils-mingw-w64-x86-64)")
        cls.bench = bench.Bench()
        cls.addClassCleanup(cls.bench.close)
        cls.bench.start()
        cls.work = os.path.join(cls.bench.tmp, "work")
        os.makedirs(cls.work)

    def wine(self, *args, timeout=TIMEOUT):
        # Output to files: a Wine service started by this command would
        # inherit a pipe and hold it open after the command ends.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            r = subprocess.run(["wine"] + [str(a) for a in args], env=self.bench.wine_env(),
                               stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                               timeout=timeout)
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(r.args, r.returncode, out.read(), err.read())

    def test_bytes_are_the_recorded_ones(self):
        with open(RECORDED) as f:
            rows = [line.split() for line in f if line.strip() and not line.startswith("#")]
        recorded = {r[0]: r[1] for r in rows if len(r) >= 2}
        self.assertRegex(recorded.get("ffmpeg.exe", ""), r"^[0-9a-f]{64}$", RECORDED)
        # Only the recorded toolchain gives the recorded bytes; with another
        # one the build says so and goes on, and so does this test.
        differ = []
        for row in rows:
            if row[0] == "package" and len(row) == 3:
                now = subprocess.run(["dpkg-query", "-W", "-f=${Version}", row[1]],
                                     capture_output=True, text=True).stdout
                if now != row[2]:
                    differ.append("%s %s %s" % (row[1], row[2], now or "(none)"))
        self.assertTrue(any(r[0] == "package" for r in rows), RECORDED)
        if differ and sha256(self.exe) != recorded["ffmpeg.exe"]:
            print("note: the toolchain differs from the recorded one (%s): this converter is "
                  "not the release's bytes" % "; ".join(differ), file=sys.stderr)
            return
        self.assertEqual(sha256(self.exe), recorded["ffmpeg.exe"],
                         "%s is not the converter recorded in %s" % (self.exe, RECORDED))

    def test_imports_windows_dlls_only(self):
        dlls = imported_dlls(self.exe)
        self.assertIn("kernel32.dll", [d.lower() for d in dlls])
        system32 = os.path.join(self.bench.prefix, "drive_c", "windows", "system32")
        present = {n.lower() for n in os.listdir(system32)}
        shipped_by_mingw = mingw_dlls()
        self.assertIn("libwinpthread-1.dll", shipped_by_mingw, "the mingw runtime was not found")
        for dll in dlls:
            with self.subTest(dll):
                self.assertNotIn(dll.lower(), shipped_by_mingw, "a mingw-w64 runtime DLL")
                self.assertIn(dll.lower(), present, "not a DLL of Windows (Wine's system32)")

    def test_lists_what_the_program_needs(self):
        for option, names in LISTED:
            with self.subTest(option):
                r = self.wine(self.exe, "-hide_banner", option)
                self.assertEqual(r.returncode, 0, r.stderr.decode(errors="replace"))
                listed = listed_names(r.stdout.decode(errors="replace"))
                self.assertGreater(len(listed), len(names), "no listing: %r" % r.stdout[:200])
                for name in names:
                    self.assertIn(name, listed)

    def test_builds_no_more_than_the_product_uses(self):
        # Encoders of the line only; local files only.
        r = self.wine(self.exe, "-hide_banner", "-encoders")
        self.assertEqual(r.returncode, 0, r.stderr.decode(errors="replace"))
        encoders = listed_names(r.stdout.decode(errors="replace").split("------")[-1])
        self.assertEqual(encoders, {"libx264", "libmp3lame"})
        r = self.wine(self.exe, "-hide_banner", "-protocols")
        self.assertEqual(r.returncode, 0, r.stderr.decode(errors="replace"))
        words = r.stdout.decode(errors="replace").split()
        self.assertEqual(words, ["Supported", "file", "protocols:", "Input:", "file", "Output:",
                                 "file"])

    def test_typed_extensions_give_their_containers(self):
        clip = media.make_clip(os.path.join(self.work, "short.mp4"), seconds=0.5,
                               size="160x90")
        for extension, container in TYPED_EXTENSIONS:
            with self.subTest(extension):
                out = os.path.join(self.work, "typed." + extension)
                r = self.wine(self.exe, "-v", "error", "-y", "-i", "file:" + win_path(clip),
                              "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "libmp3lame",
                              "file:" + win_path(out))
                self.assertEqual(r.returncode, 0, r.stderr.decode(errors="replace"))
                probed = media.probe(out)
                self.assertEqual(probed["format"]["format_name"], container)
                self.assertEqual(sorted(s["codec_name"] for s in probed["streams"]),
                                 ["h264", "mp3"])

    def test_pitch_shifter_runs_the_finer_engine(self):
        # The faster engine puts short sounds up to tens of ms off their
        # place at large shifts: the shipped filter must default to finer.
        r = self.wine(self.exe, "-hide_banner", "-h", "filter=rubberband")
        text = r.stdout.decode(errors="replace")
        self.assertEqual(r.returncode, 0, r.stderr.decode(errors="replace"))
        engine = [line for line in text.splitlines() if line.split()[:1] == ["engine"]]
        self.assertEqual(len(engine), 1, text)
        self.assertIn("(default finer)", engine[0])

    def av1_clip(self):
        out = subprocess.run([media.FFMPEG, "-hide_banner", "-encoders"], check=True,
                             capture_output=True, text=True).stdout
        have = listed_names(out)
        for encoder, options in AV1_ENCODERS:
            if encoder in have:
                path = os.path.join(self.work, "av1 clip.mp4")
                return media.make_clip(path, seconds=2, size="320x180",
                                       video=("-c:v", encoder, "-pix_fmt", "yuv420p") + options)
        self.fail("the machine's ffmpeg has no AV1 encoder (%s)"
                  % ", ".join(e for e, _ in AV1_ENCODERS))

    def test_av1_clip_converts_with_the_programs_command_line(self):
        clip = self.av1_clip()
        source = media.probe(clip, count_frames=True)
        self.assertEqual([s["codec_name"] for s in media.streams(source, "video")], ["av1"])
        out = os.path.join(self.work, "av1 clip (+3).mp4")
        r = self.wine(os.environ["QB_CONVERT_LINE"], win_path(self.exe), win_path(clip),
                      win_path(out), 3)
        records = [json.loads(line) for line in r.stdout.decode().splitlines()
                   if line.startswith("{")]
        detail = "%s\n%s" % (r.stdout.decode(errors="replace"),
                             r.stderr.decode(errors="replace")[-3000:])
        self.assertTrue(records and "rubberband=pitch=" in records[0].get("command_line", ""),
                        detail)
        self.assertEqual(r.returncode, 0, detail)
        self.assertEqual(records[-1].get("exit"), 0, detail)
        result = media.probe(out, count_frames=True)
        video = media.streams(result, "video")
        self.assertEqual([s["codec_name"] for s in video], ["h264"])
        self.assertEqual([s["codec_name"] for s in media.streams(result, "audio")], ["mp3"])
        # Every AV1 picture was decoded and encoded again.
        self.assertEqual(video[0]["nb_read_frames"],
                         media.streams(source, "video")[0]["nb_read_frames"])


if __name__ == "__main__":
    unittest.main()
