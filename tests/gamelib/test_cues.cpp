// test_cues.cpp -- which sounds frames start, read from their draws against a cue table: firing
// flashes told apart by the vehicle behind, sights that go on, quiet after a picture, the pace
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamelib/cues.h"
#include "gamelib/gamelib.h"
#include "gamelib/journal.h"

namespace {

// Feeds made-up frames and pauses to a cues::Detector and compares the sounds it starts with the
// expected files. The cue table is registered while the program's statics are set up, so it is in
// place before a test runs. For each frame the draws go in first and presented then gives the
// sounds as indices into cues::soundFiles(); slept does the same for a pause. Every case gets a
// fresh detector, because what sounds depends on the frames and pauses before.
const char *const PLAYER[] = {"tank.png", nullptr};
const char *const ENEMIES[] = {"enemy.png", "smart.png", nullptr};
// Stages that carry an explosion on: boom0, boom1 and boom0 again in one place sound only once.
const char *const LATER[] = {"boom1.png", nullptr};
// Keeps the level numbers quiet after the loss banner: num2 in the next frame is silent, while
// num1 after an empty frame sounds again.
const char *const LOSS[] = {"lose.png", nullptr};
// A flash whose vehicle is one cell of 32 pixels below it.
const CL_SoundCue CUES[] = {
    {"flash.png", "shot.wav", nullptr, PLAYER, 0, 32, nullptr},
    {"flash.png", "enemy.wav", nullptr, ENEMIES, 0, 32, nullptr},
    {"boom0.png", "boom.wav", LATER, nullptr, 0, 0, nullptr},
    {"lose.png", "lose.wav", nullptr, nullptr, 0, 0, nullptr},
    {"num1.png", "level.wav", nullptr, nullptr, 0, 0, LOSS},
    {"num2.png", "level.wav", nullptr, nullptr, 0, 0, LOSS},
};
// The longest pause, in milliseconds, that the detector is to take as the pace; the banner's 180
// lies far above it.
constexpr int SLOWEST = 20;

// The 6 has to match the number of rows in CUES.
const struct Register {
    Register() { CL_SoundProvider::register_cues(CUES, 6, "faster.wav", "slower.wav"); }
} registerCues;

// With the cue's offset of 0, 32, a flash at 64, 64 belongs to a vehicle drawn at 64, 96.
struct Draw {
    const char *picture;
    int x, y;
};
using Frame = std::vector<Draw>;

// The sounds each frame starts, by their files.
std::vector<std::vector<std::string>> heard(const std::vector<Frame> &frames)
{
    // One detector sees all the frames, as a picture still in its place from the frame before must
    // stay silent.
    cues::Detector detector(SLOWEST);
    std::vector<std::vector<std::string>> sounds;
    for (const Frame &frame : frames) {
        for (const Draw &draw : frame)
            detector.drawn(journal::pictureName(draw.picture), draw.x, draw.y);
        std::vector<int> started;
        detector.presented(started);
        // A silent frame gets an empty entry too, so the result lines up with the frames one to
        // one.
        sounds.emplace_back();
        for (int sound : started)
            sounds.back().push_back(cues::soundFiles()[sound]);
    }
    return sounds;
}

using Heard = std::vector<std::vector<std::string>>;

// Six cues give five files, since both level numbers share level.wav; the two pace sounds make
// seven.
TEST(Cues, TheTableNamesEachSoundOnceThePaceLast)
{
    EXPECT_EQ(cues::soundFiles(),
              std::vector<std::string>({"shot.wav", "enemy.wav", "boom.wav", "lose.wav",
                                        "level.wav", "faster.wav", "slower.wav"}));
}

TEST(Cues, APictureFirstDrawnInAPlaceStartsItsSound)
{
    const Draw ground{"ground.png", 64, 64}, tank{"tank.png", 64, 96}, flash{"flash.png", 64, 64};
    struct Case {
        const char *what;
        std::vector<Frame> frames;
        Heard sounds;
    };
    // A flash may be drawn before its vehicle, so its sound can be settled only once the frame is
    // complete. Places count separately: with explosions at 0, 0 and 32, 0, a next frame showing
    // 32, 0 and 0, 32 starts one boom, for the new place.
    const Case cases[] = {
        {"the player's flash, then the same flash again",
         {{ground, flash, tank}, {flash, tank}},
         {{"shot.wav"}, {}}},
        {"an enemy's flash, drawn before its vehicle",
         {{flash, {"enemy.png", 64, 96}}, {{"smart.png", 64, 96}}, {flash, {"smart.png", 64, 96}}},
         {{"enemy.wav"}, {}, {"enemy.wav"}}},
        {"a flash with nothing behind it, or its vehicle beside it",
         {{flash}, {}, {flash, {"tank.png", 96, 64}}, {}, {flash, {"tank.png", 64, 32}}},
         {{}, {}, {}, {}, {}}},
        {"the flash moving to another place",
         {{flash, tank}, {{"flash.png", 64, 32}, {"tank.png", 64, 64}}},
         {{"shot.wav"}, {"shot.wav"}}},
        {"an explosion's stages and its shrinking back",
         {{{"boom0.png", 0, 0}},
          {{"boom0.png", 0, 0}},
          {{"boom1.png", 0, 0}},
          {{"boom0.png", 0, 0}},
          {}},
         {{"boom.wav"}, {}, {}, {}, {}}},
        {"two explosions in one frame, and one where the other was",
         {{{"boom0.png", 0, 0}, {"boom0.png", 32, 0}},
          {{"boom0.png", 32, 0}, {"boom0.png", 0, 32}}},
         {{"boom.wav", "boom.wav"}, {"boom.wav"}}},
        {"a stage that goes on but never started here",
         {{{"boom1.png", 0, 0}}, {{"boom0.png", 32, 0}}},
         {{}, {"boom.wav"}}},
        {"the level's number all through a level, then the next",
         {{{"num1.png", 64, 0}}, {{"num1.png", 64, 0}}, {{"num2.png", 64, 0}}},
         {{"level.wav"}, {}, {"level.wav"}}},
        {"the last number shown after the loss banner",
         {{{"num1.png", 64, 0}, {"lose.png", 288, 192}},
          {{"num2.png", 64, 0}},
          {},
          {{"num1.png", 64, 0}}},
         {{"level.wav", "lose.wav"}, {}, {}, {"level.wav"}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(heard(c.frames), c.sounds) << c.what;
}

TEST(Cues, APauseAfterAFrameIsThePaceAndItsChangeClicks)
{
    // Each pause comes after the frame before it, unless marked as coming after another pause.
    struct Pause {
        int millis;
        // When false, presented is skipped and the pause directly follows another; such a pause
        // leaves the pace alone, so 6, 20, 6 stays silent.
        bool afterFrame;
    };
    struct Case {
        const char *what;
        std::vector<Pause> pauses;
        std::vector<std::vector<std::string>> sounds;
    };
    // A shorter pause means a faster pace: 6, 4, 4, 6, 8 gives nothing, faster, nothing, slower,
    // slower. The first pause has none to be compared with. After the banner's 180s the pace is
    // still 6, so 6 is silent and 4 clicks.
    const Case cases[] = {
        {"the same pace throughout", {{6, true}, {6, true}, {6, true}}, {{}, {}, {}}},
        {"faster, then slower twice",
         {{6, true}, {4, true}, {4, true}, {6, true}, {8, true}},
         {{}, {"faster.wav"}, {}, {"slower.wav"}, {"slower.wav"}}},
        {"down to no pause at all", {{2, true}, {0, true}, {0, true}}, {{}, {"faster.wav"}, {}}},
        {"a banner's long pauses, and the pause held after it",
         {{6, true}, {180, true}, {180, false}, {6, true}, {4, true}},
         {{}, {}, {}, {}, {"faster.wav"}}},
        {"a pause that follows another, not a frame",
         {{6, true}, {20, false}, {6, true}},
         {{}, {}, {}}},
    };
    for (const Case &c : cases) {
        cues::Detector detector(SLOWEST);
        std::vector<std::vector<std::string>> sounds;
        for (const Pause &pause : c.pauses) {
            // Shared by presented and slept; as no pictures are drawn here, what it holds comes
            // from the pace.
            std::vector<int> started;
            if (pause.afterFrame)
                detector.presented(started);
            detector.slept(pause.millis, started);
            sounds.emplace_back();
            for (int sound : started)
                sounds.back().push_back(cues::soundFiles()[sound]);
        }
        EXPECT_EQ(sounds, c.sounds) << c.what;
    }
}

}  // namespace
