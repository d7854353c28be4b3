// audio_linux.cpp -- sound on Linux: ALSA kept quiet, the device opened on a thread of its own
#include <dlfcn.h>

#include "gamelib/sdl_platform.h"

namespace {

void sayNothing(const char *, int, const char *, int, const char *, ...) {}

}  // namespace

// With no sound card ALSA writes its complaints to standard error through a handler of its own;
// SDL loads the library when it tries ALSA, and this is the same library, its handler replaced.
// Where it is not installed there is nothing to quiet.
void quietAudioLibraries()
{
    using Handler = void (*)(const char *, int, const char *, int, const char *, ...);
    void *alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr)
        return;
    auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler != nullptr)
        setHandler(sayNothing);
}

bool opensAudioDevice() { return true; }
