// test_gamelib_sdl.cpp -- the SDL2 back-end on the dummy video driver: pictures, keys, closing
#include <SDL.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "gamelib/gamelib.h"

namespace {

class TestApp : public CL_ClanApplication {
public:
    int main(int, char **) override { return 0; }
    const char *get_title() override { return "Backend test"; }
};
TestApp app;

std::string bigEndian(uint32_t value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string chunk(const std::string &type, const std::string &data)
{
    std::string body = type + data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef *>(body.data()), body.size());
    return bigEndian(data.size()) + body + bigEndian(crc);
}

// A PNG file: rows holds each row's bytes without the filter byte; plte and trns may be empty.
std::string png(uint32_t width, uint32_t height, char colorType, const std::string &rows,
                const std::string &plte = "", const std::string &trns = "")
{
    size_t rowBytes = rows.size() / height;
    std::string raw;
    for (uint32_t y = 0; y < height; ++y)
        raw += '\0' + rows.substr(y * rowBytes, rowBytes);
    uLongf packedSize = compressBound(raw.size());
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef *>(&packed[0]), &packedSize,
             reinterpret_cast<const Bytef *>(raw.data()), raw.size());
    packed.resize(packedSize);
    std::string header =
        bigEndian(width) + bigEndian(height) + '\x08' + colorType + std::string(3, '\0');
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
           (plte.empty() ? "" : chunk("PLTE", plte)) + (trns.empty() ? "" : chunk("tRNS", trns)) +
           chunk("IDAT", packed) + chunk("IEND", "");
}

std::string write(const std::string &name, const std::string &bytes)
{
    std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A 4 x 4 opaque blue square, drawn under the pictures whose transparency is tested.
const std::string BLUE_SQUARE = png(4, 4, 2, [] {
    std::string rows;
    for (int i = 0; i < 16; ++i)
        rows += std::string("\x00\x00\xff", 3);
    return rows;
}());

SDL_Color windowPixel(int x, int y)
{
    SDL_Surface *screen = SDL_GetWindowSurface(SDL_GetWindowFromID(1));
    Uint32 value = *reinterpret_cast<const Uint32 *>(static_cast<const Uint8 *>(screen->pixels) +
                                                     y * screen->pitch + x * 4);
    SDL_Color color{0, 0, 0, 255};
    SDL_GetRGB(value, screen->format, &color.r, &color.g, &color.b);
    return color;
}

void expectPixel(int x, int y, int r, int g, int b)
{
    SDL_Color got = windowPixel(x, y);
    EXPECT_NEAR(got.r, r, 1) << "red at " << x << "," << y;
    EXPECT_NEAR(got.g, g, 1) << "green at " << x << "," << y;
    EXPECT_NEAR(got.b, b, 1) << "blue at " << x << "," << y;
}

void press(SDL_Scancode code, Uint32 type, Uint8 repeat = 0)
{
    SDL_Event event{};
    event.type = type;
    event.key.keysym.scancode = code;
    event.key.repeat = repeat;
    SDL_PushEvent(&event);
}

class SdlBackend : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        CL_SetupCore::init(false);
        CL_SetupPNG::init(false);
        CL_SetupDisplay::init(false);
        CL_Display::set_videomode(640, 480, 24, false, false, true);
    }
    static void TearDownTestSuite()
    {
        CL_SetupDisplay::deinit();
        CL_SetupPNG::deinit();
        CL_SetupCore::deinit();
    }
};

TEST_F(SdlBackend, OpensAFixedWindowCaptionedWithTheApplicationsTitle)
{
    SDL_Window *window = SDL_GetWindowFromID(1);
    ASSERT_NE(window, nullptr);
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Backend test");
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE, 0u);
}

TEST_F(SdlBackend, EveryUnloadablePictureRaisesAnErrorNamingTheFileAndTheReason)
{
    std::string whole = png(2, 2, 2, std::string(12, '\x40'));
    struct Case {
        std::string name, bytes, reason;
    } cases[] = {
        {"empty.png", "", "the file is empty"},
        {"text.png", "<html>not a picture at all</html>", "not a PNG picture"},
        {"short.png", whole.substr(0, 12), "not a PNG picture"},
        {"truncated.png", whole.substr(0, whole.size() - 20), "Error reading the PNG file"},
        {"huge.png", png(100000, 100000, 2, std::string(3, '\0')).substr(0, 40),
         "its header claims an absurd size of 100000 x 100000"},
        {"flat.png", png(0, 1, 2, ""), "its header claims an absurd size of 0 x 1"},
    };
    for (const Case &c : cases) {
        std::string path = write(c.name, c.bytes);
        try {
            CL_PNGProvider::create(path, nullptr, true, false);
            ADD_FAILURE() << c.name << " loaded";
        } catch (const CL_Error &error) {
            EXPECT_NE(error.message.find("\"" + path + "\": " + c.reason), std::string::npos)
                << c.name << ": " << error.message;
        }
    }
}

