"""The kinds of files users bring that a fixed command line gets wrong, made
here with the machine's FFmpeg, and what a conversion of each must give.

Shared by the end-to-end test (through the program under Wine, with the
shipped ffmpeg.exe) and by a direct run of a Linux FFmpeg with the
program's command line, which shows each row against an older line:

    python3 tests/media/kinds.py [--ffmpeg PATH] [--line old|new] [--only NAME]
                                 [--no-sync | --no-kinds] [--shifts=-24,-12,...]

prints, for each kind, the exit code, H.264 profile, pixel format, size,
level and transfer, the picture's figures (colour error against the SDR
bars, combing, grey), pitch error, audio duration and start differences and
the sync offsets. A direct run gives the line of a picture that needs
nothing of its own: the HDR and fast rows need the program's probe (the
end-to-end test)."""

import argparse
import array
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "bench"))
sys.path.insert(0, os.path.join(HERE, "..", "conversion"))

import media  # noqa: E402

TOLERANCE_CENTS = 5.0
SPAN_S = 0.020  # audio duration and start against the input's
SYNC_MS = 10.0
PITCH_SECONDS = 8  # rubberband's pitch wobbles over shorter spans
SECONDS = 2

H264 = ("-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p")
AAC = ("-c:a", "aac")
MP3 = ("-c:a", "libmp3lame")
PCM = ("-c:a", "pcm_s16le")
QUIET_X265 = ("-x265-params", "log-level=error")

# name, file name, clip (media.make_clip's options, or a maker below by
# name), shift, pitch measured. Every row fails with the line before these
# changes (see the report of `kinds.py --line old`).
KINDS = [
    ("ProRes 422 from an editor", "montaggio.mov",
     dict(video=("-c:v", "prores_ks", "-profile:v", "2"), audio=PCM), 3, False),
    ("H.264 8-bit 4:2:2", "422.mp4",
     dict(video=("-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv422p"), audio=AAC),
     -5, False),
    ("webcam MJPEG 4:2:2 AVI", "webcam.avi",
     dict(video=("-c:v", "mjpeg", "-pix_fmt", "yuvj422p"), audio=PCM, sample_rate=22050), 3, False),
    ("screen recording 4:4:4", "schermo.mkv",
     dict(video=("-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv444p"),
          audio=("-c:a", "libopus"), sample_rate=48000), -5, False),
    ("phone HEVC 10-bit HDR", "telefono.mp4",
     dict(video=("-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt", "yuv420p10le",
                 "-color_primaries", "bt2020", "-color_trc", "smpte2084",
                 "-colorspace", "bt2020nc", "-tag:v", "hvc1") + QUIET_X265, audio=AAC), 3, False),
    ("greyscale, uncompressed AVI", "grigio.avi",
     dict(video=("-c:v", "rawvideo", "-pix_fmt", "gray"), audio=PCM), 3, False),
    ("odd frame size 161x91", "dispari.avi",
     dict(video=("-vf", "scale=161:91", "-c:v", "mpeg4"), audio=MP3), 3, False),
    ("MP3 with a cover picture", "copertina.mp3", "cover_mp3", 3, True),
    ("8 kHz dictaphone", "dettafono.wav", dict(video=None, audio=PCM, sample_rate=8000,
                                                layout="mono"), 3, True),
    ("96 kHz audio", "96 kHz.mkv", dict(video=H264, audio=("-c:a", "flac"), sample_rate=96000), 3,
     True),
    ("audio 0.5 s after the picture", "in ritardo.mp4", "late_audio", 3, True),
    ("two audio tracks and subtitles", "due tracce.mkv", "two_tracks", -5, True),
    ("WMV", "clip.wmv", dict(video=("-c:v", "wmv2"), audio=("-c:a", "wmav2")), 3, False),
    # The filter's tail is longest at large upward shifts.
    ("a 0.5 s clip", "breve.mov", dict(video=H264, audio=PCM, seconds=0.5), 12, False),
    # The picture as an ordinary screen shows it.
    ("HDR10 colour bars (PQ)", "barre pq.mp4", "bars_pq", 3, False),
    ("HLG colour bars (a phone's HDR)", "barre hlg.mov", "bars_hlg", -5, False),
    # Highlights up to 4000 cd/m2 stay apart, shadows above black.
    ("HDR10 chart to 4000 cd/m2, MaxCLL 4000", "luci pq.mp4", "pq_chart", 3, False),
    ("SDR colour bars", "barre sdr.mp4", "bars_sdr", 3, False),
    ("1080i camcorder, a moving bar", "videocamera.mts", "interlaced_1080", 3, False),
    ("576i DVD MPEG-2, a moving bar", "dvd.mpg", "interlaced_576", -5, False),
    ("DV camcorder AVI, a moving bar", "videocamera dv.avi", "interlaced_dv", 3, False),
    ("40 % grey", "grigio 40.mp4", "grey", 3, False),
    ("8K 7680x4320", "8k.mp4", "eight_k", 3, False),
    ("4K at 120 pictures a second", "4k 120.mov", "fast_4k", 3, False),
]

