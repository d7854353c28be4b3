// sound_wav.h -- the sound files: WAV read and checked strictly, 16-bit mono PCM
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamelib/gamelib.h"

namespace wav {

// A sound of the game lasts a few seconds at most: anything longer, at either rate, is not one of
// its sounds.
constexpr int MAX_SECONDS = 10;

// The samples of a WAV file's bytes at the mixer's rate: 16-bit mono PCM at 22,050 Hz, or at
// 44,100 Hz (halved, each pair of samples averaged). False, with the reason, for anything else,
// and for a file with no sample left at the mixer's rate.
bool decode(const std::string &bytes, std::vector<std::int16_t> &samples, std::string &reason);

// Reads and decodes the file; raises CL_Error naming the file and the reason.
std::vector<std::int16_t> load(const CL_String &file);

}  // namespace wav
