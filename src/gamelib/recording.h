// recording.h -- the recording file's format: a recording read from text, or written as text
//
// A recording is plain text, one event a line:
//
//   kestrow-recording 2        the format and its version
//   game LEVEL PACE            only as the second line: a game alone, started at that level and
//                              pace rather than at the program's start (the soak writes these)
//   TIME seed SECONDS          the game read the clock: the seconds it seeded rand() with
//   TIME pump N [KEY ...]      the Nth event pump (from 0) changed the keys the game reads as
//                              held to these library key numbers, in rising order; no key: none
//   TIME turn T PACE DIGEST    the Tth turn (from 1) ended: the pause after its last frame in
//                              milliseconds and a digest of that frame's pictures and places
//
// TIME is when the line was written, in milliseconds since the program started, never less than
// the line before's and at most 10,000,000,000. Playback at the recorded pace waits for each
// line's time. Version 1 had no TIME: its recordings are still read, and played back as they
// always were. SECONDS has at most 18 digits, N and T are at most 100,000,000, a pump is at most
// 10,000,000 after the pump line before it (the first at most 10,000,000 after pump 0), and a
// line has at most 200 characters. A file whose last line has no end was cut short while it was
// written (a full disk): it is read without that line. LEVEL and PACE lie within the game's own
// bounds, which the reader is given. DIGEST is 16 hex digits (journal.h says what it sums).
// docs/recording-format.md describes the format for a reader of the files, with an example.
#pragma once

#include <string>
#include <vector>

#include "gamelib/gamelib.h"
#include "gamelib/names.h"

namespace journal {

constexpr int VERSION = 2;  // the version written; 1 is still read

// One line of a recording after the first.
struct Event {
    enum Kind { SEED, PUMP, TURN } kind;
    long long number;           // SEED: the seconds; PUMP: the pump; TURN: the turn
    CL_Keys keys;               // PUMP
    int pace;                   // TURN
    unsigned long long digest;  // TURN
    int line;                   // where it stands in the file
    long long time;             // milliseconds since the program started; 0 in version 1
};

struct Recording {
    int version = 0;
    int startLevel = 0;  // with startPace, from a "game" line; 0: the program's start
    int startPace = 0;
    int cutLine = 0;  // the last line, left out because the file ends inside it; 0: none
    std::vector<Event> events;
};

// What a game line may hold: levels from 1 to lastLevel, paces from 0 to slowestPace.
struct GameBounds {
    int lastLevel;
    int slowestPace;
};

// Reads a recording from its text; name is the file's, for the messages. On a fault: false, and
// one line naming the file, the line and what was expected there.
bool parse(const std::string &text, const std::string &name, const GameBounds &bounds,
           Recording &recording, std::string &error);
// Reads a whole recording file, as parse. Anything that is not a regular file is refused before
// it is opened.
bool read(const std::string &file, const GameBounds &bounds, Recording &recording,
          std::string &error);

// The first line of a version, and the game line when level is above 0.
std::string head(int version, int level, int pace);
// A digest as a turn line writes it.
std::string hex(unsigned long long digest);
// One event's line, its end included, as the version writes it.
std::string line(const Event &event, int version);
// A whole recording, as read gives it back.
std::string write(const Recording &recording);

// Whether the path names something other than a regular file: a FIFO or a device can block an
// open or a read for ever, and a folder holds no recording.
bool notAFile(const std::string &path);

// The names in the recorder's lines are shown as the layer shows them (names.h).
using ::printableName;

}  // namespace journal
