// test_mixer.cpp -- the layer's mixer: voices summed, the oldest dropped for a ninth, mute, and
// the soft clipping of loud sums
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gamelib/mixer.h"

namespace {

using Samples = std::vector<std::int16_t>;

Samples mixed(mixer::Mixer &mixer, int frames)
{
    Samples out(static_cast<std::size_t>(frames), 12345);
    mixer.mix(out.data(), frames);
    return out;
}

TEST(Mixer, SoundsPlayFromTheirStartSummedThenFallSilent)
{
    const Samples first = {100, -200, 300}, second = {10, 20, 30, 40, 50};
    mixer::Mixer mixer;
    EXPECT_EQ(mixed(mixer, 2), Samples({0, 0}));
    mixer.start(first.data(), 3);
    EXPECT_EQ(mixed(mixer, 1), Samples({100}));
    mixer.start(second.data(), 5);
    EXPECT_EQ(mixer.playing(), 2);
    EXPECT_EQ(mixed(mixer, 6), Samples({-200 + 10, 300 + 20, 30, 40, 50, 0}));
    EXPECT_EQ(mixer.playing(), 0);
}

TEST(Mixer, ANinthSoundDropsTheOldest)
{
    // Sound n is n throughout, so a sample of the mix says which sounds play.
    std::vector<Samples> sounds;
    for (int n = 1; n <= mixer::VOICES + 2; ++n)
        sounds.emplace_back(100, static_cast<std::int16_t>(n));
    mixer::Mixer mixer;
    int sum = 0;
    for (int n = 1; n <= mixer::VOICES; ++n) {
        mixer.start(sounds[n - 1].data(), 100);
        sum += n;
    }
    EXPECT_EQ(mixed(mixer, 1), Samples({static_cast<std::int16_t>(sum)}));
    for (int n = mixer::VOICES + 1; n <= mixer::VOICES + 2; ++n) {
        mixer.start(sounds[n - 1].data(), 100);
        int oldest = n - mixer::VOICES;
        sum += n - oldest;
        EXPECT_FALSE(mixer.plays(sounds[oldest - 1].data())) << "sound " << n;
        EXPECT_TRUE(mixer.plays(sounds[oldest].data())) << "sound " << n;
        EXPECT_EQ(mixer.playing(), mixer::VOICES);
        EXPECT_EQ(mixed(mixer, 1), Samples({static_cast<std::int16_t>(sum)})) << "sound " << n;
    }
}

TEST(Mixer, MutedItIsSilentWhileTheSoundsGoOn)
{
    Samples ramp;
    for (int i = 1; i <= 8; ++i)
        ramp.push_back(static_cast<std::int16_t>(i * 1000));
    mixer::Mixer mixer;
    mixer.setMuted(true);
    mixer.start(ramp.data(), 8);
    EXPECT_EQ(mixed(mixer, 3), Samples(3, 0));
    EXPECT_EQ(mixer.playing(), 1);
    mixer.setMuted(false);
    EXPECT_EQ(mixed(mixer, 2), Samples({4000, 5000}));
    mixer.setMuted(true);
    EXPECT_EQ(mixed(mixer, 4), Samples(4, 0));
    EXPECT_EQ(mixer.playing(), 0);
}

TEST(Mixer, LoudSumsBendSmoothlyBelowTheLargestSample)
{
    // Up to half the range a sum passes as it is.
    for (std::int32_t sum : {0, 1, -1, 12000, -12000, 16384, -16384})
        EXPECT_EQ(mixer::softClip(sum), sum);
    // Above it, the curve rises all the way, never by more than the sum does, and stays inside
    // the range however many loud sounds are summed; the negative side mirrors it.
    std::int32_t last = mixer::softClip(16384);
    for (std::int32_t sum = 16385; sum <= 8 * 32767; ++sum) {
        std::int32_t bent = mixer::softClip(sum);
        ASSERT_GE(bent, last) << sum;
        ASSERT_LE(bent - last, 1) << sum;
        ASSERT_LT(bent, 32767) << sum;
        ASSERT_EQ(mixer::softClip(-sum), -bent) << sum;
        last = bent;
    }
    // Ten full-scale sounds are not flattened onto the largest sample: the bend still climbs.
    EXPECT_GT(mixer::softClip(10 * 32767), mixer::softClip(5 * 32767));
}

}  // namespace
