#!/usr/bin/python3
"""make_sounds.py -- synthesises the eight sounds into sounds/ and their pictures into docs/sounds/.

Run from anywhere with Python 3; it needs nothing beyond the standard library:
    python3 tools/make_sounds.py [ROOT]
ROOT (the repository by default) gets sounds/*.wav and docs/sounds/*.png. Every sound draws its
noise from a random generator of its own with a fixed seed, so every run writes the same bytes.
The pictures show each sound's waveform over its spectrogram, the way one looks at the pictures.
"""

import cmath
import math
import os
import random
import struct
import sys
import wave
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
RATE = 22050
FULL = 32767
NYQUIST = RATE / 2

# ---------------------------------------------------------------- building blocks


def samples(seconds):
    return int(round(seconds * RATE))


def dbfs(level):
    return 10 ** (level / 20.0)


def lowpass(signal, cutoff):
    """A one-pole low-pass; cutoff is a frequency in Hz, or a list of them, one a sample."""
    out = []
    y = 0.0
    for i, x in enumerate(signal):
        fc = cutoff[i] if isinstance(cutoff, list) else cutoff
        a = 1.0 - math.exp(-2.0 * math.pi * fc / RATE)
        y += a * (x - y)
        out.append(y)
    return out


def noise(n, seed):
    rng = random.Random(seed)
    return [rng.uniform(-1.0, 1.0) for _ in range(n)]


def sweep(n, freq):
    """The phase of a tone whose frequency in Hz is freq(t), accumulated so a sweep has no jumps."""
    phase = 0.0
    out = []
    for i in range(n):
        out.append(phase)
        phase += 2.0 * math.pi * freq(i / RATE) / RATE
    return out


def decay(n, tau):
    return [math.exp(-i / RATE / tau) for i in range(n)]


def soft_square(phase, freq):
    """A square wave from its odd harmonics below 4 kHz, each further softened: a mellow buzz
    with no edge sharp enough to ring."""
    total = 0.0
    k = 1
    while k * freq < 4000.0:
        total += math.sin(k * phase) / (k * k ** 0.5)
        k += 2
    return total


