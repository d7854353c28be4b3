// test_gamelib_sdl.cpp -- the SDL2 back-end on the dummy video driver: pictures, keys, closing,
// the scaled window and fullscreen, gamepads on SDL's virtual joystick
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gamelib/gamelib.h"
#include "gamelib/sdl_backend.h"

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

// The test pictures' folder, this run's own, removed when the suite ends.
std::string scratch;

std::string write(const std::string &name, const std::string &bytes)
{
    std::string path = scratch + name;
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
        std::string folder = testing::TempDir() + "kestrow-sdl-XXXXXX";
        ASSERT_NE(mkdtemp(&folder[0]), nullptr);
        chmod(folder.c_str(), 0755);  // the unreadable picture is tested as nobody
        scratch = folder + "/";
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        CL_SetupCore::init(false);
        CL_SetupPNG::init(false);
        CL_SetupDisplay::init(false);
        CL_Display::set_videomode(640, 480, 24, false, false, true);
    }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(scratch);
        CL_SetupDisplay::deinit();
        CL_SetupPNG::deinit();
        CL_SetupCore::deinit();
    }
};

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

// The error create raises for path, or "loaded" when it loads.
std::string loadError(const std::string &path)
{
    try {
        CL_PNGProvider::create(path, nullptr, true, false);
        return "loaded";
    } catch (const CL_Error &error) {
        return error.message;
    }
}

void expectRefused(const std::string &path, const std::string &reason)
{
    EXPECT_EQ(loadError(path).find("Cannot load picture \"" + path + "\": " + reason), 0u)
        << loadError(path);
}

TEST_F(SdlBackend, EveryUnloadablePictureRaisesAnErrorNamingTheFileAndTheReason)
{
    std::string whole = png(2, 2, 2, std::string(12, '\x40'));
    std::string header = whole.substr(0, 33);  // signature and IHDR
    std::string badData = header + chunk("IDAT", "\x78\x9c\xff\xff\xff\xff") + chunk("IEND", "");
    struct Case {
        std::string name, bytes, reason;
    } cases[] = {
        {"empty.png", "", "the file is empty"},
        {"text.png", "<html>not a picture at all</html>", "not a PNG picture"},
        {"short.png", whole.substr(0, 12), "the file is cut short"},
        {"truncated.png", whole.substr(0, whole.size() - 20), "the file is cut short"},
        {"noend.png", whole.substr(0, whole.size() - 12), "the file is cut short"},
        {"cutheader.png", whole.substr(0, whole.size() - 6), "the file is cut short"},
        {"garbage.png", header + std::string(16, '\x01'),
         "the file is damaged: a chunk the picture cannot do without is of no known kind"},
        {"huge.png", png(100000, 100000, 2, std::string(3, '\0')).substr(0, 40),
         "its header claims an absurd size of 100000 x 100000"},
        {"flat.png", png(0, 1, 2, ""), "its header claims an absurd size of 0 x 1"},
        {"baddata.png", badData, "the file is damaged: its pixels cannot be unpacked"},
    };
    for (const Case &c : cases)
        expectRefused(write(c.name, c.bytes), c.reason);
}

// Each kind of metadata chunk claiming one byte more than the file holds, and the pixels' own.
TEST_F(SdlBackend, AChunkLongerThanTheFileIsRefused)
{
    std::string header = png(2, 2, 2, std::string(12, '\x40')).substr(0, 33);
    for (const char *type :
         {"tEXt", "zTXt", "iTXt", "gAMA", "pHYs", "tIME", "sRGB", "bKGD", "cHRM", "sPLT", "IDAT"}) {
        std::string data = "Comment\0a picture cut short";
        std::string longer = chunk(type, data);
        longer.replace(0, 4, bigEndian(data.size() + 1));
        // The pixels' chunk is unpacked as it is read, and this one holds no packed pixels.
        const std::string reason = std::string(type) == "IDAT"
                                       ? "the file is damaged: its pixels cannot be unpacked"
                                       : "the file is cut short";
        expectRefused(write(std::string(type) + ".png", header + longer), reason);
        // Cut inside the chunk's data instead.
        expectRefused(
            write(std::string(type) + "-cut.png", header + chunk(type, data).substr(0, 15)),
            reason);
    }
}

