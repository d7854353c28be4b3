// picture_sdl.cpp -- pictures on SDL2: the file read and checked, decoded, converted and drawn
#include <SDL_image.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "gamelib/journal.h"
#include "gamelib/sdl_backend.h"
#include "gamelib/sdl_platform.h"

struct CL_SurfaceData {
    SDL_Surface *pixels;
    bool
        opaque;  // no transparent pixel: drawn without blending, smaller ones in the frame's format
};

namespace {

// Pictures larger than any window the game could open are corrupt files, not pictures.
constexpr std::uint32_t MAX_PICTURE_SIDE = 8192;
// Far more than any picture of the game takes, yet little enough to read whole.
constexpr long long MAX_FILE_BYTES = 64ll << 20;

// The sizes the game draws its pictures at, as it registered them; nothing is checked before.
const char *sizedFolder = nullptr;
std::uint32_t cellSide = 0;
const CL_DrawnSize *drawnSizes = nullptr;
int drawnSizeCount = 0;

// Whether the game draws the picture at one size (only its own pictures, in its folder).
bool drawnSize(const CL_String &filename, std::uint32_t &width, std::uint32_t &height)
{
    if (sizedFolder == nullptr || filename.compare(0, std::strlen(sizedFolder), sizedFolder) != 0)
        return false;
    width = height = cellSide;
    for (int i = 0; i < drawnSizeCount; ++i)
        if (filename == drawnSizes[i].path) {
            width = static_cast<std::uint32_t>(drawnSizes[i].width);
            height = static_cast<std::uint32_t>(drawnSizes[i].height);
        }
    return true;
}

CL_String openReason(int error)
{
    switch (error) {
    case ENOENT:
        return "there is no such file (the game reads its pictures from the images folder in "
               "the folder it is started in)";
    case EACCES:
        return "permission denied: the game may not read it (check the permissions of the file "
               "and its folders)";
    default: return std::strerror(error);
    }
}

std::uint32_t bigEndian(const std::string &bytes, std::size_t at)
{
    auto byte = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(bytes[i])); };
    return byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
}

