// journal.cpp -- recording a game and playing it back, for every back-end (format: recording.h)
#include "gamelib/journal.h"
#include "gamelib/watcher.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace journal {
namespace {

constexpr int FRAMEROOM = 1024;  // pictures of a frame kept for its digest
constexpr unsigned long long FNVBASIS = 14695981039346656037ull;
constexpr unsigned long long FNVPRIME = 1099511628211ull;

// The game's shape, handed over by the game before the program starts (CL_GameShape).
int lastLevel = 0;
int slowestPace = 0;
int turnFrames = 0;  // a pump after this many frames closes a turn
int outsideKey = 0;  // let go in playback

enum class Mode { OFF, RECORD, PLAY };
Mode mode = Mode::OFF;

// The times of a recording count from here, as near the program's start as the journal gets.
const std::chrono::steady_clock::time_point programStart = std::chrono::steady_clock::now();

long long millisNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 programStart)
        .count();
}

struct Draw {
    unsigned name;
    int x, y;
};

// What the game did since the last pump, and its pumps and turns so far.
struct Game {
    Draw frame[FRAMEROOM];  // the pictures of the frame being drawn, or of the last one presented
    int drawnCount = 0;
    unsigned long long folded = FNVBASIS;  // the digest of pictures beyond the room of one frame
    bool framePresented = false;           // the next picture starts a new frame
    int flips = 0;
    int lastSleep = 0;
    long pumps = 0;
    long turns = 0;
};
Game game;

// Recording.
struct Writer {
    FILE *out = nullptr;
    std::string file;
    std::string pending;  // complete lines not yet written
    CL_Keys lastKeys;     // the keys of the last pump line
    bool failed = false;
    long turnsKept = 0;  // turns whose lines the file holds whole
};
Writer writer;

Playback player;

TurnWatcher turnWatcher = nullptr;

PartHandler partHandler = nullptr;

unsigned long long mix(unsigned long long hash, unsigned word) { return (hash ^ word) * FNVPRIME; }

unsigned long long frameDigest()
{
    unsigned long long hash = game.folded;
    for (int i = 0; i < game.drawnCount; ++i) {
        hash = mix(hash, game.frame[i].name);
        hash = mix(hash, static_cast<unsigned>(game.frame[i].x));
        hash = mix(hash, static_cast<unsigned>(game.frame[i].y));
    }
    return hash;
}

// A write that fails (a full disk, a file size limit) stops the recording: the file keeps what
// was written, its last line maybe cut, which the readers play up to that line.
void writePending()
{
    if (writer.out == nullptr || writer.pending.empty())
        return;
    bool ok = std::fwrite(writer.pending.data(), 1, writer.pending.size(), writer.out) ==
                  writer.pending.size() &&
              std::fflush(writer.out) == 0;
    int cause = errno;
    writer.pending.clear();
    if (ok) {
        writer.turnsKept = game.turns;
        return;
    }
    writer.failed = true;
    std::fclose(writer.out);
    writer.out = nullptr;
    if (mode == Mode::RECORD)
        std::fprintf(stderr, "The recording %s stopped after turn %ld: %s\n",
                     printableName(writer.file, true).c_str(), writer.turnsKept,
                     std::strerror(cause));
}

void emit(Event event)
{
    if (writer.failed)
        return;
    event.time = millisNow();
    writer.pending += line(event, VERSION);
}

void finishRecording()
{
    writePending();
    if (writer.out != nullptr)
        std::fclose(writer.out);
    writer.out = nullptr;
}

void atEnd()
{
    finishRecording();
    if (mode == Mode::RECORD && writer.failed)
        std::fprintf(stderr, "The recording %s ends early: it keeps the game up to turn %ld\n",
                     printableName(writer.file, true).c_str(), writer.turnsKept);
    if (mode == Mode::PLAY)
        player.programEnded(game.turns);
}

void registerEnd()
{
    static bool registered = false;
    if (!registered)
        std::atexit(atEnd);
    registered = true;
}

Turn endTurn()
{
    Turn turn{++game.turns, game.lastSleep, frameDigest(), game.flips};
    if (mode == Mode::RECORD) {
        emit(Event{Event::TURN, turn.number, {}, turn.pace, turn.digest, 0, 0});
        writePending();
    } else {
        player.turnEnded(turn);
    }
    return turn;
}

}  // namespace

bool read(const std::string &file, Recording &recording, std::string &error)
{
    return read(file, GameBounds{lastLevel, slowestPace}, recording, error);
}

