// frame_scale.h -- the frame scaled into the window: where it lies, and its pixels at any size
#pragma once

#include <cstdint>
#include <vector>

// A rectangle of the window, in its pixels.
struct Placement {
    int x, y, width, height;
};

// Where a frame of that size lies in a window of that size: centred, its aspect kept, as large as
// fits (by whole factors only when asked), never below 1 x, black bars beside it on one axis at
// most unless the factors are whole.
Placement placeFrame(int frameWidth, int frameHeight, int windowWidth, int windowHeight,
                     bool wholeFactors);

// The frame scaled to a placement of any size with its pixels kept sharp: each pixel of the
// picture shows the frame pixel nearest its centre, so that the frame's pixels are all as wide as
// each other, or one wider, and as high. At a whole factor that is each pixel repeated, exactly.
class FrameScaler {
public:
    // Readies the tables for a frame of that size shown at that size, at least the frame's.
    void prepare(int frameWidth, int frameHeight, int width, int height);
    // Writes the scaled frame of 4-byte pixels into the picture's rectangle, whose first pixel is
    // at to.
    void scale(const std::uint8_t *frame, int framePitch, std::uint8_t *to, int pitch);

private:
    static std::vector<int> nearest(int frameSide, int side);
    void widenColumns(const std::uint32_t *in, std::uint32_t *out) const;
    void scaleWhole(const std::uint8_t *frame, int framePitch, std::uint8_t *to, int pitch) const;

    int frameWidth = 0, frameHeight = 0, width = 0, height = 0;
    int factor = 0;                      // the whole factor of the placement, or 0 when it has none
    std::vector<int> columns, rows;      // the frame's column and row each of the picture's shows
    std::vector<std::uint8_t> shuffles;  // each four columns' byte shuffle, with SSSE3
    int shuffledFours = 0;               // the columns gathered by shuffles, in fours
};
