// rand_portable.cpp -- glibc's rand and srand, for the platforms whose C library draws another way
// A level is built from rand() seeded with the recorded seconds, so a recording plays the same
// game only where rand() gives the same sequence. The Linux program keeps glibc's; the Windows and
// browser programs link these in its place: they come before the C library on the link line.
// Every value lies in 0 to 2^31 - 1, as glibc's do, whatever the platform's RAND_MAX says; the
// game only takes remainders and quotients of them.
#include <cstdint>

namespace {

// An additive feedback generator: each word is the sum of the words 31 and 3 before it, modulo
// 2^32, and a draw is a new word without its lowest bit. The ring keeps the last 31 words.
constexpr int WORDS = 31;
constexpr int SHORTLAG = 3;
// The words that srand's mixing throws away, so that near seeds give unrelated draws.
constexpr int DISCARDED = 310;
// The seed fills the ring through the multiplicative generator x * 16807 mod (2^31 - 1).
constexpr std::int64_t MULTIPLIER = 16807;
constexpr std::int64_t MODULUS = 2147483647;

std::uint32_t ring[WORDS];
int next;  // the word to replace next: the one 31 back

std::uint32_t step()
{
    std::uint32_t word = ring[next] + ring[(next + WORDS - SHORTLAG) % WORDS];
    ring[next] = word;
    next = (next + 1) % WORDS;
    return word;
}

// The state rand() starts from when srand() was never called: glibc's, seeded with 1.
bool seeded = false;

void seed(unsigned int value)
{
    // A seed of 0 would fill the ring with zeros; glibc takes 1 instead.
    std::int64_t word = static_cast<std::int32_t>(value == 0 ? 1 : value);
    ring[0] = static_cast<std::uint32_t>(word);
    for (int i = 1; i < WORDS; ++i) {
        // The seed counts as signed, and C's remainder keeps its sign: the mixing does the same.
        word = word * MULTIPLIER % MODULUS;
        if (word < 0)
            word += MODULUS;
        ring[i] = static_cast<std::uint32_t>(word);
    }
    // The next three words repeat the first three, which are already in their places.
    next = SHORTLAG;
    for (int i = 0; i < DISCARDED; ++i)
        step();
    seeded = true;
}

}  // namespace

extern "C" void srand(unsigned int value) { seed(value); }

// One generator for the whole program, as the C library's: the game draws from one thread.
extern "C" int rand()
{
    if (!seeded)
        seed(1);
    return static_cast<int>(step() >> 1);
}