TEST_F(SdlBackend, AMissingPictureNamesTheFile)
{
    try {
        CL_PNGProvider::create("images/nowhere/win.png", nullptr, true, false);
        FAIL() << "a missing file loaded";
    } catch (const CL_Error &error) {
        EXPECT_EQ(error.message, "Cannot load picture \"images/nowhere/win.png\": "
                                 "Couldn't open images/nowhere/win.png");
    }
}

// A 2 x 1 picture, red then see-through, drawn over blue: the transparency each kind of PNG
// marks shows the blue beneath.
TEST_F(SdlBackend, TransparentPixelsOfEveryKindOfPictureAreNotDrawn)
{
    struct Case {
        const char *name;
        std::string bytes;
        int r, g, b;  // expected at the see-through pixel
    } cases[] = {
        {"alpha.png", png(2, 1, 6, std::string("\xff\x00\x00\xff\x00\xff\x00\x00", 8)), 0, 0, 255},
        {"palette.png",
         png(2, 1, 3, std::string("\x00\x01", 2), std::string("\xff\x00\x00\x00\xff\x00", 6),
             std::string("\xff\x00", 2)),
         0, 0, 255},
        {"half.png", png(2, 1, 6, std::string("\xff\x00\x00\xff\x00\xff\x00\x80", 8)), 0, 128, 127},
        {"opaque.png", png(2, 1, 2, std::string("\xff\x00\x00\x00\xff\x00", 6)), 0, 255, 0},
        {"keyed.png",
         png(2, 1, 2, std::string("\xff\x00\x00\x00\xff\x00", 6), "",
             std::string("\x00\x00\x00\xff\x00\x00", 6)),
         0, 0, 255},
    };
    CL_Surface *blue = CL_PNGProvider::create(write("blue.png", BLUE_SQUARE), nullptr, true, false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CL_Surface *sprite = CL_PNGProvider::create(write(c.name, c.bytes), nullptr, true, false);
        blue->put_screen(100, 100, 0, nullptr);
        sprite->put_screen(101, 102, 0, nullptr);
        expectPixel(101, 102, 255, 0, 0);
        expectPixel(102, 102, c.r, c.g, c.b);
        expectPixel(103, 102, 0, 0, 255);
        expectPixel(101, 101, 0, 0, 255);
        expectPixel(101, 103, 0, 0, 255);  // drawn at its own size, 2 x 1
    }
}

TEST_F(SdlBackend, PicturesAreClippedToTheWindow)
{
    CL_Surface *blue = CL_PNGProvider::create(write("blue.png", BLUE_SQUARE), nullptr, true, false);
    struct Case {
        int x, y, insideX, insideY;  // where drawn, and a window pixel it must cover
    } cases[] = {{-2, -3, 0, 0}, {638, 477, 639, 479}, {-3, 476, 0, 479}, {637, -1, 639, 2}};
    for (const Case &c : cases) {
        SDL_FillRect(SDL_GetWindowSurface(SDL_GetWindowFromID(1)), nullptr, 0);
        blue->put_screen(c.x, c.y, 0, nullptr);
        expectPixel(c.insideX, c.insideY, 0, 0, 255);
        CL_Display::flip_display(false);
    }
    SDL_FillRect(SDL_GetWindowSurface(SDL_GetWindowFromID(1)), nullptr, 0);
    blue->put_screen(-4, 0, 0, nullptr);
    blue->put_screen(640, 480, 0, nullptr);
    expectPixel(0, 0, 0, 0, 0);
    expectPixel(639, 479, 0, 0, 0);
}

