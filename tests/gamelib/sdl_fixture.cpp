// sdl_fixture.cpp -- the SDL2 back-end's suites' shared set-up and helpers
#include "sdl_fixture.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Runs the SDL2 back-end once for a whole suite, without a real screen, and gives tests the means
// to feed it and see the result. Pictures are put together in memory as PNG bytes and saved under
// scratch, key events go into SDL's queue, and drawn pixels are read back from the window's
// surface. SetUpTestSuite has to run first, since it fills scratch and opens the window that
// windowPixel reads.
class TestApp : public CL_ClanApplication {
public:
    int main(int, char **) override { return 0; }
    const char *get_title() override { return "Backend test"; }
};
TestApp app;

}  // namespace

std::string bigEndian(uint32_t value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string chunk(const std::string &type, const std::string &data)
{
    // The CRC covers the type and the data but not the length, which counts the data alone.
    std::string body = type + data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef *>(body.data()), body.size());
    return bigEndian(data.size()) + body + bigEndian(crc);
}

// height must not be zero, since rows is divided by it. width goes only into the header, which can
// therefore claim a size the rows do not have.
std::string png(uint32_t width, uint32_t height, char colorType, const std::string &rows,
                const std::string &plte, const std::string &trns)
{
    size_t rowBytes = rows.size() / height;
    std::string raw;
    for (uint32_t y = 0; y < height; ++y)
        raw += '\0' + rows.substr(y * rowBytes, rowBytes);
    uLongf packedSize = compressBound(raw.size());
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef *>(&packed[0]), &packedSize,
             reinterpret_cast<const Bytef *>(raw.data()), raw.size());
    // compress has lowered packedSize from the worst case to the bytes it wrote; the unused tail
    // is cut off.
    packed.resize(packedSize);
    std::string header =
        bigEndian(width) + bigEndian(height) + '\x08' + colorType + std::string(3, '\0');
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
           (plte.empty() ? "" : chunk("PLTE", plte)) + (trns.empty() ? "" : chunk("tRNS", trns)) +
           chunk("IDAT", packed) + chunk("IEND", "");
}

std::string scratch;

std::string write(const std::string &name, const std::string &bytes)
{
    std::string path = scratch + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

const std::string BLUE_SQUARE = png(4, 4, 2, [] {
    std::string rows;
    // The length 3 is given because the literal begins with zero bytes and would otherwise make an
    // empty string.
    for (int i = 0; i < 16; ++i)
        rows += std::string("\x00\x00\xff", 3);
    return rows;
}());

SDL_Color windowPixel(int x, int y)
{
    // Asked for at each call because resizing the window invalidates its surface. The x * 4 below
    // relies on four bytes a pixel.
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

void press(SDL_Scancode code, Uint32 type, Uint8 repeat)
{
    SDL_Event event{};
    event.type = type;
    event.key.keysym.scancode = code;
    event.key.repeat = repeat;
    SDL_PushEvent(&event);
}

void SdlBackend::SetUpTestSuite()
{
    std::string folder = testing::TempDir() + "kestrow-sdl-XXXXXX";
    ASSERT_NE(mkdtemp(&folder[0]), nullptr);
    chmod(folder.c_str(), 0755);  // the unreadable picture is tested as nobody
    scratch = folder + "/";
    // Has to be set before the display starts, as SDL picks its video driver then.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    CL_SetupCore::init(false);
    CL_SetupPNG::init(false);
    CL_SetupDisplay::init(false);
    CL_Display::set_videomode(640, 480, 24, false, false, true);
}

void SdlBackend::TearDownTestSuite()
{
    std::filesystem::remove_all(scratch);
    CL_SetupDisplay::deinit();
    CL_SetupPNG::deinit();
    CL_SetupCore::deinit();
}