# What the picture of a kind must show, by its file name: "bars" against
# the SDR bars through the picture filters of the line before these
# changes, "combing" of a moving edge, "grey" stays grey, "highlights"
# the chart's patches apart and within video black and white. The size and
# H.264 level are checked for every kind.
PICTURE_CHECKS = {"barre pq.mp4": "bars", "barre hlg.mov": "bars", "barre sdr.mp4": "bars",
                  "videocamera.mts": "combing", "dvd.mpg": "combing", "videocamera dv.avi": "combing",
                  "grigio 40.mp4": "grey", "luci pq.mp4": "highlights"}
FRAME_TIME_S = 0.001  # a deinterlaced picture keeps its frame's time
BARS_SIZE = "640x360"
# The picture filters of the line of release 1.1.0 (old_line).
OLD_VIDEO_FILTERS = "hqdn3d=2:1:2:2,cas=0.6,eq=contrast=1.1:saturation=1.15"
OLD_PICTURE_FILTERS = OLD_VIDEO_FILTERS + ",format=yuv420p"
HDR_ERROR = (8, 25)  # mean and 90th percentile, in 1/255, against the SDR bars
SDR_ERROR = (3, 255)
COMBING_PX = 2
GREY_SPREAD = 1
FIT_BOX = (3840, 2160)
HIGHEST_LEVEL = 52  # H.264 level 5.2
LEVEL_52_MACROBLOCKS = 2073600  # a second, of 16x16 pixels

