// journal.cpp -- recording a game and playing it back, for every back-end (format: recording.h)
#include "gamelib/journal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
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

// What the game did since the last pump.
struct Draw {
    unsigned name;
    int x, y;
};
Draw frame[FRAMEROOM];  // the pictures of the frame being drawn, or of the last one presented
int drawnCount = 0;
unsigned long long folded = FNVBASIS;  // the digest of pictures beyond the room of one frame
bool framePresented = false;           // the next picture starts a new frame
int flips = 0;
int lastSleep = 0;
long pumps = 0;
long turns = 0;

// Recording.
FILE *out = nullptr;
std::string outFile;
std::string pending;  // complete lines not yet written
CL_Keys lastKeys;     // the keys of the last pump line
bool writeFailed = false;
long turnsKept = 0;  // turns whose lines the file holds whole

// Playback.
Recording script;
std::string scriptFile;
size_t next = 0;
CL_Keys playedKeys;
size_t nextAtLastPump = 0;
int idlePumps = 0;  // pumps in a row that used no line of the recording
bool fast = false;
const char *stopReason = "";

TurnWatcher watcher = nullptr;

void partAndQuit(const std::string &what)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", what.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}
PartHandler partHandler = partAndQuit;

void stopPlayback(const char *reason);

// The playback parted from the recording: say where, and play no further from it.
void part(const std::string &what)
{
    stopPlayback("a difference");
    partHandler(what);
}

unsigned long long mix(unsigned long long hash, unsigned word) { return (hash ^ word) * FNVPRIME; }

unsigned long long frameDigest()
{
    unsigned long long hash = folded;
    for (int i = 0; i < drawnCount; ++i) {
        hash = mix(hash, frame[i].name);
        hash = mix(hash, static_cast<unsigned>(frame[i].x));
        hash = mix(hash, static_cast<unsigned>(frame[i].y));
    }
    return hash;
}

// A write that fails (a full disk, a file size limit) stops the recording: the file keeps what
// was written, its last line maybe cut, which the readers play up to that line.
void writePending()
{
    if (out == nullptr || pending.empty())
        return;
    bool ok = std::fwrite(pending.data(), 1, pending.size(), out) == pending.size() &&
              std::fflush(out) == 0;
    int cause = errno;
    pending.clear();
    if (ok) {
        turnsKept = turns;
        return;
    }
    writeFailed = true;
    std::fclose(out);
    out = nullptr;
    if (mode == Mode::RECORD)
        std::fprintf(stderr, "The recording %s stopped after turn %ld: %s\n",
                     printableName(outFile, true).c_str(), turnsKept, std::strerror(cause));
}

void emit(Event event)
{
    if (writeFailed)
        return;
    event.time = millisNow();
    pending += line(event, VERSION);
}

void finishRecording()
{
    writePending();
    if (out != nullptr)
        std::fclose(out);
    out = nullptr;
}

std::string where()
{
    return printableName(scriptFile) + ":" +
           (next < script.events.size() ? std::to_string(script.events[next].line) + ": "
                                        : std::string("end: "));
}

std::string describeNext()
{
    if (next >= script.events.size())
        return "its end";
    const Event &e = script.events[next];
    switch (e.kind) {
    case Event::SEED: return "a seed";
    case Event::PUMP: return "pump " + std::to_string(e.number);
    case Event::TURN: break;
    }
    return "the end of turn " + std::to_string(e.number);
}

std::string hex(unsigned long long digest)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", digest);
    return text;
}

// The program ends while the recording goes on: the playback parted from it.
void checkPlayedOut()
{
    if (mode == Mode::PLAY && *stopReason == '\0' && next < script.events.size())
        part(where() + "the program ended after turn " + std::to_string(turns) +
             ", the recording goes on with " + describeNext());
}

void atEnd()
{
    finishRecording();
    if (mode == Mode::RECORD && writeFailed)
        std::fprintf(stderr, "The recording %s ends early: it keeps the game up to turn %ld\n",
                     printableName(outFile, true).c_str(), turnsKept);
    checkPlayedOut();
}

void registerEnd()
{
    static bool registered = false;
    if (!registered)
        std::atexit(atEnd);
    registered = true;
}