std::string sizeText(std::uint32_t width, std::uint32_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// The signature, the header and the size, so that a wrong file is named as such before the
// decoder allocates for its pixels.
void checkHeader(const std::string &bytes, const CL_String &filename, const CL_String &name)
{
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    if (bytes.empty())
        throw CL_Error(name + "the file is empty");
    if (bytes.size() < 33 || bytes.compare(0, 8, signature) != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        throw CL_Error(name + "not a PNG picture");
    std::uint32_t width = bigEndian(bytes, 16), height = bigEndian(bytes, 20);
    if (width == 0 || height == 0 || width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE)
        throw CL_Error(name + "its header claims an absurd size of " + sizeText(width, height) +
                       " pixels");
    std::uint32_t drawnWidth, drawnHeight;
    if (drawnSize(filename, drawnWidth, drawnHeight) &&
        (width != drawnWidth || height != drawnHeight))
        throw CL_Error(name + "it is " + sizeText(width, height) +
                       " pixels, but the game draws it at " + sizeText(drawnWidth, drawnHeight));
}

bool isChunkType(const std::string &type)
{
    for (char c : type)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

// Walks the chunks up to IEND: a chunk that claims more than the file holds sends the decoder
// reading past the end, where it never stops.
void checkChunks(const std::string &bytes, const CL_String &name)
{
    std::size_t at = 8;
    std::string type = "IHDR";
    while (type != "IEND") {
        std::size_t left = bytes.size() - at;
        if (left == 0)
            throw CL_Error(name + "the file is cut short after its " + type +
                           " chunk: it does not end with IEND");
        if (left < 12)
            throw CL_Error(name + "the file is cut short inside a chunk's header, " +
                           std::to_string(at) + " bytes in");
        type = bytes.substr(at + 4, 4);
        if (!isChunkType(type))
            throw CL_Error(name + "the file is damaged: no chunk starts " + std::to_string(at) +
                           " bytes in");
        std::uint32_t length = bigEndian(bytes, at);
        if (length > left - 12)
            throw CL_Error(name + "the file is cut short inside its " + type +
                           " chunk, which claims " + std::to_string(length) + " bytes");
        at += 12 + length;
    }
}

// The file's bytes, once they are known to be a whole PNG file whose header gives the size the
// game draws that picture at. Otherwise raises CL_Error with name and a reason a player can act
// on. Nothing but a regular file is opened, so a pipe or device in a picture's place never blocks.
std::string readPictureFile(const CL_String &filename, const CL_String &name)
{
    struct stat info;
    if (stat(filename.c_str(), &info) != 0)
        throw CL_Error(name + openReason(errno));
    if (S_ISDIR(info.st_mode))
        throw CL_Error(name + "it is a folder, not a picture file");
    if (!S_ISREG(info.st_mode))
        throw CL_Error(name + "it is not a regular file (a pipe, a device or a socket)");
    if (info.st_size > MAX_FILE_BYTES)
        throw CL_Error(name + "the file is " + std::to_string(info.st_size) +
                       " bytes long, far longer than any picture of the game");
    std::FILE *file = std::fopen(filename.c_str(), "rb");
    if (file == nullptr)
        throw CL_Error(name + openReason(errno));
    // One byte more than the size given, so that the read reaches the end: a file under /proc
    // says it is empty, and only reading it tells whether it can be read.
    std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
    bytes.resize(std::fread(&bytes[0], 1, bytes.size(), file));
    int error = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (error != 0)
        throw CL_Error(name + "the file cannot be read: " + std::strerror(error));
    checkHeader(bytes, filename, name);
    checkChunks(bytes, name);
    return bytes;
}

// Decodes again a picture that failed, with standard error caught, for libpng's own reason; the
// first attempt has already written that reason to standard error, so it is not echoed again.
void decodeAgain(const std::string &bytes)
{
    SDL_RWops *png = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_FreeSurface(IMG_LoadPNG_RW(png));
    SDL_RWclose(png);
}

// SDL_image reports every failure of libpng as "Error reading the PNG file.", while libpng writes
// its own reason to standard error: the reason given is libpng's where there is one. (The Windows
// build decodes with stb_image, whose reason SDL_image passes on.) Only a picture that fails pays
// for catching it.
SDL_Surface *decode(const std::string &bytes, CL_String &reason)
{
    SDL_RWops *png = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface *decoded = IMG_LoadPNG_RW(png);
    SDL_RWclose(png);
    if (decoded != nullptr)
        return decoded;
    reason = IMG_GetError();
    const std::string said = standardErrorOf([&bytes] { decodeAgain(bytes); });
    const std::string mark = "libpng error: ";
    size_t at = said.rfind(mark);
    if (at != std::string::npos)
        reason = "the PNG decoder says: " +
                 said.substr(at + mark.size(), said.find_first_of("\r\n", at) - at - mark.size());
    return nullptr;
}

// A picture that cannot hold a transparent pixel: no alpha channel, palette or colour key.
bool opaqueFormat(SDL_Surface *pixels)
{
    return pixels->format->Amask == 0 && pixels->format->palette == nullptr &&
           !SDL_HasColorKey(pixels);
}

// A picture that covers the whole frame (the title) is drawn once each time it is shown: the
// draw converts it on the way, which costs less than a converted copy kept beside it.
bool fillsFrame(const SDL_Surface *pixels, const SDL_Surface *frame)
{
    return pixels->w >= frame->w && pixels->h >= frame->h;
}

// An opaque picture is drawn by a plain copy once it is in the format it is drawn into: convert
// it once. Takes the picture over; null when the conversion fails.
SDL_Surface *convertedFor(SDL_Surface *pixels, const SDL_PixelFormat *format)
{
    if (pixels->format->format == format->format)
        return pixels;
    SDL_Surface *converted = SDL_ConvertSurface(pixels, format, 0);
    SDL_FreeSurface(pixels);
    return converted;
}

bool fullyOpaque(const SDL_Surface *argb)
{
    for (int y = 0; y < argb->h; ++y) {
        const Uint32 *row = reinterpret_cast<const Uint32 *>(
            static_cast<const Uint8 *>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < argb->w; ++x)
            if ((row[x] >> 24) != 0xff)
                return false;
    }
    return true;
}

CL_Surface *readPicture(const CL_String &filename, bool transparent, bool ignore_alphachannel)
{
    const CL_String name = "Cannot load picture \"" + filename + "\": ";
    if (!transparent || ignore_alphachannel)
        throw CL_Error(name + "only pictures with their own transparency are supported");
    const std::string bytes = readPictureFile(filename, name);
    CL_String reason;
    SDL_Surface *decoded = decode(bytes, reason);
    if (decoded == nullptr)
        throw CL_Error(name + reason);
    SDL_Surface *pixels = decoded;
    bool opaque = opaqueFormat(decoded);
    if (!opaque) {
        // A palette picture's transparent entry becomes alpha here.
        pixels = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(decoded);
        if (pixels == nullptr)
            throw CL_Error(name + SDL_GetError());
        opaque = fullyOpaque(pixels);
    }
    // Straight into the window's format while the window is there to say which it is; a window
    // still opening alongside leaves that to the first draw.
    SDL_Window *window = openedWindow();
    SDL_Surface *screen = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (opaque && screen != nullptr && !fillsFrame(pixels, screen) &&
        (pixels = convertedFor(pixels, screen->format)) == nullptr)
        throw CL_Error(name + SDL_GetError());
    SDL_SetSurfaceBlendMode(pixels, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    return new CL_Surface(new CL_SurfaceData{pixels, opaque}, journal::pictureName(filename));
}

}  // namespace

void CL_PNGProvider::register_sizes(const char *folder, int side, const CL_DrawnSize *sizes,
                                    int count)
{
    sizedFolder = folder;
    cellSide = static_cast<std::uint32_t>(side);
    drawnSizes = sizes;
    drawnSizeCount = count;
}

CL_Surface *CL_PNGProvider::create(const CL_String &filename, CL_InputSourceProvider *,
                                   bool transparent, bool ignore_alphachannel)
{
    try {
        return readPicture(filename, transparent, ignore_alphachannel);
    } catch (const CL_Error &) {
        // The display is asked for before the pictures: a display that did not open is the error.
        awaitWindow();
        throw;
    }
}

SDL_Surface *picturePixels(const CL_Surface *picture)
{
    return SDL_ConvertSurfaceFormat(picture->data->pixels, SDL_PIXELFORMAT_ARGB8888, 0);
}

void freePicture(CL_Surface *picture)
{
    SDL_FreeSurface(picture->data->pixels);
    delete picture->data;
    delete picture;
}

void CL_Surface::put_screen(int x, int y, int, CL_DisplayCard *)
{
    awaitWindow();
    SDL_Surface *screen = frameSurface();
    if (data->opaque && !fillsFrame(data->pixels, screen) &&
        (data->pixels = convertedFor(data->pixels, screen->format)) == nullptr)
        fail("Cannot prepare a picture for the window");
    SDL_Rect where{x, y, data->pixels->w, data->pixels->h};
    if (SDL_BlitSurface(data->pixels, nullptr, screen, &where) != 0)
        fail("Cannot draw a picture");
    journal::drawn(this, x, y);
}
