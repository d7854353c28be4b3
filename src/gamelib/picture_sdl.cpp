// picture_sdl.cpp -- pictures on SDL2: the file read and checked, decoded, converted and drawn
#include <cstdint>
#include <cstring>
#include <string>

#include "gamelib/backend.h"
#include "gamelib/data_file.h"
#include "gamelib/sdl_backend.h"

struct CL_SurfaceData {
    SDL_Surface *pixels;
    bool
        opaque;  // no transparent pixel: drawn without blending, smaller ones in the frame's format
};

namespace {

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

// The picture's pixels (PngFile::pixels), once its header gives the size the game draws it at: a
// picture of another size is named as such before the decoder allocates for its pixels.
SDL_Surface *decode(const std::string &bytes, const CL_String &filename, const CL_String &name)
{
    try {
        PngFile png(bytes);
        std::uint32_t drawnWidth, drawnHeight;
        if (drawnSize(filename, drawnWidth, drawnHeight) &&
            (png.width != drawnWidth || png.height != drawnHeight))
            throw CL_Error("it is " + pictureSize(png.width, png.height) +
                           " pixels, but the game draws it at " +
                           pictureSize(drawnWidth, drawnHeight));
        return png.pixels();
    } catch (const CL_Error &error) {
        throw CL_Error(name + error.message);
    }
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

CL_SurfaceData *readPicture(const CL_String &filename, bool transparent, bool ignore_alphachannel)
{
    const CL_String name = "Cannot load picture \"" + filename + "\": ";
    if (!transparent || ignore_alphachannel)
        throw CL_Error(name + "only pictures with their own transparency are supported");
    const std::string bytes =
        readDataFile(filename, name, "picture", front::program().pictureFolder, MAX_FILE_BYTES);
    SDL_Surface *pixels = decode(bytes, filename, name);
    // A picture with no alpha channel comes in RGB24.
    bool opaque = pixels->format->Amask == 0 || fullyOpaque(pixels);
    // Straight into the window's format while the window is there to say which it is; a window
    // still opening alongside leaves that to the first draw.
    SDL_Window *window = openedWindow();
    SDL_Surface *screen = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (opaque && screen != nullptr && !fillsFrame(pixels, screen) &&
        (pixels = convertedFor(pixels, screen->format)) == nullptr)
        throw CL_Error(name + SDL_GetError());
    SDL_SetSurfaceBlendMode(pixels, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    return new CL_SurfaceData{pixels, opaque};
}

}  // namespace

void backend::registerSizes(const char *folder, int side, const CL_DrawnSize *sizes, int count)
{
    sizedFolder = folder;
    cellSide = static_cast<std::uint32_t>(side);
    drawnSizes = sizes;
    drawnSizeCount = count;
}

CL_SurfaceData *backend::loadPicture(const CL_String &filename, CL_InputSourceProvider *,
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

void backend::draw(const CL_Surface &picture, int x, int y, int, CL_DisplayCard *)
{
    CL_SurfaceData *data = picture.data;
    awaitWindow();
    SDL_Surface *screen = frameSurface();
    if (data->opaque && !fillsFrame(data->pixels, screen) &&
        (data->pixels = convertedFor(data->pixels, screen->format)) == nullptr)
        fail("Cannot prepare a picture for the window");
    SDL_Rect where{x, y, data->pixels->w, data->pixels->h};
    if (SDL_BlitSurface(data->pixels, nullptr, screen, &where) != 0)
        fail("Cannot draw a picture");
}
