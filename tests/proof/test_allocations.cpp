// test_allocations.cpp -- counts the heap allocations of play: none in any turn after the first
//
// This executable replaces malloc and its kin (with glibc's own functions behind them) and the
// global operator new and delete, so every allocation of the game, the fake and the standard
// library is counted.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "application.h"
#include "assets.h"
#include "fake_gamelib.h"
#include "gamestate.h"
#include "test_support.h"

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void __libc_free(void *block);
}

namespace {

long mallocs = 0;  // malloc, calloc, realloc and the aligned allocation calls
long news = 0;     // operator new calls, each also one of the above

}  // namespace

extern "C" {
void *malloc(size_t size)
{
    ++mallocs;
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size)
{
    ++mallocs;
    return __libc_calloc(count, size);
}

void *realloc(void *block, size_t size)
{
    ++mallocs;
    return __libc_realloc(block, size);
}

void *aligned_alloc(size_t alignment, size_t size)
{
    ++mallocs;
    return __libc_memalign(alignment, size);
}

void *memalign(size_t alignment, size_t size) { return aligned_alloc(alignment, size); }

int posix_memalign(void **block, size_t alignment, size_t size)
{
    *block = aligned_alloc(alignment, size);
    return *block != nullptr || size == 0 ? 0 : ENOMEM;
}

void free(void *block) { __libc_free(block); }
}

void *operator new(size_t size)
{
    ++news;
    if (void *block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void *operator new(size_t size, std::align_val_t alignment)
{
    ++news;
    size_t align = static_cast<size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    if (void *block = aligned_alloc(align, (size + align - 1) / align * align))
        return block;
    throw std::bad_alloc();
}

void *operator new[](size_t size) { return operator new(size); }
void *operator new[](size_t size, std::align_val_t alignment)
{
    return operator new(size, alignment);
}
void operator delete(void *block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void *block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void *block, size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void *block, size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void *block) noexcept { std::free(block); }
void operator delete[](void *block) noexcept { std::free(block); }
void operator delete(void *block, size_t) noexcept { std::free(block); }
void operator delete[](void *block, size_t) noexcept { std::free(block); }

namespace {

constexpr int TURNS = 3000;

BattlefieldArrays field;

// The counters as of each pump, kept in room reserved before play.
std::vector<long> mallocsAt, newsAt;

void recordPump(long)
{
    mallocsAt.push_back(mallocs);
    newsAt.push_back(news);
}

// Plays one game from the level given, with keys from the seed, ended with Escape after the
// turns given if it lasts that long; returns the pumps counted. With recording on, the fake
// writes every call into its log.
long playCounted(int firstLevel, unsigned seed, int turns = TURNS, bool recording = false)
{
    fake::reset();
    fake::recording = recording;
    if (splashscreen == nullptr) {
        load_images();
        load_sounds();
    }
    std::mt19937 random(seed);
    fake::keys = randomKeys(random, turns);
    mallocsAt.clear();
    newsAt.clear();
    mallocsAt.reserve(TURNS + 2);
    newsAt.reserve(TURNS + 2);
    fake::onPump = recordPump;
    level = firstLevel;
    playGame(field);
    return static_cast<long>(mallocsAt.size());
}

// Kept where the compiler must assume someone reads them, so it cannot leave an allocation out.
std::vector<int> *volatile keptVector;
void *volatile keptBlock;
struct alignas(64) Wide {
    char bytes[64];
};
Wide *volatile keptWide;

TEST(Allocations, TheCountersSeeAllocationsOfEveryKind)
{
    long mallocsBefore = mallocs, newsBefore = news;
    keptVector = new std::vector<int>(100);
    keptBlock = std::malloc(16);
    std::free(keptBlock);
    keptBlock = std::aligned_alloc(64, 128);
    std::free(keptBlock);
    keptWide = new Wide;
    delete keptWide;
    delete keptVector;
    EXPECT_EQ(news - newsBefore, 3);        // the vector object, its elements, the wide object
    EXPECT_EQ(mallocs - mallocsBefore, 5);  // the three through operator new, and two direct
}

TEST(Allocations, ThePumpCountSeesAFakeThatWritesItsLog)
{
    long pumps = playCounted(1, 1, 20, true);
    ASSERT_GE(pumps, 2);
    EXPECT_GT(mallocsAt[pumps - 1] - mallocsAt[0], 0);
    EXPECT_GT(newsAt[pumps - 1] - newsAt[0], 0);
}

TEST(Allocations, NoneInAnyTurnAfterTheFirst)
{
    // A game from every level, so turns with shots, explosions, won and lost levels and new
    // levels all come up.
    long turns = 0, gamesWithBanner = 0;
    for (int firstLevel = 1; firstLevel <= 15; ++firstLevel) {
        long pumps = playCounted(firstLevel, static_cast<unsigned>(firstLevel));
        ASSERT_GE(pumps, 2) << "from level " << firstLevel;
        long firstAllocating = -1;
        for (long pump = 1; pump < pumps && firstAllocating < 0; ++pump)
            if (mallocsAt[pump] != mallocsAt[pump - 1] || newsAt[pump] != newsAt[pump - 1])
                firstAllocating = pump;
        EXPECT_EQ(firstAllocating, -1) << "the turn before this pump allocated, from level "
                                       << firstLevel << ", of " << pumps << " pumps";
        turns += pumps - 1;
        // Flips beyond the 16 of each turn are banner frames: a level was won or lost.
        gamesWithBanner += fake::flips > 16 * (pumps - 1);
    }
    std::printf("turns counted %ld, games with a banner %ld\n", turns, gamesWithBanner);
    EXPECT_GE(turns, 100);
    EXPECT_GT(gamesWithBanner, 0);
}

}  // namespace
