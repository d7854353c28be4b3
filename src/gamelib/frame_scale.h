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

// The frame scaled to a placement of any size with its pixels kept sharp: as if widened by the
// next whole factor, then smoothly narrowed to fit, so that only the edges between the frame's
// pixels blend. At a whole factor that is each pixel repeated, exactly. Pixels are 4 bytes, each
// byte blended alone, whatever the format.
class FrameScaler {
public:
    // Readies the tables for a frame of that size shown at that size.
    void prepare(int frameWidth, int frameHeight, int width, int height);
    // Writes the scaled frame into the picture's rectangle, whose first pixel is at to.
    void scale(const std::uint8_t *frame, int framePitch, std::uint8_t *to, int pitch);

private:
    // One pixel of the scaled picture along one axis: the frame's pixel it shows, the next one
    // (the same where nothing is blended), and the share of that one, in 256ths.
    struct Step {
        int from, next;
        std::uint32_t share;
    };
    static std::vector<Step> steps(int frameSide, int side);
    void widenColumns(const std::uint32_t *in, std::uint32_t *out);
    const std::uint32_t *widened(const std::uint8_t *frame, int framePitch, int row);
    void scaleWhole(const std::uint8_t *frame, int framePitch, std::uint8_t *to, int pitch) const;

    int frameWidth = 0, frameHeight = 0, width = 0, height = 0;
    int factor = 0;  // the whole factor of the placement, or 0 when it has none
    std::vector<Step> rows;
    std::vector<int> columnFrom;              // each column's frame pixel
    std::vector<std::uint16_t> columnShares;  // each column's share four times, once a byte
    std::vector<std::uint32_t> gathered;      // a row's column pixels, and one more
    // A frame's row widened to the picture's width; rows to blend come in pairs, odd and even.
    std::vector<std::uint32_t> widenedRows[2];
    int widenedFrom[2] = {-1, -1};
};
