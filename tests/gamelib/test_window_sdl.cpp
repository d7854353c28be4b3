// test_window_sdl.cpp -- the game's window on SDL2: the frame scaled to fit, fullscreen and back
#include <string>
#include <vector>

#include "gamelib/backend.h"
#include "sdl_fixture.h"

namespace {

// The scaled window. The frame is kept as 0xRRGGBB per pixel, the way a test expects to see it.
constexpr int FRAME_WIDTH = 640, FRAME_HEIGHT = 480;
using Frame = std::vector<Uint32>;

// A frame-sized picture in which no two pixels are alike and none is black, so that a pixel
// shown in the wrong place or a bar where the picture belongs cannot pass.
Uint32 patternColor(int x, int y)
{
    return Uint32(x & 255) << 16 | Uint32(y & 255) << 8 | Uint32(1 + (x >> 8) + 4 * (y >> 8));
}

const std::string PATTERN = png(FRAME_WIDTH, FRAME_HEIGHT, 2, [] {
    std::string rows;
    for (int y = 0; y < FRAME_HEIGHT; ++y)
        for (int x = 0; x < FRAME_WIDTH; ++x) {
            Uint32 color = patternColor(x, y);
            rows += {char(color >> 16), char(color >> 8), char(color)};
        }
    return rows;
}());

Frame patternFrame()
{
    Frame frame(FRAME_WIDTH * FRAME_HEIGHT);
    for (int y = 0; y < FRAME_HEIGHT; ++y)
        for (int x = 0; x < FRAME_WIDTH; ++x)
            frame[y * FRAME_WIDTH + x] = patternColor(x, y);
    return frame;
}

// Where a window of some size shows the frame: scaled to a picture of pictureWidth x
// pictureHeight with its top-left corner at (left, top), black everywhere else. Each pixel of the
// picture shows the frame pixel under its centre: at a whole factor, each frame pixel a square
// block.
struct Layout {
    int width, height, pictureWidth, pictureHeight, left, top;
};

// A whole factor's layout.
constexpr Layout whole(int width, int height, int factor, int left, int top)
{
    return {width, height, FRAME_WIDTH * factor, FRAME_HEIGHT * factor, left, top};
}

int frameSideAt(int pixel, int frameSide, int pictureSide)
{
    return int((2 * long(pixel) + 1) * frameSide / (2 * long(pictureSide)));
}

// Compares every pixel of the window with the frame placed as the layout says.
void expectWindowShows(const Frame &frame, const Layout &layout)
{
    SDL_Window *window = SDL_GetWindowFromID(1);
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    ASSERT_EQ(width, layout.width);
    ASSERT_EQ(height, layout.height);
    SDL_Surface *screen = SDL_GetWindowSurface(window);
    ASSERT_EQ(screen->w, layout.width);
    ASSERT_EQ(screen->h, layout.height);
    int wrong = 0;
    for (int y = 0; y < screen->h; ++y)
        for (int x = 0; x < screen->w; ++x) {
            int fx = x - layout.left, fy = y - layout.top;
            bool inside =
                fx >= 0 && fy >= 0 && fx < layout.pictureWidth && fy < layout.pictureHeight;
            Uint32 expected =
                inside ? frame[frameSideAt(fy, FRAME_HEIGHT, layout.pictureHeight) * FRAME_WIDTH +
                               frameSideAt(fx, FRAME_WIDTH, layout.pictureWidth)]
                       : 0;
            SDL_Color got = windowPixel(x, y);
            Uint32 seen = Uint32(got.r) << 16 | Uint32(got.g) << 8 | got.b;
            if (seen != expected && ++wrong <= 3)
                ADD_FAILURE() << "window pixel " << x << "," << y << " is " << std::hex << seen
                              << ", not " << expected;
        }
    EXPECT_EQ(wrong, 0) << "pixels wrong in the " << width << " x " << height << " window";
}

// Draws the blue square into the frame the game is building and into the test's copy of it.
void drawBlue(CL_Surface *blue, Frame &frame, int x, int y)
{
    blue->put_screen(x, y, 0, nullptr);
    for (int dy = 0; dy < 4; ++dy)
        for (int dx = 0; dx < 4; ++dx)
            frame[(y + dy) * FRAME_WIDTH + x + dx] = 0x0000ff;
}

class ScaledWindow : public SdlBackend {
protected:
    void SetUp() override
    {
        window = SDL_GetWindowFromID(1);
        pattern = CL_PNGProvider::create(write("pattern.png", PATTERN), nullptr, true, false);
        blue = CL_PNGProvider::create(write("blue.png", BLUE_SQUARE), nullptr, true, false);
        pattern->put_screen(0, 0, 0, nullptr);
        CL_Display::flip_display(false);
    }
    // Leaves the window as the other tests expect it: windowed, the frame's size.
    void TearDown() override
    {
        backend::startWindow(1, false, false);
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowSize(window, FRAME_WIDTH, FRAME_HEIGHT);
        CL_System::keep_alive();
    }

