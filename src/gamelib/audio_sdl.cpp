// audio_sdl.cpp -- sound on SDL2: the sounds loaded after the pictures, heard from the frames and
// mixed into one device opened off the start-up path; M and the pad's X mute it
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "gamelib/cues.h"
#include "gamelib/journal.h"
#include "gamelib/mixer.h"
#include "gamelib/sdl_backend.h"
#include "gamelib/sdl_platform.h"
#include "gamelib/sound_wav.h"

namespace {

// About 23 ms: a sound is handed to the device at most one buffer after its frame.
constexpr Uint16 BUFFER_FRAMES = 512;

// By their index among the table's sound files; loaded with the first frame shown.
std::vector<std::vector<std::int16_t>> sounds;
std::unique_ptr<cues::Detector> detector;
std::vector<int> started;  // the sounds a frame or a pause starts, kept to spare allocations

// The mixer is shared with the device's own thread, which mixes as it needs samples.
std::mutex mixing;
mixer::Mixer mixed;

void SDLCALL fill(void *, Uint8 *stream, int bytes)
{
    std::lock_guard<std::mutex> hold(mixing);
    mixed.mix(reinterpret_cast<std::int16_t *>(stream), bytes / 2);
}

// With no device, no sound server or an error, the game plays silent and says nothing.
struct Device {
    std::thread opening;
    std::atomic<SDL_AudioDeviceID> id{0};
    bool audioStarted = false;

    void open()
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
        SDL_AudioDeviceID opened = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (opened != 0)
            SDL_PauseAudioDevice(opened, 0);
        id = opened;
    }

    void close()
    {
        if (opening.joinable())
            opening.join();
        if (id != 0)
            SDL_CloseAudioDevice(id);
        id = 0;
        if (audioStarted)
            SDL_AudioQuit();
        audioStarted = false;
    }

    // Last of this file's objects, so that the device stops before the sounds go.
    ~Device() { close(); }
};
Device device;

void play(const std::vector<int> &which)
{
    if (which.empty())
        return;
    std::lock_guard<std::mutex> hold(mixing);
    for (int sound : which)
        mixed.start(sounds[sound].data(), static_cast<int>(sounds[sound].size()));
}

// With the first frame shown, after the pictures: a sound missing or broken is the game's error,
// as a picture is; then the device opens, beside the title where the platform has threads.
bool begin()
{
    const std::vector<std::string> &files = cues::soundFiles();
    if (files.empty())
        return false;
    for (const std::string &file : files)
        sounds.push_back(wav::load(file));
    detector = std::make_unique<cues::Detector>(journal::slowestPause());
    // Here, before any thread: quieting may set the environment, which no other thread may read
    // meanwhile.
    quietAudioLibraries();
    if (audioOpensAlongside())
        device.opening = std::thread([] { device.open(); });
    else
        device.open();
    return true;
}

void heardDrawn(unsigned name, int x, int y)
{
    if (detector != nullptr)
        detector->drawn(name, x, y);
}

void heardPresented()
{
    if (detector == nullptr && !begin())
        return;
    started.clear();
    detector->presented(started);
    play(started);
}

void heardSlept(int millis)
{
    if (detector == nullptr)
        return;
    started.clear();
    detector->slept(millis, started);
    play(started);
}

const journal::Listener listener{heardDrawn, heardPresented, heardSlept};

// Heard from before main, as the game's static objects register themselves.
const struct Listening {
    Listening() { journal::listen(&listener); }
} listening;

}  // namespace

void startMuted(bool muted)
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

bool takeSoundKey(const SDL_KeyboardEvent &key)
{
    if (key.keysym.scancode != SDL_SCANCODE_M)
        return false;
    if (key.type == SDL_KEYDOWN && key.repeat == 0)
        toggleMute();
    return true;
}

void closeAudio() { device.close(); }
