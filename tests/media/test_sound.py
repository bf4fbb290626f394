"""The sound as a musician hears it, through the real program and the
ffmpeg.exe that ships beside it: every burst of a five-minute train where
it was (nothing lost or gained on the way), a held tone without a click, a
centred voice still centred in both channels and whole in mono, and loud
masters that come out without a clipped peak while quiet ones keep their
level."""

import os
import subprocess
import sys
import unittest

import media
import sound
from shipped import DONE, ShippedProgramCase

PICTURE = ("-f", "lavfi", "-i", "color=black:size=160x90:rate=5")
H264 = ("-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p")
AAC = ("-c:a", "aac", "-b:a", "192k")
PCM = ("-c:a", "pcm_s16le")

# A burst every 10 s for five minutes, at shifts that used to lose time.
TRAIN_S, EVERY_S, BURST_S, BURST_HZ = 300, 10.0, 0.04, 1000.0
TRAIN_SHIFTS = (3, 7, 10, -5)
TRAIN_MS = 10.0  # each burst from its place
TRAIN_SPREAD_MS = 5.0  # the last burst from the first

# A music-like master: pink noise under a bass line and a chord.
MUSIC = ("anoisesrc=color=pink:amplitude=0.5:r=48000:seed=7[n];"
         "aevalsrc='0.3*sin(2*PI*110*t)*(0.6+0.4*sin(2*PI*2*t))+0.2*sin(2*PI*220*t+1)"
         "+0.15*sin(2*PI*330*t+2.5)+0.3*sin(2*PI*55*t)*lt(mod(t,0.5),0.1)':s=48000[t];"
         "[n][t]amix=inputs=2:normalize=0")
MASTER_S = 10
CEILING_DBTP = -1.0


def make(path, audio_graph, seconds, audio=PCM, picture=True):
    """A clip of `seconds`: a small black picture (or none) and the sound
    of the lavfi graph `audio_graph`, whose output is labelled [a]."""
    cmd = [media.FFMPEG, "-v", "error", "-nostdin", "-y"]
    if picture:
        cmd += PICTURE
    cmd += ["-filter_complex", audio_graph, "-map", "[a]"]
    if picture:
        cmd += ["-map", "0:v"] + list(H264)
    cmd += list(audio) + ["-t", "%g" % seconds, path]
    subprocess.run(cmd, check=True, timeout=600)
    return path


