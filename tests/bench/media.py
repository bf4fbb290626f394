"""Media for the tests, made and measured with the machine's FFmpeg.

- make_clip: a small video (or audio file) made at test time, with a harmonic
  tone (a fundamental and three overtones, the fundamental loudest) or the
  audio of a given file;
- probe: what ffprobe says of a file (streams, format, tags, frame counts);
  chapters: its chapters;
- decode: the audio as mono samples at a low rate, through a pipe;
- pitch: the fundamental and its overtones, from one spectrum of the steady
  part of the sound, so that a shift by an octave too many or too few shows;
- chroma and chroma_shift: the 12-bin pitch-class profile of a whole
  recording, and the circular shift that best maps one profile onto another.

Only the standard library: the Python that runs the tests has no numpy, so
the spectrum is a plain radix-2 FFT over a few tens of thousands of samples
(about a tenth of a second).
"""

import array
import cmath
import json
import math
import shutil
import subprocess

FFMPEG = shutil.which("ffmpeg")
FFPROBE = shutil.which("ffprobe")

FUNDAMENTAL = 220.0  # Hz: A3; +3 gives 261.6, -5 gives 164.8
# Partial k+1: amplitude relative to the fundamental, and phase. Partials all
# in phase would add up to one sharp peak per period, which rubberband's
# transient detector (the program runs it with its crisp default) takes for
# onsets: its phase resets then leave the shifted tone up to tens of cents
# off. Spread phases, as an instrument's are, keep a clean tone clear of that
# (the noise of a lossy audio codec can still set it off).
OVERTONES = ((1.0, 0.0), (0.5, 1.0), (0.35, 2.5), (0.25, 4.0))
RATE = 4000  # Hz: the decoded rate; keeps the four partials of a tone up to 500 Hz

TIMEOUT = 120


def available():
    return bool(FFMPEG and FFPROBE)


def tone_expression(fundamental=FUNDAMENTAL, level=0.4):
    """aevalsrc expression of the harmonic tone."""
    return "+".join("%g*sin(%d*PI*%g*t+%g)" % (level * a, 2 * (k + 1), fundamental, phase)
                    for k, (a, phase) in enumerate(OVERTONES))


