// environment_windows.cpp -- the process's surroundings on Windows: SDL's start reads none of ours
#include "gamelib/sdl_platform.h"

// No compose table, window class or D-Bus to steer: the environment is left alone.
TemporaryVariable::TemporaryVariable(const char *, const char *) {}

TemporaryVariable::~TemporaryVariable() = default;

bool sessionBusMissing() { return false; }
