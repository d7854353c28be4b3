// test_pictures.cpp -- pictures through the real loader, on SDL's dummy video driver: the game's
// own decode to the pixels they always have; the table of broken and odd pictures
// With --write-digests FILE it writes the game's pictures' digests instead, one picture a line.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "gamelib/gamelib.h"
#include "gamelib/sdl_backend.h"

namespace {

// Every picture load_images loads, in order, as list_pictures prints them.
std::vector<std::string> gamePictures()
{
    std::vector<std::string> pictures;
    std::FILE *list = popen("'" LIST_PICTURES "'", "r");
    if (list == nullptr)
        return pictures;
    char line[4096];
    while (std::fgets(line, sizeof line, list) != nullptr)
        pictures.emplace_back(line, std::strcspn(line, "\n"));
    pclose(list);
    return pictures;
}

// FNV-1a of 64 bits over the width, the height and every pixel's ARGB8888 value, row by row, each
// as four bytes, the least significant first; in hex.
std::string pixelDigest(const SDL_Surface *argb)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    auto add = [&hash](std::uint32_t value) {
        for (int byte = 0; byte < 4; ++byte, value >>= 8)
            hash = (hash ^ (value & 0xff)) * 0x100000001b3ull;
    };
    add(static_cast<std::uint32_t>(argb->w));
    add(static_cast<std::uint32_t>(argb->h));
    for (int y = 0; y < argb->h; ++y) {
        const auto *row = reinterpret_cast<const std::uint32_t *>(
            static_cast<const std::uint8_t *>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < argb->w; ++x)
            add(row[x]);
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

// The first line the game prints when the picture at path is one of its own: its error line, or
// "loads", a tab and the digest of the pixels the loader makes of it (as make_cases.py writes).
std::string gameSays(const std::string &path)
{
    try {
        CL_Surface *picture = CL_PNGProvider::create(path, nullptr, true, false);
        SDL_Surface *argb = picturePixels(picture);
        std::string said = argb != nullptr ? "loads\t" + pixelDigest(argb) : SDL_GetError();
        SDL_FreeSurface(argb);
        freePicture(picture);
        return said;
    } catch (const CL_Error &error) {
        return "Exception caught: " + error.message;
    }
}

const char *const DIGESTS = "tests/pictures/digests.tsv";

std::map<std::string, std::string> storedDigests()
{
    std::map<std::string, std::string> digests;
    std::ifstream file(DIGESTS);
    std::string path, digest;
    while (std::getline(file, path, '\t') && std::getline(file, digest))
        digests[path] = digest;
    return digests;
}

TEST(GamePictures, EachDecodesToThePixelsItHasAlwaysDecodedTo)
{
    const std::vector<std::string> pictures = gamePictures();
    const std::map<std::string, std::string> stored = storedDigests();
    ASSERT_FALSE(pictures.empty()) << "list_pictures listed no picture";
    EXPECT_EQ(pictures.size(), stored.size()) << DIGESTS << " and the game's pictures differ";
    for (const std::string &path : pictures) {
        auto digest = stored.find(path);
        ASSERT_NE(digest, stored.end()) << path << " has no digest in " << DIGESTS;
        EXPECT_EQ(gameSays(path), "loads\t" + digest->second) << path;
    }
}

// A folder of this test's own, removed with everything in it when the test ends.
class Scratch {
public:
    Scratch()
    {
        std::string folder = testing::TempDir() + "kestrow-pictures-XXXXXX";
        if (mkdtemp(&folder[0]) != nullptr)
            path = folder;
    }
    ~Scratch()
    {
        if (!path.empty())
            std::filesystem::remove_all(path);
    }
    std::string path;
};

// The picture every case of make_cases.py stands in for, as the game names it.
const char *const TABLE_PICTURE = "images/tank/tankup.png";

TEST(PictureTable, EachCaseGivesTheLineOrThePixelsTheTableExpects)
{
    Scratch scratch;
    ASSERT_FALSE(scratch.path.empty());
    const std::string cases = scratch.path + "/cases";
    ASSERT_EQ(std::system(("python3 tests/pictures/make_cases.py '" + cases + "'").c_str()), 0);
    const std::filesystem::path game = scratch.path + "/game";
    std::filesystem::create_directories(game / TABLE_PICTURE);
    std::filesystem::remove(game / TABLE_PICTURE);
    const std::filesystem::path here = std::filesystem::current_path();
    std::ifstream table(cases + "/cases.tsv");
    std::string name, expected;
    int rows = 0;
    while (std::getline(table, name, '\t') && std::getline(table, expected)) {
        ++rows;
        std::filesystem::copy_file(cases + "/" + name + ".png", game / TABLE_PICTURE,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::current_path(game);
        const std::string said = gameSays(TABLE_PICTURE);
        std::filesystem::current_path(here);
        EXPECT_EQ(said, expected) << "case " << name;
    }
    EXPECT_GT(rows, 0) << "make_cases.py wrote no case";
}

}  // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    CL_SetupCore::init(false);
    CL_SetupPNG::init(false);
    int status = 0;
    if (argc == 3 && std::strcmp(argv[1], "--write-digests") == 0) {
        std::ofstream out(argv[2]);
        for (const std::string &path : gamePictures())
            out << path << '\t' << gameSays(path).substr(std::strlen("loads\t")) << '\n';
    } else {
        status = RUN_ALL_TESTS();
    }
    CL_SetupPNG::deinit();
    CL_SetupCore::deinit();
    return status;
}