bool record(const std::string &file, std::string &error)
{
    stop();
    if (!file.empty()) {
        if (notAFile(file)) {
            error = "Cannot record into " + printableName(file, true) +
                    ": it is not a regular file; name a new file or one to replace";
            return false;
        }
        writer.out = std::fopen(file.c_str(), "wb");
        if (writer.out == nullptr) {
            error = "Cannot write the recording " + printableName(file, true) + ": " +
                    std::strerror(errno);
            return false;
        }
        writer.file = file;
        writer.pending = head(VERSION, 0, 0);
        writePending();
        if (writer.failed) {
            error = "Cannot write the recording " + printableName(file, true);
            finishRecording();
            return false;
        }
    }
    mode = Mode::RECORD;
    registerEnd();
    return true;
}

void play(const Recording &recording, const std::string &file)
{
    stop();
    player = Playback(recording, file, outsideKey);
    player.parted = partHandler;
    mode = Mode::PLAY;
    registerEnd();
    if (recording.cutLine != 0)
        std::fprintf(stderr,
                     "%s:%d: the recording ends early: its last line is cut short; it is played "
                     "up to there\n",
                     printableName(file).c_str(), recording.cutLine);
}

void setFast(bool on) { player.fast = on; }

bool writeTo(const std::string &file, int level, int pace)
{
    FILE *saved = std::fopen(file.c_str(), "wb");
    if (saved == nullptr)
        return false;
    std::string lines = head(VERSION, level, pace);
    bool ok = std::fwrite(lines.data(), 1, lines.size(), saved) == lines.size() &&
              std::fwrite(writer.pending.data(), 1, writer.pending.size(), saved) ==
                  writer.pending.size();
    return std::fclose(saved) == 0 && ok;
}

void stop()
{
    finishRecording();
    mode = Mode::OFF;
    writer = Writer();
    player = Playback();
    game = Game();
}

void watch(TurnWatcher watcher) { turnWatcher = watcher; }

void onPart(PartHandler handler)
{
    partHandler = handler;
    player.parted = handler;
}

bool playedOut() { return mode == Mode::PLAY && player.playedOut(); }

const char *playbackStop() { return player.stopReason(); }

}  // namespace journal

// The journal is the watcher the programs link in: told what the game asked of the front.
namespace watcher {
using namespace journal;

void shape(int lastLevel, int slowestPace, int framesPerTurn, int outsideKey)
{
    journal::lastLevel = lastLevel;
    journal::slowestPace = slowestPace;
    journal::turnFrames = framesPerTurn;
    journal::outsideKey = outsideKey;
}

void drawn(const CL_Surface *surface, int x, int y)
{
    // A turn's digest is its last frame, drawn after at least turnFrames - 1 presents; the game
    // draws every frame it presents, so the frames before it need not be kept (most of a fast
    // playback's time went into keeping them).
    if (mode == Mode::OFF || game.flips < turnFrames - 1)
        return;
    if (game.framePresented) {
        game.drawnCount = 0;
        game.folded = FNVBASIS;
        game.framePresented = false;
    }
    if (game.drawnCount == FRAMEROOM) {
        game.folded = frameDigest();
        game.drawnCount = 0;
    }
    game.frame[game.drawnCount++] = Draw{surface->name, x, y};
}

void presented()
{
    game.framePresented = true;
    ++game.flips;
}

void slept(int millis) { game.lastSleep = millis; }

bool pauses() { return !(mode == Mode::PLAY && player.fast); }

int restBeforePump(int most)
{
    if (mode != Mode::PLAY)
        return most;
    return player.rest(most, game.flips >= turnFrames, game.pumps, millisNow());
}

void pumped(CL_Keys &down)
{
    if (mode == Mode::OFF)
        return;
    long pump = game.pumps++;
    bool turnEnds = game.flips >= turnFrames;
    Turn turn{};
    if (turnEnds)
        turn = endTurn();
    game.flips = 0;
    if (mode == Mode::PLAY) {
        player.pump(pump, turnEnds, down);
    } else if (down != writer.lastKeys) {
        writer.lastKeys = down;
        emit(Event{Event::PUMP, pump, down, 0, 0, 0, 0});
    }
    // Last, so that the turn watcher sees the keys the game reads in the next turn.
    if (turnEnds && turnWatcher != nullptr)
        turnWatcher(turn);
}

long long seconds(long long now)
{
    if (mode == Mode::RECORD) {
        emit(Event{Event::SEED, now, {}, 0, 0, 0, 0});
        writePending();
        return now;
    }
    if (mode != Mode::PLAY)
        return now;
    return player.seed(game.turns);
}

}  // namespace watcher
