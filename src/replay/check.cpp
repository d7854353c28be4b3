// check.cpp -- kestrow-replay's work: a recording played headless at full speed, every turn checked
// and printed; the golden games' test plays them through it too
#include "replay/check.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "application.h"
#include "assets.h"
#include "gamelib/gamelib_null.h"
#include "gamelib/journal.h"
#include "gamestate.h"
#include "render.h"

namespace {

// A recording of a game alone is played on this battlefield, as the soak plays it.
int locations[GRIDY][GRIDX];
int ground[GRIDY][GRIDX];
int lists[5][LISTSIZE][2];

const CL_Surface *banner = nullptr;  // the banner of the frames just presented
int bannerFrames = 0;
std::string sequences;  // " won" and " lost" for the sequences of the turn, in order
// The level at the turn's first frame: a loss sets the level to the last one on its way to end
// the game, before the turn's own frames.
int turnLevel = 0;
bool turnDrawn = false;

long levelsWon = 0, games = 0;
bool inGame = false;
const char *lastGame = "none played";
bool gameAlone = false;
bool mainReturned = false;

void flipped(const CL_Surface *last)
{
    if (!turnDrawn && last != splashscreen)
        turnLevel = level;
    turnDrawn = last != splashscreen;
    if (last == nullptr || (last != win && last != lose)) {
        banner = nullptr;
        bannerFrames = 0;
        return;
    }
    if (last != banner)
        bannerFrames = 0;
    banner = last;
    if (++bannerFrames % FRAMES == 0)  // one end-of-level sequence
        sequences += last == win ? " won" : " lost";
}

// Called once the pump that ends the turn has set the keys of the next one.
void turnEnded(const journal::Turn &turn)
{
    if (!inGame) {
        ++games;
        inGame = true;
        lastGame = "unfinished";
    }
    std::printf("turn %ld level %d pace %d digest %016llx%s\n", turn.number, turnLevel, turn.pace,
                turn.digest, sequences.c_str());
    turnDrawn = false;
    bool lost = sequences.find("lost") != std::string::npos;
    bool won = !lost && !sequences.empty();
    sequences.clear();
    if (won)
        ++levelsWon;
    if (lost || (won && turnLevel == LASTLEVEL)) {
        inGame = false;
        lastGame = lost ? "lost" : "won at level 15";
    } else if (*journal::playbackStop() != '\0') {
        inGame = false;
        lastGame = "cut short by the end of the recording";
    } else if (CL_Keyboard::get_keycode(CL_KEY_ESCAPE)) {
        inGame = false;
        lastGame = "left with Escape";
    }
}

// A difference is part of the check's output; a bad recording is an error, as one unread.
void parted(const std::string &what, int status)
{
    if (status == 1)
        std::printf("differs: %s\n", what.c_str());
    std::fflush(stdout);
    if (status != 1)
        std::fprintf(stderr, "%s\n", what.c_str());
    std::_Exit(status);
}

void result()
{
    const char *stop = journal::playbackStop();
    const char *how = *stop != '\0'  ? stop
                      : gameAlone    ? "the end of the game"
                      : mainReturned ? "Escape"
                                     : "Q";
    std::printf("result: levels won %ld, games %ld, last game %s, ended by %s\n", levelsWon, games,
                lastGame, how);
    std::fflush(stdout);
}

}  // namespace

int checkRecording(char *program, const char *file)
{
    journal::Recording recording;
    std::string error;
    if (!journal::read(file, recording, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    // Before the journal's own end check, so that it runs after it.
    std::atexit(result);
    journal::play(recording, file);
    journal::setFast(true);
    journal::watch(turnEnded);
    journal::onPart(parted);
    nullback::flipped = flipped;
    if (recording.startLevel == 0) {
        char *args[] = {program, nullptr};
        CL_ClanApplication::app->main(1, args);
        mainReturned = true;
        return 0;
    }
    gameAlone = true;
    load_images();
    load_sounds();
    level = recording.startLevel;
    speed = recording.startPace;
    playGame(locations, ground, lists[0], lists[1], lists[2], lists[3], lists[4]);
    return 0;
}
