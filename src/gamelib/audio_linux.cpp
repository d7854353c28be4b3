// audio_linux.cpp -- sound on Linux: ALSA, JACK, sndio and libpulse kept quiet, the device opened
#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>
#include <unistd.h>

#include "gamelib/sdl_platform.h"

namespace {

void sayNothing(const char *, int, const char *, int, const char *, ...) {}
void sayNothingOfJack(const char *) {}

}  // namespace

// With no sound card ALSA writes its complaints to standard error through a handler of its own;
// SDL loads the library when it tries ALSA, and this is the same library, its handler replaced.
// Where a library is not installed there is nothing to quiet.
void quietAudioLibraries()
{
    // libpulse logs to standard error (a shared-memory pool it cannot make under a file size limit,
    // say); its own setting sends that to the system's log instead, unless the player chose.
    if (std::getenv("PULSE_LOG_FILE") == nullptr && std::getenv("PULSE_LOG_JOURNAL") == nullptr)
        setenv("PULSE_LOG_SYSLOG", "1", 0);
    // sndio reaches a card without its server through ALSA, and says why it could not on standard
    // error with no way to quiet it; SDL's own ALSA driver is quiet. Named by SDL_AUDIODRIVER,
    // sndio goes through its server alone, unless the player names its device.
    setenv("AUDIODEVICE", "snd/default", 0);
    using Handler = void (*)(const char *, int, const char *, int, const char *, ...);
    if (void *alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
        auto setHandler =
            reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
        if (setHandler != nullptr)
            setHandler(sayNothing);
    }
    // JACK, with no server running, says so through two functions of its own.
    if (void *jack = dlopen("libjack.so.0", RTLD_NOW | RTLD_LOCAL)) {
        for (const char *setter : {"jack_set_error_function", "jack_set_info_function"}) {
            auto set = reinterpret_cast<void (*)(void (*)(const char *))>(dlsym(jack, setter));
            if (set != nullptr)
                set(sayNothingOfJack);
        }
    }
}

bool audioOpensAlongside() { return true; }

namespace {

int endStatus = 0;

void noteStatus(int status, void *) { endStatus = status; }

}  // namespace

// Noted first, before the recording is closed and the static objects go.
void noteEndStatus() { on_exit(noteStatus, nullptr); }

void endBesideLeftDevice()
{
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(endStatus);
}
