// fake_gamelib.h -- the recording fake of the game library layer: what tests script and read back
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

class CL_Surface;
struct CL_DrawnSize;

namespace fake {

// Everything the game asked of the library, one line per call, for example
// "draw images/tank/tankright.png 160 160", "flip", "sleep 6", "pump", "init display".
extern std::vector<std::string> log;
// Off for long runs and allocation counts: calls are then not written down, though flips and
// pumps are still counted.
extern bool recording;
extern long flips, pumps;

// Key states per pump: pump n (from 0) reports keys[n] as down. Once the script is used up
// Escape and Q read as held, as after the window was closed, so every loop comes to an end.
extern std::vector<std::set<int>> keys;
// Called at every pump, after the key states change, with the number of the pump.
extern std::function<void(long pump)> onPump;
// The seconds the clock answers; unset: the C library's clock.
extern std::function<long long()> clock;
// Picture files whose loading fails as if they were broken.
extern std::set<std::string> failLoad;

// The picture sizes the game registered, as it handed them over; all null before.
struct Sizes {
    const char *folder;
    int side;
    const CL_DrawnSize *drawn;
    int count;
};
extern Sizes sizes;

// The sound files the game loaded, in its order.
extern std::vector<std::string> soundsLoaded;
// Each sound the game asked for, in the order asked, with the flip whose frame starts it (the next
// one after the asking, counted from 1 as flips counts them): "sounds/shot.wav at flip 3". Kept
// while recording.
extern std::vector<std::string> heard;

// The picture file a surface was loaded from.
std::string fileOf(const CL_Surface *surface);

// Forgets every record, script and hook.
void reset();
// The lines of the log that start with the prefix.
std::vector<std::string> calls(const std::string &prefix);

}  // namespace fake