class SoundTest(ShippedProgramCase):
    """One run of the program for every conversion."""

    def folder(self, name):
        path = os.path.join(self.work, name)
        os.makedirs(path, exist_ok=True)
        return path

    def converted(self, path, shift):
        seen, out = self.convert(path, shift, "set")
        self.assertEqual(seen, DONE)
        return out

    def test_bursts_stay_in_place_for_minutes(self):
        path = make(os.path.join(self.folder("treno"), "treno.mp4"),
                    "aevalsrc='%s':s=48000:c=stereo[a]"
                    % sound.burst_expression(EVERY_S, BURST_S, BURST_HZ), TRAIN_S, audio=AAC)
        before = sound.burst_times(path, EVERY_S, BURST_S)
        self.assertEqual(len(before), TRAIN_S // int(EVERY_S))
        for shift in TRAIN_SHIFTS:
            with self.subTest(shift=shift):
                after = sound.burst_times(self.converted(path, shift), EVERY_S, BURST_S)
                self.assertEqual(len(after), len(before))
                off = [a - b for a, b in zip(after, before)]
                print("\nbursts at %+d: first %+.2f ms, last %+.2f ms, largest %+.2f ms"
                      % (shift, off[0], off[-1], max(off, key=abs)), file=sys.stderr)
                self.assertLess(max(abs(x) for x in off), TRAIN_MS, off)
                self.assertLess(abs(off[-1] - off[0]), TRAIN_SPREAD_MS, off)

    def test_held_tone_has_no_click(self):
        path = make(os.path.join(self.folder("nota"), "nota.mov"),
                    "sine=frequency=1000:sample_rate=48000,aformat=channel_layouts=stereo[a]", 20)
        self.assertEqual(sound.breaks(path, 1000.0)[0], 0.0)
        for shift in (3, 7):
            with self.subTest(shift=shift):
                per_second, worst = sound.breaks(self.converted(path, shift),
                                                 1000.0 * 2 ** (shift / 12))
                self.assertEqual(per_second, 0.0, "breaks a second (worst %.1f dB)" % worst)

    def test_centred_source_stays_centred(self):
        # One pink noise in both channels, a little of each channel's own.
        path = make(os.path.join(self.folder("centro"), "voce al centro.mov"),
                    "anoisesrc=color=pink:amplitude=0.3:r=48000:seed=1[c];"
                    "anoisesrc=color=white:amplitude=0.012:r=48000:seed=2[l];"
                    "anoisesrc=color=white:amplitude=0.012:r=48000:seed=3[r];"
                    "[c]asplit[c1][c2];[c1][l]amix=inputs=2:normalize=0[lc];"
                    "[c2][r]amix=inputs=2:normalize=0[rc];"
                    "[lc][rc]join=inputs=2:channel_layout=stereo[a]", 12)
        left, right = sound.stereo(path, 48000)
        self.assertGreater(sound.correlation(left, right), 0.97)
        for shift in (-12, 3, 7, 12):
            with self.subTest(shift=shift):
                left, right = sound.stereo(self.converted(path, shift), 48000)
                left, right = left[48000:-48000], right[48000:-48000]
                r = sound.correlation(left, right)
                losses = sound.mono_sum_losses(left, right, 48000)
                print("\ncentre at %+d: correlation %.3f, mono sum at worst %+.2f dB"
                      % (shift, r, min(losses.values())), file=sys.stderr)
                self.assertGreaterEqual(r, 0.95)
                self.assertGreater(len(losses), 10, losses)
                self.assertEqual({c: x for c, x in losses.items() if x < -0.5}, {})

    def test_loud_masters_keep_below_the_ceiling(self):
        masters = [
            ("limited to -0.1 dBFS", "%s,volume=12dB,alimiter=limit=0.9886:level=0:attack=1:"
             "release=20,aformat=channel_layouts=stereo[a]" % MUSIC),
            ("peaks at 0 dBFS, soft-clipped", "%s,volume=15dB,asoftclip=type=tanh,"
             "aformat=channel_layouts=stereo[a]" % MUSIC),
            ("5.1, every channel near full scale",
             "%s,volume=12dB,alimiter=limit=0.9886:level=0:attack=1:release=20,asplit=6[a1][a2]"
             "[a3][a4][a5][a6];[a1][a2][a3][a4][a5][a6]join=inputs=6:channel_layout=5.1[a]"
             % MUSIC),
        ]
        for i, (name, graph) in enumerate(masters):
            path = make(os.path.join(self.folder("master %d" % i), "master.mov"), graph, MASTER_S)
            self.assertGreater(sound.true_peak(path), -0.2, name)
            for shift in (7, -12):
                with self.subTest(name, shift=shift):
                    out = self.converted(path, shift)
                    peak = sound.true_peak(out)
                    print("\n%s at %+d: %+.1f dBTP" % (name, shift, peak), file=sys.stderr)
                    self.assertLessEqual(peak, CEILING_DBTP)
                    if "5.1" in name:
                        self.assertEqual(media.streams(media.probe(out), "audio")[0]["channels"],
                                         2)

    def test_sound_with_headroom_is_left_alone(self):
        """A master peaking at -12 dBFS and the same 6 dB lower come out
        6 dB apart, and as loud as they went in: nothing limited them and
        nothing evened them out."""
        levels = {}
        for gain in (-10, -16):
            path = make(os.path.join(self.folder("quieto %d" % -gain), "quieto.mov"),
                        "%s,volume=%ddB,aformat=channel_layouts=stereo[a]" % (MUSIC, gain),
                        MASTER_S)
            out = self.converted(path, 3)
            levels[gain] = (sound.rms(path), sound.rms(out), sound.true_peak(path))
        print("\nheadroom: in, out, peak in: %s" % levels, file=sys.stderr)
        self.assertLess(levels[-10][2], -11.0, "the quiet master is not that quiet")
        self.assertAlmostEqual(levels[-10][1] - levels[-16][1], levels[-10][0] - levels[-16][0],
                               delta=0.1)
        for gain, (rms_in, rms_out, _) in levels.items():
            self.assertLess(abs(rms_out - rms_in), 0.5, (gain, rms_in, rms_out))


if __name__ == "__main__":
    unittest.main()