def triangle(phase, freq):
    """A triangle wave from its odd harmonics below 4 kHz: a soft, hollow tone."""
    total = 0.0
    k = 1
    while k * freq < 4000.0:
        total += (-1) ** (k // 2) * math.sin(k * phase) / (k * k)
        k += 2
    return 8.0 / math.pi ** 2 * total


def add(*signals):
    n = max(len(s) for s in signals)
    return [sum(s[i] for s in signals if i < len(s)) for i in range(n)]


def scale(signal, gain):
    """The signal times a number, or sample by sample times a list such as an envelope."""
    if isinstance(gain, list):
        return [x * g for x, g in zip(signal, gain)]
    return [x * gain for x in signal]


def limit(signal, drive):
    """Drives the signal into a soft limit, so a sound's body stands nearer its first peak."""
    top = max(abs(x) for x in signal)
    return [math.tanh(drive * x / top) for x in signal]


def finish(signal, peak_dbfs, attack=0.002, release=0.015):
    """Raised-cosine edges so the sound starts and ends on silence with no click, then the whole
    scaled to its peak level."""
    n = len(signal)
    a, r = max(1, samples(attack)), max(1, samples(release))
    out = list(signal)
    for i in range(min(a, n)):
        out[i] *= 0.5 - 0.5 * math.cos(math.pi * i / a)
    for j in range(min(r, n)):
        out[n - 1 - j] *= 0.5 - 0.5 * math.cos(math.pi * j / r)
    top = max(abs(x) for x in out)
    gain = dbfs(peak_dbfs) / top
    return [x * gain for x in out]


# ---------------------------------------------------------------- the sounds


def shot():
    """The player's shot: a short crack of bright noise over a thump falling from 350 to 90 Hz."""
    n = samples(0.32)
    body = [math.sin(p) for p in sweep(n, lambda t: 90.0 + 260.0 * math.exp(-t / 0.035))]
    body = scale(body, decay(n, 0.08))
    crack = lowpass(lowpass(noise(n, 101), 3000.0), 3000.0)
    crack = scale(crack, decay(n, 0.025))
    return finish(limit(add(scale(body, 0.8), scale(crack, 2.4)), 2.0), -10.0)


def enemy_shot():
    """An enemy's shot: lower and harder, a driven thump from 240 to 70 Hz and darker noise."""
    n = samples(0.40)
    body = [math.sin(p) for p in sweep(n, lambda t: 70.0 + 170.0 * math.exp(-t / 0.05))]
    body = [math.tanh(2.5 * x) for x in scale(body, decay(n, 0.09))]
    blast = lowpass(lowpass(noise(n, 202), 1500.0), 1500.0)
    blast = scale(blast, decay(n, 0.03))
    return finish(limit(add(scale(body, 0.7), scale(blast, 3.0)), 2.0), -11.0)


def explosion():
    """A vehicle hit and exploding: noise whose low-pass closes from 2.5 kHz to 250 Hz as it dies,
    a boom falling from 70 to 38 Hz under it, and crackle of sparse debris."""
    n = samples(0.95)
    closing = [250.0 + 2250.0 * math.exp(-i / RATE / 0.15) for i in range(n)]
    roar = lowpass(lowpass(noise(n, 303), closing), closing)
    roar = scale(roar, decay(n, 0.28))
    boom = [math.sin(p) for p in sweep(n, lambda t: 38.0 + 32.0 * math.exp(-t / 0.12))]
    boom = scale(boom, decay(n, 0.3))
    rng = random.Random(304)
    debris = [rng.uniform(-1.0, 1.0) if rng.random() < 0.02 * math.exp(-i / RATE / 0.15) else 0.0
              for i in range(n)]
    debris = lowpass(lowpass(debris, 1800.0), 1800.0)
    mix = add(scale(roar, 3.0), scale(boom, 0.6), scale(debris, 3.0))
    return finish(limit(mix, 2.5), -9.0, attack=0.004, release=0.05)


def note(freq, seconds, voice, tau, release=0.03, bend=lambda t: 1.0):
    """One note: a quick rise, an exponential fall, and a short release to silence; bend(t)
    scales its pitch over time."""
    n = samples(seconds)
    phases = sweep(n, lambda t: freq * bend(t))
    a, r = samples(0.006), samples(release)
    out = []
    for i, p in enumerate(phases):
        env = math.exp(-i / RATE / tau)
        if i < a:
            env *= 0.5 - 0.5 * math.cos(math.pi * i / a)
        if i >= n - r:
            env *= 0.5 - 0.5 * math.cos(math.pi * (n - 1 - i) / r)
        out.append(env * voice(p, freq))
    return out


def sequence(notes):
    """Notes one after another; each is (frequency, length, voice, decay time)."""
    out = []
    for freq, seconds, voice, tau in notes:
        out += note(freq, seconds, voice, tau)
    return out


def chime(phase, freq):
    return triangle(phase, freq) + 0.25 * math.sin(2.0 * phase)


def lead(phase, freq):
    return 0.6 * soft_square(phase, freq) + 0.5 * triangle(phase, freq)


def mournful(phase, freq):
    return triangle(phase, freq) + 0.3 * soft_square(phase, freq)


def level():
    """A level starts: two chimes, A4 then E5 a fifth above."""
    tune = sequence([(440.0, 0.13, chime, 0.12), (659.26, 0.47, chime, 0.18)])
    return finish(tune, -11.0, release=0.03)


def win():
    """The win banner: C5 E5 G5 quickly up, then C6 held over a C4 triangle."""
    tune = sequence([(523.25, 0.11, lead, 0.2), (659.26, 0.11, lead, 0.2),
                     (783.99, 0.11, lead, 0.2), (1046.5, 0.92, lead, 0.45)])
    bass = [0.0] * samples(0.33) + note(261.63, 0.92, triangle, 0.5)
    return finish(add(tune, scale(bass, 0.5)), -12.0, release=0.05)


def lose():
    """The loss banner: G4 F4 Eb4 slowly down, then C4 held, sagging a little in pitch."""
    steps = sequence([(392.0, 0.2, mournful, 0.3), (349.23, 0.2, mournful, 0.3),
                      (311.13, 0.2, mournful, 0.3)])

    def sag(t):
        """Three per cent flat by the end, with a slow vibrato."""
        return (1.0 - 0.03 * t / 0.9) * (1.0 + 0.006 * math.sin(2.0 * math.pi * 5.0 * t))

    last = note(261.63, 0.9, mournful, 0.5, release=0.08, bend=sag)
    return finish(steps + last, -12.0)


def click(start, end, seed):
    """A short tick: a sine swept from start to end Hz in 45 ms with a breath of noise."""
    n = samples(0.045)
    tone = [math.sin(p) for p in sweep(n, lambda t: start + (end - start) * t / 0.045)]
    tone = scale(tone, decay(n, 0.009))
    tick = scale(lowpass(noise(n, seed), 2500.0), decay(n, 0.003))
    return finish(add(tone, scale(tick, 0.8)), -12.0, attack=0.001, release=0.005)


SOUNDS = (
    ("shot", shot),
    ("enemy_shot", enemy_shot),
    ("explosion", explosion),
    ("level", level),
    ("win", win),
    ("lose", lose),
    ("faster", lambda: click(1300.0, 1900.0, 707)),
    ("slower", lambda: click(1000.0, 650.0, 808)),
)

# ---------------------------------------------------------------- writing


def write_wav(path, signal):
    frames = b"".join(struct.pack("<h", max(-FULL, min(FULL, int(round(x * FULL)))))
                      for x in signal)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)


