// journal.cpp -- recording a game and playing it back, for every back-end (format: journal.h)
#include "gamelib/journal.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace journal {
namespace {

constexpr char FORMAT[] = "kestrow-recording";
constexpr int VERSION = 2;              // version 1, still read, had no times
constexpr int TURNFRAMES = 16;          // a pump after this many frames closes a turn
constexpr size_t MAXLINE = 200;         // characters, the end of the line left out
constexpr size_t MAXFILE = 16 << 20;    // bytes: some hours of play
constexpr int MAXDIGITS = 18;           // every number fits a long long
constexpr long long MAXPACE = 1000000;  // milliseconds
// Pumps and turns. The title screen rests up to 100 ms between idle pumps, some 36,000 pumps an
// hour: these bound how long a made-up recording can keep a playback pumping.
constexpr long long MAXCOUNT = 100000000;
constexpr long long MAXGAP = 10000000;         // between two pump lines
constexpr long long MAXTIME = MAXCOUNT * 100;  // milliseconds: as many pumps, each resting 100 ms
constexpr int LASTLEVEL = 15;
constexpr int SLOWEST = 20;
constexpr int FRAMEROOM = 1024;  // pictures of a frame kept for its digest
constexpr unsigned long long FNVBASIS = 14695981039346656037ull;
constexpr unsigned long long FNVPRIME = 1099511628211ull;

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

void emit(const char *line)
{
    if (writeFailed)
        return;
    pending += std::to_string(millisNow());
    pending += ' ';
    pending += line;
    pending += '\n';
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
        char line[64];
        std::snprintf(line, sizeof line, "turn %ld %d %s", turn.number, turn.pace,
                      hex(turn.digest).c_str());
        emit(line);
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

// --- reading ---

bool isKey(long long key)
{
    return (key >= CL_KEY_A && key <= CL_KEY_Z) || (key >= CL_KEY_ESCAPE && key <= CL_KEY_DOWN) ||
           key == CL_KEY_SPACE;
}

// A number of plain decimal digits no larger than most.
bool number(const std::string &word, long long most, long long &value)
{
    if (word.empty() || word.size() > MAXDIGITS)
        return false;
    value = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value <= most;
}

bool hexDigest(const std::string &word, unsigned long long &value)
{
    if (word.size() != 16)
        return false;
    value = 0;
    for (char c : word) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return false;
        value = value << 4 | static_cast<unsigned>(digit);
    }
    return true;
}

// Splits at single spaces; false if a word is empty (two spaces, or one at an end).
bool words(const std::string &line, std::vector<std::string> &found)
{
    found.clear();
    size_t start = 0;
    for (;;) {
        size_t space = line.find(' ', start);
        found.push_back(line.substr(start, space - start));
        if (found.back().empty())
            return false;
        if (space == std::string::npos)
            return true;
        start = space + 1;
    }
}

// Reads the lines of a recording one by one, remembering where it is for the messages.
class Reader {
public:
    Reader(const std::string &file, Recording &recording, std::string &error)
        : file(file), recording(recording), error(error)
    {
    }

    bool fault(const std::string &what)
    {
        error = printableName(file) + ":" + std::to_string(lineNumber) + ": " + what;
        return false;
    }

    bool header(const std::vector<std::string> &w)
    {
        long long version = 0;
        bool known = w.size() == 2 && w[0] == FORMAT && number(w[1], MAXPACE, version);
        if (known && version >= 1 && version <= VERSION && w[1] == std::to_string(version)) {
            recording.version = static_cast<int>(version);
            return true;
        }
        if (known)
            return fault("expected version 1 to " + std::to_string(VERSION) + ", found version " +
                         w[1]);
        return fault(std::string("expected the first line \"") + FORMAT + " " +
                     std::to_string(VERSION) + "\"");
    }

    bool game(const std::vector<std::string> &w)
    {
        long long startLevel = 0, startPace = 0;
        if (lineNumber != 2)
            return fault("expected seed, pump or turn (a game line comes only second)");
        if (w.size() != 3 || !number(w[1], LASTLEVEL, startLevel) || startLevel < 1 ||
            !number(w[2], SLOWEST, startPace))
            return fault("expected \"game LEVEL PACE\", a level of 1 to 15 and a pace of 0 "
                         "to 20");
        recording.startLevel = static_cast<int>(startLevel);
        recording.startPace = static_cast<int>(startPace);
        return true;
    }

