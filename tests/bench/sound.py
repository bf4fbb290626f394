"""Measures of the sound a musician hears, made with the machine's FFmpeg and
the standard library (no numpy: plain sums and the radix-2 FFT of media):

- burst_times and drift_ms: where each of a train of short tone bursts is
  heard, and how the train moves as a whole;
- breaks: discontinuities in a steady sine (a lost or doubled sample clicks);
- correlation and mono_sum_losses: whether two channels still carry one
  centred source together (phases that wander apart empty the mono sum);
- true_peak and rms: the loudness figures of FFmpeg's ebur128 and astats.
"""

import array
import math
import subprocess

import media

FFMPEG = media.FFMPEG
TIMEOUT = 600


def samples(path, rate, channels=1, kind="f32le"):
    """The first audio track decoded to `channels` interleaved channels of
    floats at `rate`; on the file's own clock from its first sample (edit
    lists honoured, as a player does)."""
    raw = subprocess.run([FFMPEG, "-v", "error", "-nostdin", "-i", path, "-vn", "-map", "0:a:0",
                          "-ac", str(channels), "-ar", str(rate), "-f", kind, "-"],
                         check=True, capture_output=True, timeout=TIMEOUT).stdout
    values = array.array("f")
    values.frombytes(raw[:len(raw) // 4 * 4])
    return values


def sample_count(path):
    """How many samples a player gets from the first audio track, at its own rate."""
    raw = subprocess.run([FFMPEG, "-v", "error", "-nostdin", "-i", path, "-vn", "-map", "0:a:0",
                          "-ac", "1", "-f", "s16le", "-"], check=True, capture_output=True,
                         timeout=TIMEOUT).stdout
    return len(raw) // 2


def burst_expression(every_s, burst_s, hz, level=0.5):
    """aevalsrc: a burst of `hz` for `burst_s` at the middle of every
    `every_s` seconds, silence between."""
    return "if(between(mod(t,%g),%g,%g),%g*sin(2*PI*%g*t),0)" % (
        every_s, every_s / 2, every_s / 2 + burst_s, level, hz)


def burst_times(path, every_s, burst_s, rate=16000):
    """Milliseconds by which each burst is heard after its place in the
    train (the middle of each period): the centre of its energy less half
    its length, since a shifted burst is smeared about both ways."""
    x = samples(path, rate)
    offsets = []
    k = 0
    while True:
        place = k * every_s + every_s / 2
        lo, hi = int((place - every_s / 4) * rate), int((place + every_s / 4) * rate)
        if hi > len(x):
            break
        energy = [float(v) * v for v in x[lo:hi]]
        total = sum(energy)
        if total > 0:
            centre = (lo + sum(i * e for i, e in enumerate(energy)) / total) / rate
            offsets.append(1000 * (centre - burst_s / 2 - place))
        else:
            offsets.append(None)
        k += 1
    return offsets


def drift_ms(offsets, every_s, over_s):
    """The steady part of the bursts' offsets: the slope of their least
    squares line, in ms over `over_s` seconds. One burst is smeared a few
    ms either way by the shifter; a sound that loses time moves them all."""
    times = [k * every_s + every_s / 2 for k in range(len(offsets))]
    tm, om = sum(times) / len(times), sum(offsets) / len(offsets)
    spread = sum((t - tm) ** 2 for t in times)
    return over_s * sum((t - tm) * (o - om) for t, o in zip(times, offsets)) / spread


def breaks(path, hz, rate=48000, margin_s=1.0, below_db=-40.0):
    """(breaks a second, worst in dB) in a steady sine of `hz`: a sine obeys
    x[n+1] + x[n-1] = 2 cos(w) x[n], so what is left of that, against the
    sine's own peak, is what does not belong to it. A break is a run of
    residue over `below_db`; runs closer than 1 ms are one break."""
    x = samples(path, rate)
    lo, hi = int(margin_s * rate), len(x) - int(margin_s * rate) - 1
    if hi <= lo:
        return 0.0, -math.inf
    c = 2 * math.cos(2 * math.pi * hz / rate)
    peak = max(abs(v) for v in x[lo:hi])
    limit = peak * 10 ** (below_db / 20)
    count, last, worst = 0, -rate, 0.0
    for i in range(lo, hi):
        r = abs(x[i + 1] + x[i - 1] - c * x[i])
        if r > worst:
            worst = r
        if r > limit:
            if i - last > rate // 1000:
                count += 1
            last = i
    return count / ((hi - lo) / rate), 20 * math.log10(worst / peak) if worst else -math.inf


def stereo(path, rate):
    """The two channels of the first audio track, apart."""
    x = samples(path, rate, channels=2)
    return x[0::2], x[1::2]


def correlation(left, right):
    """The inter-channel correlation: 1 for one source in both channels
    alike, 0 for unrelated channels, -1 for opposite ones."""
    ll = sum(float(a) * a for a in left)
    rr = sum(float(b) * b for b in right)
    lr = sum(float(a) * b for a, b in zip(left, right))
    return lr / math.sqrt(ll * rr) if ll and rr else 0.0


THIRD_OCTAVES = [1000 * 2 ** (k / 3) for k in range(-10, 8)]  # 100 Hz to 5 kHz


def mono_sum_losses(left, right, rate, window=8192, centres=THIRD_OCTAVES):
    """{band centre: dB} by which the mono sum L+R of each third-octave band
    falls short of two channels in phase (the sum of their amplitudes), over
    the average spectrum of `window`-sample blocks. 0 dB where the two carry
    the band together; -3 dB where they are unrelated; bands without sound
    are left out."""
    bin_hz = rate / window
    power = {"l": [0.0] * (window // 2), "r": [0.0] * (window // 2), "m": [0.0] * (window // 2)}
    hann = [0.5 - 0.5 * math.cos(2 * math.pi * i / window) for i in range(window)]
    for start in range(0, min(len(left), len(right)) - window + 1, window):
        blocks = {"l": left[start:start + window], "r": right[start:start + window]}
        blocks["m"] = [a + b for a, b in zip(blocks["l"], blocks["r"])]
        for key, block in blocks.items():
            spectrum = media.fft([v * w for v, w in zip(block, hann)])
            for i in range(window // 2):
                power[key][i] += abs(spectrum[i]) ** 2
    losses = {}
    loudest = max(power["m"]) if power["m"] else 0
    for centre in centres:
        lo, hi = int(centre / 2 ** (1 / 6) / bin_hz), int(centre * 2 ** (1 / 6) / bin_hz) + 1
        pl, pr, pm = (sum(power[k][lo:hi]) for k in ("l", "r", "m"))
        if pm < loudest * 1e-4 * (hi - lo) or not pl or not pr:
            continue
        losses[centre] = 10 * math.log10(pm / (math.sqrt(pl) + math.sqrt(pr)) ** 2)
    return losses


def true_peak(path):
    """The first audio track's true peak in dBTP (ebur128, 4x oversampled)."""
    err = subprocess.run([FFMPEG, "-nostats", "-nostdin", "-i", path, "-vn", "-map", "0:a:0",
                          "-af", "ebur128=peak=true", "-f", "null", "-"], check=True,
                         capture_output=True, text=True, timeout=TIMEOUT).stderr
    tail = err[err.rindex("True peak:"):]
    return float(tail.split("Peak:")[1].split()[0])


def rms(path):
    """The first audio track's RMS level in dBFS, over all its channels."""
    err = subprocess.run([FFMPEG, "-nostats", "-nostdin", "-i", path, "-vn", "-map", "0:a:0",
                          "-af", "astats=measure_overall=RMS_level:measure_perchannel=none",
                          "-f", "null", "-"], check=True, capture_output=True, text=True,
                         timeout=TIMEOUT).stderr
    return float([line for line in err.splitlines() if "RMS level dB" in line][-1].split()[-1])
