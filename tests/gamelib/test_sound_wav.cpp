// test_sound_wav.cpp -- the sound files' reader: what it takes and how, and every refusal's reason
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gamelib/sound_wav.h"

namespace {

using Samples = std::vector<std::int16_t>;

// Writes the low byte first, the byte order of RIFF's numbers: le(1000, 4) gives E8 03 00 00. Bits
// above the given size are dropped, and size must not exceed 4, the width of value.
std::string le(std::uint32_t value, int size)
{
    std::string bytes;
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
}

// The size field states the body's own length and leaves out the pad byte: "abc" is stated as 3
// but takes 4 + 4 + 3 + 1 = 12 bytes. A reader has to step over the pad to find the next chunk.
std::string chunk(const std::string &id, const std::string &body)
{
    // Padded to an even size.
    return id + le(static_cast<std::uint32_t>(body.size()), 4) + body +
           std::string(body.size() % 2, '\0');
}

// Builds the 16-byte body of a fmt chunk, with the two derived fields consistent: mono 16-bit at
// 22050 Hz gives a block of 2 bytes and 44100 bytes a second. Wrong values passed in therefore
// stay the only fault of a file.
std::string format(int pcm, int channels, std::uint32_t rate, int bits)
{
    int block = channels * bits / 8;
    return le(pcm, 2) + le(channels, 2) + le(rate, 4) + le(rate * block, 4) + le(block, 2) +
           le(bits, 2);
}

// Samples go out in two's complement, low byte first, so -2 becomes FE FF.
std::string data(const Samples &samples)
{
    std::string bytes;
    for (std::int16_t sample : samples)
        bytes += le(static_cast<std::uint16_t>(sample), 2);
    return bytes;
}

std::string riff(const std::string &chunks)
{
    // The stated size counts "WAVE" and the chunks but not the 8 bytes before them. A file of two
    // samples has 24 bytes of fmt chunk and 12 of data chunk, so it states 40 and is 48 bytes
    // long.
    return "RIFF" + le(static_cast<std::uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

// A file of the game's own kind: the format, the samples.
std::string wavFile(const Samples &samples, std::uint32_t rate = 22050)
{
    return riff(chunk("fmt ", format(1, 1, rate, 16)) + chunk("data", data(samples)));
}

TEST(SoundWav, TheGamesKindIsReadSampleForSample)
{
    // Both ends of the 16-bit range are here, and the odd count would show a last sample lost at
    // the rate that needs no halving.
    const Samples samples = {0, 1, -1, 32767, -32768, 1234, -4321};
    struct Case {
        const char *what;
        std::string bytes;
        Samples expected;
    };
    // In the halved case, two samples of -32768 must average to -32768, though their sum does not
    // fit in 16 bits, and 7 and 8 give 7, the half dropped. The LIST chunk of 3 bytes ahead of fmt
    // is found wrong at once by a reader that forgets the pad byte.
    const Case cases[] = {
        {"22,050 Hz", wavFile(samples), samples},
        // Halved: each pair averaged, a last sample alone dropped.
        {"44,100 Hz", wavFile({100, 300, -32768, -32768, 7, 8, 5}, 44100), {200, -32768, 7}},
        {"other chunks around, one of an odd size",
         riff(chunk("LIST", "abc") + chunk("fmt ", format(1, 1, 22050, 16)) +
              chunk("fact", le(7, 4)) + chunk("data", data(samples)) + chunk("LIST", "x")),
         samples},
        {"a longer fmt chunk",
         riff(chunk("fmt ", format(1, 1, 22050, 16) + le(0, 2)) + chunk("data", data(samples))),
         samples},
    };
    for (const Case &c : cases) {
        Samples read;
        std::string reason;
        EXPECT_TRUE(wav::decode(c.bytes, read, reason)) << c.what << ": " << reason;
        EXPECT_EQ(read, c.expected) << c.what;
    }
}

// Both numbers leave out the first 8 bytes of the file. For the 48-byte good file the claim is 40;
// two bytes more make the held count 42, two fewer make it 38.
std::string claims(std::size_t claimed, std::size_t held)
{
    return "its RIFF header claims " + std::to_string(claimed) + " bytes, but the file holds " +
           std::to_string(held);
}

TEST(SoundWav, AnythingElseIsRefusedWithItsReason)
{
    const Samples two = {1, 2};
    const std::string good = wavFile(two);
    const std::string fmt = chunk("fmt ", format(1, 1, 22050, 16));
    // The most bytes of data a sound may hold at each rate: the same length in seconds.
    const std::uint32_t longest = wav::MAX_SECONDS * 44100 * 2;
    // At two bytes a sample, 10 seconds come to 441000 bytes here and to 882000 at 44100 Hz.
    const std::uint32_t longestSlower = wav::MAX_SECONDS * 22050 * 2;
    const std::string fasterFmt = chunk("fmt ", format(1, 1, 44100, 16));
    struct Case {
        std::string bytes;
        std::string reason;
    };
    // Files built with riff() state their true size, so the reader gets past that check to the
    // fault meant. A data chunk that claims 1000 bytes is spelled out by hand because chunk()
    // would write the real size. The offset 36 is the 12-byte RIFF header plus the 24-byte fmt
    // chunk. An id with control characters is reported by its offset instead of its name.
    const Case cases[] = {
        {"", "not a WAV file"},
        {"RIFF" + le(4, 4) + "AVI ", "not a WAV file"},
        {"OggS" + good.substr(4), "not a WAV file"},
        {good + "xx", claims(good.size() - 8, good.size() - 6)},
        {good.substr(0, good.size() - 2), claims(good.size() - 8, good.size() - 10)},
        {riff(chunk("fmt ", format(3, 1, 22050, 16)) + chunk("data", data(two))),
         "it is not plain PCM (format 3)"},
        {riff(chunk("fmt ", format(1, 2, 22050, 16)) + chunk("data", data(two))),
         "it has 2 channels; the game plays mono sounds"},
        {riff(chunk("fmt ", format(1, 1, 22050, 8)) + chunk("data", data(two))),
         "it has 8-bit samples; the game plays 16-bit sounds"},
        {riff(chunk("fmt ", format(1, 1, 48000, 16)) + chunk("data", data(two))),
         "its rate is 48000 Hz; the game plays 22050 or 44100 Hz"},
        {riff(chunk("fmt ", format(1, 1, 22050, 16).substr(0, 12) + le(4, 2) + le(16, 2)) +
              chunk("data", data(two))),
         "its fmt chunk does not agree with itself (bytes a second, bytes a sample)"},
        {riff(chunk("fmt ", "short") + chunk("data", data(two))),
         "its fmt chunk is 5 bytes, too short"},
        {riff(fmt + fmt + chunk("data", data(two))), "it has two fmt chunks"},
        {riff(chunk("data", data(two)) + fmt), "its data comes before its fmt chunk"},
        {riff(fmt), "it has no data chunk"},
        {riff(chunk("LIST", "ab")), "it has no fmt chunk"},
        {riff(fmt + chunk("data", "")), "its data holds 0 bytes, no whole samples"},
        {riff(fmt + chunk("data", "abc")), "its data holds 3 bytes, no whole samples"},
        {riff(fmt + "data" + le(1000, 4) + "ab"),
         "its data chunk claims 1000 bytes, more than the file holds"},
        {riff(fmt + "dat"), "the file is cut short inside a chunk's header, 36 bytes in"},
        {riff(fmt + "d\ta\n" + le(100, 4)), "the chunk 36 bytes in claims 100 bytes, more than "
                                            "the file holds"},
        {riff(fasterFmt + chunk("data", std::string(longest + 2, 'a'))),
         "it lasts longer than 10 seconds, far longer than any sound of the game"},
        {riff(fmt + chunk("data", std::string(longestSlower + 2, 'a'))),
         "it lasts longer than 10 seconds, far longer than any sound of the game"},
        // One sample at the faster rate halves to none.
        {riff(fasterFmt + chunk("data", data({5}))),
         "its one sample at 44100 Hz makes none at 22050 Hz: there is no sound in it"},
    };
    for (const Case &c : cases) {
        Samples read;
        std::string reason;
        EXPECT_FALSE(wav::decode(c.bytes, read, reason)) << c.reason;
        // The whole text is compared, so rewording a refusal in the reader means changing it here
        // too.
        EXPECT_EQ(reason, c.reason);
    }
    // The longest sound taken, at either rate, and the shortest.
    const struct {
        std::string bytes;
        // The count after decoding: 882000 bytes at 44100 Hz are 441000 samples, halved to 220500,
        // and 441000 bytes at 22050 Hz are 220500 samples as they stand.
        std::size_t samples;
    } taken[] = {
        {riff(fasterFmt + chunk("data", std::string(longest, 'a'))), longest / 4},
        {riff(fmt + chunk("data", std::string(longestSlower, 'a'))), longestSlower / 2},
        {riff(fasterFmt + chunk("data", data({5, 7}))), 1},
    };
    for (const auto &t : taken) {
        Samples read;
        std::string reason;
        EXPECT_TRUE(wav::decode(t.bytes, read, reason)) << reason;
        EXPECT_EQ(read.size(), t.samples);
    }
}

// Each test runs in a process of its own, maybe beside the others: files of its own.
const std::string FOLDER = "test_sound_wav-" + std::to_string(getpid());

TEST(SoundWav, AFileThatCannotBeHadNamesItselfAndWhy)
{
    // Fails if the folder already exists, and stops the test before it writes into a folder it did
    // not make.
    ASSERT_EQ(mkdir(FOLDER.c_str(), 0755), 0);
    const std::string good = FOLDER + "/good.wav", broken = FOLDER + "/broken.wav";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before load reads it.
    std::ofstream(good, std::ios::binary) << wavFile({5, -5});
    std::ofstream(broken, std::ios::binary) << "RIFF";
    struct Case {
        std::string file;
        std::string error;
    };
    const Case cases[] = {
        {FOLDER + "/missing.wav", "Cannot load sound \"" + FOLDER +
                                      "/missing.wav\": there is no such file (the game reads "
                                      "its sounds from the sounds folder in the folder it "
                                      "is started in)"},
        {FOLDER, "Cannot load sound \"" + FOLDER + "\": it is a folder, not a sound file"},
        {broken, "Cannot load sound \"" + broken + "\": not a WAV file"},
    };
    // Failures in this loop are recorded without leaving the test, so the remaining cases and the
    // removal of the files below still run.
    for (const Case &c : cases) {
        try {
            wav::load(c.file);
            ADD_FAILURE() << c.file << " was read";
        } catch (const CL_Error &error) {
            EXPECT_EQ(error.message, c.error);
        }
    }
    EXPECT_EQ(wav::load(good), Samples({5, -5}));
    std::remove(good.c_str());
    std::remove(broken.c_str());
    // Comes last because rmdir removes only an empty folder.
    rmdir(FOLDER.c_str());
}

}  // namespace