    // Version 2 puts the line's time first: taken off the words here.
    bool lineTime(std::vector<std::string> &w, Event &e)
    {
        if (recording.version < 2)
            return true;
        if (w.size() < 2 || !number(w[0], MAXTIME, e.time))
            return fault("expected a time in milliseconds first, at most " +
                         std::to_string(MAXTIME) + ", then seed, pump or turn");
        if (e.time < lastTime)
            return fault("out of order: expected a time of at least " + std::to_string(lastTime) +
                         ", found " + w[0]);
        lastTime = e.time;
        w.erase(w.begin());
        return true;
    }

    bool pump(const std::vector<std::string> &w, Event &e)
    {
        if (w.size() < 2 || !number(w[1], MAXCOUNT, e.number))
            return fault("expected \"pump NUMBER [KEY ...]\", a number of at most " +
                         std::to_string(MAXCOUNT));
        if (e.number <= lastPump)
            return fault("out of order: expected a pump after pump " + std::to_string(lastPump) +
                         ", found pump " + w[1]);
        long long since = std::max(lastPump, 0LL);
        if (e.number - since > MAXGAP)
            return fault("expected a pump at most " + std::to_string(MAXGAP) + " after pump " +
                         std::to_string(since) + ", found pump " + w[1]);
        lastPump = e.number;
        long long previous = -1;
        for (size_t i = 2; i < w.size(); ++i) {
            long long key = 0;
            if (!number(w[i], CL_NUM_KEYS - 1, key) || !isKey(key))
                return fault("unknown key \"" + w[i] +
                             "\": expected a key number of 1 to 26, 49 to 53 or 62");
            if (key <= previous)
                return fault("out of order: expected the keys in rising order, found " + w[i] +
                             " after " + std::to_string(previous));
            previous = key;
            e.keys[key] = true;
        }
        return true;
    }

    bool event(std::vector<std::string> &w)
    {
        Event e{};
        e.line = lineNumber;
        if (w[0] == "game")
            return game(w);
        if (!lineTime(w, e))
            return false;
        if (w[0] == "seed") {
            e.kind = Event::SEED;
            if (w.size() != 2 || !number(w[1], LLONG_MAX, e.number))
                return fault("expected \"seed SECONDS\", a number of at most 18 digits");
        } else if (w[0] == "pump") {
            e.kind = Event::PUMP;
            if (!pump(w, e))
                return false;
        } else if (w[0] == "turn") {
            e.kind = Event::TURN;
            long long pace = 0;
            if (w.size() != 4 || !number(w[1], MAXCOUNT, e.number) ||
                !number(w[2], MAXPACE, pace) || !hexDigest(w[3], e.digest))
                return fault("expected \"turn NUMBER PACE DIGEST\", the digest in 16 hex digits");
            if (e.number != lastTurn + 1)
                return fault("out of order: expected turn " + std::to_string(lastTurn + 1) +
                             ", found turn " + w[1]);
            lastTurn = e.number;
            e.pace = static_cast<int>(pace);
        } else {
            return fault("expected seed, pump or turn, found \"" + w[0].substr(0, 20) + "\"");
        }
        recording.events.push_back(e);
        return true;
    }

    // The line from start to its end, checked for length and bytes; false at a fault. cut: the
    // file ends inside it.
    bool line(const std::string &text, size_t start, std::string &found, bool &cut)
    {
        size_t end = start;
        while (end < text.size() && text[end] != '\n') {
            unsigned char c = static_cast<unsigned char>(text[end]);
            bool lineEnd = c == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
            if ((c < 0x20 && !lineEnd) || c >= 0x7f) {
                char what[80];
                std::snprintf(what, sizeof what,
                              "expected text, found the binary byte 0x%02x in column %zu", c,
                              end - start + 1);
                return fault(what);
            }
            if (end - start >= MAXLINE && !lineEnd)
                return fault("expected a line of at most " + std::to_string(MAXLINE) +
                             " characters");
            ++end;
        }
        cut = end == text.size();
        if (cut && lineNumber == 1)
            return fault("expected the end of the line: the file is cut short");
        found = text.substr(start, end - start);
        if (!found.empty() && found.back() == '\r')
            found.pop_back();
        return true;
    }

