// test_video_sdl.cpp -- SDL's start on the dummy video driver: the window it opens, and the
// environment it leaves as it found it
#include <cstdlib>
#include <string>

#include "sdl_fixture.h"

namespace {

TEST_F(SdlBackend, OpensAResizableWindowOfTheFramesSizeCaptionedWithTheApplicationsTitle)
{
    SDL_Window *window = SDL_GetWindowFromID(1);
    ASSERT_NE(window, nullptr);
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Backend test");
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE, 0u);
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
    SDL_GetWindowMinimumSize(window, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
}

// The set-up may steer SDL away from work the game never needs through variables it sets only
// while SDL starts; whatever the game starts later (the manual's viewer) must find the
// environment exactly as it was.
TEST(SdlSetUp, LeavesTheEnvironmentAsItWas)
{
    const char *names[] = {"XCOMPOSEFILE", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"};
    struct Case {
        const char *values[3];  // for the names above, in order; null: not set
    } cases[] = {
        {{nullptr, nullptr, nullptr}},
        {{nullptr, nullptr, "/nonexistent/runtime"}},
        {{"/home/player/.XCompose", "unix:path=/nonexistent/bus", "/nonexistent/runtime"}},
        {{"", "", ""}},
    };
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i)
        if ((had[i] = std::getenv(names[i]) != nullptr))
            saved[i] = std::getenv(names[i]);
    for (const Case &c : cases) {
        for (int i = 0; i < 3; ++i)
            c.values[i] != nullptr ? setenv(names[i], c.values[i], 1) : unsetenv(names[i]);
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");  // shutting down clears it
        try {
            CL_SetupCore::init(false);
            CL_SetupPNG::init(false);
            CL_SetupDisplay::init(false);
            CL_Display::set_videomode(640, 480, 24, false, false, true);
        } catch (const CL_Error &error) {
            ADD_FAILURE() << error.message;
        }
        for (int i = 0; i < 3; ++i) {
            const char *now = std::getenv(names[i]);
            if (c.values[i] == nullptr)
                EXPECT_EQ(now, nullptr) << names[i] << " is left set to " << now;
            else
                EXPECT_STREQ(now, c.values[i]) << names[i];
        }
        CL_SetupDisplay::deinit();
        CL_SetupPNG::deinit();
        CL_SetupCore::deinit();
    }
    for (int i = 0; i < 3; ++i)
        had[i] ? setenv(names[i], saved[i].c_str(), 1) : unsetenv(names[i]);
}

}  // namespace
