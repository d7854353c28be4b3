// test_frame_scale.cpp -- where the frame lies in the window, and its pixels scaled there
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "gamelib/frame_scale.h"

namespace {

constexpr int WIDTH = 640, HEIGHT = 480;

TEST(FrameScale, TheFrameLiesAsLargeAsFitsCentredOrByWholeFactors)
{
    struct Case {
        int windowWidth, windowHeight;
        bool wholeFactors;
        Placement expected;
    };
    const Case cases[] = {
        {1366, 768, false, {171, 0, 1024, 768}},    // a laptop: bars at the sides
        {1280, 800, false, {107, 0, 1066, 800}},    // a handheld: the width rounded down
        {1920, 1080, false, {240, 0, 1440, 1080}},  // a desktop
        {1000, 900, false, {0, 75, 1000, 750}},     // a tall window: bars above and below
        {1600, 1200, false, {0, 0, 1600, 1200}},    // 2.5 x, no bars
        {640, 480, false, {0, 0, 640, 480}},
        {600, 400, false, {-20, -40, 640, 480}},  // a smaller screen: 1 x, clipped
        {1366, 768, true, {363, 144, 640, 480}},  // --integer: 1 x in the middle
        {1340, 1000, true, {30, 20, 1280, 960}},  // bars on both axes
        {1920, 1440, true, {0, 0, 1920, 1440}},
        {600, 400, true, {-20, -40, 640, 480}},
    };
    for (const Case &c : cases) {
        const Placement got =
            placeFrame(WIDTH, HEIGHT, c.windowWidth, c.windowHeight, c.wholeFactors);
        EXPECT_EQ(
            (std::vector<int>{got.x, got.y, got.width, got.height}),
            (std::vector<int>{c.expected.x, c.expected.y, c.expected.width, c.expected.height}))
            << c.windowWidth << " x " << c.windowHeight << (c.wholeFactors ? " whole" : "");
    }
}

// The lengths of the runs of equal values, in order.
std::vector<int> runs(const std::vector<int> &values)
{
    std::vector<int> lengths;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i == 0 || values[i] != values[i - 1])
            lengths.push_back(0);
        ++lengths.back();
    }
    return lengths;
}

// Scaled, each window pixel shows one frame pixel; every frame pixel is shown, in order, as a
// block whose widths and heights differ by one at most (none at a whole factor), and nothing
// beyond the picture's rows is written.
TEST(FrameScale, EveryFramePixelIsShownAsWideAsTheOthersOrOneWider)
{
    std::vector<std::uint32_t> frame(size_t(WIDTH) * HEIGHT);
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            frame[size_t(y) * WIDTH + size_t(x)] = std::uint32_t(y) << 16 | std::uint32_t(x);
    const int sizes[][2] = {{1024, 768}, {1066, 800},  {1440, 1080}, {1281, 961},
                            {1280, 960}, {1920, 1440}, {640, 480}};
    constexpr std::uint32_t UNTOUCHED = 0xDEADBEEF;
    for (const auto &size : sizes) {
        const int width = size[0], height = size[1], stride = width + 3;
        std::vector<std::uint32_t> window(size_t(stride) * size_t(height), UNTOUCHED);
        FrameScaler scaler;
        scaler.prepare(WIDTH, HEIGHT, width, height);
        scaler.scale(reinterpret_cast<const std::uint8_t *>(frame.data()), WIDTH * 4,
                     reinterpret_cast<std::uint8_t *>(window.data()), stride * 4);
        std::vector<int> columns, rows;
        bool consistent = true;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < stride; ++x) {
                const std::uint32_t pixel = window[size_t(y) * size_t(stride) + size_t(x)];
                if (x >= width) {
                    consistent = consistent && pixel == UNTOUCHED;
                    continue;
                }
                const int column = int(pixel & 0xFFFF), row = int(pixel >> 16);
                if (y == 0)
                    columns.push_back(column);
                if (x == 0)
                    rows.push_back(row);
                consistent = consistent && column == columns[size_t(x)] && row == rows[size_t(y)];
            }
        }
        const std::string said = std::to_string(width) + " x " + std::to_string(height);
        EXPECT_TRUE(consistent) << said << ": a pixel out of line, or one past the picture";
        for (auto [shown, side, sideFrame] :
             {std::tuple{columns, width, WIDTH}, std::tuple{rows, height, HEIGHT}}) {
            const std::vector<int> lengths = runs(shown);
            ASSERT_EQ(lengths.size(), size_t(sideFrame)) << said;
            EXPECT_EQ(shown.front(), 0) << said;
            EXPECT_EQ(shown.back(), sideFrame - 1) << said;
            for (size_t i = 1; i < shown.size(); ++i)
                EXPECT_LE(shown[i] - shown[i - 1], 1) << said;
            const int least = side / sideFrame;
            for (int length : lengths) {
                EXPECT_GE(length, least) << said;
                EXPECT_LE(length, side % sideFrame == 0 ? least : least + 1) << said;
            }
        }
    }
}

}  // namespace
