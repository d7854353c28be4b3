"""find_sound.py -- where a sound's samples lie in a capture of the game's output, by correlation

Usage: find_sound.py CAPTURE SOUND. CAPTURE holds raw 16-bit mono samples as SDL's disk audio
driver writes them; SOUND is a WAV file of the game at the capture's rate. Prints the largest
normalised correlation of the sound with any stretch of the capture, where it lies, and the
largest sample of the capture. A stretch much quieter than the sound counts as quiet as it is,
so that silence matches nothing.
"""
import sys
import wave

import numpy


def samples_of(path):
    with wave.open(path) as sound:
        return numpy.frombuffer(sound.readframes(sound.getnframes()), dtype="<i2"), \
            sound.getframerate()


def main():
    capture = numpy.fromfile(sys.argv[1], dtype="<i2").astype(float)
    sound, rate = samples_of(sys.argv[2])
    sound = sound.astype(float)
    if len(capture) < len(sound):
        print(f"correlation 0.000 at 0.000 s; largest sample {int(abs(capture).max(initial=0))}"
              f" (the capture holds {len(capture)} samples, fewer than the sound)")
        return
    size = 1 << (len(capture) + len(sound)).bit_length()
    products = numpy.fft.irfft(numpy.fft.rfft(capture, size) *
                               numpy.conj(numpy.fft.rfft(sound, size)), size)
    products = products[:len(capture) - len(sound) + 1]
    energy = numpy.concatenate(([0.0], numpy.cumsum(capture ** 2)))
    stretch = numpy.sqrt(numpy.maximum(energy[len(sound):] - energy[:-len(sound)], 0))
    norm = numpy.sqrt((sound ** 2).sum())
    correlation = products / (numpy.maximum(stretch, norm / 4) * norm)
    at = int(correlation.argmax())
    print(f"correlation {correlation[at]:.3f} at {at / rate:.3f} s; "
          f"largest sample {int(abs(capture).max())}")


main()