    // Resizes the window to each layout in turn and checks the frame shown there, before and
    // after a frame drawn at that size; the last layout must be the frame's own size.
    void showsEachLayout(const std::vector<Layout> &layouts)
    {
        int step = 0;
        for (const Layout &layout : layouts) {
            SCOPED_TRACE(std::to_string(layout.width) + " x " + std::to_string(layout.height));
            SDL_SetWindowSize(window, layout.width, layout.height);
            CL_System::keep_alive();
            // The last frame is shown again at once: the title screen is presented only once.
            expectWindowShows(frame, layout);
            ++step;
            drawBlue(blue, frame, 37 * step, 29 * step);
            CL_Display::flip_display(false);
            expectWindowShows(frame, layout);
        }
        // Back at the frame's size the game draws straight into the window's pixels again.
        blue->put_screen(600, 400, 0, nullptr);
        expectPixel(601, 401, 0, 0, 255);
    }

    SDL_Window *window = nullptr;
    CL_Surface *pattern = nullptr;
    CL_Surface *blue = nullptr;
    Frame frame = patternFrame();
};

TEST_F(ScaledWindow, FillsTheWindowAsLargeAsFitsCentredWithBarsOnOneAxis)
{
    showsEachLayout({
        {1366, 768, 1024, 768, 171, 0},
        {1280, 800, 1066, 800, 107, 0},
        {1920, 1080, 1440, 1080, 240, 0},
        {1000, 900, 1000, 750, 0, 75},
        whole(1280, 960, 2, 0, 0),
        {641, 480, 640, 480, 0, 0},
        {640, 480, 640, 480, 0, 0},
    });
}

TEST_F(ScaledWindow, WithWholeFactorsShowsTheLargestThatFitsCentredWithBlackBars)
{
    backend::startWindow(1, false, true);
    showsEachLayout({
        whole(1280, 960, 2, 0, 0),
        whole(1920, 1440, 3, 0, 0),
        whole(1000, 700, 1, 180, 110),
        whole(1500, 1000, 2, 110, 20),
        whole(2001, 1501, 3, 40, 30),
        whole(1279, 1200, 1, 319, 360),
        whole(2562, 1923, 4, 1, 1),
        whole(3300, 2500, 5, 50, 50),
        whole(642, 481, 1, 1, 0),
        whole(640, 480, 1, 0, 0),
    });
}

// Presses and releases a key with the modifiers given.
void stroke(SDL_Scancode code, Uint16 modifiers)
{
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.scancode = code;
        event.key.keysym.mod = modifiers;
        SDL_PushEvent(&event);
    }
}

void expectNoKeyDown()
{
    for (int key = 0; key < CL_NUM_KEYS; ++key)
        EXPECT_FALSE(CL_Keyboard::get_keycode(key)) << "key " << key;
}

TEST_F(ScaledWindow, AltEnterAndF11ToggleFullscreenAndBackAndNeverReachTheGame)
{
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    ASSERT_EQ(desktop.w, 1024) << "the dummy driver's desktop";
    ASSERT_EQ(desktop.h, 768);
    const Layout fullscreen{1024, 768, 1024, 768, 0, 0};
    struct Case {
        const char *name;
        SDL_Scancode code;
        Uint16 modifiers;
    } cases[] = {{"Alt+Enter", SDL_SCANCODE_RETURN, KMOD_LALT},
                 {"F11", SDL_SCANCODE_F11, KMOD_NONE},
                 {"AltGr+keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_RALT}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        stroke(c.code, c.modifiers);
        CL_System::keep_alive();
        EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP,
                  Uint32(SDL_WINDOW_FULLSCREEN_DESKTOP));
        expectWindowShows(frame, fullscreen);
        expectNoKeyDown();
        stroke(c.code, c.modifiers);
        CL_System::keep_alive();
        EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
        // The dummy driver keeps the desktop's size where a real one restores the window's
        // (the Xvfb test sees that).
        expectWindowShows(frame, fullscreen);
        expectNoKeyDown();
        SDL_SetWindowSize(window, FRAME_WIDTH, FRAME_HEIGHT);
        CL_System::keep_alive();
        expectWindowShows(frame, whole(640, 480, 1, 0, 0));
    }
    stroke(SDL_SCANCODE_RETURN, KMOD_NONE);
    CL_System::keep_alive();
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u) << "Enter without Alt";
}

// The player resizes the window while the game is drawing: the pixels it has drawn into are
// taken away before the layer hears of the new size at the next pump.
TEST_F(ScaledWindow, AFrameDrawnWhileTheWindowChangesSizeIsShownWhole)
{
    SDL_SetWindowSize(window, 1280, 960);
    drawBlue(blue, frame, 300, 200);
    CL_Display::flip_display(false);
    expectWindowShows(frame, whole(1280, 960, 2, 0, 0));
    SDL_SetWindowSize(window, FRAME_WIDTH, FRAME_HEIGHT);
    drawBlue(blue, frame, 20, 30);
    CL_Display::flip_display(false);
    expectWindowShows(frame, whole(640, 480, 1, 0, 0));
    CL_System::keep_alive();
    expectWindowShows(frame, whole(640, 480, 1, 0, 0));
}

}  // namespace
