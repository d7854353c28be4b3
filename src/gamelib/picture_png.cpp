// picture_png.cpp -- PNG files decoded with libspng, which checks them: sizes, lengths, checksums
#include <spng.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "gamelib/sdl_backend.h"

namespace {

// Pictures larger than any window the game could open are corrupt files, not pictures.
constexpr std::uint32_t MAX_PICTURE_SIDE = 8192;
// The notes beside the pixels (text, colour profiles) of a picture of the game's size never come
// near these: the longest chunk (the pixels' own are read as they come, and not held to it), and
// all the decoder keeps of them together.
constexpr std::size_t MAX_CHUNK_BYTES = 256u << 10;
constexpr std::size_t MAX_KEPT_CHUNK_BYTES = 256u << 10;

std::uint32_t bigEndian(const std::string &bytes, std::size_t at)
{
    auto byte = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(bytes[i])); };
    return byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
}

// libspng's error, in words a player can act on; the rarer ones keep the decoder's own words.
CL_String plainReason(int error, const std::string &bytes)
{
    switch (error) {
    case SPNG_ESIGNATURE: return "not a PNG picture";
    case SPNG_EWIDTH:
    case SPNG_EHEIGHT:
    case SPNG_EUSER_WIDTH:
    case SPNG_EUSER_HEIGHT:
    case SPNG_EOVERFLOW:
        if (bytes.size() < 24)
            return "the file is damaged: its header is cut short";
        return "its header claims an absurd size of " +
               pictureSize(bigEndian(bytes, 16), bigEndian(bytes, 20)) + " pixels";
    case SPNG_EIHDR_SIZE:
    case SPNG_ENOIHDR: return "the file is damaged: it does not start with a PNG header";
    case SPNG_ECHUNK_CRC:
        return "the file is damaged: the checksum of a chunk the picture needs does not match";
    case SPNG_IO_EOF:
    case SPNG_IO_ERROR:
        // Shorter than a signature and a header: nothing says it was ever a picture.
        if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) != 0)
            return "not a PNG picture";
        return "the file is cut short";
    case SPNG_EOF:
    case SPNG_EIO: return "the file is cut short";
    case SPNG_ECHUNK_LIMITS: return "the file holds notes far longer than any picture needs";
    case SPNG_ECHUNK_SIZE:
    case SPNG_ECHUNK_TYPE:
    case SPNG_ECHUNK_POS: return "the file is damaged: its chunks are out of order";
    case SPNG_ECHUNK_UNKNOWN_CRITICAL:
        return "the file is damaged: a chunk the picture cannot do without is of no known kind";
    case SPNG_EIDAT_TOO_SHORT:
        return "the file is damaged: its pixels stop before the picture ends";
    case SPNG_EIDAT_STREAM:
    case SPNG_EZLIB:
    case SPNG_EFILTER: return "the file is damaged: its pixels cannot be unpacked";
    case SPNG_EMEM: return "there is not enough memory to decode it";
    default:
        return std::string("the file is damaged: the PNG decoder says ") + spng_strerror(error);
    }
}

// Red, green, blue and alpha bytes to ARGB8888 values, in place.
void toArgb(SDL_Surface *surface)
{
    for (int y = 0; y < surface->h; ++y) {
        auto *pixel =
            static_cast<std::uint8_t *>(surface->pixels) + std::size_t(y) * surface->pitch;
        for (int x = 0; x < surface->w; ++x, pixel += 4) {
            const std::uint32_t value = std::uint32_t(pixel[3]) << 24 |
                                        std::uint32_t(pixel[0]) << 16 |
                                        std::uint32_t(pixel[1]) << 8 | pixel[2];
            std::memcpy(pixel, &value, sizeof value);
        }
    }
}

}  // namespace

CL_String pictureSize(std::uint32_t width, std::uint32_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

PngFile::PngFile(const std::string &bytes) : bytes(bytes), context(spng_ctx_new(0))
{
    if (context == nullptr)
        throw CL_Error("there is not enough memory to decode it");
    // A damaged checksum in a chunk the picture needs is an error; a damaged note beside it
    // (text, a colour profile) is skipped, as browsers do.
    spng_set_crc_action(context, SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
    spng_set_image_limits(context, MAX_PICTURE_SIDE, MAX_PICTURE_SIDE);
    spng_set_chunk_limits(context, MAX_CHUNK_BYTES, MAX_KEPT_CHUNK_BYTES);
    struct spng_ihdr header;
    int error = spng_set_png_buffer(context, bytes.data(), bytes.size());
    if (error == 0)
        error = spng_get_ihdr(context, &header);
    if (error != 0) {
        // No destructor runs for an object whose constructor raises.
        spng_ctx_free(context);
        check(error);
    }
    width = header.width;
    height = header.height;
    bitDepth = header.bit_depth;
    colourType = header.color_type;
}

PngFile::~PngFile() { spng_ctx_free(context); }

void PngFile::check(int error) const
{
    if (error != 0)
        throw CL_Error(plainReason(error, bytes));
}

SDL_Surface *PngFile::pixels()
{
    // 8-bit RGBA, and 8-bit RGB with no see-through colour, are decoded as they are stored, which
    // spares the decoder a conversion of every pixel; every other kind becomes RGBA8, its
    // transparency applied.
    struct spng_trns trns;
    const int seeThrough = spng_get_trns(context, &trns);
    if (seeThrough != 0 && seeThrough != SPNG_ECHUNKAVAIL)
        check(seeThrough);
    const bool rgb =
        bitDepth == 8 && colourType == SPNG_COLOR_TYPE_TRUECOLOR && seeThrough == SPNG_ECHUNKAVAIL;
    const bool stored = rgb || (bitDepth == 8 && colourType == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA);
    // Begun before the surface is made: a file with no pixels to give is refused before SDL
    // clears the memory of the picture it claims.
    check(spng_decode_image(context, nullptr, 0, stored ? SPNG_FMT_PNG : SPNG_FMT_RGBA8,
                            SPNG_DECODE_PROGRESSIVE | (stored ? 0 : SPNG_DECODE_TRNS)));
    SDL_Surface *surface = SDL_CreateRGBSurfaceWithFormat(
        0, static_cast<int>(width), static_cast<int>(height), rgb ? 24 : 32,
        rgb ? SDL_PIXELFORMAT_RGB24 : SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr)
        throw CL_Error("there is not enough memory to decode it");
    auto *pixels = static_cast<std::uint8_t *>(surface->pixels);
    const std::size_t rowBytes = std::size_t(width) * (rgb ? 3 : 4);
    try {
        // Row by row, each where it belongs (an interlaced picture's come in seven passes).
        int error;
        struct spng_row_info row;
        do {
            error = spng_get_row_info(context, &row);
            if (error == 0)
                error = spng_decode_row(context, pixels + std::size_t(row.row_num) * surface->pitch,
                                        rowBytes);
        } while (error == 0);
        if (error != SPNG_EOI)
            check(error);
        // The rest of the file, up to its end, is checked as well.
        check(spng_decode_chunks(context));
    } catch (const CL_Error &) {
        SDL_FreeSurface(surface);
        throw;
    }
    if (!rgb)
        toArgb(surface);
    return surface;
}
