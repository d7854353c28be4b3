// test_assets.cpp -- loading the 80 pictures: their files, their order, and a load that fails
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "assets.h"
#include "fake_gamelib.h"

namespace {

// Every handle, in the order its picture loads, a group of pictures to a line.
// clang-format off
CL_Surface **const handles[80] = {
    &ground0, &ground1, &ground2, &ground3, &ground4,
    &explosion0, &explosion1, &explosion2, &explosion3, &win, &lose,
    &fireShellUp0, &fireShellUp1, &fireShellUp2, &fireShellUp3,
    &fireShellUp4, &fireShellUp5, &fireShellUp6, &fireShellUp7,
    &fireShellDown0, &fireShellDown1, &fireShellDown2, &fireShellDown3,
    &fireShellDown4, &fireShellDown5, &fireShellDown6, &fireShellDown7,
    &fireShellLeft0, &fireShellLeft1, &fireShellLeft2, &fireShellLeft3,
    &fireShellLeft4, &fireShellLeft5, &fireShellLeft6, &fireShellLeft7,
    &fireShellRight0, &fireShellRight1, &fireShellRight2, &fireShellRight3,
    &fireShellRight4, &fireShellRight5, &fireShellRight6, &fireShellRight7,
    &shellUp, &shellDown, &shellLeft, &shellRight,
    &smokeUp, &smokeDown, &smokeLeft, &smokeRight,
    &enemyTankUp, &enemyTankDown, &enemyTankLeft, &enemyTankRight,
    &tankUp, &tankDown, &tankLeft, &tankRight, &levelNum,
    &num1, &num2, &num3, &num4, &num5, &num6, &num7, &num8,
    &num9, &num10, &num11, &num12, &num13, &num14, &num15, &splashscreen,
    &enemySmartUp, &enemySmartDown, &enemySmartLeft, &enemySmartRight};
// clang-format on

// The picture file of each handle, by the naming rule of the images folder.
std::vector<std::string> expectedFiles()
{
    std::vector<std::string> files;
    for (int i = 0; i < 5; ++i)
        files.push_back("images/ground/ground" + std::to_string(i) + ".png");
    for (int i = 0; i < 4; ++i)
        files.push_back("images/other/explosion" + std::to_string(i) + ".png");
    files.push_back("images/other/win.png");
    files.push_back("images/other/lose.png");
    const char *directions[4] = {"up", "down", "left", "right"};
    for (const char *d : directions)
        for (int i = 0; i < 8; ++i)
            files.push_back(std::string("images/shell/fire shell ") + d + "/fireshell" + d +
                            std::to_string(i) + ".png");
    for (const char *kind : {"shell/shell", "shell/smoke", "enemy tank/enemytank", "tank/tank"})
        for (const char *d : directions)
            files.push_back(std::string("images/") + kind + d + ".png");
    files.push_back("images/other/level.png");
    for (int i = 1; i <= 15; ++i)
        files.push_back("images/other/num" + std::to_string(i) + ".png");
    files.push_back("images/other/splash.png");
    for (const char *d : directions)
        files.push_back(std::string("images/enemy smart/enemysmart") + d + ".png");
    return files;
}

class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake::reset();
        for (CL_Surface **handle : handles)
            *handle = nullptr;
    }
};

TEST_F(AssetsTest, LoadsEveryPictureIntoItsHandleInOrder)
{
    load_images();
    std::vector<std::string> files = expectedFiles();
    std::vector<std::string> loads = fake::calls("load ");
    ASSERT_EQ(loads.size(), 80u);
    for (int i = 0; i < 80; ++i) {
        EXPECT_EQ(loads[i], "load " + files[i]) << "position " << i + 1;
        ASSERT_NE(*handles[i], nullptr) << files[i];
        EXPECT_EQ(fake::fileOf(*handles[i]), files[i]);
    }
    EXPECT_EQ(fake::fileOf(levelNum), "images/other/level.png");
    EXPECT_EQ(fake::fileOf(splashscreen), "images/other/splash.png");
}

TEST_F(AssetsTest, AFailedPictureStopsLoadingThere)
{
    // Positions from 1: the win banner, a smoke picture nobody draws, the last picture.
    for (int position : {10, 48, 51, 80}) {
        SetUp();
        std::string file = expectedFiles()[position - 1];
        fake::failLoad = {file};
        try {
            load_images();
            ADD_FAILURE() << "no error for " << file;
        } catch (const CL_Error &err) {
            EXPECT_NE(err.message.find(file), std::string::npos) << err.message;
        }
        for (int i = 0; i < 80; ++i)
            EXPECT_EQ(*handles[i] != nullptr, i < position - 1) << "handle " << i + 1;
    }
}

// The size the game registered for a picture; 0 x 0 where it registered none.
std::pair<int, int> registeredSize(const std::string &file)
{
    const fake::Sizes &sizes = fake::sizes;
    if (sizes.folder == nullptr || file.rfind(sizes.folder, 0) != 0)
        return {0, 0};
    for (int i = 0; i < sizes.count; ++i)
        if (file == sizes.drawn[i].path)
            return {sizes.drawn[i].width, sizes.drawn[i].height};
    return {sizes.side, sizes.side};
}

// The width and height a PNG file's header gives.
std::pair<int, int> headerSize(const std::string &file)
{
    unsigned char header[24] = {};
    std::ifstream(file, std::ios::binary).read(reinterpret_cast<char *>(header), sizeof header);
    auto bigEndian = [&](int at) {
        return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3];
    };
    return {bigEndian(16), bigEndian(20)};
}

// The layer refuses a picture of another size than the game registered: every picture loaded
// has a registered size, that of its file, and the few that are not one cell are those listed.
TEST_F(AssetsTest, RegistersTheSizeEveryPictureIsDrawnAt)
{
    const std::pair<int, int> cell{32, 32};
    const std::pair<std::string, std::pair<int, int>> own[] = {
        {"images/other/splash.png", {640, 480}},
        {"images/other/win.png", {320, 96}},
        {"images/other/lose.png", {320, 96}},
        {"images/other/level.png", {64, 32}},
    };
    load_images();
    for (const std::string &load : fake::calls("load ")) {
        const std::string file = load.substr(5);
        std::pair<int, int> expected = cell;
        for (const auto &[path, size] : own)
            if (path == file)
                expected = size;
        EXPECT_EQ(registeredSize(file), expected) << file;
        EXPECT_EQ(headerSize(file), expected) << file;
    }
}

}  // namespace
