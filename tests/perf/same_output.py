#!/usr/bin/env python3
"""Whether two converters give the same conversion: each converts every kind
of the media tests (tests/media/kinds.py) and a few larger pictures (8-bit
and 10-bit, SDR and HDR, noisy, at sizes the picture filters' vector and
threaded paths meet) with the program's own line, built by each side's
qb_convert_line.exe from that converter's description of the clip, as the
program's probe reads it; the outputs' decoded pictures (framemd5) and
decoded sound (md5) must be equal. For a change of the converter that must
not change a value, against the release before it.

    python3 tests/perf/same_output.py --a-converter OLD.exe
        --b-converter NEW.exe [--convert-line qb_convert_line.exe]
        [--only NAME] [--no-kinds]

Exits 1 when any kind differs. Needs the Windows build (cmake --build
--preset windows --target qb_convert_line) and Wine.
"""

import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(HERE, "..", "media"))
sys.path.insert(0, os.path.join(HERE, "..", "bench"))
sys.path.insert(0, HERE)
import kinds  # noqa: E402
import media  # noqa: E402
from converter_speed import console_env, end_prefix, run, start_prefix  # noqa: E402
from files import win_path  # noqa: E402

NOISE = "noise=alls=12:allf=t"
HDR10 = ("-c:v", "libx265", "-preset", "ultrafast", "-tag:v", "hvc1", "-x265-params",
         "log-level=error", "-colorspace", "bt2020nc", "-color_primaries", "bt2020")

# name, file name, size, frame rate, video options: pictures wide and tall
# enough for every strip and vector block, odd chroma widths included.
LARGE = [
    ("1080p H.264 8-bit, noisy", "rumore 1080.mp4", "1920x1080", 30,
     ("-vf", NOISE, "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p")),
    ("1080p H.264 10-bit SDR", "dieci bit.mkv", "1920x1080", 30,
     ("-vf", NOISE, "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p10le")),
    ("HEVC 10-bit 4:2:2 SDR, 1000x562", "dieci 422.mkv", "1000x562", 25,
     ("-vf", NOISE, "-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt", "yuv422p10le",
      "-x265-params", "log-level=error")),
    ("1080p HEVC 10-bit HDR10 (PQ)", "hdr pq.mp4", "1920x1080", 30,
     ("-vf", NOISE + ",format=yuv420p10le", "-pix_fmt", "yuv420p10le", "-color_trc", "smpte2084")
     + HDR10),
    ("720p HEVC 10-bit HLG", "hdr hlg.mov", "1280x720", 30,
     ("-vf", NOISE + ",format=yuv420p10le", "-pix_fmt", "yuv420p10le", "-color_trc",
      "arib-std-b67") + HDR10),
    ("4K H.264 8-bit", "4k.mp4", "3840x2160", 30,
     ("-vf", NOISE, "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p")),
    ("odd 1002x1001 MPEG-4", "dispari grande.avi", "1002x1001", 25,
     ("-vf", NOISE, "-c:v", "mpeg4", "-q:v", "3")),
]


def decoded(path, what):
    """md5 of each decoded picture (framemd5) or of the whole decoded sound."""
    if what == "video":
        args = ["-map", "0:v:0?", "-an", "-f", "framemd5"]
    else:
        args = ["-map", "0:a:0?", "-vn", "-f", "md5"]
    p = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path] + args + ["-"],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if p.returncode != 0:
        # An output without that kind of stream (a sound-only input).
        if b"does not contain any stream" in p.stderr:
            return []
        raise RuntimeError("decoding %s: %s" % (path, p.stderr.decode()[-1000:]))
    return [x for x in p.stdout.decode().splitlines() if not x.startswith("#")]


class Pair:
    def __init__(self, args):
        self.args = args
        self.tmp = tempfile.mkdtemp(prefix="qb same output ")
        self.prefix = os.path.join(self.tmp, "prefix")
        self.env = console_env(self.prefix)

    def close(self):
        end_prefix(self.env, self.tmp)

    def prepare(self):
        start_prefix(self.prefix, self.env)

    def clips(self):
        """(name, path, shift) of every clip to convert."""
        a = self.args
        folder = os.path.join(self.tmp, "clips")
        os.makedirs(folder)
        if not a.no_kinds:
            for name, file_name, clip, shift, pitch_measured in kinds.KINDS:
                if a.only and a.only not in name:
                    continue
                yield name, kinds.make(folder, file_name, clip, pitch_measured), shift
        for name, file_name, size, rate, video in LARGE:
            if a.only and a.only not in name:
                continue
            path = os.path.join(folder, file_name)
            media.make_clip(path, seconds=a.seconds, size=size, frame_rate=rate, video=video,
                            audio=("-c:a", "aac"))
            yield name, path, 3

    def convert(self, side, converter, clip, shift):
        err = run(["wine", converter, "-hide_banner", "-i", "file:" + win_path(clip)],
                  self.env)[2]
        description = os.path.join(self.tmp, "description %s.txt" % side)
        with open(description, "w") as f:
            f.write(err)
        out = os.path.join(self.tmp, "out %s.mp4" % side)
        if os.path.exists(out):
            os.remove(out)
        code, stdout, stderr = run(["wine", self.args.convert_line, win_path(converter),
                                    win_path(clip), win_path(out), str(shift), "--description",
                                    win_path(description)], self.env)
        return code, out, stderr[-1500:]

    def compare(self):
        differ = 0
        for name, clip, shift in self.clips():
            results = {}
            for side in ("a", "b"):
                code, out, err = self.convert(side, getattr(self.args, side + "_converter"), clip,
                                              shift)
                results[side] = (code, decoded(out, "video") if code == 0 else err,
                                 decoded(out, "audio") if code == 0 else None)
            same = results["a"] == results["b"]
            differ += not same
            code, frames, sound = results["a"]
            print("same-output: %-40s %s (exit %d, %d pictures%s)" % (
                name, "same" if same else "DIFFERENT", code,
                len(frames) if code == 0 else 0, ", sound" if sound else ""), flush=True)
            if not same and code == 0 and results["b"][0] == 0:
                bad = [i for i, (x, y) in enumerate(zip(frames, results["b"][1])) if x != y]
                print("same-output:   first different picture %s of %d; sound %s" % (
                    bad[:1], len(frames), "same" if sound == results["b"][2] else "different"))
        return differ


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--a-converter", required=True)
    p.add_argument("--b-converter", default=os.path.join(ROOT, "build", "converter",
                                                         "ffmpeg.exe"))
    p.add_argument("--convert-line", default=os.path.join(
        ROOT, "build", "windows", "shipped_converter", "qb_convert_line.exe"))
    p.add_argument("--only", help="only the kinds whose name holds this")
    p.add_argument("--no-kinds", action="store_true", help="only the larger pictures")
    p.add_argument("--seconds", type=float, default=2, help="length of the larger clips")
    args = p.parse_args()
    for path in (args.a_converter, args.b_converter, args.convert_line):
        if not os.path.isfile(path):
            sys.exit("same-output: %s is missing (see the head of this script)" % path)
    pair = Pair(args)
    try:
        pair.prepare()
        differ = pair.compare()
    finally:
        pair.close()
    print("same-output: %s" % ("every kind the same" if not differ else
                               "%d kinds differ" % differ))
    sys.exit(1 if differ else 0)


if __name__ == "__main__":
    main()
