// test_pictures.cpp -- pictures through the real loader, on SDL's dummy video driver: the game's
// own decode to the pixels they always have; the table of broken and odd pictures
// With --write-digests FILE it writes the game's pictures' digests instead, one picture a line.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// The ways every picture of the game is broken, each in place of the picture, and the start of the
// reason the loader must give. "wrong-size" puts another picture of the game in its place.
struct Breaking {
    const char *kind;
    std::string reason;
};
const Breaking BREAKINGS[] = {
    {"missing", "there is no such file"},
    {"empty", "the file is empty"},
    {"cut-off", "the file is cut short"},
    {"not-png", "not a PNG picture"},
    {"huge", "its header claims an absurd size of 100000 x 100000 pixels"},
    {"long-chunk", "the file is cut short"},
    {"cut-chunk", "the file is cut short"},
    {"wrong-size", "it is "},
    {"folder", "it is a folder, not a picture file"},
    {"fifo", "it is not a regular file"},
    {"unreadable", "permission denied"},
};

std::string fileBytes(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A tEXt chunk whose length claims one byte more than its data and checksum hold.
const std::string LONG_TEXT_CHUNK("\x00\x00\x00\x10tEXtComment\x00Kestrow\x30\xed\x64\xbf", 27);
// The signature, a header of 100000 x 100000 RGBA pixels with its right checksum, the end.
const std::string
    HUGE_PICTURE("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x01\x86\xa0\x00\x01\x86\xa0"
                 "\x08\x06\x00\x00\x00\xa8\x52\x0b\xc8\x00\x00\x00\x00IEND\xae\x42\x60\x82",
                 57);

// Puts picture (a path of the game's, under the folder game) broken that way, from the source's.
void breakPicture(const std::string &kind, const std::string &picture,
                  const std::filesystem::path &game)
{
    const std::string whole = fileBytes(picture);
    const std::filesystem::path file = game / picture;
    std::filesystem::remove_all(file);
    if (kind == "empty")
        writeFile(file, "");
    else if (kind == "cut-off")
        writeFile(file, whole.substr(0, whole.size() / 2));
    else if (kind == "not-png")
        writeFile(file, "Kestrow picture placeholder\n");
    else if (kind == "huge")
        writeFile(file, HUGE_PICTURE);
    else if (kind == "long-chunk")
        writeFile(file, whole.substr(0, 33) + LONG_TEXT_CHUNK);
    else if (kind == "cut-chunk")
        writeFile(file, whole.substr(0, 33) + LONG_TEXT_CHUNK.substr(0, 15));
    else if (kind == "wrong-size")
        // The level label is the only picture of 64 x 32.
        writeFile(file, fileBytes(picture == "images/other/level.png" ? "images/ground/ground0.png"
                                                                      : "images/other/level.png"));
    else if (kind == "folder")
        std::filesystem::create_directory(file);
    else if (kind == "fifo")
        mkfifo(file.c_str(), 0644);
    else if (kind == "unreadable") {
        writeFile(file, whole);
        chmod(file.c_str(), 0);
    }
}

// What the loader says of picture, read in the folder game; as nobody, who may not read an
// unreadable file even where root could, for that kind.
std::string loadedAs(const std::string &kind, const std::string &picture,
                     const std::filesystem::path &game)
{
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(game);
    std::string said;
    if (kind != "unreadable" || geteuid() != 0) {
        said = gameSays(picture);
    } else {
        int out[2];
        if (pipe(out) == 0) {
            pid_t child = fork();
            if (child == 0) {
                said = setuid(65534) == 0 ? gameSays(picture) : "setuid failed";
                ssize_t written = write(out[1], said.data(), said.size());
                _exit(written == static_cast<ssize_t>(said.size()) ? 0 : 1);
            }
            close(out[1]);
            said.clear();
            char buffer[512];
            for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;)
                said.append(buffer, static_cast<size_t>(got));
            close(out[0]);
            waitpid(child, nullptr, 0);
        }
    }
    std::filesystem::current_path(here);
    return said;
}

// Every picture the game loads, broken each way in turn in a copy of its folder: the loader must
// refuse it with its name and the reason.
TEST(BrokenPictures, EveryPictureOfTheGameBrokenEachWayIsRefusedByNameWithTheReason)
{
    Scratch scratch;
    ASSERT_FALSE(scratch.path.empty());
    // Nobody reads the unreadable cases here.
    chmod(scratch.path.c_str(), 0755);
    const std::filesystem::path game = scratch.path;
    const std::vector<std::string> pictures = gamePictures();
    ASSERT_FALSE(pictures.empty()) << "list_pictures listed no picture";
    for (const std::string &picture : pictures) {
        std::filesystem::create_directories((game / picture).parent_path());
        for (const Breaking &breaking : BREAKINGS) {
            breakPicture(breaking.kind, picture, game);
            const std::string expected =
                "Exception caught: Cannot load picture \"" + picture + "\": " + breaking.reason;
            const std::string said = loadedAs(breaking.kind, picture, game);
            EXPECT_EQ(said.compare(0, expected.size(), expected), 0)
                << breaking.kind << " " << picture << ": " << said;
        }
        std::filesystem::remove_all(game / picture);
    }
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
