// frame_scale.cpp -- the frame scaled into the window: where it lies, and its pixels at any size
#include "gamelib/frame_scale.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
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

// Pixels a and b mixed, share 256ths of b, rounded; two bytes of each at a time.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t share)
{
    const uint32_t keep = 256 - share;
    const uint32_t low =
        (((a & 0x00FF00FF) * keep + (b & 0x00FF00FF) * share + 0x00800080) >> 8) & 0x00FF00FF;
    const uint32_t high =
        ((a >> 8 & 0x00FF00FF) * keep + (b >> 8 & 0x00FF00FF) * share + 0x00800080) & 0xFF00FF00;
    return low | high;
}

#if defined(__SSE2__)
// Four pixels of a and of b mixed byte by byte as blend does, each byte by its own share: low
// holds the shares of the first two pixels' bytes, high those of the last two.
inline __m128i blendFour(__m128i a, __m128i b, __m128i low, __m128i high)
{
    const __m128i zero = _mm_setzero_si128(), whole = _mm_set1_epi16(256),
                  half = _mm_set1_epi16(128);
    auto mix = [&](__m128i a16, __m128i b16, __m128i share) {
        const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a16, _mm_sub_epi16(whole, share)),
                                          _mm_mullo_epi16(b16, share));
        return _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
    };
    return _mm_packus_epi16(mix(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), low),
                            mix(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), high));
}
#endif

// Where SSE2 is there, the window's rows are written four pixels at a time from the first
// aligned one, straight to memory past the cache, as the whole factors' are: the pixels before it
// are written one by one, and so are any after the last four.
int alignedFrom(const uint32_t *out, int width)
{
#if defined(__SSE2__)
    return std::min(width, int((16 - reinterpret_cast<uintptr_t>(out) % 16) % 16 / 4));
#else
    return width;
#endif
}

// A row put into the window.
void putRow(const uint32_t *in, uint32_t *out, int width)
{
    int x = alignedFrom(out, width);
    std::memcpy(out, in, size_t(x) * 4);
#if defined(__SSE2__)
    for (; x + 4 <= width; x += 4)
        _mm_stream_si128(reinterpret_cast<__m128i *>(out + x),
                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + x)));
#endif
    std::memcpy(out + x, in + x, size_t(width - x) * 4);
}

// Two rows mixed into the window, share 256ths of the lower.
void blendRows(const uint32_t *upper, const uint32_t *lower, uint32_t share, uint32_t *out,
               int width)
{
    const int head = alignedFrom(out, width);
    int x = 0;
    for (; x < head; ++x)
        out[x] = blend(upper[x], lower[x], share);
#if defined(__SSE2__)
    const __m128i shares = _mm_set1_epi16(short(share));
    for (; x + 4 <= width; x += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(upper + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(lower + x));
        _mm_stream_si128(reinterpret_cast<__m128i *>(out + x), blendFour(a, b, shares, shares));
    }
#endif
    for (; x < width; ++x)
        out[x] = blend(upper[x], lower[x], share);
}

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

const uint32_t *rowOf(const std::uint8_t *frame, int pitch, int row)
{
    return reinterpret_cast<const uint32_t *>(frame + size_t(row) * size_t(pitch));
}

}  // namespace

// Pixel p of the picture, centred at p + 1/2, samples the frame widened by the next whole factor
// n at u = (p + 1/2) * n * frameSide / side - 1/2, between the widened pixels floor(u) and the one
// after. They show one frame pixel unless floor(u) is the last of a group of n; only then is the
// next frame pixel blended in. All in whole numbers: u = k + r / (2 side).
std::vector<FrameScaler::Step> FrameScaler::steps(int frameSide, int side)
{
    const int64_t n = std::max(1, (side + frameSide - 1) / frameSide);
    std::vector<Step> result(static_cast<size_t>(side));
    for (int p = 0; p < side; ++p) {
        const int64_t twice = (2 * int64_t(p) + 1) * n * frameSide - side;
        const int64_t k = twice / (2 * side), r = twice % (2 * side);
        const int from = int(k / n);
        if ((k + 1) / n != from && from + 1 < frameSide)
            result[size_t(p)] = {from, from + 1, uint32_t((r * 256 + side) / (2 * side))};
        else
            result[size_t(p)] = {from, from, 0};
    }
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
    rows = steps(frameHeight, height);
    columnFrom.clear();
    columnShares.clear();
    for (const Step &column : steps(frameWidth, width)) {
        columnFrom.push_back(column.from);
        columnShares.insert(columnShares.end(), 4, std::uint16_t(column.share));
    }
    gathered.resize(size_t(width) + 1);
    for (std::vector<uint32_t> &row : widenedRows)
        row.resize(size_t(width));
}

// A frame's row widened along the columns' steps, in two passes: each column's own pixel
// gathered, then each mixed with the one gathered after it. That one is the next frame pixel
// wherever a share is blended in: the picture is at least the frame's size, so each of its pixels
// steps at least one widened pixel and less than two, and the pixel after one on the last widened
// pixel of a frame pixel lies on the next. The last column blends nothing, so the one gathered
// after it is never used. Where SSE2 is there, four pixels at a time.
void FrameScaler::widenColumns(const uint32_t *in, uint32_t *out)
{
    uint32_t *gather = gathered.data();
    const int *from = columnFrom.data();
    int x = 0;
#if defined(__SSE2__)
    for (; x + 4 <= width; x += 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(gather + x),
                         _mm_set_epi32(int(in[from[x + 3]]), int(in[from[x + 2]]),
                                       int(in[from[x + 1]]), int(in[from[x]])));
    }
#endif
    for (; x < width; ++x)
        gather[x] = in[from[x]];
    gather[width] = gather[width - 1];
    x = 0;
#if defined(__SSE2__)
    for (; x + 4 <= width; x += 4) {
        const __m128i *shares = reinterpret_cast<const __m128i *>(&columnShares[size_t(x) * 4]);
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(gather + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(gather + x + 1));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x),
                         blendFour(a, b, _mm_loadu_si128(shares), _mm_loadu_si128(shares + 1)));
    }
#endif
    for (; x < width; ++x)
        out[x] = blend(gather[x], gather[x + 1], columnShares[size_t(x) * 4]);
}

// The frame's row, widened to the picture's width; a row widened for this frame is kept while
// the picture's rows show it.
const uint32_t *FrameScaler::widened(const std::uint8_t *frame, int framePitch, int row)
{
    uint32_t *out = widenedRows[row % 2].data();
    if (widenedFrom[row % 2] != row) {
        widenedFrom[row % 2] = row;
        widenColumns(rowOf(frame, framePitch, row), out);
    }
    return out;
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

void FrameScaler::scale(const std::uint8_t *frame, int framePitch, std::uint8_t *to, int pitch)
{
    if (factor != 0) {
        scaleWhole(frame, framePitch, to, pitch);
        return;
    }
    widenedFrom[0] = widenedFrom[1] = -1;  // a new frame
    for (const Step &row : rows) {
        uint32_t *out = reinterpret_cast<uint32_t *>(to);
        const uint32_t *upper = widened(frame, framePitch, row.from);
        if (row.share == 0)
            putRow(upper, out, width);
        else
            blendRows(upper, widened(frame, framePitch, row.next), row.share, out, width);
        to += pitch;
    }
#if defined(__SSE2__)
    _mm_sfence();
#endif
}
