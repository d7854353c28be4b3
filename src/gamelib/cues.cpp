// cues.cpp -- the game's cue table as registered, and the sounds each frame starts
#include "gamelib/cues.h"

#include <algorithm>

#include "gamelib/gamelib.h"
#include "gamelib/journal.h"

namespace {

// As the game registered them; plain pointers, set before main whatever the order of the
// program's static objects.
const CL_SoundCue *registered = nullptr;
int registeredCount = 0;
const char *fasterSound = nullptr;
const char *slowerSound = nullptr;

// A frame of the game holds a few hundred pictures; cues look at a few of them.
constexpr std::size_t FRAMEROOM = 256;

// The index is the sound's place in soundFiles(), found by comparing text; a sound not in that
// list would give the list's size, one past its last index.
int soundIndex(const char *sound)
{
    const std::vector<std::string> &files = cues::soundFiles();
    return static_cast<int>(std::find(files.begin(), files.end(), sound) - files.begin());
}

// The array ends at a null pointer, and a null array gives an empty list, so a cue can leave a
// condition out.
std::vector<unsigned> names(const char *const *pictures)
{
    std::vector<unsigned> found;
    for (; pictures != nullptr && *pictures != nullptr; ++pictures)
        found.push_back(journal::pictureName(*pictures));
    return found;
}

bool among(unsigned name, const std::vector<unsigned> &list)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

// Only the pointers are kept, so the table and its strings must stay alive while soundFiles() and
// detectors are built from them.
void CL_SoundProvider::register_cues(const CL_SoundCue *cues, int count, const char *faster,
                                     const char *slower)
{
    registered = cues;
    registeredCount = count;
    fasterSound = faster;
    slowerSound = slower;
}

namespace cues {

// Built once, at the first call after registration; a call before it returns the empty list and
// leaves the build for later. Cues with sounds a, b, a, then faster c and slower b, give a, b, c.
const std::vector<std::string> &soundFiles()
{
    static std::vector<std::string> files;
    if (!files.empty() || registered == nullptr)
        return files;
    auto add = [](const char *sound) {
        if (std::find(files.begin(), files.end(), sound) == files.end())
            files.emplace_back(sound);
    };
    for (int i = 0; i < registeredCount; ++i)
        add(registered[i].sound);
    add(fasterSound);
    add(slowerSound);
    return files;
}

Detector::Detector(int slowestPace) : slowest(slowestPace)
{
    for (int i = 0; i < registeredCount; ++i) {
        const CL_SoundCue &cue = registered[i];
        table.push_back(Cue{journal::pictureName(cue.picture), soundIndex(cue.sound),
                            names(cue.continues), names(cue.behind), cue.behindX, cue.behindY,
                            names(cue.quietAfter)});
        const Cue &added = table.back();
        heardNames.push_back(added.picture);
        for (const std::vector<unsigned> *list :
             {&added.continues, &added.behind, &added.quietAfter})
            heardNames.insert(heardNames.end(), list->begin(), list->end());
    }
    // heard() searches by halves, which needs this order; repeated names do no harm.
    std::sort(heardNames.begin(), heardNames.end());
    if (registered != nullptr) {
        faster = soundIndex(fasterSound);
        slower = soundIndex(slowerSound);
    }
    frame.reserve(FRAMEROOM);
    before.reserve(FRAMEROOM);
}

bool Detector::heard(unsigned name) const
{
    return std::binary_search(heardNames.begin(), heardNames.end(), name);
}

bool Detector::drawnIn(const std::vector<Draw> &pictures, int x, int y, unsigned name,
                       const std::vector<unsigned> &others)
{
    for (const Draw &draw : pictures)
        if (draw.x == x && draw.y == y && (draw.name == name || among(draw.name, others)))
            return true;
    return false;
}

// Pictures no cue mentions are dropped here, and so are those past FRAMEROOM, so the reserved room
// never grows.
void Detector::drawn(unsigned name, int x, int y)
{
    if (heard(name) && frame.size() < FRAMEROOM)
        frame.push_back(Draw{name, x, y});
}

// A cue starts when its picture was not at the same place in the previous frame: one standing
// still sounds once, one that moves sounds again unless another condition stops it.
void Detector::presented(std::vector<int> &started)
{
    for (const Draw &draw : frame)
        for (const Cue &cue : table) {
            if (cue.picture != draw.name ||
                drawnIn(before, draw.x, draw.y, draw.name, cue.continues))
                continue;
            // Unlike continues, quietAfter counts anywhere in the previous frame.
            if (std::any_of(before.begin(), before.end(), [&cue](const Draw &shown) {
                    return among(shown.name, cue.quietAfter);
                }))
                continue;
            // Looked up in the frame being shown: with behindX -32 and behindY 0, a picture at
            // (96, 64) needs one of these at (64, 64).
            if (!cue.behind.empty() &&
                !drawnIn(frame, draw.x + cue.behindX, draw.y + cue.behindY, 0, cue.behind))
                continue;
            started.push_back(cue.sound);
        }
    // Swapping keeps the reserved room of both lists.
    before.swap(frame);
    frame.clear();
    justShown = true;
}

// Only the first sleep after a frame sets the pace: going from 100 to 80 starts faster, from 80 to
// 100 slower. A sleep above slowest leaves the pace as it was, yet uses up the frame.
void Detector::slept(int millis, std::vector<int> &started)
{
    bool afterFrame = justShown;
    justShown = false;
    if (!afterFrame || millis > slowest)
        return;
    if (pace >= 0 && millis != pace && faster >= 0)
        started.push_back(millis < pace ? faster : slower);
    pace = millis;
}

}  // namespace cues
