// mixer.cpp -- the layer's mixer: voices, the oldest dropped for a ninth, and soft clipping
#include "gamelib/mixer.h"

namespace mixer {

namespace {

constexpr std::int32_t KNEE = 16384;         // below it a sum passes unchanged
constexpr std::int32_t ROOM = 32767 - KNEE;  // what is left above the knee

}  // namespace

// Above the knee, t / (t + ROOM) leaves it with slope 1 and nears ROOM without reaching it.
std::int16_t softClip(std::int32_t sum)
{
    std::int32_t size = sum < 0 ? -sum : sum;
    if (size > KNEE) {
        std::int64_t over = size - KNEE;
        size = KNEE + static_cast<std::int32_t>(ROOM * over / (over + ROOM));
    }
    return static_cast<std::int16_t>(sum < 0 ? -size : size);
}

void Mixer::start(const std::int16_t *samples, int count)
{
    if (samples == nullptr || count <= 0)
        return;
    Voice *chosen = &voices[0];
    for (Voice &voice : voices) {
        if (voice.samples == nullptr) {
            chosen = &voice;
            break;
        }
        if (voice.started < chosen->started)
            chosen = &voice;
    }
    *chosen = Voice{samples, count, 0, ++starts};
}

void Mixer::mix(std::int16_t *out, int frames)
{
    for (int i = 0; i < frames; ++i) {
        std::int32_t sum = 0;
        for (Voice &voice : voices) {
            if (voice.samples == nullptr)
                continue;
            sum += voice.samples[voice.at];
            if (++voice.at == voice.count)
                voice = Voice();
        }
        out[i] = muted ? 0 : softClip(sum);
    }
}

int Mixer::playing() const
{
    int count = 0;
    for (const Voice &voice : voices)
        count += voice.samples != nullptr;
    return count;
}

bool Mixer::plays(const std::int16_t *samples) const
{
    for (const Voice &voice : voices)
        if (voice.samples == samples)
            return true;
    return false;
}

}  // namespace mixer
