// bench_replay.cpp -- turns a second of headless playback, against the same games played unrecorded
//
// Fifteen games of random keys, one from each level, are recorded once on the null back-end; the
// benchmark then plays them back as kestrow-replay does (the journal checking every turn), and
// plays the same keys and seeds with the journal off as the reference: the game's own cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "assets.h"
#include "gamelib/gamelib_null.h"
#include "gamelib/journal.h"
#include "gamestate.h"
#include "test_support.h"

namespace {

constexpr int GAMES = 15;
constexpr int SCRIPTTURNS = 3000;  // a game that outlasts its keys ends with Escape

BattlefieldArrays field;
std::vector<std::set<int>> script;  // the keys of the game being played, a turn each
long scriptPump = 0;                // pumps of the game being played
long long gameSeed = 0;
long turns = 0;

void scriptedKeys(long, CL_Keys &down)
{
    long pump = scriptPump++;
    if (pump >= static_cast<long>(script.size())) {
        down[CL_KEY_ESCAPE] = true;
        return;
    }
    for (int key : script[pump])
        down[key] = true;
}

long long seedOfGame() { return gameSeed; }

void countTurn(const journal::Turn &) { ++turns; }

struct Game {
    std::vector<std::set<int>> keys;
    long long seed;
    int level, pace;
    journal::Recording recording;
};
std::vector<Game> games;

// Puts the game's keys, seed, level and pace in place for the next playGame.
void startGame(const Game &game)
{
    script = game.keys;
    scriptPump = 0;
    nullback::restart();
    gameSeed = game.seed;
    level = game.level;
    speed = game.pace;
}

// Records the fifteen games once, through a file, as a player's recording would come.
void recordGames()
{
    if (!games.empty())
        return;
    load_images();
    load_sounds();
    nullback::keys = scriptedKeys;
    nullback::clock = seedOfGame;
    std::mt19937 random(12);
    std::string file = "bench_replay.rec", error;
    for (int g = 0; g < GAMES; ++g) {
        Game game{randomKeys(random, SCRIPTTURNS), 1000 + g, g + 1, 6, {}};
        startGame(game);
        journal::record("", error);
        playGame(field);
        journal::writeTo(file, game.level, game.pace);
        journal::stop();
        if (!journal::read(file, game.recording, error))
            std::fprintf(stderr, "%s\n", error.c_str());
        games.push_back(game);
    }
    std::remove(file.c_str());
}

// Played back, the keys come from the recording alone, as in kestrow-replay.
void playAll(bool recorded)
{
    nullback::keys = recorded ? nullptr : scriptedKeys;
    for (const Game &game : games) {
        startGame(game);
        if (recorded) {
            journal::play(game.recording, "bench");
            journal::setFast(true);
        }
        playGame(field);
        journal::stop();
    }
}

void BM_Playback(benchmark::State &state)
{
    recordGames();
    journal::watch(countTurn);
    turns = 0;
    for (auto _ : state)
        playAll(true);
    journal::watch(nullptr);
    state.counters["turns"] =
        benchmark::Counter(static_cast<double>(turns), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Playback)->Unit(benchmark::kMillisecond);

// The reference: the same games with the journal off. Its turns are those the playback counted.
void BM_GameAlone(benchmark::State &state)
{
    recordGames();
    long turnsPerRound = 0;
    for (const Game &game : games)
        for (const journal::Event &e : game.recording.events)
            turnsPerRound += e.kind == journal::Event::TURN;
    long played = 0;
    for (auto _ : state) {
        playAll(false);
        played += turnsPerRound;
    }
    state.counters["turns"] =
        benchmark::Counter(static_cast<double>(played), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GameAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