void resetTurns()
{
    drawnCount = 0;
    folded = FNVBASIS;
    framePresented = false;
    flips = 0;
    lastSleep = 0;
    pumps = 0;
    turns = 0;
}

void checkTurn(const Turn &turn)
{
    if (next >= script.events.size() || script.events[next].kind != Event::TURN) {
        part(where() + "turn " + std::to_string(turn.number) +
             " ended in the playback where the recording has " + describeNext());
        return;
    }
    const Event &e = script.events[next];
    if (e.pace != turn.pace || e.digest != turn.digest)
        part(where() + "turn " + std::to_string(turn.number) + " differs: recorded pace " +
             std::to_string(e.pace) + " digest " + hex(e.digest) + ", played pace " +
             std::to_string(turn.pace) + " digest " + hex(turn.digest));
    ++next;
}

Turn endTurn()
{
    Turn turn{++turns, lastSleep, frameDigest(), flips};
    if (mode == Mode::RECORD) {
        emit(Event{Event::TURN, turn.number, {}, turn.pace, turn.digest, 0, 0});
        writePending();
    } else if (*stopReason == '\0' && next == script.events.size()) {
        stopPlayback("the end of the recording");
    } else if (*stopReason == '\0') {
        checkTurn(turn);
    }
    return turn;
}

void stopPlayback(const char *reason)
{
    if (*stopReason == '\0')
        stopReason = reason;
}

// A line that can no longer come: the recording is bad, as if the reader had refused it.
void refuseAndQuit(const std::string &what)
{
    stopPlayback("a bad recording");
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", what.c_str());
    std::fflush(stderr);
    std::_Exit(2);
}

