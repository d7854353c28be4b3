// playback.cpp -- following a recording: the seeds and keys it gives, and each turn checked by it
#include "gamelib/playback.h"

#include <algorithm>
#include <climits>

namespace journal {

// A title screen left waiting, where the game reads nothing but its keys, plays back as this
// long at most: the recorded wait shows nothing.
constexpr long long TITLE_WAIT_MS = 2000;

Playback::Playback(const Recording &recording, const std::string &file, int outsideKey)
    : script(recording), file(file), outsideKey(outsideKey)
{
}

void Playback::stop(const char *reason)
{
    if (*stoppedBy == '\0')
        stoppedBy = reason;
}

// The playback parted from the recording: say where, and play no further from it.
void Playback::part(const std::string &what)
{
    stop("a difference");
    if (parted != nullptr)
        parted(what, 1);
}

// A line that can no longer come: the recording is bad, as if the reader had refused it.
void Playback::refuse(const std::string &what)
{
    stop("a bad recording");
    if (parted != nullptr)
        parted(what, 2);
}

long long Playback::lastLineTime() const { return next == 0 ? 0 : script.events[next - 1].time; }

std::string Playback::where() const
{
    return printableName(file) + ":" +
           (next < script.events.size() ? std::to_string(script.events[next].line) + ": "
                                        : std::string("end: "));
}

std::string Playback::describeNext() const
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

void Playback::turnEnded(const Turn &turn)
{
    if (*stoppedBy != '\0')
        return;
    if (next == script.events.size()) {
        stop("the end of the recording");
        return;
    }
    if (script.events[next].kind != Event::TURN) {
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

void Playback::pump(long pump, bool turnEnds, CL_Keys &down)
{
    // The real keyboard counts only for Escape, which the window's closing also sets.
    if (down[CL_KEY_ESCAPE])
        stop("Escape");
    // Past the last line the recorded keys still hold: Escape held from play into the title ends
    // the program with no line for the game's last pump.
    if (*stoppedBy == '\0' && next == script.events.size())
        stop(keys[CL_KEY_ESCAPE] ? "Escape" : "the end of the recording");
    if (*stoppedBy == '\0' && script.events[next].kind == Event::PUMP &&
        script.events[next].number < pump)
        refuse(where() + "expected a pump after pump " + std::to_string(pump - 1) +
               ", found pump " + std::to_string(script.events[next].number) +
               ", which the playback has passed");
    if (*stoppedBy == '\0' && !turnEnds && script.events[next].kind == Event::TURN)
        part(where() + "the recording ends turn " + std::to_string(script.events[next].number) +
             " at pump " + std::to_string(pump) + ", the playback does not");
    if (*stoppedBy == '\0' && script.events[next].kind == Event::PUMP &&
        script.events[next].number == pump) {
        if (!turnEnds)
            shortened += std::max(script.events[next].time - lastLineTime() - TITLE_WAIT_MS, 0LL);
        keys = script.events[next++].keys;
    }
    down = keys;
    // Its effect came about when the game was recorded.
    if (outsideKey != 0)
        down[outsideKey] = false;
    // Only a wait for a later pump goes on for more than a couple of pumps without using a line:
    // anything else is a game that no longer does what the recording says.
    idlePumps = next == nextAtLastPump ? idlePumps + 1 : 0;
    nextAtLastPump = next;
    if (*stoppedBy == '\0' && idlePumps > 2 && script.events[next].kind != Event::PUMP)
        part(where() + "the playback pumps on at pump " + std::to_string(pump) +
             " where the recording has " + describeNext());
    if (*stoppedBy != '\0') {
        down.reset();
        down[CL_KEY_ESCAPE] = true;
        down[CL_KEY_Q] = true;
    }
}

long long Playback::seed(long turns)
{
    if (*stoppedBy == '\0' && next == script.events.size())
        stop("the end of the recording");
    if (*stoppedBy != '\0')
        return 0;
    if (script.events[next].kind != Event::SEED) {
        part(where() + "the playback reads the clock after turn " + std::to_string(turns) +
             " where the recording has " + describeNext());
        return 0;
    }
    return script.events[next++].number;
}

int Playback::rest(int most, bool turnDue, long pumpNumber, long long now) const
{
    if (fast || script.version < 2 || *stoppedBy != '\0' || next == script.events.size())
        return most;
    // The lines this pump uses: the turn it closes, then its own pump line.
    size_t last = next;
    bool closesTurn = turnDue && script.events[last].kind == Event::TURN;
    if (closesTurn && last + 1 < script.events.size())
        ++last;
    bool ownKeys =
        script.events[last].kind == Event::PUMP && script.events[last].number == pumpNumber;
    if (closesTurn && !ownKeys)
        last = next;
    long long at = script.events[last].time;
    if (!turnDue)
        at = std::min(at, lastLineTime() + TITLE_WAIT_MS);
    long long due = std::max(at - shortened - now, 0LL);
    if (!closesTurn && !ownKeys)
        due = std::min(due, static_cast<long long>(most));
    return static_cast<int>(std::min(due, static_cast<long long>(INT_MAX)));
}

// The program ends while the recording goes on: the playback parted from it.
void Playback::programEnded(long turns)
{
    if (*stoppedBy == '\0' && next < script.events.size())
        part(where() + "the program ended after turn " + std::to_string(turns) +
             ", the recording goes on with " + describeNext());
}

}  // namespace journal
