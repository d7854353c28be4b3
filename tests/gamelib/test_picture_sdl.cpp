// test_picture_sdl.cpp -- pictures on SDL2: the files refused and why, transparency, clipping
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "sdl_fixture.h"

namespace {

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

}  // namespace