void playPump(long pump, bool turnEnds, CL_Keys &down)
{
    // The real keyboard counts only for Escape, which the window's closing also sets.
    if (down[CL_KEY_ESCAPE])
        stopPlayback("Escape");
    if (*stopReason == '\0' && next == script.events.size())
        stopPlayback("the end of the recording");
    if (*stopReason == '\0' && script.events[next].kind == Event::PUMP &&
        script.events[next].number < pump)
        refuseAndQuit(where() + "expected a pump after pump " + std::to_string(pump - 1) +
                      ", found pump " + std::to_string(script.events[next].number) +
                      ", which the playback has passed");
    if (*stopReason == '\0' && !turnEnds && script.events[next].kind == Event::TURN)
        part(where() + "the recording ends turn " + std::to_string(script.events[next].number) +
             " at pump " + std::to_string(pump) + ", the playback does not");
    if (*stopReason == '\0' && script.events[next].kind == Event::PUMP &&
        script.events[next].number == pump)
        playedKeys = script.events[next++].keys;
    down = playedKeys;
    // The manual was opened when the game was recorded.
    down[CL_KEY_C] = false;
    // Only a wait for a later pump goes on for more than a couple of pumps without using a line:
    // anything else is a game that no longer does what the recording says.
    idlePumps = next == nextAtLastPump ? idlePumps + 1 : 0;
    nextAtLastPump = next;
    if (*stopReason == '\0' && idlePumps > 2 && script.events[next].kind != Event::PUMP)
        part(where() + "the playback pumps on at pump " + std::to_string(pump) +
             " where the recording has " + describeNext());
    if (*stopReason != '\0') {
        down.reset();
        down[CL_KEY_ESCAPE] = true;
        down[CL_KEY_Q] = true;
    }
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
        out = std::fopen(file.c_str(), "wb");
        if (out == nullptr) {
            error = "Cannot write the recording " + printableName(file, true) + ": " +
                    std::strerror(errno);
            return false;
        }
        outFile = file;
        pending = head(VERSION, 0, 0);
        writePending();
        if (writeFailed) {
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
    script = recording;
    scriptFile = file;
    mode = Mode::PLAY;
    registerEnd();
    if (recording.cutLine != 0)
        std::fprintf(stderr,
                     "%s:%d: the recording ends early: its last line is cut short; it is played "
                     "up to there\n",
                     printableName(file).c_str(), recording.cutLine);
}

void setFast(bool on) { fast = on; }

bool writeTo(const std::string &file, int level, int pace)
{
    FILE *saved = std::fopen(file.c_str(), "wb");
    if (saved == nullptr)
        return false;
    std::string lines = head(VERSION, level, pace);
    bool ok = std::fwrite(lines.data(), 1, lines.size(), saved) == lines.size() &&
              std::fwrite(pending.data(), 1, pending.size(), saved) == pending.size();
    return std::fclose(saved) == 0 && ok;
}

void stop()
{
    finishRecording();
    mode = Mode::OFF;
    outFile.clear();
    pending.clear();
    lastKeys.reset();
    writeFailed = false;
    turnsKept = 0;
    script = Recording();
    scriptFile.clear();
    next = 0;
    playedKeys.reset();
    nextAtLastPump = 0;
    idlePumps = 0;
    fast = false;
    stopReason = "";
    resetTurns();
}

void watch(TurnWatcher turnWatcher) { watcher = turnWatcher; }

void onPart(PartHandler handler) { partHandler = handler != nullptr ? handler : partAndQuit; }

bool playedOut() { return mode == Mode::PLAY && next == script.events.size(); }

const char *playbackStop() { return stopReason; }

unsigned pictureName(const CL_String &file)
{
    unsigned hash = 2166136261u;
    for (unsigned char c : file)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

void drawn(const CL_Surface *surface, int x, int y)
{
    // A turn's digest is its last frame, drawn after at least turnFrames - 1 presents; the game
    // draws every frame it presents, so the frames before it need not be kept (most of a fast
    // playback's time went into keeping them).
    if (mode == Mode::OFF || flips < turnFrames - 1)
        return;
    if (framePresented) {
        drawnCount = 0;
        folded = FNVBASIS;
        framePresented = false;
    }
    if (drawnCount == FRAMEROOM) {
        folded = frameDigest();
        drawnCount = 0;
    }
    frame[drawnCount++] = Draw{surface->name, x, y};
}

void presented()
{
    framePresented = true;
    ++flips;
}

void slept(int millis) { lastSleep = millis; }

bool pauses() { return !(mode == Mode::PLAY && fast); }

int restBeforePump(int most)
{
    if (mode != Mode::PLAY || fast || script.version < 2 || *stopReason != '\0' ||
        next == script.events.size())
        return most;
    // The lines this pump uses: the turn it closes, then its own pump line.
    size_t last = next;
    bool closesTurn = flips >= turnFrames && script.events[last].kind == Event::TURN;
    if (closesTurn && last + 1 < script.events.size())
        ++last;
    bool ownKeys = script.events[last].kind == Event::PUMP && script.events[last].number == pumps;
    if (closesTurn && !ownKeys)
        last = next;
    long long due = std::max(script.events[last].time - millisNow(), 0LL);
    if (!closesTurn && !ownKeys)
        due = std::min(due, static_cast<long long>(most));
    return static_cast<int>(std::min(due, static_cast<long long>(INT_MAX)));
}

void pumped(CL_Keys &down)
{
    if (mode == Mode::OFF)
        return;
    long pump = pumps++;
    bool turnEnds = flips >= turnFrames;
    Turn turn{};
    if (turnEnds)
        turn = endTurn();
    flips = 0;
    if (mode == Mode::PLAY) {
        playPump(pump, turnEnds, down);
    } else if (down != lastKeys) {
        lastKeys = down;
        emit(Event{Event::PUMP, pump, down, 0, 0, 0, 0});
    }
    // Last, so that the watcher sees the keys the game reads in the next turn.
    if (turnEnds && watcher != nullptr)
        watcher(turn);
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
    if (*stopReason == '\0' && next == script.events.size())
        stopPlayback("the end of the recording");
    if (*stopReason != '\0')
        return 0;
    if (script.events[next].kind != Event::SEED) {
        part(where() + "the playback reads the clock after turn " + std::to_string(turns) +
             " where the recording has " + describeNext());
        return 0;
    }
    return script.events[next++].number;
}

}  // namespace journal

CL_GameShape::CL_GameShape(int lastLevel, int slowestPace, int framesPerTurn)
{
    journal::lastLevel = lastLevel;
    journal::slowestPace = slowestPace;
    journal::turnFrames = framesPerTurn;
}