def make_clip(path, seconds=2, size="160x90", frame_rate=25,
              video=("-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"),
              audio=("-c:a", "aac"), sample_rate=44100, layout="stereo",
              fundamental=FUNDAMENTAL, audio_file=None, tags=None, extra=()):
    """Makes a clip with the machine's ffmpeg: a test picture of size at
    frame_rate encoded with the video options (None: no video track), and the
    harmonic tone (or audio_file's audio, cut or padded to seconds) encoded
    with the audio options (None: no audio track). tags: {name: value} for the
    container, or for a stream with keys like "s:a:0 title"."""
    cmd = [FFMPEG, "-v", "error", "-nostdin", "-y"]
    maps = []
    if video is not None:
        cmd += ["-f", "lavfi", "-i", "testsrc2=size=%s:rate=%s" % (size, frame_rate)]
        maps += ["-map", "%d:v" % (len(maps) // 2)]
    if audio is not None:
        if audio_file:
            cmd += ["-i", audio_file]
        else:
            cmd += ["-f", "lavfi", "-i", "aevalsrc=exprs='%s':s=%d:c=%s"
                    % (tone_expression(fundamental), sample_rate, layout)]
        maps += ["-map", "%d:a" % (len(maps) // 2)]
    cmd += maps + ["-t", "%g" % seconds]
    if video is not None:
        cmd += list(video)
    if audio is not None:
        cmd += list(audio) + ["-ar", str(sample_rate)]
        if audio_file:
            # A recording shorter than the clip is padded with silence.
            cmd += ["-af", "apad"]
    for name, value in (tags or {}).items():
        where, _, key = name.rpartition(" ")
        cmd += ["-metadata" + (":" + where if where else ""), "%s=%s" % (key, value)]
    cmd += list(extra) + [path]
    subprocess.run(cmd, check=True, timeout=TIMEOUT)
    return path


# ---- looking at a file -------------------------------------------------------


def probe(path, count_frames=False):
    """ffprobe's account of the file: {"format": {...}, "streams": [...]}, and
    with count_frames each stream's decoded frame count in nb_read_frames."""
    cmd = [FFPROBE, "-v", "error", "-of", "json", "-show_format", "-show_streams"]
    if count_frames:
        cmd.append("-count_frames")
    out = subprocess.run(cmd + [path], check=True, capture_output=True, timeout=TIMEOUT).stdout
    return json.loads(out)


def chapters(path):
    """ffprobe's chapters of the file: [{"start_time": ..., "tags": {...}}, ...]."""
    out = subprocess.run([FFPROBE, "-v", "error", "-of", "json", "-show_chapters", path],
                         check=True, capture_output=True, timeout=TIMEOUT).stdout
    return json.loads(out).get("chapters", [])


def streams(info, kind):
    """The streams of one codec_type ("video", "audio") of a probe."""
    return [s for s in info["streams"] if s["codec_type"] == kind]


def duration(info, kind=None):
    """Seconds: of the container, or of the first stream of a kind."""
    if kind is None:
        return float(info["format"]["duration"])
    return float(streams(info, kind)[0]["duration"])


def tag_values(info):
    """Every tag value of the container and of its streams, as (where, key,
    value) with where "format" or the stream's index."""
    out = [("format", k, v) for k, v in info["format"].get("tags", {}).items()]
    for s in info["streams"]:
        out += [(s["index"], k, v) for k, v in s.get("tags", {}).items()]
    return out


# ---- the sound ---------------------------------------------------------------


def decode(path, rate=RATE):
    """The audio as mono samples (floats, full scale 1.0) at rate."""
    raw = subprocess.run([FFMPEG, "-v", "error", "-nostdin", "-i", path, "-vn", "-ac", "1",
                          "-ar", str(rate), "-f", "s16le", "-acodec", "pcm_s16le", "-"],
                         check=True, capture_output=True, timeout=TIMEOUT).stdout
    samples = array.array("h")
    samples.frombytes(raw[:len(raw) // 2 * 2])
    return [s / 32768.0 for s in samples]


def steady_part(samples, rate=RATE, margin=0.5):
    """The samples where the sound is (blocks of 0.1 s above a fifth of the
    loudest), less a margin at each end for onsets, delays and fades."""
    block = rate // 10
    rms = [math.sqrt(sum(s * s for s in samples[i:i + block]) / block)
           for i in range(0, len(samples) - block + 1, block)]
    if not rms or max(rms) == 0:
        return samples[:0]
    loud = [i for i, r in enumerate(rms) if r > max(rms) / 5]
    start = loud[0] * block + int(margin * rate)
    end = (loud[-1] + 1) * block - int(margin * rate)
    return samples[start:end] if end > start else samples[:0]


def fft(values):
    """Discrete Fourier transform of a list whose length is a power of two."""
    n = len(values)
    if n & (n - 1):
        raise ValueError("length %d is not a power of two" % n)
    a = [0j] * n
    j = 0
    for i in range(n):  # bit-reversed order
        a[j] = values[i]
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
    size = 2
    while size <= n:
        half = size // 2
        twiddles = [cmath.exp(-2j * math.pi * k / size) for k in range(half)]
        for start in range(0, n, size):
            for k in range(half):
                i = start + k
                t = a[i + half] * twiddles[k]
                u = a[i]
                a[i] = u + t
                a[i + half] = u - t
        size *= 2
    return a


def power_spectrum(samples, rate=RATE):
    """Power of each bin (Hann window, zero padding to a power of two) and the
    width of a bin in Hz."""
    n = len(samples)
    if n < 2:
        raise ValueError("no sound to measure")
    size = 1 << (n - 1).bit_length()
    step = 2 * math.pi / (n - 1)
    windowed = [x * (0.5 - 0.5 * math.cos(step * i)) for i, x in enumerate(samples)]
    spectrum = fft(windowed + [0.0] * (size - n))
    return [abs(c) ** 2 for c in spectrum[:size // 2 + 1]], rate / size


def _band(power, bin_hz, centre, half_cents):
    """Bin numbers within half_cents of centre Hz."""
    r = 2 ** (half_cents / 1200)
    return range(max(1, math.ceil(centre / r / bin_hz)),
                 min(len(power) - 1, int(centre * r / bin_hz)) + 1)


def _partial(power, bin_hz, centre, half_cents=50):
    """Frequency of the partial near centre Hz: the power-weighted mean, in
    cents, of the bins within half_cents of it (a semitone wide by default).
    rubberband spreads a partial over neighbouring bins; their mean is the
    pitch heard, where the loudest bin alone may sit off to one side."""
    band = _band(power, bin_hz, centre, half_cents)
    total = sum(power[k] for k in band)
    if total <= 0:
        return centre, 0.0
    mean = sum(power[k] * math.log2(k * bin_hz / centre) for k in band) / total
    return centre * 2 ** mean, total


def pitch(samples, rate=RATE, low=60.0):
    """The fundamental of a harmonic sound and its overtones, from the
    spectrum of the samples: {"fundamental": Hz, "partials": [Hz of partial
    1, 2, 3, 4], "below": power within a semitone of half the fundamental,
    relative to the fundamental's}. The fundamental is where the power of a
    semitone-wide band is largest (the fundamental carries most, also when
    rubberband has spread it and its loudest bin is lower than an
    overtone's); its frequency is that band's mean, refined once about it.
    Each overtone is the mean of the band about its multiple."""
    power, bin_hz = power_spectrum(samples, rate)
    # Semitone-wide bands a sixth of a semitone apart, from low up.
    step = 2 ** (1 / 72)
    centres = [low * step ** i for i in range(int(math.log(rate / 2.2 / low, step)))]
    best = max(centres, key=lambda c: _partial(power, bin_hz, c)[1])
    f0, p0 = _partial(power, bin_hz, _partial(power, bin_hz, best)[0])
    partials = [f0] + [_partial(power, bin_hz, k * f0)[0]
                       for k in range(2, len(OVERTONES) + 1) if k * f0 * 1.03 < rate / 2]
    below = _partial(power, bin_hz, f0 / 2)[1] / p0 if f0 / 2 > low else 0.0
    return {"fundamental": f0, "partials": partials, "below": below}


def cents(f, reference):
    return 1200 * math.log2(f / reference)


def chroma(samples, rate=RATE, low=65.0, high=1900.0, reference=440.0):
    """12-bin pitch-class profile of all the samples: the magnitude of every
    spectrum bin from low to high Hz added to the pitch class nearest to it
    (class 0 is the reference's, A), scaled to a sum of 1. Magnitudes, not
    powers: with powers the loudest note alone would make the profile."""
    power, bin_hz = power_spectrum(samples, rate)
    bins = [0.0] * 12
    for k in range(max(1, int(low / bin_hz)), min(len(power), int(high / bin_hz) + 1)):
        bins[round(12 * math.log2(k * bin_hz / reference)) % 12] += math.sqrt(power[k])
    total = sum(bins) or 1.0
    return [b / total for b in bins]


def chroma_shift(before, after):
    """Circular cross-correlation of two profiles: the shift s (0 to 11) that
    gives after[i + s] its best match with before[i], and the normalised
    correlation for every s."""
    def centred(v):
        m = sum(v) / len(v)
        d = [x - m for x in v]
        norm = math.sqrt(sum(x * x for x in d)) or 1.0
        return [x / norm for x in d]
    a, b = centred(before), centred(after)
    scores = [sum(a[i] * b[(i + s) % 12] for i in range(12)) for s in range(12)]
    return max(range(12), key=scores.__getitem__), scores


# ---- what players take, and when things sound --------------------------------

# H.264 profiles every player decodes: Windows' own player, browsers, phones
# and TVs (4:2:0, 8 bits).
PLAYABLE_PROFILES = ("Constrained Baseline", "Baseline", "Main", "High")
# The rates the MP4 muxer takes for MP3 (it refuses MPEG 2.5's 8-12 kHz).
MP3_IN_MP4_RATES = (16000, 22050, 24000, 32000, 44100, 48000)


def nearest_mp3_rate(rate):
    """The rate a conversion should give for an input rate: the same where
    MP3 in MP4 takes it, else the nearest it takes (the higher on a tie)."""
    return min(MP3_IN_MP4_RATES, key=lambda r: (abs(r - rate), -r))


def audio_span(path, rate=RATE, block_s=0.005):
    """(start, seconds) of the sound that is heard in the first audio track:
    where it becomes audible against the first picture (against the first
    sample without a picture) and how long it stays audible, in blocks of
    block_s, the quiet ones less than a tenth of the loudest. Silence a codec
    pads in or a track's own start time do not count."""
    first_picture = video_start(path)
    clock = ["-copyts"] if first_picture is not None else []
    raw = subprocess.run([FFMPEG, "-v", "error", "-nostdin"] + clock + [
        "-i", path, "-vn", "-map", "0:a:0", "-af", "aresample=async=1:first_pts=0", "-ac", "1",
        "-ar", str(rate), "-f", "s16le", "-"], check=True, capture_output=True,
        timeout=TIMEOUT).stdout
    samples = array.array("h")
    samples.frombytes(raw[:len(raw) // 2 * 2])
    n = max(1, int(block_s * rate))
    rms = [math.sqrt(sum(float(x) * x for x in samples[i:i + n]) / n)
           for i in range(0, len(samples) - n + 1, n)]
    loud = [i for i, r in enumerate(rms) if rms and r > max(rms) / 10]
    if not loud:
        return None, 0.0
    return loud[0] * block_s - (first_picture or 0.0), (loud[-1] + 1 - loud[0]) * block_s


def video_start(path):
    """Time of the first picture on the file's clock, or None without one."""
    raw = subprocess.run([FFPROBE, "-v", "error", "-select_streams", "V:0", "-show_entries",
                          "frame=pts_time", "-read_intervals", "%+#1", "-of", "csv=p=0", path],
                         check=True, capture_output=True, text=True, timeout=TIMEOUT).stdout
    return float(raw.split()[0].strip(",")) if raw.split() else None


# The sync clip: a white picture and a tone burst of BURST_S seconds, both at
# FLASHES_S; black and silence elsewhere.
FLASHES_S = (0.6, 1.6, 2.6)
BURST_S = 0.04
BURST_HZ = 1000.0
SYNC_SECONDS = 3.2
SYNC_RATE = 16000  # Hz: decoded rate; keeps a burst shifted by +24 (4 kHz)


def make_sync_clip(path, video, audio, frame_rate=25, sample_rate=48000, extra=()):
    """A sync clip, encoded with the given options."""
    bright = "+".join("between(T,%g,%g)" % (t - 0.001, t + 1 / frame_rate - 0.002) for t in FLASHES_S)
    tone = "+".join("between(t,%g,%g)" % (t, t + BURST_S) for t in FLASHES_S)
    cmd = [FFMPEG, "-v", "error", "-nostdin", "-y",
           "-f", "lavfi", "-i", "color=black:size=160x90:rate=%d,format=yuv420p,"
           "geq=lum='if(%s,235,16)':cb=128:cr=128" % (frame_rate, bright),
           "-f", "lavfi", "-i", "aevalsrc='if(%s,0.5*sin(2*PI*%g*t),0)':s=%d"
           % (tone, BURST_HZ, sample_rate),
           "-t", "%g" % SYNC_SECONDS] + list(video) + list(audio) + list(extra) + [path]
    subprocess.run(cmd, check=True, timeout=TIMEOUT)
    return path


def flash_times(path):
    """Times of the pictures that turn white, on the file's clock."""
    out = subprocess.run([FFMPEG, "-v", "error", "-nostdin", "-copyts", "-i", path, "-an",
                          "-vf", "signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=-",
                          "-f", "null", "-"], check=True, capture_output=True, text=True,
                         timeout=TIMEOUT).stdout
    times, at, was_bright = [], None, False
    for line in out.splitlines():
        if line.startswith("frame:"):
            at = float(line.split("pts_time:")[1])
        elif "YAVG=" in line:
            bright = float(line.split("=")[1]) > 128
            if bright and not was_bright:
                times.append(at)
            was_bright = bright
    return times


def sync_offsets(path, rate=SYNC_RATE):
    """Milliseconds by which each burst is heard after its white picture is
    seen: the burst's time is the centre of its energy, less half its
    length (a shifted burst is smeared about both ways)."""
    raw = subprocess.run([FFMPEG, "-v", "error", "-nostdin", "-copyts", "-i", path, "-vn",
                          "-af", "aresample=async=1:first_pts=0", "-ac", "1", "-ar", str(rate),
                          "-f", "s16le", "-"], check=True, capture_output=True, timeout=TIMEOUT).stdout
    samples = array.array("h")
    samples.frombytes(raw[:len(raw) // 2 * 2])
    offsets = []
    for seen in flash_times(path):
        lo, hi = max(0, int((seen - 0.25) * rate)), min(len(samples), int((seen + 0.3) * rate))
        energy = [float(samples[i]) ** 2 for i in range(lo, hi)]
        total = sum(energy)
        if total == 0:
            offsets.append(None)
            continue
        centre = (lo + sum(i * e for i, e in enumerate(energy)) / total) / rate
        offsets.append(1000 * (centre - BURST_S / 2 - seen))
    return offsets


# ---- the picture -------------------------------------------------------------

# SDR white at 203 cd/m2 in an HDR grade, as BT.2408 puts it.
HDR_WHITE_NITS = 203


def picture_rgb(path, at=0.5, size=None):
    """One decoded picture at `at` seconds as (width, height, RGB bytes),
    converted as an ordinary (BT.709) screen shows it; size "WxH" scales it
    first."""
    vf = ["scale=%s:flags=neighbor" % size.replace("x", ":")] if size else []
    info = probe(path)
    v = streams(info, "video")[0]
    w, h = (int(x) for x in size.split("x")) if size else (v["width"], v["height"])
    cmd = [FFMPEG, "-v", "error", "-nostdin", "-i", path, "-ss", "%g" % at, "-frames:v", "1"]
    if vf:
        cmd += ["-vf", ",".join(vf)]
    raw = subprocess.run(cmd + ["-f", "rawvideo", "-pix_fmt", "rgb24", "-"], check=True,
                         capture_output=True, timeout=TIMEOUT).stdout
    return w, h, raw


def colour_error(a, b):
    """(mean, 90th percentile) of the absolute differences of two pictures'
    R, G and B values, in 1/255."""
    d = sorted(abs(x - y) for x, y in zip(a, b))
    return sum(d) / len(d), d[int(0.9 * len(d))]


def mean_rgb(raw, w, h, box=0.25):
    """Mean R, G, B of the middle of a picture (the central `box` of each
    side)."""
    x0, x1, y0, y1 = int(w * (0.5 - box / 2)), int(w * (0.5 + box / 2)), int(h * (0.5 - box / 2)), \
        int(h * (0.5 + box / 2))
    sums, n = [0, 0, 0], 0
    for y in range(y0, y1):
        row = raw[(y * w + x0) * 3:(y * w + x1) * 3]
        for c in range(3):
            sums[c] += sum(row[c::3])
        n += x1 - x0
    return [s / n for s in sums]


def combing(path, limit=30):
    """The largest gap, in pixels, between where a bright vertical edge falls
    on the even and on the odd lines of any of the first `limit` pictures:
    0 for a clean picture, the bar's movement between two fields for
    woven fields. (FFmpeg's idet misreads synthetic patterns.)"""
    v = streams(probe(path), "video")[0]
    w, h = v["width"], v["height"]
    raw = subprocess.run([FFMPEG, "-v", "error", "-nostdin", "-i", path, "-frames:v", str(limit),
                          "-f", "rawvideo", "-pix_fmt", "gray", "-"], check=True,
                         capture_output=True, timeout=TIMEOUT).stdout
    worst = 0.0
    for f in range(len(raw) // (w * h)):
        frame = raw[f * w * h:(f + 1) * w * h]
        rows = ([], [])
        for y in range(h // 4, 3 * h // 4):
            line = frame[y * w:(y + 1) * w]
            x = next((i for i, value in enumerate(line) if value > 128), None)
            if x is not None:
                rows[y % 2].append(x)
        if rows[0] and rows[1]:
            worst = max(worst, abs(sum(rows[0]) / len(rows[0]) - sum(rows[1]) / len(rows[1])))
    return worst


def frame_times(path):
    """Times of the first video stream's pictures, from the first one, in
    seconds."""
    raw = subprocess.run([FFPROBE, "-v", "error", "-select_streams", "V:0", "-show_entries",
                          "frame=best_effort_timestamp_time", "-of", "csv=p=0", path], check=True,
                         capture_output=True, text=True, timeout=TIMEOUT).stdout
    times = [float(t.strip(",")) for t in raw.split() if t.strip(",") not in ("", "N/A")]
    return [t - times[0] for t in times] if times else []
