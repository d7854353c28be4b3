// fuzz_sounds.cpp -- feeds mutated WAV files to the sound reader, in this process
//
// Usage: fuzz_sounds FIRST COUNT [WAV...]. Makes COUNT mutants, from mutant FIRST on
// (deterministic: mutant i comes from seed i), of the files given and of a small file of the
// game's kind made here (with a chunk of another kind before its data), and reads each as the
// game reads a sound. Built with the sanitizers, a report ends the run; otherwise every mutant
// must be taken with at least one sample and no more than the longest sound, or refused with a
// reason on one line. Exit status 1 on any fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "fuzz_cases.h"
#include "gamelib/mixer.h"
#include "gamelib/sound_wav.h"

namespace {

std::string le(std::uint32_t value, int size)
{
    std::string bytes;
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
}

// A short sound of the game's kind, a LIST chunk of an odd size before its data.
std::string madeHere()
{
    std::string samples;
    for (int i = 0; i < 300; ++i)
        samples += le(static_cast<std::uint16_t>((i * 997) % 65536), 2);
    std::string chunks = "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(22050, 4) + le(44100, 4) +
                         le(2, 2) + le(16, 2) + "LIST" + le(3, 4) + "abc" + std::string(1, '\0') +
                         "data" + le(static_cast<std::uint32_t>(samples.size()), 4) + samples;
    return "RIFF" + le(static_cast<std::uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

// Numbers a header field may be made to say: sizes at and past the edges, the rates and widths.
std::uint32_t fieldValue(std::mt19937 &dice)
{
    static const std::uint32_t values[] = {
        0,     1,     2,     3,     15,         16,         17,         8000,
        22050, 44100, 48000, 65535, 0x7fffffff, 0x80000000, 0xfffffff8, 0xffffffff};
    return values[dice() % (sizeof values / sizeof *values)];
}

// One change: a byte, a header field, a cut, bytes inserted or removed, a stretch doubled.
void mutate(std::string &bytes, std::mt19937 &dice)
{
    if (bytes.empty()) {
        bytes = "RIFF";
        return;
    }
    std::size_t at = dice() % bytes.size();
    switch (dice() % 7) {
    case 0: bytes[at] = static_cast<char>(dice() % 256); break;
    case 1: {  // a 16- or 32-bit field in the first bytes, where the headers are
        std::size_t field = dice() % std::min<std::size_t>(bytes.size(), 64);
        std::string value = le(fieldValue(dice), dice() % 2 ? 4 : 2);
        bytes.replace(field, std::min(value.size(), bytes.size() - field), value);
        break;
    }
    case 2: bytes.resize(at); break;
    case 3: bytes.insert(at, std::string(1 + dice() % 64, static_cast<char>(dice() % 256))); break;
    case 4: bytes.erase(at, 1 + dice() % 64); break;
    case 5: bytes.insert(at, bytes.substr(at, 1 + dice() % 200)); break;
    default: {  // a chunk's id where another stood
        static const char *const ids[] = {"fmt ", "data", "LIST", "RIFF", "WAVE"};
        bytes.replace(at, std::min<std::size_t>(4, bytes.size() - at), ids[dice() % 5]);
        break;
    }
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_sounds FIRST COUNT [WAV...]\n");
        return 2;
    }
    long first = std::atol(argv[1]);
    long count = std::atol(argv[2]);
    std::vector<std::string> seeds{madeHere()};
    for (int i = 3; i < argc; ++i)
        seeds.push_back(readFile(argv[i]));

    const std::size_t longest = static_cast<std::size_t>(wav::MAX_SECONDS) * mixer::RATE;
    long taken = 0, refused = 0, faults = 0;
    for (long i = first; i < first + count; ++i) {
        std::mt19937 dice(static_cast<unsigned>(i));
        std::string bytes = seeds[dice() % seeds.size()];
        for (int m = 1 + static_cast<int>(dice() % 4); m > 0; --m)
            mutate(bytes, dice);
        std::vector<std::int16_t> samples;
        std::string reason;
        if (wav::decode(bytes, samples, reason)) {
            ++taken;
            if (samples.empty() || samples.size() > longest) {
                std::printf("mutant %ld: taken with %zu samples\n", i, samples.size());
                ++faults;
            }
        } else {
            ++refused;
            if (reason.empty() || reason.find('\n') != std::string::npos) {
                std::printf("mutant %ld: refused with the reason \"%s\"\n", i, reason.c_str());
                ++faults;
            }
        }
    }
    std::printf("mutants %ld: taken %ld, refused %ld; faults %ld\n", count, taken, refused, faults);
    return faults == 0 ? 0 : 1;
}