def fft(values):
    """An iterative radix-2 FFT of a list whose length is a power of two."""
    n = len(values)
    bits = n.bit_length() - 1
    out = [values[int(format(i, "0%db" % bits)[::-1], 2)] for i in range(n)]
    size = 2
    while size <= n:
        step = cmath.exp(-2j * math.pi / size)
        half = size // 2
        twiddles = [step ** k for k in range(half)]
        for start in range(0, n, size):
            for k in range(half):
                even, odd = out[start + k], out[start + k + half] * twiddles[k]
                out[start + k], out[start + k + half] = even + odd, even - odd
        size *= 2
    return out


WIDTH = 640
WAVE_H = 128
SPEC_BINS = 128  # a 256-point transform: 86 Hz a bin, each bin two pixels high
SPEC_H = 2 * SPEC_BINS
GAP = 4
HEIGHT = WAVE_H + GAP + SPEC_H
WINDOW = [0.5 - 0.5 * math.cos(2 * math.pi * i / (2 * SPEC_BINS)) for i in range(2 * SPEC_BINS)]


def heat(level):
    """Black through purple and orange to pale yellow for 0..1."""
    stops = ((0.0, (8, 8, 16)), (0.35, (90, 20, 110)), (0.7, (235, 110, 30)),
             (1.0, (255, 245, 180)))
    for (l0, c0), (l1, c1) in zip(stops, stops[1:]):
        if level <= l1:
            k = (level - l0) / (l1 - l0)
            return tuple(int(round(a + (b - a) * k)) for a, b in zip(c0, c1))
    return stops[-1][1]


def picture(signal):
    """Rows of RGB pixels: the waveform above, with guides at -9 and -12 dBFS, and the
    spectrogram below, 0 Hz at the foot, with a line at every kHz and a brighter one at 4 kHz;
    faint columns mark every 100 ms."""
    n = len(signal)
    rows = [[(20, 22, 30)] * WIDTH for _ in range(HEIGHT)]
    for y in range(WAVE_H, WAVE_H + GAP):
        rows[y] = [(0, 0, 0)] * WIDTH
    mid = WAVE_H // 2
    for level, colour in ((-9.0, (60, 90, 60)), (-12.0, (90, 60, 60))):
        off = int(round(dbfs(level) * (mid - 1)))
        for x in range(WIDTH):
            rows[mid - off][x] = rows[mid + off][x] = colour
    for x in range(WIDTH):
        lo, hi = n * x // WIDTH, max(n * x // WIDTH + 1, n * (x + 1) // WIDTH)
        chunk = signal[lo:hi]
        top = int(round(mid - max(chunk) * (mid - 1)))
        bottom = int(round(mid - min(chunk) * (mid - 1)))
        for y in range(top, bottom + 1):
            rows[y][x] = (120, 200, 255)
    floor = -90.0
    for x in range(WIDTH):
        centre = (2 * x + 1) * n // (2 * WIDTH)
        first = centre - SPEC_BINS
        frame = [signal[first + i] * WINDOW[i] if 0 <= first + i < n else 0.0
                 for i in range(2 * SPEC_BINS)]
        spectrum = fft(frame)
        for b in range(SPEC_BINS):
            db = 20.0 * math.log10(abs(spectrum[b]) / SPEC_BINS * 2.0 + 1e-9)
            colour = heat(min(1.0, max(0.0, (db - floor) / -floor)))
            y = HEIGHT - 1 - 2 * b
            rows[y][x] = rows[y - 1][x] = colour
    for khz in range(1, int(NYQUIST // 1000) + 1):
        y = HEIGHT - 1 - int(round(khz * 1000.0 / NYQUIST * SPEC_H))
        colour = (200, 200, 200) if khz == 4 else (70, 70, 80)
        for x in range(0, WIDTH, 1 if khz == 4 else 3):
            rows[y][x] = colour
    for tenth in range(1, int(n / RATE * 10) + 1):
        x = int(round(tenth / 10.0 * RATE * WIDTH / n))
        for y in range(0, HEIGHT, 3):
            if x < WIDTH and rows[y][x] == (20, 22, 30):
                rows[y][x] = (60, 62, 72)
    return rows


def write_png(path, rows):
    def chunk(kind, data):
        crc = zlib.crc32(kind + data)
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc)

    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                  + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else ROOT
    sounds, docs = os.path.join(root, "sounds"), os.path.join(root, "docs", "sounds")
    os.makedirs(sounds, exist_ok=True)
    os.makedirs(docs, exist_ok=True)
    for name, make in SOUNDS:
        signal = make()
        write_wav(os.path.join(sounds, name + ".wav"), signal)
        write_png(os.path.join(docs, name + ".png"), picture(signal))


if __name__ == "__main__":
    main()
