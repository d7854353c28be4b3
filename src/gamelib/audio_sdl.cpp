// audio_sdl.cpp -- sound on SDL2: the game's sounds read with its first frame, each started with
// the frame after the game asks for it, mixed into one device opened off the start-up path; M and
// the pad's X mute it
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "gamelib/backend.h"
#include "gamelib/mixer.h"
#include "gamelib/sdl_backend.h"
#include "gamelib/sdl_platform.h"
#include "gamelib/sound_wav.h"

struct CL_SoundData {
    CL_String file;
    std::vector<std::int16_t> samples;  // read with the first frame shown
};

namespace {

// About 23 ms: a sound is handed to the device at most one buffer after its frame.
constexpr Uint16 BUFFER_FRAMES = 512;

// Room for the sounds asked for between two frames before any allocation: a turn asks for a few.
constexpr std::size_t ASKEDROOM = 64;

std::vector<CL_SoundData *> loaded;       // every sound the game loaded, in its order
bool begun = false;                       // the sounds read and the device opening
std::vector<const CL_SoundData *> asked;  // since the last frame presented, in the game's order

// The mixer is shared with the device's own thread, which mixes as it needs samples.
std::mutex mixing;
mixer::Mixer mixed;

void SDLCALL fill(void *, Uint8 *stream, int bytes)
{
    std::lock_guard<std::mutex> hold(mixing);
    mixed.mix(reinterpret_cast<std::int16_t *>(stream), bytes / 2);
}

// SDL's own messages go on as they would, but for its sound drivers': the disk driver's, say,
// which names the file it writes.
SDL_LogOutputFunction sayOnward = nullptr;
void *sayOnwardData = nullptr;

void SDLCALL sayUnlessAudio(void *, int category, SDL_LogPriority priority, const char *message)
{
    if (category != SDL_LOG_CATEGORY_AUDIO && sayOnward != nullptr)
        sayOnward(sayOnwardData, category, priority, message);
}

void quietAudioLog()
{
    SDL_LogOutputFunction current;
    void *data;
    SDL_LogGetOutputFunction(&current, &data);
    if (current == sayUnlessAudio)
        return;
    sayOnward = current;
    sayOnwardData = data;
    SDL_LogSetOutputFunction(sayUnlessAudio, nullptr);
}

// With no device, no sound server or an error, the game plays silent and says nothing.
struct Device {
    SDL_AudioDeviceID id = 0;
    bool audioStarted = false;

    void start()
    {
        // A driver the player or a test names (SDL_AUDIODRIVER) is taken as it stands.
        if (SDL_AudioInit(nullptr) != 0)
            return;
        audioStarted = true;
        SDL_AudioSpec wanted{};
        wanted.freq = mixer::RATE;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 1;
        wanted.samples = BUFFER_FRAMES;
        wanted.callback = fill;
        id = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    }

    void stop()
    {
        if (id != 0)
            SDL_CloseAudioDevice(id);
        id = 0;
        if (audioStarted)
            SDL_AudioQuit();
        audioStarted = false;
    }
};

// A device that does not answer (a frozen sound server, a file nobody reads) holds up neither
// the game's end nor the recording's: the game waits this long for it to close, then leaves it
// to the process's end.
constexpr auto CLOSE_BOUND = std::chrono::milliseconds(500);

// The device's life, shared with the thread that opens and closes it, which the game may leave
// behind: made once, and never freed, since that thread may still use it at the process's end.
struct DeviceLife {
    Device device;
    std::mutex lock;
    std::condition_variable changed;
    bool leaving = false;  // the game ends: the device is not started, and is closed
    bool closed = false;
};
DeviceLife *life = nullptr;
bool deviceLeft = false;  // a device that did not close in time

// Where the platform has threads, the device opens, plays and closes on a thread of its own.
void liveAlongside(DeviceLife &alongside)
{
    alongside.device.start();
    std::unique_lock<std::mutex> hold(alongside.lock);
    if (alongside.device.id != 0 && !alongside.leaving)
        SDL_PauseAudioDevice(alongside.device.id, 0);
    alongside.changed.wait(hold, [&alongside] { return alongside.leaving; });
    hold.unlock();
    alongside.device.stop();
    hold.lock();
    alongside.closed = true;
    alongside.changed.notify_all();
}

void openDevice()
{
    quietAudioLog();
    life = new DeviceLife;
    if (audioOpensAlongside()) {
        noteEndStatus();
        std::thread([alongside = life] { liveAlongside(*alongside); }).detach();
        return;
    }
    life->device.start();
    if (life->device.id != 0)
        SDL_PauseAudioDevice(life->device.id, 0);
}

bool closeDevice()
{
    if (life == nullptr)
        return !deviceLeft;
    DeviceLife *ending = std::exchange(life, nullptr);
    if (!audioOpensAlongside()) {
        ending->device.stop();
        return true;
    }
    std::unique_lock<std::mutex> hold(ending->lock);
    ending->leaving = true;
    ending->changed.notify_all();
    deviceLeft = !ending->changed.wait_for(hold, CLOSE_BOUND, [&ending] { return ending->closed; });
    return !deviceLeft;
}

// Last of this file's objects, so that the device stops before the sounds go; after the
// recording's end.
const struct Closing {
    ~Closing()
    {
        if (!closeDevice())
            endBesideLeftDevice();
    }
} closing;

// With the first frame shown, after the pictures: a sound missing or broken is the game's error,
// as a picture is; then the device opens, beside the title where the platform has threads.
bool begin()
{
    if (loaded.empty())
        return false;
    for (CL_SoundData *sound : loaded)
        sound->samples = wav::load(sound->file);
    asked.reserve(ASKEDROOM);
    begun = true;
    // Here, before any thread: quieting may set the environment, which no other thread may read
    // meanwhile.
    quietAudioLibraries();
    openDevice();
    return true;
}

}  // namespace

CL_SoundData *backend::loadSound(const CL_String &file)
{
    loaded.push_back(new CL_SoundData{file, {}});
    return loaded.back();
}

void backend::playSound(CL_SoundData *sound) { asked.push_back(sound); }

void startSounds()
{
    if (!begun && !begin())
        return;
    if (asked.empty())
        return;
    std::lock_guard<std::mutex> hold(mixing);
    for (const CL_SoundData *sound : asked)
        mixed.start(sound->samples.data(), static_cast<int>(sound->samples.size()));
    asked.clear();
}

void backend::startMuted(bool muted)
{
    std::lock_guard<std::mutex> hold(mixing);
    mixed.setMuted(muted);
}

void toggleMute()
{
    std::lock_guard<std::mutex> hold(mixing);
    mixed.setMuted(!mixed.isMuted());
}

bool soundMuted()
{
    std::lock_guard<std::mutex> hold(mixing);
    return mixed.isMuted();
}

bool closeAudio() { return closeDevice(); }
