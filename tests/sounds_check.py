# sounds_check.py -- the shipped sounds: their format, lengths, levels, edges, spectra and tunes
"""Usage: sounds_check.py SOURCE_DIR

Reads SOURCE_DIR/sounds/ as the game ships it. Every sound must play in the game's mixer as it is
(16-bit mono PCM at 22,050 Hz), be short, peak where ten at once stay near full scale, start and
end on silence (no click), and keep its energy mostly below 4 kHz, so that nothing is shrill."""
import cmath
import math
import os
import struct
import sys
import unittest
import wave

RATE = 22050
FULL = 32768.0

# Each sound, and whether it must last under a second: only the banners' tunes may run longer.
SOUNDS = {
    "shot": True, "enemy_shot": True, "explosion": True, "level": True,
    "win": False, "lose": False, "faster": True, "slower": True,
}
PEAK_DBFS = (-12.5, -8.5)  # around -9 to -12 dBFS
EDGE = 0.002               # the first and last sample within 0.2 % of full scale (-54 dBFS)
BELOW_4K = 0.95            # the share of energy below 4 kHz
TOTAL_BYTES = 400_000


def fft(values):
    n = len(values)
    if n == 1:
        return list(values)
    even, odd = fft(values[0::2]), fft(values[1::2])
    turns = [cmath.exp(-2j * math.pi * k / n) * odd[k] for k in range(n // 2)]
    return [even[k] + turns[k] for k in range(n // 2)] + [even[k] - turns[k] for k in range(n // 2)]


def power(signal):
    """The power spectrum of the signal, zero-padded to a power of two, and Hz a bin."""
    size = 1
    while size < len(signal):
        size *= 2
    spectrum = fft(list(signal) + [0.0] * (size - len(signal)))
    return [abs(c) ** 2 for c in spectrum[:size // 2]], RATE / size


def strongest(signal):
    """The frequency in Hz that carries the most power in a Hann-windowed stretch."""
    n = len(signal)
    window = [x * (0.5 - 0.5 * math.cos(2 * math.pi * i / n)) for i, x in enumerate(signal)]
    bins, step = power(window)
    return max(range(1, len(bins)), key=lambda b: bins[b]) * step


def read(path):
    with wave.open(path, "rb") as sound:
        shape = (sound.getnchannels(), sound.getsampwidth(), sound.getframerate())
        frames = sound.readframes(sound.getnframes())
    return shape, [v / FULL for v in struct.unpack("<%dh" % (len(frames) // 2), frames)]


class Sounds(unittest.TestCase):
    folder = None

    def load(self, name):
        return read(os.path.join(self.folder, name + ".wav"))

    def test_the_folder_holds_the_set(self):
        self.assertEqual(sorted(os.listdir(self.folder)), sorted(n + ".wav" for n in SOUNDS))
        total = sum(os.path.getsize(os.path.join(self.folder, n)) for n in os.listdir(self.folder))
        self.assertLess(total, TOTAL_BYTES, "the sounds take %d bytes" % total)

    def test_each_sound(self):
        for name, short in SOUNDS.items():
            with self.subTest(sound=name):
                shape, signal = self.load(name)
                self.assertEqual(shape, (1, 2, RATE), "not 16-bit mono at %d Hz" % RATE)
                seconds = len(signal) / RATE
                self.assertGreater(seconds, 0.0)
                if short:
                    self.assertLess(seconds, 1.0)
                peak = 20 * math.log10(max(abs(x) for x in signal))
                self.assertTrue(PEAK_DBFS[0] <= peak <= PEAK_DBFS[1], "peak %.1f dBFS" % peak)
                self.assertLessEqual(abs(signal[0]), EDGE, "starts on %.3f" % signal[0])
                self.assertLessEqual(abs(signal[-1]), EDGE, "ends on %.3f" % signal[-1])
                bins, step = power(signal)
                low = sum(bins[:int(4000 / step)]) / sum(bins)
                self.assertGreaterEqual(low, BELOW_4K, "%.3f of the energy below 4 kHz" % low)

    def test_an_enemy_shot_sounds_lower_than_the_players(self):
        def centre(name):
            bins, step = power(self.load(name)[1])
            return sum(b * step * p for b, p in enumerate(bins)) / sum(bins)

        self.assertLess(centre("enemy_shot"), 0.75 * centre("shot"))

    def test_the_tunes_go_their_way(self):
        # (sound, whether its last note is above its first)
        for name, rising in (("level", True), ("win", True), ("lose", False)):
            with self.subTest(sound=name):
                signal = self.load(name)[1]
                first, last = strongest(signal[:2048]), strongest(signal[-8192:])
                heard = "%.0f Hz then %.0f Hz" % (first, last)
                if rising:
                    self.assertGreater(last, 1.1 * first, heard)
                else:
                    self.assertLess(last, first / 1.1, heard)

if __name__ == "__main__":
    Sounds.folder = os.path.join(sys.argv[1], "sounds")
    unittest.main(argv=sys.argv[:1], verbosity=2)
