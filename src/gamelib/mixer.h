// mixer.h -- the layer's mixer: up to eight sounds at once into one stream, softly clipped
#pragma once

#include <cstdint>

namespace mixer {

constexpr int RATE = 22050;  // samples a second, of the stream and of every sound
constexpr int VOICES = 8;

class Mixer {
public:
    // Starts a sound at its first sample; with every voice busy, the sound started longest ago
    // is dropped for it. The samples stay the caller's, and must last while it plays.
    void start(const std::int16_t *samples, int count);
    // The next frames of the stream. Muted, the stream is silence while the sounds go on unheard.
    void mix(std::int16_t *out, int frames);
    void setMuted(bool on) { muted = on; }
    bool isMuted() const { return muted; }
    // The sounds playing, and whether a sound with these samples is one of them.
    int playing() const;
    bool plays(const std::int16_t *samples) const;

private:
    struct Voice {
        const std::int16_t *samples = nullptr;  // null: the voice is free
        int count = 0;
        int at = 0;
        unsigned long started = 0;
    };
    Voice voices[VOICES];
    unsigned long starts = 0;
    bool muted = false;
};

// Brings a sum of samples into the 16-bit range: unchanged up to half the range, then bent
// smoothly towards the largest sample, so that many loud sounds at once do not clip harshly.
std::int16_t softClip(std::int32_t sum);

}  // namespace mixer
