// test_allocations.cpp -- counts the heap allocations of play: none in any turn after the first
//
// This executable replaces malloc and its kin (with glibc's own functions behind them) and the
// global operator new and delete, so every allocation of the game, the fake and the standard
// library is counted.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "application.h"
#include "assets.h"
#include "fake_gamelib.h"

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void __libc_free(void *block);
}

namespace {

long mallocs = 0;  // malloc, calloc and realloc calls
long news = 0;     // operator new calls, each also one malloc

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

void free(void *block) { __libc_free(block); }
}

void *operator new(size_t size)
{
    ++news;
    if (void *block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void *operator new[](size_t size) { return operator new(size); }
void operator delete(void *block) noexcept { std::free(block); }
void operator delete[](void *block) noexcept { std::free(block); }
void operator delete(void *block, size_t) noexcept { std::free(block); }
void operator delete[](void *block, size_t) noexcept { std::free(block); }

namespace {

constexpr int TURNS = 3000;

int locations[GRIDY][GRIDX];
int ground[GRIDY][GRIDX];
int lists[5][LISTSIZE][2];

// The counters as of each pump, kept in room reserved before play.
std::vector<long> mallocsAt, newsAt;

void recordPump(long)
{
    mallocsAt.push_back(mallocs);
    newsAt.push_back(news);
}

// Random keys of play for every turn, Escape never; chosen before play so choosing allocates
// nothing during it.
std::vector<std::set<int>> randomKeys(unsigned seed)
{
    static const int keys[] = {CL_KEY_LEFT, CL_KEY_UP,  CL_KEY_RIGHT, CL_KEY_DOWN,
                               CL_KEY_SPACE, CL_KEY_Z, CL_KEY_X};
    std::mt19937 random(seed);
    std::vector<std::set<int>> script(TURNS);
    for (std::set<int> &turn : script)
        for (int key : keys)
            if (random() % 3 == 0)
                turn.insert(key);
    return script;
}

// Plays one game from the level given, with keys from the seed; returns the pumps counted.
long playCounted(int firstLevel, unsigned seed)
{
    fake::reset();
    fake::recording = false;
    if (splashscreen == nullptr)
        load_images();
    fake::keys = randomKeys(seed);
    mallocsAt.clear();
    newsAt.clear();
    mallocsAt.reserve(TURNS + 2);
    newsAt.reserve(TURNS + 2);
    fake::onPump = recordPump;
    level = firstLevel;
    playGame(locations, ground, lists[0], lists[1], lists[2], lists[3], lists[4]);
    return static_cast<long>(mallocsAt.size());
}

// Kept where the compiler must assume someone reads them, so it cannot leave an allocation out.
std::vector<int> *volatile keptVector;
void *volatile keptBlock;

TEST(Allocations, TheCountersSeeAllocationsOfEveryKind)
{
    long mallocsBefore = mallocs, newsBefore = news;
    keptVector = new std::vector<int>(100);
    keptBlock = std::malloc(16);
    std::free(keptBlock);
    delete keptVector;
    EXPECT_EQ(news - newsBefore, 2);        // the vector object and its elements
    EXPECT_EQ(mallocs - mallocsBefore, 3);  // the two through operator new, and one direct
}

TEST(Allocations, NoneInAnyTurnAfterTheFirst)
{
    // Games from a few levels, some with smart enemies, so turns with shots, explosions, won
    // and lost levels and new levels all come up.
    const struct {
        int firstLevel;
        unsigned seed;
    } games[] = {{1, 1}, {7, 2}, {12, 3}, {14, 4}, {15, 5}};
    long turns = 0, levelsEnded = 0;
    for (const auto &game : games) {
        long pumps = playCounted(game.firstLevel, game.seed);
        ASSERT_GE(pumps, 2) << "from level " << game.firstLevel;
        for (long pump = 1; pump < pumps; ++pump) {
            EXPECT_EQ(mallocsAt[pump] - mallocsAt[pump - 1], 0)
                << "heap allocations before pump " << pump << " from level " << game.firstLevel;
            EXPECT_EQ(newsAt[pump] - newsAt[pump - 1], 0)
                << "operator new before pump " << pump << " from level " << game.firstLevel;
        }
        turns += pumps - 1;
        levelsEnded += fake::flips - 16 * (pumps - 1) > 0;
    }
    std::printf("turns counted %ld\n", turns);
    EXPECT_GE(turns, 100);
    // Banner frames beyond the 16 of each turn: some game ended a level by winning or losing.
    EXPECT_GT(levelsEnded, 0);
}

}  // namespace
