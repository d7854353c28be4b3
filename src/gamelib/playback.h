// playback.h -- following a recording: the seeds and keys it gives, and each turn checked by it
#pragma once

#include <string>

#include "gamelib/recording.h"

namespace journal {

// What a turn ended with, for a program that watches a playback.
struct Turn {
    long number;
    int pace;
    unsigned long long digest;
    int frames;  // presented in the turn: a turn's, and as many more for each banner sequence
};

// Where a playback parts from its recording (status 1), or finds it bad (status 2: a line that
// can no longer come), as one line: the program closes what it must and ends with the status.
using PartHandler = void (*)(const std::string &what, int status);

// One playback, from the recording's first line to where it stops; the journal holds it and
// tells it what the game did.
class Playback {
public:
    Playback() = default;
    // outsideKey: the key whose effect lies outside the game (CL_GameShape), let go in playback.
    Playback(const Recording &recording, const std::string &file, int outsideKey);

    // A turn ended; it is checked against the recording's next line.
    void turnEnded(const Turn &turn);
    // The pump's keys as the recording gives them; turnEnds: the pump closes a turn.
    void pump(long pump, bool turnEnds, CL_Keys &down);
    // The seconds the clock gives, from the recording's seed line; 0 once stopped.
    long long seed(long turns);
    // How long a pump rests, up to most, at now (milliseconds since the program started);
    // turnDue: the game presented a turn's frames since the last pump. The turns keep their
    // recorded pace; a wait of the title screen's longer than 2 seconds is played as 2 seconds.
    int rest(int most, bool turnDue, long pumpNumber, long long now) const;
    // The program ends after turns: the recording must have ended too.
    void programEnded(long turns);

    bool playedOut() const { return next == script.events.size(); }
    const char *stopReason() const { return stoppedBy; }
    bool fast = false;             // skips every pause
    PartHandler parted = nullptr;  // told where the playback parts; unset, it only stops

private:
    void stop(const char *reason);
    void part(const std::string &what);
    void refuse(const std::string &what);
    long long lastLineTime() const;  // of the line before the next, 0 at the start
    std::string where() const;
    std::string describeNext() const;

    Recording script;
    std::string file;
    size_t next = 0;  // the line to come
    CL_Keys keys;     // of the last pump line used
    size_t nextAtLastPump = 0;
    int idlePumps = 0;        // pumps in a row that used no line of the recording
    long long shortened = 0;  // milliseconds of title waits left out so far
    const char *stoppedBy = "";
    int outsideKey = 0;
};

}  // namespace journal
