// frame_scale.cpp -- the frame scaled into the window: where it lies, and its pixels at any size
#include "gamelib/frame_scale.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

Placement placeFrame(int frameWidth, int frameHeight, int windowWidth, int windowHeight,
                     bool wholeFactors)
{
    int width = 0, height = 0;
    if (wholeFactors) {
        const int factor =
            std::max(1, std::min(windowWidth / frameWidth, windowHeight / frameHeight));
        width = frameWidth * factor;
        height = frameHeight * factor;
    } else if (windowWidth < frameWidth || windowHeight < frameHeight) {
        width = frameWidth;  // a screen smaller than the frame shows it at 1 x, clipped
        height = frameHeight;
    } else if (int64_t(windowWidth) * frameHeight <= int64_t(windowHeight) * frameWidth) {
        width = windowWidth;  // as wide as the window: any bars above and below
        height = int(int64_t(windowWidth) * frameHeight / frameWidth);
    } else {
        height = windowHeight;
        width = int(int64_t(windowHeight) * frameWidth / frameHeight);
    }
    return {(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
}

namespace {

using std::uint32_t;

// One row of the frame into the window, each pixel repeated F times; F known to the compiler
// lets it copy whole groups at once. Where SSE2 is there (every x86-64), four pixels at a time
// become F full stores; into an aligned row they go straight to memory, past the cache: the window
// system reads them from there, and nothing of the frame is read back here.
#if defined(__SSE2__)
template <int F, bool STREAM> int widenFours(const uint32_t *in, uint32_t *out, int width)
{
    auto put = [](__m128i *to, __m128i four) {
        if constexpr (STREAM)
            _mm_stream_si128(to, four);
        else
            _mm_storeu_si128(to, four);
    };
    int x = 0;
    for (; x + 4 <= width; x += 4, out += 4 * F) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + x));
        __m128i *to = reinterpret_cast<__m128i *>(out);
        if constexpr (F == 2) {
            put(to, _mm_unpacklo_epi32(four, four));
            put(to + 1, _mm_unpackhi_epi32(four, four));
        } else if constexpr (F == 3) {
            put(to, _mm_shuffle_epi32(four, _MM_SHUFFLE(1, 0, 0, 0)));
            put(to + 1, _mm_shuffle_epi32(four, _MM_SHUFFLE(2, 2, 1, 1)));
            put(to + 2, _mm_shuffle_epi32(four, _MM_SHUFFLE(3, 3, 3, 2)));
        } else {
            static_assert(F == 4, "four pixels widen into two, three or four stores");
            put(to, _mm_shuffle_epi32(four, _MM_SHUFFLE(0, 0, 0, 0)));
            put(to + 1, _mm_shuffle_epi32(four, _MM_SHUFFLE(1, 1, 1, 1)));
            put(to + 2, _mm_shuffle_epi32(four, _MM_SHUFFLE(2, 2, 2, 2)));
            put(to + 3, _mm_shuffle_epi32(four, _MM_SHUFFLE(3, 3, 3, 3)));
        }
    }
    return x;
}
#endif

template <int F> void widenRow(const uint32_t *in, uint32_t *out, int width)
{
    int x = 0;
#if defined(__SSE2__)
    x = reinterpret_cast<uintptr_t>(out) % 16 == 0 ? widenFours<F, true>(in, out, width)
                                                   : widenFours<F, false>(in, out, width);
    out += x * F;
#endif
    for (; x < width; ++x)
        for (int i = 0; i < F; ++i)
            *out++ = in[x];
}

void widenRow(const uint32_t *in, uint32_t *out, int width, int factor)
{
    switch (factor) {
    case 1: std::memcpy(out, in, size_t(width) * 4); break;
    case 2: widenRow<2>(in, out, width); break;
    case 3: widenRow<3>(in, out, width); break;
    case 4: widenRow<4>(in, out, width); break;
    default:
        for (int x = 0; x < width; ++x)
            for (int i = 0; i < factor; ++i)
                *out++ = in[x];
    }
}

#if defined(__SSE2__)
// Four columns at a time by a byte shuffle, where the processor has SSSE3 (nearly every x86-64):
// the four frame pixels they show lie within four of the first, so one load holds them all.
__attribute__((target("ssse3"))) void
shuffleFours(const uint32_t *in, uint32_t *out, const int *from, const __m128i *shuffles, int fours)
{
    for (int i = 0; i < fours; ++i, out += 4, from += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + *from));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out),
                         _mm_shuffle_epi8(four, _mm_loadu_si128(shuffles + i)));
    }
}
#endif