    bool all(const std::string &text)
    {
        if (text.empty())
            return fault(std::string("expected the line \"") + FORMAT + " " +
                         std::to_string(VERSION) + "\", found an empty file");
        std::string found;
        std::vector<std::string> w;
        for (size_t start = 0; start < text.size(); start += found.size() + 1, ++lineNumber) {
            bool cut = false;
            if (!line(text, start, found, cut))
                return false;
            if (cut) {
                recording.cutLine = lineNumber;
                return true;
            }
            bool wellSpaced = words(found, w);
            if (lineNumber == 1) {
                if (!header(wellSpaced ? w : std::vector<std::string>()))
                    return false;
            } else if (!wellSpaced) {
                return fault("expected words separated by single spaces");
            } else if (!event(w)) {
                return false;
            }
            if (text[start + found.size()] == '\r')
                ++start;
        }
        return true;
    }

private:
    const std::string &file;
    Recording &recording;
    std::string &error;
    int lineNumber = 1;  // of the line being read
    long long lastPump = -1;
    long long lastTurn = 0;
    long long lastTime = 0;
};

// Whether the path names something other than a regular file: a FIFO or a device can block an
// open or a read for ever, and a folder holds no recording.
bool notAFile(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

}  // namespace

bool read(const std::string &file, Recording &recording, std::string &error)
{
    recording = Recording();
    Reader reader(file, recording, error);
    if (file.empty()) {
        error = "expected a recording, but the file name is empty";
        return false;
    }
    if (notAFile(file))
        return reader.fault("expected a recording, but it is not a regular file");
    FILE *in = std::fopen(file.c_str(), "rb");
    if (in == nullptr)
        return reader.fault(std::string("expected a recording, but it cannot be opened: ") +
                            std::strerror(errno));
    std::string text;
    char chunk[1 << 16];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0 && text.size() <= MAXFILE)
        text.append(chunk, got);
    bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed)
        return reader.fault("expected a recording, but it cannot be read");
    if (text.size() > MAXFILE)
        return reader.fault("expected a recording of at most " + std::to_string(MAXFILE >> 20) +
                            " MB");
    return reader.all(text);
}

std::string printableName(const std::string &name, bool quoted)
{
    bool plain = std::none_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    if (plain)
        return quoted ? "\"" + name + "\"" : name;
    std::string shown = "\"";
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '\n')
            shown += "\\n";
        else if (c == '\t')
            shown += "\\t";
        else if (c == '"' || c == '\\')
            shown += std::string("\\") + c;
        else if (u < 0x20 || u == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", u);
            shown += escape;
        } else
            shown += c;
    }
    return shown + "\"";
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
        pending = std::string(FORMAT) + " " + std::to_string(VERSION) + "\n";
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
    std::string head = std::string(FORMAT) + " " + std::to_string(VERSION) + "\n";
    if (level > 0)
        head += "game " + std::to_string(level) + " " + std::to_string(pace) + "\n";
    bool ok = std::fwrite(head.data(), 1, head.size(), saved) == head.size() &&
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
    // A turn's digest is its last frame, drawn after at least TURNFRAMES - 1 presents; the game
    // draws every frame it presents, so the frames before it need not be kept (most of a fast
    // playback's time went into keeping them).
    if (mode == Mode::OFF || flips < TURNFRAMES - 1)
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
    bool closesTurn = flips >= TURNFRAMES && script.events[last].kind == Event::TURN;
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
    bool turnEnds = flips >= TURNFRAMES;
    Turn turn{};
    if (turnEnds)
        turn = endTurn();
    flips = 0;
    if (mode == Mode::PLAY) {
        playPump(pump, turnEnds, down);
    } else if (down != lastKeys) {
        lastKeys = down;
        std::string line = "pump " + std::to_string(pump);
        for (int key = 0; key < CL_NUM_KEYS; ++key)
            if (down[key])
                line += " " + std::to_string(key);
        emit(line.c_str());
    }
    // Last, so that the watcher sees the keys the game reads in the next turn.
    if (turnEnds && watcher != nullptr)
        watcher(turn);
}

long long seconds(long long now)
{
    if (mode == Mode::RECORD) {
        emit(("seed " + std::to_string(now)).c_str());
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
