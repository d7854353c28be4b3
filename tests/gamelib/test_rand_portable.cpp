// test_rand_portable.cpp -- the Windows and browser programs' rand against this machine's glibc
// The file under test is built here with its functions renamed, beside glibc's own.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>

extern "C" int portable_rand();
extern "C" void portable_srand(unsigned int seed);

namespace {

// Enough draws to go round the generator's 31 words many times over.
constexpr int DRAWS = 100000;

// The first draw at which the two differ, or -1.
int firstDifference()
{
    for (int i = 0; i < DRAWS; ++i)
        if (portable_rand() != rand())
            return i;
    return -1;
}

// Each test runs in a process of its own, so neither generator has been drawn from yet.
TEST(RandPortable, WithoutASeedDrawsAsGlibcDoes) { EXPECT_EQ(firstDifference(), -1); }

TEST(RandPortable, EverySeedDrawsAsGlibcDoes)
{
    const struct {
        const char *what;
        unsigned int seed;
    } cases[] = {
        {"zero, which glibc takes as 1", 0},
        {"one", 1},
        {"two", 2},
        {"a golden game's level", 1200100},
        {"the seconds of today", static_cast<unsigned int>(std::time(nullptr))},
        {"the modulus of the mixing", 2147483647u},
        {"the first seed negative as a signed word", 2147483648u},
        {"the seconds past 2038", 2500000000u},
        {"all bits set", UINT_MAX},
    };
    // One after another, as the game seeds every level: a new seed starts afresh.
    for (const auto &c : cases) {
        portable_srand(c.seed);
        srand(c.seed);
        EXPECT_EQ(firstDifference(), -1) << c.what << " (seed " << c.seed << ")";
    }
}

}  // namespace