# The sync clip in each container: name, file, video options, audio
# options, sample rate.
SYNC_CONTAINERS = [
    ("MP4", "sync.mp4", H264, AAC, 44100),
    ("MKV", "sync.mkv", H264, ("-c:a", "libopus"), 48000),
    ("WMV", "sync.wmv", ("-c:v", "wmv2"), ("-c:a", "wmav2"), 44100),
    ("TS", "sync.ts", H264, AAC, 48000),
    ("WebM", "sync.webm", ("-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "8"),
     ("-c:a", "libopus"), 48000),
]
# Two octaves either way, the octave, small shifts, and the two where
# Rubber Band's faster engine put a burst furthest off (-22: 38 ms, +18:
# 16 ms).
SYNC_SHIFTS = (-24, -22, -12, -5, 3, 12, 18, 24)


def _run(cmd):
    subprocess.run([media.FFMPEG, "-v", "error", "-nostdin", "-y"] + cmd, check=True,
                   timeout=media.TIMEOUT)


def _tone(seconds, rate=44100, fundamental=media.FUNDAMENTAL, layout="stereo"):
    return ["-f", "lavfi", "-t", "%g" % seconds, "-i", "aevalsrc=exprs='%s':s=%d:c=%s"
            % (media.tone_expression(fundamental), rate, layout)]


def _picture(seconds, size="160x90", rate=25):
    return ["-f", "lavfi", "-t", "%g" % seconds, "-i", "testsrc2=size=%s:rate=%d" % (size, rate)]


def cover_mp3(path, seconds):
    """An MP3 with its cover: a picture larger than any video here."""
    cover = path + ".jpg"
    _run(["-f", "lavfi", "-i", "testsrc2=size=300x300", "-frames:v", "1", cover])
    _run(_tone(seconds) + ["-i", cover, "-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame",
                           "-c:v", "copy", "-disposition:v", "attached_pic", "-id3v2_version", "3",
                           path])
    os.remove(cover)


def late_audio(path, seconds):
    """The picture from 0, the sound's track from 0.5 s (an edit list's
    empty edit in MP4)."""
    _run(_picture(seconds) + ["-itsoffset", "0.5"] + _tone(seconds - 0.5) + [
        "-map", "0:v", "-map", "1:a"] + list(H264) + ["-c:a", "aac", path])


def two_tracks(path, seconds):
    """Two audio tracks and a subtitle track. The second audio track, in
    another key, is marked as the default one and has more channels: what
    FFmpeg's own choice prefers."""
    srt = path + ".srt"
    with open(srt, "w") as f:
        f.write("1\n00:00:00,000 --> 00:00:01,000\nCiao\n")
    _run(_picture(seconds) + _tone(seconds) + _tone(seconds, fundamental=media.FUNDAMENTAL * 1.5,
                                                    layout="5.1") + ["-i", srt,
        "-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "3:s"] + list(H264) +
        ["-c:a", "aac", "-c:s", "srt", "-disposition:a:0", "0", "-disposition:a:1", "default",
         path])
    os.remove(srt)


def _bars_source(seconds):
    return ["-f", "lavfi", "-t", "%g" % seconds, "-i", "smptehdbars=size=%s:rate=25" % BARS_SIZE]


def _bars(path, seconds, transfer):
    """SMPTE HD colour bars, coded losslessly; made HDR (10-bit HEVC,
    BT.2020) the way HDR is graded, SDR white at 203 cd/m2."""
    if transfer is None:
        video = ["-vf", "format=yuv420p"] + list(H264) + ["-qp", "0", "-colorspace", "bt709",
                                                          "-color_primaries", "bt709",
                                                          "-color_trc", "bt709"]
    else:
        video = ["-vf", "format=yuv420p,zscale=tin=bt709:min=bt709:pin=bt709:t=%s:m=bt2020nc:"
                 "p=bt2020:npl=%d,format=yuv420p10le" % (transfer, media.HDR_WHITE_NITS),
                 "-c:v", "libx265", "-preset", "ultrafast", "-tag:v", "hvc1",
                 "-colorspace", "bt2020nc", "-color_primaries", "bt2020",
                 "-color_trc", transfer, "-x265-params", "log-level=error:lossless=1"]
    _run(_bars_source(seconds) + _tone(seconds) + ["-map", "0:v", "-map", "1:a"] + video +
         ["-c:a", "aac", path])


def bars_pq(path, seconds):
    _bars(path, seconds, "smpte2084")


def bars_hlg(path, seconds):
    _bars(path, seconds, "arib-std-b67")


def bars_sdr(path, seconds):
    _bars(path, seconds, None)


def _moving_bar(path, seconds, size, bar, video):
    """A white bar crossing black at 400 pixels a second, shot as 50 fields
    a second, top field first, and coded interlaced."""
    _run(["-f", "lavfi", "-t", "%g" % seconds, "-i",
          "color=black:size=%s:rate=50,format=yuv420p,geq=lum='if(between(X,40+400*T,%d+400*T),"
          "235,16)':cb=128:cr=128,tinterlace=mode=interleave_top,setfield=tff" % (size, 40 + bar)]
         + _tone(seconds, rate=48000) + ["-map", "0:v", "-map", "1:a"] + list(video) + [path])


def interlaced_1080(path, seconds):
    _moving_bar(path, seconds, "1920x1080", 60, ("-c:v", "libx264", "-preset", "ultrafast",
                                                 "-flags", "+ildct+ilme", "-x264-params", "tff=1",
                                                 "-c:a", "ac3"))


def interlaced_576(path, seconds):
    _moving_bar(path, seconds, "720x576", 30, ("-c:v", "mpeg2video", "-q:v", "3", "-flags",
                                               "+ildct+ilme", "-top", "1", "-aspect", "16:9",
                                               "-c:a", "mp2"))


def interlaced_dv(path, seconds):
    """DV in AVI, whose clock ticks once a frame (1/25 s)."""
    _moving_bar(path, seconds, "720x576", 30, ("-c:v", "dvvideo", "-pix_fmt", "yuv420p",
                                               "-c:a", "pcm_s16le", "-ac", "2"))


def grey(path, seconds):
    """40 % grey (102, 102, 102), as a greyscale film has it."""
    _run(["-f", "lavfi", "-t", "%g" % seconds, "-i", "color=0x666666:size=320x180:rate=25"] +
         _tone(seconds) + ["-map", "0:v", "-map", "1:a"] + list(H264) +
         ["-colorspace", "bt709", "-c:a", "aac", path])


def eight_k(path, seconds):
    """A phone's 8K, at a few pictures a second to stay small."""
    _run(_picture(seconds, size="7680x4320", rate=5) + _tone(seconds) +
         ["-map", "0:v", "-map", "1:a"] + list(H264) + ["-c:a", "aac", path])


def fast_4k(path, seconds):
    """4K at 120 pictures a second, as recent phones shoot it; half a second."""
    _run(_picture(0.5, size="3840x2160", rate=120) + _tone(0.5) +
         ["-map", "0:v", "-map", "1:a"] + list(H264) + list(PCM) + [path])


# The PQ chart: patches of these luminances (cd/m2), in a 4x3 grid of
# cells of CHART_CELL pixels after one of black; its MaxCLL says 4000.
CHART_NITS = (0.1, 1, 10, 50, 100, 203, 400, 600, 1000, 2000, 4000)
CHART_CELL = (160, 120)
CHART_MAX_CLL = (4000, 400)  # MaxCLL, MaxFALL
HIGHLIGHTS_NITS = (203, 400, 600, 1000, 2000, 4000)  # must stay apart
HIGHLIGHT_STEP = 3  # luma codes between them, at least
VIDEO_WHITE, VIDEO_BLACK = 235, 16
SHADOW_NITS = 0.1  # must stay at video black or above


def pq_code(nits):
    """The 10-bit TV-range code of a luminance in SMPTE ST 2084 (PQ)."""
    m1, m2 = 2610 / 16384, 2523 / 4096 * 128
    c1, c2, c3 = 3424 / 4096, 2413 / 4096 * 32, 2392 / 4096 * 32
    y = (nits / 10000) ** m1
    return round(64 + 876 * ((c1 + c2 * y) / (1 + c3 * y)) ** m2)


def _chart_cells():
    return (0,) + CHART_NITS


def _cell_origin(i):
    return (i % 4) * CHART_CELL[0], (i // 4) * CHART_CELL[1]


def _boxes(data):
    """(type, start, end of its header, end) of each MP4 box in data."""
    at = 0
    while at + 8 <= len(data):
        size = int.from_bytes(data[at:at + 4], "big")
        yield data[at + 4:at + 8], at, at + 8, at + size
        at += size


def add_light_level(path, max_cll, max_fall):
    """Puts a Content Light Level box ("clli") into the HEVC sample entry
    of an MP4 whose index comes after its data, as an HDR10 camera writes
    it, and grows the boxes around it: the machine's FFmpeg writes none."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    clli = (12).to_bytes(4, "big") + b"clli" + max_cll.to_bytes(2, "big") + \
        max_fall.to_bytes(2, "big")
    chain, start, end = [], 0, len(data)
    # moov/trak/mdia/minf/stbl/stsd/hvc1; stsd's entries come after 8 bytes
    # of its own, a video sample entry's boxes after 78.
    for name, skip in ((b"moov", 0), (b"trak", 0), (b"mdia", 0), (b"minf", 0), (b"stbl", 0),
                       (b"stsd", 8), (b"hvc1", 78)):
        box = next(b for b in _boxes(data[start:end]) if b[0] == name)
        chain.append(start + box[1])
        start, end = start + box[2] + skip, start + box[3]
    assert not any(t == b"mdat" for t, *_ in _boxes(data[chain[0]:])), "index before the data"
    data[end:end] = clli
    for at in chain:
        size = int.from_bytes(data[at:at + 4], "big") + len(clli)
        data[at:at + 4] = size.to_bytes(4, "big")
    with open(path, "wb") as f:
        f.write(data)


def pq_chart(path, seconds):
    """A PQ (HDR10) chart, 10-bit HEVC coded losslessly, neutral grey
    patches from 0.1 to 4000 cd/m2, MaxCLL 4000; made from one raw picture."""
    w, h = 4 * CHART_CELL[0], 3 * CHART_CELL[1]
    luma = array.array("H", [64]) * (w * h)
    for i, nits in enumerate(_chart_cells()):
        x0, y0 = _cell_origin(i)
        code = pq_code(nits) if nits else 64
        for y in range(y0, y0 + CHART_CELL[1]):
            luma[y * w + x0:y * w + x0 + CHART_CELL[0]] = array.array("H", [code]) * CHART_CELL[0]
    chroma = array.array("H", [512]) * (w * h // 4)
    raw = path + ".yuv"
    with open(raw, "wb") as f:
        f.write(luma.tobytes() + chroma.tobytes() + chroma.tobytes())
    try:
        _run(["-f", "rawvideo", "-pix_fmt", "yuv420p10le", "-s", "%dx%d" % (w, h), "-r", "25",
              "-stream_loop", "-1", "-t", "%g" % seconds, "-i", raw] + _tone(seconds) +
             ["-map", "0:v", "-map", "1:a", "-c:v", "libx265", "-preset", "ultrafast", "-tag:v",
              "hvc1", "-x265-params", "log-level=error:lossless=1", "-colorspace", "bt2020nc",
              "-color_primaries", "bt2020", "-color_trc", "smpte2084", "-color_range", "tv",
              "-c:a", "aac", path])
    finally:
        os.remove(raw)
    add_light_level(path, *CHART_MAX_CLL)


def patch_luma(path, at=1.0):
    """{luminance: mean 8-bit luma code} of the chart's patches in a
    picture of the output, as coded (TV range), from the middle half of
    each cell."""
    w, h = 4 * CHART_CELL[0], 3 * CHART_CELL[1]
    raw = subprocess.run([media.FFMPEG, "-v", "error", "-nostdin", "-i", path, "-ss", "%g" % at,
                          "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"],
                         check=True, capture_output=True, timeout=media.TIMEOUT).stdout
    found = {}
    for i, nits in enumerate(_chart_cells()):
        x0, y0 = _cell_origin(i)
        cw, ch = CHART_CELL
        values = [raw[y * w + x] for y in range(y0 + ch // 4, y0 + 3 * ch // 4)
                  for x in range(x0 + cw // 4, x0 + 3 * cw // 4)]
        found[nits] = sum(values) / len(values)
    return found


MAKERS = {"cover_mp3": cover_mp3, "late_audio": late_audio, "two_tracks": two_tracks,
          "bars_pq": bars_pq, "bars_hlg": bars_hlg, "bars_sdr": bars_sdr,
          "interlaced_1080": interlaced_1080, "interlaced_576": interlaced_576,
          "interlaced_dv": interlaced_dv, "grey": grey,
          "eight_k": eight_k, "fast_4k": fast_4k, "pq_chart": pq_chart}


def bars_reference(at):
    """The SDR bars at `at` seconds through the picture filters and the
    encoder settings of the line before these changes, as RGB."""
    folder = tempfile.mkdtemp(prefix="qb bars ")
    try:
        path = os.path.join(folder, "riferimento.mp4")
        _run(_bars_source(at + 1) + ["-vf", "format=yuv420p," + OLD_PICTURE_FILTERS, "-c:v",
                                      "libx264", "-preset", "ultrafast", "-tune", "stillimage",
                                      "-crf", "27", "-g", "500", "-bf", "0",
                                      "-colorspace", "bt709", path])
        return media.picture_rgb(path, at=at, size=BARS_SIZE)[2]
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def _rate(text):
    """Pictures a second of a ffprobe rate ("120/1"); 0 when not known."""
    num, _, den = (text or "0/1").partition("/")
    return float(num) / float(den or 1) if float(den or 1) else 0.0


def _blocks(w, h):
    """16x16 macroblocks of a picture, as H.264's levels count them."""
    return -(-w // 16) * -(-h // 16)


def fitted_size(w, h):
    """The size a picture of w x h must come out at: even, and inside the
    4K box turned like the picture, its shape kept."""
    box = FIT_BOX if w >= h else FIT_BOX[::-1]
    f = min(1.0, box[0] / w, box[1] / h)
    return int(w * f) // 2 * 2, int(h * f) // 2 * 2


def make(folder, file_name, clip, pitch_measured, tags=None):
    path = os.path.join(folder, file_name)
    seconds = PITCH_SECONDS if pitch_measured else SECONDS
    if isinstance(clip, str):
        MAKERS[clip](path, seconds)
    else:
        media.make_clip(path, **dict(dict(seconds=seconds, tags=tags), **clip))
    return path


def source_facts(path):
    """What the checks compare against, measured once on the input."""
    info = media.probe(path)
    videos = [s for s in media.streams(info, "video")
              if not s.get("disposition", {}).get("attached_pic")]
    audios = media.streams(info, "audio")
    facts = {"video": videos[0] if videos else None, "audio": audios[0] if audios else None,
             "check": PICTURE_CHECKS.get(os.path.basename(path))}
    if audios:
        facts["audio_span"] = media.audio_span(path)
    if facts["check"] == "combing":
        facts["frame_times"] = media.frame_times(path)
    return facts


def measure(src, out, shift, pitch_measured):
    """Figures of an output against its source's facts."""
    info = media.probe(out)
    got = {"format": info["format"]["format_name"],
           "video": [(s["codec_name"], s.get("profile"), s.get("pix_fmt"), s["width"], s["height"],
                      s.get("color_transfer"), s.get("color_primaries"), s.get("color_space"),
                      s.get("level"))
                     for s in media.streams(info, "video")],
           "audio": [(s["codec_name"], int(s["sample_rate"]), s["channels"])
                     for s in media.streams(info, "audio")],
           "other": [s["codec_type"] for s in info["streams"]
                     if s["codec_type"] not in ("video", "audio")]}
    if src["audio"] and got["audio"]:
        start, seconds = media.audio_span(out)
        in_start, in_seconds = src["audio_span"]
        got["duration_ms"] = 1000 * (seconds - in_seconds)
        got["start_ms"] = 1000 * (start - in_start)
        if pitch_measured:
            heard = media.pitch(media.steady_part(media.decode(out)))
            got["cents"] = media.cents(heard["fundamental"], media.FUNDAMENTAL * 2 ** (shift / 12))
    if src["check"] == "bars" and got["video"]:
        w, h, raw = media.picture_rgb(out, at=1.0, size=BARS_SIZE)
        got["colour_error"] = media.colour_error(raw, bars_reference(1.0))
    elif src["check"] == "combing" and got["video"]:
        got["combing_px"] = media.combing(out)
        got["frame_times"] = media.frame_times(out)
    elif src["check"] == "grey" and got["video"]:
        w, h, raw = media.picture_rgb(out)
        got["grey_rgb"] = media.mean_rgb(raw, w, h)
    elif src["check"] == "highlights" and got["video"]:
        got["patch_luma"] = patch_luma(out)
    return got


def highlight_problems(luma):
    """What is wrong with the chart's patches, in words."""
    wrong = []
    codes = [luma[n] for n in HIGHLIGHTS_NITS]
    for (a, ya), (b, yb) in zip(zip(HIGHLIGHTS_NITS, codes), zip(HIGHLIGHTS_NITS[1:], codes[1:])):
        if yb - ya < HIGHLIGHT_STEP:
            wrong.append("%g cd/m2 at %.1f, %g at %.1f" % (a, ya, b, yb))
    if max(codes) > VIDEO_WHITE:
        wrong.append("highlights above video white: %s" % " ".join("%.1f" % y for y in codes))
    if luma[SHADOW_NITS] < VIDEO_BLACK:
        wrong.append("%g cd/m2 below video black: %.1f" % (SHADOW_NITS, luma[SHADOW_NITS]))
    return wrong


def problems(src, got):
    """What is wrong with an output, in words; empty when it is right."""
    wrong = []
    if "mp4" not in got["format"].split(","):
        wrong.append("not MP4: %s" % got["format"])
    v = src["video"]
    if v:
        # Rotated pictures come out turned.
        turned = any(abs(int(float(d.get("rotation", 0)))) == 90 for d in v.get("side_data_list", []))
        want = fitted_size(*((v["height"], v["width"]) if turned else (v["width"], v["height"])))
        if len(got["video"]) != 1:
            wrong.append("video streams %r" % (got["video"],))
        else:
            codec, profile, pix_fmt, w, h, transfer, primaries, space, level = got["video"][0]
            if codec != "h264" or profile not in media.PLAYABLE_PROFILES or pix_fmt != "yuv420p":
                wrong.append("video %s %s %s" % (codec, profile, pix_fmt))
            rate = _rate(v.get("r_frame_rate"))
            if _blocks(*want) * rate <= LEVEL_52_MACROBLOCKS:
                if (w, h) != want:
                    wrong.append("size %dx%d, want %dx%d" % ((w, h) + want))
            # Too fast for level 5.2 at that size: smaller, its shape kept.
            elif not (w < want[0] and h < want[1] and w % 2 == 0 and h % 2 == 0
                      and abs(w / h - want[0] / want[1]) < 0.01
                      and _blocks(w, h) * rate <= LEVEL_52_MACROBLOCKS):
                wrong.append("size %dx%d at %g pictures a second, from %dx%d"
                             % ((w, h, rate) + want))
            if level is None or level > HIGHEST_LEVEL:
                wrong.append("H.264 level %s" % level)
            # HDR comes out mapped to SDR and labelled so; SDR keeps its labels.
            hdr = v.get("color_transfer") in ("smpte2084", "arib-std-b67")
            labels = (transfer, primaries, space) if hdr else (transfer,)
            want_labels = ("bt709",) * 3 if hdr else (v.get("color_transfer"),)
            if labels != want_labels:
                wrong.append("labels %s, want %s" % ("/".join(map(str, labels)),
                                                     "/".join(map(str, want_labels))))
            if "colour_error" in got:
                limit = HDR_ERROR if hdr else SDR_ERROR
                mean, p90 = got["colour_error"]
                if mean > limit[0] or p90 > limit[1]:
                    wrong.append("colour error mean %.1f p90 %d, want at most %d/%d"
                                 % (mean, p90, limit[0], limit[1]))
            if got.get("combing_px", 0) > COMBING_PX:
                wrong.append("combing %.1f px" % got["combing_px"])
            if "frame_times" in got:
                times, want_times = got["frame_times"], src["frame_times"]
                off = max((abs(a - b) for a, b in zip(times, want_times)), default=0)
                if len(times) != len(want_times) or off > FRAME_TIME_S:
                    wrong.append("%d pictures, %d in the input; times off by up to %.3f s"
                                 % (len(times), len(want_times), off))
            if "grey_rgb" in got and max(got["grey_rgb"]) - min(got["grey_rgb"]) > GREY_SPREAD:
                wrong.append("grey %s" % "/".join("%.0f" % c for c in got["grey_rgb"]))
            if "patch_luma" in got:
                wrong += highlight_problems(got["patch_luma"])
    elif got["video"]:
        wrong.append("a video from a file with none: %r" % (got["video"],))
    a = src["audio"]
    if a:
        want = ("mp3", media.nearest_mp3_rate(int(a["sample_rate"])), min(a["channels"], 2))
        if got["audio"] != [want]:
            wrong.append("audio %r, want %r" % (got["audio"], [want]))
        else:
            if abs(got["duration_ms"]) > 1000 * SPAN_S:
                wrong.append("audio duration %+.0f ms" % got["duration_ms"])
            if abs(got["start_ms"]) > 1000 * SPAN_S:
                wrong.append("audio start %+.0f ms" % got["start_ms"])
            if "cents" in got and abs(got["cents"]) > TOLERANCE_CENTS:
                wrong.append("%+.1f cents" % got["cents"])
    if got["other"]:
        wrong.append("streams carried: %r" % got["other"])
    return wrong


def summary(got):
    """One line of figures for the reports."""
    if got is None:
        return "-"
    v = got["video"][0] if got["video"] else None
    parts = ["%s %s %dx%d level %s %s" % (v[1], v[2], v[3], v[4], v[8], v[5]) if v else "no video"]
    if "colour_error" in got:
        parts.append("colour error mean %.1f p90 %d" % got["colour_error"])
    if "combing_px" in got:
        parts.append("combing %.1f px" % got["combing_px"])
    if "frame_times" in got:
        parts.append("%d pictures" % len(got["frame_times"]))
    if "grey_rgb" in got:
        parts.append("grey %s" % "/".join("%.0f" % c for c in got["grey_rgb"]))
    if "patch_luma" in got:
        parts.append("luma " + " ".join("%g:%.0f" % kv for kv in sorted(got["patch_luma"].items())))
    if got["audio"]:
        parts.append("%s Hz" % got["audio"][0][1])
    if "cents" in got:
        parts.append("%+.1f cents" % got["cents"])
    if "duration_ms" in got:
        parts.append("duration %+.0f ms" % got["duration_ms"])
        parts.append("start %+.0f ms" % got["start_ms"])
    return ", ".join(parts)


# ---- a direct run of a Linux FFmpeg ------------------------------------------

def old_line(source, ratio, output, engine=None):
    """The converter's arguments before the conversion kept its sync, tracks
    and 4:2:0: the line of release 1.1.0. engine: a Rubber Band engine for
    the rubberband filter of a converter that has the option (1.1.0's
    converter ran the faster one, which engine=faster stands in for)."""
    shifter = "rubberband=pitch=%s:tempo=1" % ratio + (":engine=" + engine if engine else "")
    return ["-y", "-v", "error", "-stats", "-i", source, "-af", shifter + ",adelay=30:all=1",
            "-vf", OLD_VIDEO_FILTERS, "-vcodec", "libx264", "-preset", "ultrafast", "-tune",
            "stillimage", "-crf", "27", "-g", "500", "-bf", "0", "-c:a", "libmp3lame", "-q:a", "4",
            "-map_metadata", "-1", output]


def arguments(line, source, ratio, output):
    """The converter's arguments, after the program's name: the current line
    or the one before it."""
    if line == "old":
        return old_line(source, ratio, output)
    import jobkit  # noqa: E402 (the line the program gives, kept there)
    return jobkit.converter_arguments(source, ratio, output)


def convert(ffmpeg, line, source, shift, output):
    ratio = "%g" % (2.0 ** (shift / 12.0))
    p = subprocess.run([ffmpeg, "-nostdin"] + arguments(line, source, ratio, output),
                       capture_output=True, text=True, timeout=600)
    return p.returncode, p.stderr.strip().splitlines()[-1:] if p.returncode else []


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ffmpeg", default=media.FFMPEG)
    ap.add_argument("--line", choices=("old", "new"), default="new")
    ap.add_argument("--only", default="")
    ap.add_argument("--no-sync", action="store_true")
    ap.add_argument("--no-kinds", action="store_true")
    ap.add_argument("--shifts", default="", help="sync shifts, comma-separated")
    o = ap.parse_args()
    shifts = tuple(int(s) for s in o.shifts.split(",")) if o.shifts else SYNC_SHIFTS
    work = tempfile.mkdtemp(prefix="qb kinds ")
    try:
        print("kind | exit | figures | problems")
        for i, (name, file_name, clip, shift, pitch_measured) in enumerate(KINDS):
            if o.no_kinds or (o.only and o.only not in name):
                continue
            folder = os.path.join(work, "kind %02d" % i)
            os.makedirs(folder)
            src_path = make(folder, file_name, clip, pitch_measured)
            src = source_facts(src_path)
            out = os.path.join(folder, "out.mp4")
            code, why = convert(o.ffmpeg, o.line, src_path, shift, out)
            got = measure(src, out, shift, pitch_measured) if code == 0 else None
            print("%s, %+d | %d %s | %s | %s" % (name, shift, code, " ".join(why), summary(got),
                                                 "; ".join(problems(src, got)) if got else "fails"),
                  flush=True)
        if o.no_sync:
            return 0
        print("\nsync (ms, audio after picture; input first) | " +
              " | ".join("%+d" % s for s in shifts))
        for name, file_name, video, audio, rate in SYNC_CONTAINERS:
            if o.only and o.only not in name:
                continue
            path = media.make_sync_clip(os.path.join(work, file_name), video, audio,
                                        sample_rate=rate)
            base = media.sync_offsets(path)
            cells = []
            for shift in shifts:
                out = os.path.join(work, "%s %+d.mp4" % (name, shift))
                code, _ = convert(o.ffmpeg, o.line, path, shift, out)
                offs = media.sync_offsets(out) if code == 0 else []
                cells.append("/".join("%+.1f" % x for x in offs) if offs else "exit %d" % code)
            print("%s (%s) | %s" % (name, "/".join("%+.1f" % x for x in base), " | ".join(cells)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
