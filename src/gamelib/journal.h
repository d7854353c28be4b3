// journal.h -- records and plays back a game: the seeds and keys that decide it, a digest a turn
//
// The front tells the journal, its watcher (watcher.h), what the game asks of the library; the
// journal writes it down (recording), or stands in for the clock and the keyboard (playback) and
// checks each turn against the recording (playback.h follows one; recording.h has the file's
// format, and docs/recording-format.md describes it).
//
// A turn is what lies between two pumps when the game presented at least its turn's frames in
// between (CL_GameShape; the title screen presents one, the end of a game none). Its turn line
// comes before the line of the pump that closes it. DIGEST is 16 hex digits: FNV-1a over 32-bit
// words, three a picture drawn in the turn's last frame (the picture's name, x, y), in drawing
// order.
#pragma once

#include <string>

#include "gamelib/playback.h"

namespace journal {

// Reads a whole recording, within the bounds of the game's shape (recording.h's read).
bool read(const std::string &file, Recording &recording, std::string &error);

// Starts writing a recording; FILE empty: into memory only (writeTo saves it later). Refuses
// anything but a regular file or a new path, which could block or never keep what is written. A
// write that fails stops the recording, and says so on standard error then and at the end.
bool record(const std::string &file, std::string &error);
// Plays the recording back: the seeds and keys come from it, each turn is checked against it.
// A line that can no longer come (a pump whose number has passed) makes it a bad recording, told
// to the handler onPart set with status 2. A recording cut short is said to end early, once, on
// standard error.
void play(const Recording &recording, const std::string &file);
// Skips every pause of playback.
void setFast(bool fast);
// Writes what has been recorded so far, including a game-alone line if level is above 0.
bool writeTo(const std::string &file, int level, int pace);
// Forgets everything: back to plain play.
void stop();

using TurnWatcher = void (*)(const Turn &turn);
// Called at the end of every turn while recording or playing, once the pump that closes it has
// set the keys the game reads next.
void watch(TurnWatcher watcher);
// Where the playback parts from the recording (status 1) or finds it bad (status 2), as one line,
// to the program's handler (playback.h). The journal ends no process: with no handler set, the
// playback only stops there, and the game is handed Escape and Q.
void onPart(PartHandler handler);
// Whether playback has used every line of the recording, and how it ended: "Escape" (pressed
// during playback, or held in the recording's last keys as its lines ran out), "the end of the
// recording" or "" while it goes on.
bool playedOut();
const char *playbackStop();

}  // namespace journal
