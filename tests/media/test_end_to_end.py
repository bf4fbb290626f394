"""Real media through the real program: clips of every container of the file
dialog's "Video" filter, made here by the machine's ffmpeg in the codecs such
files usually hold, the files users bring that a naive tool gets wrong, and a
real guitar recording, each converted by the program with the ffmpeg.exe that
ships with it (built by converter/build.sh, run under Wine) in one run of the
program.

For every conversion: the message the user sees; for a success, an MP4 with
H.264 video and MP3 audio, the tone moved by the shift (a harmonic tone, so
that an octave too many or too few shows), the duration, frame size and frame
count kept, the title tags gone; in every case the input byte for byte as it
was and no other file in its folder.

Then the kinds of files that a fixed line got wrong (tests/media/kinds.py):
each plays everywhere (H.264 8-bit 4:2:0 in a common profile, level 5.2 at
most, the first real picture and the first audio track, a rate MP3 in MP4
takes), looks right on an ordinary screen (HDR mapped to SDR and labelled
BT.709, interlaced pictures without combing, grey still grey, 8K inside 4K),
keeps its tune, its audio's length and start; a sync clip stays in sync at every shift from
-24 to +24 in five containers; an output name FFmpeg would read as a
protocol or an NTFS stream is refused at the press, nothing written; an
output name ending in .mp3 gives the transposed sound alone."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import kinds
import product
import program
from files import sha256
import media
from dispatch_bench import linux_path, win_path
from shipped import DONE, FAILED, ShippedProgramCase

TOLERANCE_CENTS = 5.0
DURATION_S = 0.1
SECONDS = 8  # rubberband's pitch wobbles over shorter spans
TAGS = {"title": "Titolo da togliere", "s:a:0 title": "Traccia da togliere"}

H264 = ("-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p")
VP9 = ("-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "200k")
AAC = ("-c:a", "aac")
MP3 = ("-c:a", "libmp3lame")

# The dialog's "Video" filter: name, file, clip, shifts, how it is chosen
# ("dialog": in the real file dialog, the shift with the step buttons;
# "set": the fields set with messages).
CONTAINERS = [
    ("MP4 H.264+AAC", "clip mp4.mp4", dict(video=H264, audio=AAC), (3, -5), "dialog"),
    ("AVI MPEG-4 Part 2+MP3", "clip avi.avi", dict(video=("-c:v", "mpeg4", "-q:v", "5"), audio=MP3),
     (3, -5), "set"),
    ("MKV VP9+Opus", "clip mkv.mkv", dict(video=VP9, audio=("-c:a", "libopus"), sample_rate=48000),
     (3, -5), "set"),
    ("MOV H.264+PCM", "clip mov.mov", dict(video=H264, audio=("-c:a", "pcm_s16le")), (3, -5), "set"),
    ("FLV FLV1+MP3", "clip flv.flv", dict(video=("-c:v", "flv"), audio=MP3), (3, -5), "set"),
    ("WMV WMV2+WMA2", "clip wmv.wmv", dict(video=("-c:v", "wmv2"), audio=("-c:a", "wmav2")),
     (3, -5), "set"),
]

# What users bring. The last column: the message the user sees.
USERS = [
    ("no audio track", "muto.mp4", dict(video=H264, audio=None), (3,), "set", "E"),
    ("audio only, under \"Tutti i file\"", "solo audio.mp3", dict(video=None, audio=MP3), (-5,),
     "all files", "E"),
    # x264 takes 4:2:0 pictures of even sizes only: the last column goes.
    ("odd frame size 161x91", "dispari.avi",
     dict(video=("-vf", "scale=161:91", "-c:v", "mpeg4"), audio=MP3), (3,), "set", "E"),
    ("frame size 170x98, no multiple of 16", "170x98.mp4", dict(video=H264, audio=AAC,
                                                                size="170x98"), (-5,), "set", "E"),
    ("5.1 audio", "surround.mp4", dict(video=H264, audio=AAC, layout="5.1"), (3,), "set", "E"),
    ("48 kHz AAC", "48 kHz.mp4", dict(video=H264, audio=AAC, sample_rate=48000), (-5,), "set", "E"),
    ("44.1 kHz MP3 in MP4", "44 kHz.mp4", dict(video=H264, audio=MP3, sample_rate=44100), (3,),
     "set", "E"),
    ("long name with accents and spaces",
     "Vidéo di prova à è ì ò ù — la canzone più bella dell'estate, versione già finita (n° 2).mp4",
     dict(video=H264, audio=AAC), (-5,), "set", "E"),
]

# The recording: a real guitar, not made here.
RECORDING_PACKAGE = "sonic-pi-samples"
RECORDING = "/usr/share/sonic-pi/samples/guit_em9.flac"  # an E minor 9 chord, 10 s
RECORDING_SHIFTS = (3, -5)

MESSAGES = {"E": DONE, "F": FAILED}

# Files cut short, as a copy or a download that stopped leaves them: name,
# file, clip, what the box says. Cut at CUT_AT of their bytes, from
# CUT_SECONDS; each also converted whole, which gives the plain message.
CUT_SECONDS = 6
CUT_AT = 0.6
CUT = [
    # The index comes last: FFmpeg reads nothing.
    ("MP4 cut before its index", "tagliato.mp4", dict(video=H264, audio=AAC), "damaged"),
    # The index says 6 s; the pictures and sound stop where the file does.
    ("MP4 with its index first, cut", "tagliato indice prima.mp4",
     dict(video=H264, audio=AAC, extra=("-movflags", "+faststart")), "early"),
    ("MKV cut", "tagliato.mkv", dict(video=H264, audio=("-c:a", "libopus"), sample_rate=48000),
     "early"),
]
DAMAGED = product.text("kDamagedInputText")
ENDS_EARLY = re.compile(re.escape(product.text("kEndsEarlyStart")) + r"(\d+):(\d\d)"
                        + re.escape(product.text("kEndsEarlyMiddle")) + r"(\d+):(\d\d)"
                        + re.escape(product.text("kEndsEarlyEnd")))
# Two chapters with their titles.
CHAPTERS = ";FFMETADATA1\n" + "".join(
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=%d\nEND=%d\ntitle=%s\n" % (a, b, t)
    for a, b, t in ((0, 3000, "Strofa"), (3000, 6000, "Ritornello")))


def expected_frames(info):
    """The output keeps the source's frame times: one frame for each frame
    the input decodes to, none added for a gap."""
    return int(media.streams(info, "video")[0]["nb_read_frames"])


class EndToEndTest(ShippedProgramCase):
    """One run of the program for every conversion."""

    report = []  # (input kind, what the user sees, cents off, seconds off)

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.addClassCleanup(cls.print_report)

    @classmethod
    def print_report(cls):
        print("\ninput kind | what the user sees | pitch error (cents) | duration difference (s)",
              file=sys.stderr)
        for row in cls.report:
            print(" | ".join(row), file=sys.stderr)

    def run_case(self, name, path, shifts, how, message="E"):
        """Converts path by each shift and checks everything the user can
        tell of the result."""
        folder = os.path.dirname(path)
        before = sha256(path)
        files = set(os.listdir(folder))
        src = media.probe(path, count_frames=True)
        has_video = bool(media.streams(src, "video"))
        has_audio = bool(media.streams(src, "audio"))
        if has_audio:
            # The measure itself, on the input.
            heard = media.pitch(media.steady_part(media.decode(path)))["fundamental"]
            self.assertLess(abs(media.cents(heard, media.FUNDAMENTAL)), 1.0, (name, heard))
        for shift in shifts:
            with self.subTest(name, shift=shift):
                seen, out = self.convert(path, shift, how)
                label = "%s, %+d" % (name, shift)
                self.assertEqual(sha256(path), before, "input file changed")
                if message != "E":
                    message, reason = message
                    self.report.append((label, seen[0].replace("\n", " "), "-", "-"))
                    # The message, then FFmpeg's own reason below it.
                    text, title = MESSAGES[message]
                    self.assertEqual(seen[1], title)
                    self.assertTrue(seen[0].startswith(text + "\n\n"), seen[0])
                    self.assertIn(reason, seen[0][len(text):])
                    # Nothing left behind by the failed converter.
                    self.assertFalse(os.path.exists(out), "a failed conversion left %s" % out)
                    self.assertEqual(set(os.listdir(folder)), files)
                    continue
                self.assertEqual(seen, DONE)
                self.assertTrue(os.path.isfile(out), out)
                files.add(os.path.basename(out))
                self.assertEqual(set(os.listdir(folder)), files, "other files appeared")
                off_s, off_cents = self.check_output(name, shift, src, out, has_video, has_audio)
                self.report.append((label, seen[0], "-" if off_cents is None else "%+.1f" % off_cents,
                                    "%+.3f" % off_s))

    def check_output(self, name, shift, src, out, has_video, has_audio):
        got = media.probe(out, count_frames=True)
        self.assertIn("mp4", got["format"]["format_name"].split(","))
        self.assertEqual([s["codec_name"] for s in media.streams(got, "video")],
                         ["h264"] if has_video else [])
        self.assertEqual([s["codec_name"] for s in media.streams(got, "audio")],
                         ["mp3"] if has_audio else [])
        off_s = media.duration(got) - media.duration(src)
        self.assertLess(abs(off_s), DURATION_S, "duration")
        tags = [t for t in media.tag_values(got) if t[1].lower() == "title"
                or t[2] in TAGS.values()]
        self.assertEqual(tags, [], "tags of the input kept")
        if has_video:
            v_in, v_out = media.streams(src, "video")[0], media.streams(got, "video")[0]
            # An odd size loses its last row or column.
            self.assertEqual((v_out["width"], v_out["height"]),
                             (v_in["width"] // 2 * 2, v_in["height"] // 2 * 2))
            self.assertEqual(int(v_out["nb_read_frames"]), expected_frames(src))
        if not has_audio:
            return off_s, None
        a_in, a_out = media.streams(src, "audio")[0], media.streams(got, "audio")[0]
        self.assertEqual(int(a_out["sample_rate"]), media.nearest_mp3_rate(int(a_in["sample_rate"])))
        # MP3 holds one or two channels: 5.1 comes down to stereo.
        self.assertEqual(a_out["channels"], min(a_in["channels"], 2))
        heard = media.pitch(media.steady_part(media.decode(out)))
        want = media.FUNDAMENTAL * 2 ** (shift / 12)
        off = media.cents(heard["fundamental"], want)
        # The fundamental is the lowest partial: nothing an octave below it.
        self.assertLess(heard["below"], 0.05, heard)
        self.assertLess(abs(off), TOLERANCE_CENTS, "heard %.2f Hz, want %.2f Hz"
                        % (heard["fundamental"], want))
        return off_s, off

    # ---- the cases ---------------------------------------------------------

    def test_every_container_of_the_filter(self):
        for name, file_name, clip, shifts, how in CONTAINERS:
            path = self.make(name, file_name, dict(clip, seconds=SECONDS, tags=TAGS))
            self.run_case(name, path, shifts, how)

    def test_what_users_bring(self):
        for name, file_name, clip, shifts, how, message in USERS:
            folder = "cartella con spazi è" if "accents" in name else name.replace("\"", "")
            path = self.make(folder, file_name, dict(clip, seconds=SECONDS, tags=TAGS))
            self.run_case(name, path, shifts, how, message)

    def test_kinds_users_bring(self):
        """Each kind converts, plays everywhere, keeps its tune, its audio's
        length and its audio's start against the picture."""
        for i, (name, file_name, clip, shift, pitch_measured) in enumerate(kinds.KINDS):
            with self.subTest(name, shift=shift):
                # Numbered: a name like "4:2:2" is no folder name on Windows.
                folder = os.path.join(self.work, "tipo %02d" % i)
                os.makedirs(folder)
                path = kinds.make(folder, file_name, clip, pitch_measured, tags=TAGS)
                before, files = sha256(path), set(os.listdir(folder))
                src = kinds.source_facts(path)
                seen, out = self.convert(path, shift, "set")
                got = kinds.measure(src, out, shift, pitch_measured) if seen == DONE else None
                self.report.append(("%s, %+d" % (name, shift), seen[0].replace("\n", " "),
                                    "%+.1f" % got["cents"] if got and "cents" in got else "-",
                                    kinds.summary(got)))
                self.assertEqual(seen, DONE)
                self.assertEqual(sha256(path), before, "input file changed")
                self.assertEqual(set(os.listdir(folder)), files | {os.path.basename(out)})
                self.assertEqual(kinds.problems(src, got), [])

    def test_sync_at_every_shift(self):
        """A white picture and a tone burst at the same instants stay within
        10 ms of each other (of where the input has them) in MP4, MKV, WMV,
        TS and WebM inputs, from two octaves down to two up."""
        table = []
        for name, file_name, video, audio, rate in kinds.SYNC_CONTAINERS:
            folder = os.path.join(self.work, "sync " + name)
            os.makedirs(folder)
            path = media.make_sync_clip(os.path.join(folder, file_name), video, audio,
                                        sample_rate=rate)
            base = media.sync_offsets(path)
            self.assertEqual(len(base), len(media.FLASHES_S), (name, base))
            row = []
            for shift in kinds.SYNC_SHIFTS:
                with self.subTest(name, shift=shift):
                    seen, out = self.convert(path, shift, "set")
                    self.assertEqual(seen, DONE)
                    got = media.sync_offsets(out)
                    row.append(max((g - b for g, b in zip(got, base)), key=abs, default=None))
                    self.assertEqual(len(got), len(base), "white pictures in the output")
                    off = [g - b for g, b in zip(got, base)]
                    self.assertLess(max(abs(x) for x in off), kinds.SYNC_MS, off)
            table.append((name, row))
        print("\nsync: the largest offset (ms) of the output's bursts, against the input's, at "
              + " ".join("%+d" % s for s in kinds.SYNC_SHIFTS), file=sys.stderr)
        for name, row in table:
            print("%s: %s" % (name, " ".join("-" if x is None else "%+.1f" % x for x in row)),
                  file=sys.stderr)

    def test_output_names_ffmpeg_would_misread(self):
        """Refused at the press with the message for an output that cannot
        be created: nothing is written, the named file stays byte for byte."""
        folder = os.path.join(self.work, "nomi")
        os.makedirs(folder)
        path = media.make_clip(os.path.join(folder, "orig.mp4"), seconds=1)
        # The program's current folder holds a file of that name too.
        cwd = os.path.join(self.work, "programma")
        here = os.path.join(cwd, "orig.mp4")
        shutil.copy(path, here)
        self.addCleanup(os.remove, here)
        cases = [
            # FFmpeg reads "file:" as its file protocol, with -y over the file.
            ("file: + a name in the current folder", "file:orig.mp4"),
            ("file: + a full path", "file:" + win_path(path)),
            # An NTFS alternate stream of "Live", where Explorer shows nothing.
            ("colon after the drive", win_path(os.path.join(folder, "Live: take 2.mp4"))),
            ("colon in a relative name", "Canzone: live.mp4"),
        ]
        for name, text in cases:
            with self.subTest(name):
                kept = {p: sha256(p) for p in (path, here)}
                listed = {d: set(os.listdir(d)) for d in (folder, cwd)}
                seen, _ = self.convert(path, 3, "set", output_text=text)
                self.assertEqual(seen, program.MSG_CANNOT_CREATE[:2])
                self.assertEqual({p: sha256(p) for p in kept}, kept, "a file was written")
                self.assertEqual({d: set(os.listdir(d)) for d in listed}, listed, "a file appeared")
        # A protocol typed as the input is a file of that name, and there is
        # none: FFmpeg fails (it used to join the two files of the current
        # folder and convert them).
        listed = set(os.listdir(folder))
        seen, _ = self.convert(None, 3, "set", input_text="concat:orig.mp4|orig.mp4",
                               output_text=win_path(os.path.join(folder, "da concat.mp4")))
        self.assertEqual(seen[1], FAILED[1])
        self.assertTrue(seen[0].startswith(FAILED[0]), seen[0])
        self.assertEqual(set(os.listdir(folder)), listed, "a file appeared")

    def test_inputs_cut_short(self):
        """A file cut before its index: the failure box says, above
        FFmpeg's lines, that the input is damaged or incomplete, and nothing
        is left. A file that still converts, cut where its index says it
        goes on: the success box's message, then a line with where it
        stops, as the output's length has it, and the length it says it
        has. The same files whole: the plain message."""
        for name, file_name, clip, what in CUT:
            with self.subTest(name):
                folder = os.path.join(self.work, "tagliati", file_name)
                os.makedirs(folder)
                whole = self.make(os.path.join("tagliati", file_name, "intero"), file_name,
                                  dict(clip, seconds=CUT_SECONDS))
                seen, out = self.convert(whole, 3, "set")
                self.assertEqual(seen, DONE, "the whole file")
                path = os.path.join(folder, file_name)
                with open(whole, "rb") as f:
                    data = f.read()
                with open(path, "wb") as f:
                    f.write(data[:int(len(data) * CUT_AT)])
                files = set(os.listdir(folder))
                seen, out = self.convert(path, 3, "set")
                self.report.append(("%s, +3" % name, seen[0].replace("\n", " "), "-", "-"))
                if what == "damaged":
                    self.assertEqual(seen[1], FAILED[1])
                    head = FAILED[0] + "\n\n" + DAMAGED + "\n\n"
                    self.assertTrue(seen[0].startswith(head), seen[0])
                    self.assertIn("moov atom not found", seen[0][len(head):])
                    self.assertEqual(set(os.listdir(folder)), files, "a file was left")
                    continue
                self.assertEqual(seen[1], DONE[1])
                self.assertTrue(seen[0].startswith(DONE[0] + "\n\n"), seen[0])
                m = ENDS_EARLY.fullmatch(seen[0][len(DONE[0]) + 2:])
                self.assertIsNotNone(m, seen[0])
                stops, says = int(m[1]) * 60 + int(m[2]), int(m[3]) * 60 + int(m[4])
                self.assertEqual(says, CUT_SECONDS)
                # Where it stops: the output's length, cut down to seconds.
                length = media.duration(media.probe(out))
                self.assertLessEqual(abs(stops - int(length)), 1, (stops, length))
                self.assertLess(length, CUT_SECONDS * 0.95 - 1, "the output is not short")

    def test_chapters_read_cleanly(self):
        """An MKV with two titled chapters comes out as an MP4 without
        chapters, which FFmpeg reads without a word (titles gone with the
        tags, the chapters used to point to a chapter track it could not
        find)."""
        folder = os.path.join(self.work, "capitoli")
        os.makedirs(folder)
        plain = media.make_clip(os.path.join(folder, "senza.mkv"), seconds=CUT_SECONDS,
                                video=H264, audio=("-c:a", "libopus"), sample_rate=48000)
        meta = os.path.join(folder, "capitoli.txt")
        with open(meta, "w") as f:
            f.write(CHAPTERS)
        path = os.path.join(folder, "capitoli.mkv")
        subprocess.run([media.FFMPEG, "-v", "error", "-nostdin", "-y", "-i", plain, "-i", meta,
                        "-map", "0", "-map_chapters", "1", "-c", "copy", path], check=True,
                       timeout=media.TIMEOUT)
        for f in (plain, meta):
            os.remove(f)
        self.assertEqual([c["tags"]["title"] for c in media.chapters(path)],
                         ["Strofa", "Ritornello"])
        seen, out = self.convert(path, -5, "set")
        self.assertEqual(seen, DONE)
        self.assertEqual(media.chapters(out), [])
        read = subprocess.run([media.FFMPEG, "-v", "warning", "-nostdin", "-i", out, "-f", "null",
                               "-"], capture_output=True, text=True, timeout=media.TIMEOUT)
        self.assertEqual(read.returncode, 0)
        self.assertEqual(read.stderr, "")

    def test_mp3_name_gives_the_sound_alone(self):
        """An output name ending in .mp3: the transposed sound alone, in
        tune, as long as the input's sound, no picture and no cover."""
        path = self.make("mp3", "concerto.mp4", dict(seconds=SECONDS, tags=TAGS))
        folder = os.path.dirname(path)
        before, files = sha256(path), set(os.listdir(folder))
        src = media.probe(path)
        out = os.path.join(folder, "Canzone +3.MP3")
        seen, _ = self.convert(path, 3, "set", output_text=win_path(out))
        self.assertEqual(seen, DONE)
        self.assertEqual(sha256(path), before, "input file changed")
        self.assertEqual(set(os.listdir(folder)), files | {os.path.basename(out)})
        got = media.probe(out)
        self.assertEqual(got["format"]["format_name"], "mp3")
        self.assertEqual([(s["codec_type"], s["codec_name"]) for s in got["streams"]],
                         [("audio", "mp3")])
        off_s = media.duration(got, "audio") - media.duration(src, "audio")
        self.assertLess(abs(off_s), DURATION_S, "duration")
        self.assertEqual([t for t in media.tag_values(got) if t[2] in TAGS.values()], [])
        heard = media.pitch(media.steady_part(media.decode(out)))["fundamental"]
        off = media.cents(heard, media.FUNDAMENTAL * 2 ** (3 / 12))
        self.report.append(("MP3 output, +3", seen[0], "%+.1f" % off, "%+.3f" % off_s))
        self.assertLess(abs(off), TOLERANCE_CENTS)

    def test_real_recording(self):
        """guit_em9.flac of the Debian package sonic-pi-samples (a guitar
        playing an E minor 9 chord, from freesound.org, public domain) as the
        sound of a video, shifted +3 and -5: its 12-bin pitch-class profile
        over the whole clip moves by exactly the shift."""
        if not os.path.isfile(RECORDING):
            self.fail("%s is missing: scripts/bootstrap.sh installs %s"
                      % (RECORDING, RECORDING_PACKAGE))
        path = self.make("registrazione", "chitarra.mp4",
                         dict(video=H264, audio=AAC, seconds=10, audio_file=RECORDING))
        before = sha256(path)
        src = media.probe(path)
        profile = media.chroma(media.decode(path))
        # A profile worth shifting: some pitch classes stand out.
        self.assertGreater(max(profile), 3 / 12, profile)
        for shift in RECORDING_SHIFTS:
            with self.subTest(shift=shift):
                seen, out = self.convert(path, shift, "set")
                self.assertEqual(seen, DONE)
                self.assertEqual(sha256(path), before, "input file changed")
                off_s = media.duration(media.probe(out)) - media.duration(src)
                moved, scores = media.chroma_shift(profile, media.chroma(media.decode(out)))
                runner_up = sorted(scores)[-2]
                self.report.append(("real guitar (%s), %+d" % (os.path.basename(RECORDING), shift),
                                    seen[0], "chroma moved %d (score %.2f, next %.2f)"
                                    % (moved, scores[moved], runner_up), "%+.3f" % off_s))
                self.assertEqual(moved, shift % 12, scores)
                self.assertLess(abs(off_s), DURATION_S, "duration")


if __name__ == "__main__":
    unittest.main()
