// journal.h -- records and plays back a game: the seeds and keys that decide it, a digest a turn
//
// Every back-end reports to the journal what the game asks of it; the journal writes it down
// (recording), or stands in for the clock and the keyboard (playback) and checks each turn
// against the recording. A recording is plain text, one event a line:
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
// written (a full disk): it is read without that line.
// A turn is what lies between two pumps when the game presented at least 16 frames in between
// (the title screen presents one, the end of a game none). Its turn line comes before the line
// of the pump that closes it. DIGEST is 16 hex digits: FNV-1a over 32-bit words, three a
// picture drawn in the turn's last frame (the picture's name, x, y), in drawing order.
#pragma once

#include <bitset>
#include <string>
#include <vector>

#include "gamelib/gamelib.h"

using CL_Keys = std::bitset<CL_NUM_KEYS>;

namespace journal {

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

// Reads a whole recording. On a fault: false, and one line naming the file, the line and what
// was expected there. Anything that is not a regular file is refused before it is opened.
bool read(const std::string &file, Recording &recording, std::string &error);

// A file name as an error line shows it: as it is, or, when it holds a control character (a
// newline would split the line), in double quotes with C's escapes. quoted: in double quotes
// either way.
std::string printableName(const std::string &name, bool quoted = false);

// Starts writing a recording; FILE empty: into memory only (writeTo saves it later). Refuses
// anything but a regular file or a new path, which could block or never keep what is written. A
// write that fails stops the recording, and says so on standard error then and at the end.
bool record(const std::string &file, std::string &error);
// Plays the recording back: the seeds and keys come from it, each turn is checked against it.
// A line that can no longer come (a pump whose number has passed) makes it a bad recording: its
// line is written to standard error and the program ends with status 2. A recording cut short
// is said to end early, once, on standard error.
void play(const Recording &recording, const std::string &file);
// Skips every pause of playback.
void setFast(bool fast);
// Writes what has been recorded so far, including a game-alone line if level is above 0.
bool writeTo(const std::string &file, int level, int pace);
// Forgets everything: back to plain play.
void stop();

// What a turn ended with, for a program that watches a playback.
struct Turn {
    long number;
    int pace;
    unsigned long long digest;
    int frames;  // frames presented in the turn: 16, and 16 more for each banner sequence
};
using TurnWatcher = void (*)(const Turn &turn);
// Called at the end of every turn while recording or playing, once the pump that closes it has
// set the keys the game reads next.
void watch(TurnWatcher watcher);
// Where the playback parts from the recording, as one line; by default it is written to
// standard error and the program ends with status 1.
using PartHandler = void (*)(const std::string &what);
void onPart(PartHandler handler);
// Whether playback has used every line of the recording, and how it ended: "Escape" (pressed
// during playback), "the end of the recording" or "" while it goes on.
bool playedOut();
const char *playbackStop();

// The back-ends' side.
unsigned pictureName(const CL_String &file);
void drawn(const CL_Surface *surface, int x, int y);
void presented();
void slept(int millis);
bool pauses();  // false while playing back fast
// Before a pump that would rest up to most milliseconds: how long it rests. Playing back at the
// recorded pace, a pump waits until the time of the lines it uses (the turn it closes, its own
// keys), and any other rests no longer than until the next line's time.
int restBeforePump(int most);
// At the end of every pump, with the keys the game would read; may replace them.
void pumped(CL_Keys &down);
// At every read of the clock, with the clock's seconds; answers the seconds to use.
long long seconds(long long now);

}  // namespace journal