const uint32_t *rowOf(const std::uint8_t *frame, int pitch, int row)
{
    return reinterpret_cast<const uint32_t *>(frame + size_t(row) * size_t(pitch));
}

}  // namespace

// Pixel p of the picture shows the frame pixel under its centre, floor((p + 1/2) * frameSide /
// side). The picture is at least the frame's size, so each frame pixel covers the whole part of
// side / frameSide picture pixels or one more: widths that differ by one at most.
std::vector<int> FrameScaler::nearest(int frameSide, int side)
{
    std::vector<int> result(static_cast<size_t>(side));
    for (int p = 0; p < side; ++p)
        result[size_t(p)] = int((2 * int64_t(p) + 1) * frameSide / (2 * int64_t(side)));
    return result;
}

void FrameScaler::prepare(int newFrameWidth, int newFrameHeight, int newWidth, int newHeight)
{
    frameWidth = newFrameWidth;
    frameHeight = newFrameHeight;
    width = newWidth;
    height = newHeight;
    factor = width % frameWidth == 0 && width / frameWidth * frameHeight == height
                 ? width / frameWidth
                 : 0;
    columns = nearest(frameWidth, width);
    rows = nearest(frameHeight, height);
    // Each four columns' shuffle: the bytes of the pixel each shows, counted from the first's. The
    // last columns are gathered one by one when a load from their first would pass the row's end.
    shuffles.clear();
    shuffledFours = 0;
#if defined(__SSE2__)
    if (__builtin_cpu_supports("ssse3")) {
        for (size_t x = 0; x + 4 <= columns.size() && columns[x] + 4 <= frameWidth; x += 4) {
            for (size_t i = x; i < x + 4; ++i)
                for (int byte = 0; byte < 4; ++byte)
                    shuffles.push_back(std::uint8_t(4 * (columns[i] - columns[x]) + byte));
            ++shuffledFours;
        }
    }
#endif
}

// Each frame pixel becomes a factor x factor block. Every window pixel is written once: each row
// of blocks is the frame's row widened factor times (the row read stays in the cache), or without
// SSE2 widened once and copied down.
void FrameScaler::scaleWhole(const std::uint8_t *frame, int framePitch, std::uint8_t *to,
                             int pitch) const
{
    for (int y = 0; y < frameHeight; ++y) {
        const uint32_t *in = rowOf(frame, framePitch, y);
        std::uint8_t *top = to + size_t(y) * size_t(factor) * size_t(pitch);
#if defined(__SSE2__)
        for (int i = 0; i < factor; ++i)
            widenRow(in, reinterpret_cast<uint32_t *>(top + i * pitch), frameWidth, factor);
#else
        widenRow(in, reinterpret_cast<uint32_t *>(top), frameWidth, factor);
        for (int i = 1; i < factor; ++i)
            std::memcpy(top + i * pitch, top, size_t(width) * 4);
#endif
    }
#if defined(__SSE2__)
    _mm_sfence();  // the stores past the cache are all done before the window system reads them
#endif
}

// Each row of the frame is widened once, its pixels gathered column by column into the first row
// of the picture that shows it, and copied from there into the next ones.
void FrameScaler::scale(const std::uint8_t *frame, int framePitch, std::uint8_t *to, int pitch)
{
    if (factor != 0) {
        scaleWhole(frame, framePitch, to, pitch);
        return;
    }
    for (size_t y = 0; y < rows.size(); ++y, to += pitch) {
        if (y > 0 && rows[y] == rows[y - 1])
            std::memcpy(to, to - pitch, size_t(width) * 4);
        else
            widenColumns(rowOf(frame, framePitch, rows[y]), reinterpret_cast<uint32_t *>(to));
    }
}

// A frame's row gathered column by column: where SSE2 is there, four pixels at a time, by a
// shuffle where SSSE3 is there too.
void FrameScaler::widenColumns(const uint32_t *in, uint32_t *out) const
{
    const int *from = columns.data();
    int x = 0;
#if defined(__SSE2__)
    if (shuffledFours > 0) {
        shuffleFours(in, out, from, reinterpret_cast<const __m128i *>(shuffles.data()),
                     shuffledFours);
        x = 4 * shuffledFours;
    }
    for (; x + 4 <= width; x += 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x),
                         _mm_set_epi32(int(in[from[x + 3]]), int(in[from[x + 2]]),
                                       int(in[from[x + 1]]), int(in[from[x]])));
    }
#endif
    for (; x < width; ++x)
        out[x] = in[from[x]];
}
