"""The dominant frequency of a media file's audio: decoded by ffmpeg to mono
PCM through a pipe, then measured with numpy when it is there, else in plain
Python (zero crossings for a first guess, then the peak of a fine Goertzel
scan around it)."""

import array
import math
import subprocess

RATE = 8000  # plenty for tones below 2 kHz, and few samples for plain Python


def decode(ffmpeg, path, rate=RATE):
    out = subprocess.run([ffmpeg, "-v", "error", "-nostdin", "-i", path, "-vn", "-ac", "1",
                          "-ar", str(rate), "-f", "s16le", "-acodec", "pcm_s16le", "-"],
                         stdout=subprocess.PIPE, check=True, timeout=120).stdout
    samples = array.array("h")
    samples.frombytes(out[:len(out) // 2 * 2])
    return samples


def steady_part(samples, rate=RATE, margin=0.5):
    """The samples where the tone sounds (blocks above a fifth of the loudest),
    less a margin at each end for onsets, delays and fades."""
    block = rate // 10
    rms = [math.sqrt(sum(s * s for s in samples[i:i + block]) / block)
           for i in range(0, len(samples) - block + 1, block)]
    if not rms or max(rms) == 0:
        return samples[:0]
    loud = [i for i, r in enumerate(rms) if r > max(rms) / 5]
    start = loud[0] * block + int(margin * rate)
    end = (loud[-1] + 1) * block - int(margin * rate)
    return samples[start:end] if end > start else samples[:0]


def _goertzel_power(samples, freq, rate):
    coeff = 2 * math.cos(2 * math.pi * freq / rate)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + coeff * s1 - s2, s1
    return s1 * s1 + s2 * s2 - coeff * s1 * s2


def _zero_crossing_freq(samples, rate):
    ups = []
    for i in range(1, len(samples)):
        a, b = samples[i - 1], samples[i]
        if a < 0 <= b:
            ups.append(i - 1 + a / (a - b))
    if len(ups) < 2:
        return 0.0
    return (len(ups) - 1) * rate / (ups[-1] - ups[0])


def dominant_frequency(samples, rate=RATE):
    try:
        import numpy
    except ImportError:
        numpy = None
    if numpy is not None:
        x = numpy.asarray(samples, dtype=float)
        x = (x - x.mean()) * numpy.hanning(len(x))
        n = 1 << (len(x) * 8 - 1).bit_length()  # zero padding: finer bins
        magnitudes = numpy.abs(numpy.fft.rfft(x, n))
        k = int(numpy.argmax(magnitudes[1:-1])) + 1
        a, b, c = numpy.log(magnitudes[k - 1:k + 2] + 1e-12)
        return (k + 0.5 * (a - c) / (a - 2 * b + c)) * rate / n
    guess = _zero_crossing_freq(samples, rate)
    if guess <= 0:
        return 0.0
    # Peak of the power around the guess, then a parabola through the top.
    step = 0.05
    freqs = [guess - 3 + i * step for i in range(int(6 / step) + 1)]
    powers = [_goertzel_power(samples, f, rate) for f in freqs]
    k = max(range(1, len(freqs) - 1), key=lambda i: powers[i])
    a, b, c = (math.log(p + 1e-12) for p in powers[k - 1:k + 2])
    den = a - 2 * b + c
    return freqs[k] + (0.5 * (a - c) / den * step if den else 0.0)


def cents(f, reference):
    return 1200 * math.log2(f / reference)