TEST_F(SdlBackend, PhysicalKeysReadAsTheLibrarysKeyNumbers)
{
    struct Case {
        SDL_Scancode code;
        int key;
    } cases[] = {
        {SDL_SCANCODE_A, 1},        {SDL_SCANCODE_C, CL_KEY_C}, {SDL_SCANCODE_P, CL_KEY_P},
        {SDL_SCANCODE_X, CL_KEY_X}, {SDL_SCANCODE_Z, 26},       {SDL_SCANCODE_ESCAPE, 49},
        {SDL_SCANCODE_LEFT, 50},    {SDL_SCANCODE_RIGHT, 51},   {SDL_SCANCODE_UP, 52},
        {SDL_SCANCODE_DOWN, 53},    {SDL_SCANCODE_SPACE, 62},
    };
    for (const Case &c : cases) {
        press(c.code, SDL_KEYDOWN);
        CL_System::keep_alive();
        for (int key = 0; key < CL_NUM_KEYS; ++key)
            EXPECT_EQ(CL_Keyboard::get_keycode(key), key == c.key) << "scancode " << c.code;
        press(c.code, SDL_KEYUP);
        CL_System::keep_alive();
        EXPECT_FALSE(CL_Keyboard::get_keycode(c.key)) << "scancode " << c.code;
    }
    EXPECT_FALSE(CL_Keyboard::get_keycode(-1));
    EXPECT_FALSE(CL_Keyboard::get_keycode(CL_NUM_KEYS));
}

TEST_F(SdlBackend, KeyStatesChangeOnlyAtAPumpAndAQuickTapIsNeverLost)
{
    press(SDL_SCANCODE_SPACE, SDL_KEYDOWN);
    press(SDL_SCANCODE_LEFT, SDL_KEYDOWN);
    EXPECT_FALSE(CL_Keyboard::get_keycode(CL_KEY_SPACE)) << "before any pump";
    CL_System::sleep(5);
    EXPECT_FALSE(CL_Keyboard::get_keycode(CL_KEY_SPACE)) << "sleeping pumps nothing";

    press(SDL_SCANCODE_SPACE, SDL_KEYUP);  // tapped between two pumps
    CL_System::keep_alive();
    EXPECT_TRUE(CL_Keyboard::get_keycode(CL_KEY_SPACE));
    EXPECT_TRUE(CL_Keyboard::get_keycode(CL_KEY_LEFT));

    press(SDL_SCANCODE_LEFT, SDL_KEYDOWN, 1);  // key repeat while held
    CL_System::keep_alive();
    EXPECT_FALSE(CL_Keyboard::get_keycode(CL_KEY_SPACE)) << "a tap reads as down once";
    EXPECT_TRUE(CL_Keyboard::get_keycode(CL_KEY_LEFT)) << "a held key reads as down at every pump";

    press(SDL_SCANCODE_LEFT, SDL_KEYUP);
    press(SDL_SCANCODE_LEFT, SDL_KEYDOWN, 1);  // a stray repeat after the release
    CL_System::keep_alive();
    EXPECT_FALSE(CL_Keyboard::get_keycode(CL_KEY_LEFT));
}

TEST_F(SdlBackend, PumpsWithNothingToDoComeBackAndChangeNoKey)
{
    press(SDL_SCANCODE_P, SDL_KEYDOWN);
    CL_System::keep_alive();
    for (int pump = 0; pump < 20; ++pump) {
        CL_System::keep_alive();
        ASSERT_TRUE(CL_Keyboard::get_keycode(CL_KEY_P)) << "pump " << pump;
    }
    press(SDL_SCANCODE_P, SDL_KEYUP);
    CL_System::keep_alive();
    EXPECT_FALSE(CL_Keyboard::get_keycode(CL_KEY_P));
}

// Closing is for good, so each way of closing runs in a child process of its own.
void closeAndExitWithEscapeAndQHeld(Uint32 type)
{
    SDL_Event event{};
    event.type = type;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&event);
    CL_System::keep_alive();
    press(SDL_SCANCODE_ESCAPE, SDL_KEYUP);
    press(SDL_SCANCODE_Q, SDL_KEYUP);
    for (int pump = 0; pump < 3; ++pump) {
        CL_System::keep_alive();
        if (!CL_Keyboard::get_keycode(CL_KEY_ESCAPE) || !CL_Keyboard::get_keycode(CL_KEY_Q) ||
            CL_Keyboard::get_keycode(CL_KEY_P))
            std::exit(1);
    }
    std::exit(0);
}

TEST_F(SdlBackend, ClosingTheWindowHoldsEscapeAndQFromThenOn)
{
    EXPECT_EXIT(closeAndExitWithEscapeAndQHeld(SDL_WINDOWEVENT), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(closeAndExitWithEscapeAndQHeld(SDL_QUIT), testing::ExitedWithCode(0), "");
    CL_System::keep_alive();
    EXPECT_FALSE(CL_Keyboard::get_keycode(CL_KEY_ESCAPE)) << "the window is still open here";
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