TEST_F(SdlBackend, OnlyARegularFileThatCanBeReadIsOpened)
{
    std::string folder = scratch + "folder.png";
    mkdir(folder.c_str(), 0755);
    expectRefused(folder, "it is a folder, not a picture file");

    // Opening a pipe nobody writes to would wait for ever.
    std::string pipe = scratch + "pipe.png";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    expectRefused(pipe, "it is not a regular file");
    unlink(pipe.c_str());

    // A file under /proc says it is empty; reading this one fails.
    std::string memory = scratch + "memory.png";
    ASSERT_EQ(symlink("/proc/self/mem", memory.c_str()), 0);
    expectRefused(memory, "the file cannot be read: Input/output error");

    expectRefused("images/nowhere/win.png", "there is no such file");

    // Longer than any picture (a file with a hole, so nothing is written): refused from its size,
    // before it is read.
    std::string longest = write("longest.png", BLUE_SQUARE);
    ASSERT_EQ(truncate(longest.c_str(), (64 << 20) + 1), 0);
    expectRefused(longest, "the file is 67108865 bytes long, far longer than any picture");

    // Root reads any file, so the load runs in a child that gives up root for nobody.
    std::string locked = write("locked.png", BLUE_SQUARE);
    chmod(locked.c_str(), 0);
    const std::string prefix = "Cannot load picture \"" + locked + "\": permission denied";
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && setuid(65534) != 0)
                std::exit(2);
            std::exit(loadError(locked).find(prefix) == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// The game's own pictures (those under images/) must come at the size the game draws them at, as
// the game registers them: a cell of 32 pixels but for the title, the banners and the level label.
TEST_F(SdlBackend, TheGamesPicturesMustHaveTheSizeTheyAreDrawnAt)
{
    static constexpr CL_DrawnSize drawn[] = {{"images/other/splash.png", 640, 480},
                                             {"images/other/win.png", 320, 96},
                                             {"images/other/lose.png", 320, 96},
                                             {"images/other/level.png", 64, 32}};
    CL_PNGProvider::register_sizes("images/", 32, drawn, 4);
    std::string root = scratch + "sizes";
    for (const char *folder : {"", "/images", "/images/other", "/images/tank"})
        mkdir((root + folder).c_str(), 0755);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(root.c_str()), 0);
    auto picture = [](uint32_t width, uint32_t height) {
        return png(width, height, 6, std::string(width * height * 4, '\x7f'));
    };
    struct Case {
        std::string path, bytes, reason;  // reason empty: it loads
    } cases[] = {
        {"images/tank/tankup.png", picture(32, 32), ""},
        {"images/other/splash.png", picture(640, 480), ""},
        {"images/other/win.png", picture(320, 96), ""},
        {"images/other/level.png", picture(64, 32), ""},
        {"images/tank/tankup.png", picture(1, 1),
         "it is 1 x 1 pixels, but the game draws it at 32 x 32"},
        {"images/other/splash.png", picture(32, 32),
         "it is 32 x 32 pixels, but the game draws it at 640 x 480"},
        {"images/other/lose.png", picture(96, 320),
         "it is 96 x 320 pixels, but the game draws it at 320 x 96"},
        {"images/other/level.png", picture(32, 32),
         "it is 32 x 32 pixels, but the game draws it at 64 x 32"},
        // Refused from its header alone, before the decoder allocates for 8192 x 8192 pixels.
        {"images/tank/tankup.png", png(8192, 8192, 6, std::string(4, '\0')).substr(0, 33),
         "it is 8192 x 8192 pixels, but the game draws it at 32 x 32"},
    };
    for (const Case &c : cases) {
        std::ofstream(c.path, std::ios::binary) << c.bytes;
        if (c.reason.empty())
            EXPECT_EQ(loadError(c.path), "loaded");
        else
            expectRefused(c.path, c.reason);
    }
    ASSERT_EQ(chdir(here), 0);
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

// The title covers the whole window and is drawn from its own pixels, converted on the way.
TEST_F(SdlBackend, AnOpaquePictureAsLargeAsTheWindowIsDrawnPixelForPixel)
{
    std::string rows;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            rows += {char(x % 256), char(y % 256), char(x / 256 * 100 + 7)};
    CL_Surface *title =
        CL_PNGProvider::create(write("title.png", png(640, 480, 2, rows)), nullptr, true, false);
    for (int shown = 0; shown < 2; ++shown) {
        SCOPED_TRACE(shown == 0 ? "first showing" : "second showing");
        SDL_FillRect(SDL_GetWindowSurface(SDL_GetWindowFromID(1)), nullptr, 0);
        title->put_screen(0, 0, 0, nullptr);
        expectPixel(0, 0, 0, 0, 7);
        expectPixel(300, 200, 300 % 256, 200, 107);
        expectPixel(639, 479, 639 % 256, 479 % 256, 207);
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

// The console copies standard output for its message box: everything still reaches standard
// output once and in order, and standard output is the program's own again once it closes.
TEST_F(SdlBackend, TheConsoleHandsStandardOutputOnInOrderAndGivesItBack)
{
    testing::internal::CaptureStdout();
    {
        CL_ConsoleWindow console("Console", 80, 25);
        console.redirect_stdio();
        std::printf("Exception caught: %s\n", "a picture is missing");
        std::printf("no line end, ");
        console.display_close_message();
    }
    std::printf("after\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Exception caught: a picture is missing\nno line end, "
              "Kestrow has stopped; see the line above.\nafter\n");
    // Q ends the game with std::exit while the console is still open.
    EXPECT_EXIT(
        {
            CL_ConsoleWindow console("Console", 80, 25);
            console.redirect_stdio();
            std::printf("written before the end");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// The message box's text: lines no longer than asked, broken at spaces, a quoted name whole.
TEST(ErrorBox, LongLinesAreBrokenAtSpacesAndQuotedNamesKeptWhole)
{
    struct Case {
        const char *text;
        size_t width;
        const char *wrapped;
    } cases[] = {
        {"one\ntwo three\n", 20, "one\ntwo three\n"},
        {"aaa bbb ccc ddd eee fff\n", 20, "aaa bbb ccc ddd eee\nfff\n"},
        {"load \"my dir/a b.png\": gone", 20, "load\n\"my dir/a b.png\":\ngone"},
        {"x \"a very long quoted name indeed\" y", 20, "x\n\"a very long quoted name indeed\"\ny"},
        {"Exception caught: Cannot load picture \"images/other/win.png\": there is no such file "
         "(the game reads its pictures from the images folder in the folder it is started in)\n",
         70,
         "Exception caught: Cannot load picture \"images/other/win.png\": there is\n"
         "no such file (the game reads its pictures from the images folder in\n"
         "the folder it is started in)\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wrapLines(c.text, c.width), c.wrapped) << c.text;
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

// Where a window of some size shows the frame: each frame pixel a factor x factor block with its
// top-left corner at (left, top), black everywhere else.
struct Layout {
    int width, height, factor, left, top;
};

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
            bool inside = fx >= 0 && fy >= 0 && fx < FRAME_WIDTH * layout.factor &&
                          fy < FRAME_HEIGHT * layout.factor;
            Uint32 expected =
                inside ? frame[fy / layout.factor * FRAME_WIDTH + fx / layout.factor] : 0;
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
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowSize(window, FRAME_WIDTH, FRAME_HEIGHT);
        CL_System::keep_alive();
    }

    SDL_Window *window = nullptr;
    CL_Surface *pattern = nullptr;
    CL_Surface *blue = nullptr;
    Frame frame = patternFrame();
};

TEST_F(ScaledWindow, ShowsTheFrameByTheLargestWholeFactorThatFitsCentredWithBlackBars)
{
    const Layout layouts[] = {
        {1280, 960, 2, 0, 0},     {1920, 1440, 3, 0, 0},   {1000, 700, 1, 180, 110},
        {1500, 1000, 2, 110, 20}, {2001, 1501, 3, 40, 30}, {1279, 1200, 1, 319, 360},
        {2562, 1923, 4, 1, 1},    {3300, 2500, 5, 50, 50}, {642, 481, 1, 1, 0},
        {640, 480, 1, 0, 0},
    };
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
    const Layout fullscreen{1024, 768, 1, 192, 144};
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
        expectWindowShows(frame, {640, 480, 1, 0, 0});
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
    expectWindowShows(frame, {1280, 960, 2, 0, 0});
    SDL_SetWindowSize(window, FRAME_WIDTH, FRAME_HEIGHT);
    drawBlue(blue, frame, 20, 30);
    CL_Display::flip_display(false);
    expectWindowShows(frame, {640, 480, 1, 0, 0});
    CL_System::keep_alive();
    expectWindowShows(frame, {640, 480, 1, 0, 0});
}

// A gamepad as SDL's virtual joystick driver offers one, with every button and axis of a game
// controller in SDL's own order, so that SDL maps it as a controller.
class VirtualPad {
public:
    VirtualPad()
    {
        int index =
            SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                      SDL_CONTROLLER_BUTTON_MAX, 0);
        joystick = index < 0 ? nullptr : SDL_JoystickOpen(index);
        if (joystick == nullptr)
            ADD_FAILURE() << "no virtual pad: " << SDL_GetError();
    }
    ~VirtualPad() { unplug(); }
    VirtualPad(const VirtualPad &) = delete;
    VirtualPad &operator=(const VirtualPad &) = delete;

    void button(int which, bool down) { SDL_JoystickSetVirtualButton(joystick, which, down); }
    void axis(int which, int value) { SDL_JoystickSetVirtualAxis(joystick, which, Sint16(value)); }

    void unplug()
    {
        if (joystick == nullptr)
            return;
        SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        for (int index = 0; index < SDL_NumJoysticks(); ++index)
            if (SDL_JoystickGetDeviceInstanceID(index) == id)
                SDL_JoystickDetachVirtual(index);
    }

private:
    SDL_Joystick *joystick = nullptr;
};

// The keys down as of the last pump, by number.
std::vector<int> keysDown()
{
    std::vector<int> keys;
    for (int key = 0; key < CL_NUM_KEYS; ++key)
        if (CL_Keyboard::get_keycode(key))
            keys.push_back(key);
    return keys;
}

std::vector<int> only(int key) { return key == 0 ? std::vector<int>{} : std::vector<int>{key}; }

// SDL passes gamepad input on only to a program with the keyboard focus, which the dummy
// driver's window never gets.
void readPadsWithoutFocus() { SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1"); }

class Gamepads : public SdlBackend {
protected:
    // Gamepads are looked for from the first pump on.
    void SetUp() override
    {
        readPadsWithoutFocus();
        CL_System::keep_alive();
    }
};

constexpr int NO_AXIS = -1;

TEST_F(Gamepads, EachButtonAndStickDirectionReadsAsItsKeyWhileHeld)
{
    VirtualPad pad;
    CL_System::keep_alive();
    struct Case {
        const char *name;
        int button, axis, value, key;  // key 0: reads as no key at all
    } cases[] = {
        {"D-pad left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, NO_AXIS, 0, CL_KEY_LEFT},
        {"D-pad up", SDL_CONTROLLER_BUTTON_DPAD_UP, NO_AXIS, 0, CL_KEY_UP},
        {"D-pad right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, NO_AXIS, 0, CL_KEY_RIGHT},
        {"D-pad down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, NO_AXIS, 0, CL_KEY_DOWN},
        {"A", SDL_CONTROLLER_BUTTON_A, NO_AXIS, 0, CL_KEY_SPACE},
        {"B", SDL_CONTROLLER_BUTTON_B, NO_AXIS, 0, CL_KEY_ESCAPE},
        {"Y", SDL_CONTROLLER_BUTTON_Y, NO_AXIS, 0, CL_KEY_C},
        {"Start", SDL_CONTROLLER_BUTTON_START, NO_AXIS, 0, CL_KEY_P},
        {"Back", SDL_CONTROLLER_BUTTON_BACK, NO_AXIS, 0, CL_KEY_Q},
        {"left shoulder", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, NO_AXIS, 0, CL_KEY_Z},
        {"right shoulder", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, NO_AXIS, 0, CL_KEY_X},
        {"X", SDL_CONTROLLER_BUTTON_X, NO_AXIS, 0, 0},
        {"Guide", SDL_CONTROLLER_BUTTON_GUIDE, NO_AXIS, 0, 0},
        {"left stick pressed", SDL_CONTROLLER_BUTTON_LEFTSTICK, NO_AXIS, 0, 0},
        {"left stick left", -1, SDL_CONTROLLER_AXIS_LEFTX, -32768, CL_KEY_LEFT},
        {"left stick right", -1, SDL_CONTROLLER_AXIS_LEFTX, 32767, CL_KEY_RIGHT},
        {"left stick up", -1, SDL_CONTROLLER_AXIS_LEFTY, -32768, CL_KEY_UP},
        {"left stick down", -1, SDL_CONTROLLER_AXIS_LEFTY, 32767, CL_KEY_DOWN},
        {"right stick left", -1, SDL_CONTROLLER_AXIS_RIGHTX, -32768, 0},
        {"right stick down", -1, SDL_CONTROLLER_AXIS_RIGHTY, 32767, 0},
        {"right trigger", -1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.axis == NO_AXIS)
            pad.button(c.button, true);
        else
            pad.axis(c.axis, c.value);
        CL_System::keep_alive();
        EXPECT_EQ(keysDown(), only(c.key));
        CL_System::keep_alive();
        EXPECT_EQ(keysDown(), only(c.key)) << "still held at the next pump";
        if (c.axis == NO_AXIS)
            pad.button(c.button, false);
        else
            pad.axis(c.axis, 0);
        CL_System::keep_alive();
        EXPECT_EQ(keysDown(), std::vector<int>{}) << "released";
    }
}

TEST_F(Gamepads, TheLeftStickMovesNothingInsideItsDeadZone)
{
    VirtualPad pad;
    CL_System::keep_alive();
    struct Case {
        int axis, value, key;
    } cases[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, 10000, 0},  {SDL_CONTROLLER_AXIS_LEFTX, 10001, CL_KEY_RIGHT},
        {SDL_CONTROLLER_AXIS_LEFTX, -10000, 0}, {SDL_CONTROLLER_AXIS_LEFTX, -10001, CL_KEY_LEFT},
        {SDL_CONTROLLER_AXIS_LEFTY, 10000, 0},  {SDL_CONTROLLER_AXIS_LEFTY, 10001, CL_KEY_DOWN},
        {SDL_CONTROLLER_AXIS_LEFTY, -10000, 0}, {SDL_CONTROLLER_AXIS_LEFTY, -10001, CL_KEY_UP},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("axis " + std::to_string(c.axis) + " at " + std::to_string(c.value));
        pad.axis(c.axis, c.value);
        CL_System::keep_alive();
        EXPECT_EQ(keysDown(), only(c.key));
        pad.axis(c.axis, 0);
        CL_System::keep_alive();
    }
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -20000);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 20000);
    CL_System::keep_alive();
    EXPECT_EQ(keysDown(), (std::vector<int>{CL_KEY_LEFT, CL_KEY_DOWN})) << "diagonal";
}

// SDL reads the virtual pad at each update; updating by hand between two pumps puts a press and
// its release into one pump's events.
TEST_F(Gamepads, APressAndReleaseBetweenPumpsReadsDownOnce)
{
    VirtualPad pad;
    CL_System::keep_alive();
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    SDL_JoystickUpdate();
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    SDL_JoystickUpdate();
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    SDL_JoystickUpdate();
    CL_System::keep_alive();
    EXPECT_EQ(keysDown(), (std::vector<int>{CL_KEY_UP, CL_KEY_SPACE}));
    CL_System::keep_alive();
    EXPECT_EQ(keysDown(), std::vector<int>{}) << "a tap reads as down once";
}

TEST_F(Gamepads, SeveralPadsAndTheKeyboardHoldKeysEachOnItsOwn)
{
    VirtualPad first, second;
    CL_System::keep_alive();
    first.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    second.button(SDL_CONTROLLER_BUTTON_A, true);
    press(SDL_SCANCODE_LEFT, SDL_KEYDOWN);
    CL_System::keep_alive();
    EXPECT_EQ(keysDown(), (std::vector<int>{CL_KEY_LEFT, CL_KEY_SPACE}));
    press(SDL_SCANCODE_LEFT, SDL_KEYUP);
    CL_System::keep_alive();
    EXPECT_EQ(keysDown(), (std::vector<int>{CL_KEY_LEFT, CL_KEY_SPACE})) << "the pad holds Left";
    first.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    second.axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    CL_System::keep_alive();
    EXPECT_EQ(keysDown(), (std::vector<int>{CL_KEY_LEFT, CL_KEY_SPACE})) << "the other pad's stick";
    second.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    CL_System::keep_alive();
    EXPECT_EQ(keysDown(), std::vector<int>{CL_KEY_SPACE});
}

TEST_F(Gamepads, UnpluggingAPadLetsGoOfWhatItHeld)
{
    VirtualPad kept, unplugged;
    CL_System::keep_alive();
    kept.button(SDL_CONTROLLER_BUTTON_START, true);
    unplugged.button(SDL_CONTROLLER_BUTTON_A, true);
    unplugged.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    CL_System::keep_alive();
    EXPECT_EQ(keysDown(), (std::vector<int>{CL_KEY_P, CL_KEY_RIGHT, CL_KEY_SPACE}));
    unplugged.unplug();
    CL_System::keep_alive();
    EXPECT_EQ(keysDown(), std::vector<int>{CL_KEY_P});
    VirtualPad pluggedAgain;
    CL_System::keep_alive();
    pluggedAgain.button(SDL_CONTROLLER_BUTTON_B, true);
    CL_System::keep_alive();
    EXPECT_EQ(keysDown(), (std::vector<int>{CL_KEY_P, CL_KEY_ESCAPE})) << "a pad plugged in later";
}

// Gamepads are looked for only from the first pump on, so this runs in a process of its own in
// which no pump has run yet.
void plugInBeforeTheFirstPumpAndExitWithWhatItReads()
{
    readPadsWithoutFocus();
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    VirtualPad pad;
    CL_System::keep_alive();
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    CL_System::keep_alive();
    std::exit(keysDown() == std::vector<int>{CL_KEY_SPACE} ? 0 : 1);
}

TEST(GamepadsAtStart, APadPluggedInBeforeTheGameStartsIsRead)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
            CL_SetupCore::init(false);
            CL_SetupDisplay::init(false);
            CL_Display::set_videomode(640, 480, 24, false, false, true);
            plugInBeforeTheFirstPumpAndExitWithWhatItReads();
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
