// picture_png.cpp -- PNG files decoded with libspng, which checks them: sizes, lengths, checksums
#include <spng.h>

#include <cstdint>
#include <memory>
#include <new>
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
}

PngFile::~PngFile() { spng_ctx_free(context); }

void PngFile::check(int error) const
{
    if (error != 0)
        throw CL_Error(plainReason(error, bytes));
}

SDL_Surface *PngFile::pixels()
{
    std::size_t size = 0;
    check(spng_decoded_image_size(context, SPNG_FMT_RGBA8, &size));
    // Decoded apart from the surface, whose memory SDL clears as it makes it: a damaged file that
    // claims a large picture is found out before that memory is touched.
    std::unique_ptr<std::uint8_t[]> rgba(new (std::nothrow) std::uint8_t[size]);
    if (rgba == nullptr)
        throw CL_Error("there is not enough memory to decode it");
    check(spng_decode_image(context, rgba.get(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS));
    // The rest of the file, up to its end, is checked as well.
    check(spng_decode_chunks(context));
    SDL_Surface *argb = SDL_CreateRGBSurfaceWithFormat(
        0, static_cast<int>(width), static_cast<int>(height), 32, SDL_PIXELFORMAT_ARGB8888);
    if (argb == nullptr)
        throw CL_Error("there is not enough memory to decode it");
    // Red, green, blue and alpha bytes to ARGB8888 values.
    const std::uint8_t *in = rgba.get();
    for (std::uint32_t y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<std::uint32_t *>(static_cast<std::uint8_t *>(argb->pixels) +
                                                      std::size_t(y) * argb->pitch);
        for (std::uint32_t x = 0; x < width; ++x, in += 4)
            row[x] = std::uint32_t(in[3]) << 24 | std::uint32_t(in[0]) << 16 |
                     std::uint32_t(in[1]) << 8 | in[2];
    }
    return argb;
}

// libspng needs no start; the step keeps its place in the start-up order.
void CL_SetupPNG::init(bool) {}

void CL_SetupPNG::deinit() {}
