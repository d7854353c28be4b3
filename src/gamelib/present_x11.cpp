// present_x11.cpp -- the window on X11: the scaled one from two pictures in memory shared with the
// X server, and the watch for another program destroying it
#include "gamelib/sdl_backend.h"
#include "gamelib/sdl_platform.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <atomic>
#include <cstring>

namespace {

// A picture of the window's size the X server reads straight from this process's memory.
struct Picture {
    XImage *image = nullptr;
    XShmSegmentInfo segment{};
    int pending = 0;  // copies onto the screen asked for and not yet done
};

// The pictures have a connection of their own, so that the X server's word that it has copied
// one comes back there: SDL reads and drops every event on its own connection it does not know.
Display *display = nullptr;
Window target = 0;
GC context = nullptr;
Visual *visual = nullptr;
int depth = 0;
int completionEvent = 0;
Picture pictures[2];
int next = 0;  // the picture the next frame is drawn into
int width = 0, height = 0;

bool failed = false;
int noteFailure(Display *, XErrorEvent *)
{
    failed = true;
    return 0;
}

// Another program may destroy the game's window (xdotool windowclose does): every request on it
// fails from then on. Xlib's own handler, to which SDL's passes every error on, would end the
// process with its raw report; the loss is noted instead, and the game is told at its next pump.
Window watched = 0;
XErrorHandler passOn = nullptr;
std::atomic<bool> lost{false};
int noteLostWindow(Display *connection, XErrorEvent *error)
{
    const bool noWindow = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (watched != 0 && noWindow && error->resourceid == watched) {
        lost = true;
        return 0;
    }
    return passOn != nullptr ? passOn(connection, error) : 0;
}

Bool isCompletion(Display *, XEvent *event, XPointer) { return event->type == completionEvent; }

// Waits for the X server's word on one copy; a word on another picture counts for that one. A
// window that has gone sends none: its error ends the wait.
void awaitCompletion()
{
    XEvent event;
    while (!XCheckIfEvent(display, &event, isCompletion, nullptr)) {
        if (lost) {
            for (Picture &picture : pictures)
                picture.pending = 0;
            return;
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, -1);
    }
    const ShmSeg done = reinterpret_cast<XShmCompletionEvent &>(event).shmseg;
    for (Picture &picture : pictures)
        if (picture.image != nullptr && picture.segment.shmseg == done && picture.pending > 0)
            --picture.pending;
}

// A segment of the window's size, attached on the X server's side too; false when the server
// cannot share memory with this process (another machine's display, for one).
bool makePicture(Picture &picture)
{
    picture.image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
                                    &picture.segment, static_cast<unsigned>(width),
                                    static_cast<unsigned>(height));
    if (picture.image == nullptr || picture.image->bits_per_pixel != 32)
        return false;
    const size_t bytes = size_t(picture.image->bytes_per_line) * size_t(height);
    picture.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (picture.segment.shmid < 0)
        return false;
    void *memory = shmat(picture.segment.shmid, nullptr, 0);
    // Gone from the system as soon as both sides have let go of it, even if the game is killed.
    shmctl(picture.segment.shmid, IPC_RMID, nullptr);
    if (memory == reinterpret_cast<void *>(-1))
        return false;
    picture.segment.shmaddr = picture.image->data = static_cast<char *>(memory);
    picture.segment.readOnly = True;
    std::memset(memory, 0, bytes);  // black bars
    failed = false;
    XErrorHandler before = XSetErrorHandler(noteFailure);
    Status attached = XShmAttach(display, &picture.segment);
    XSync(display, False);
    XSetErrorHandler(before);
    if (!attached || failed) {
        shmdt(memory);
        picture.segment.shmaddr = picture.image->data = nullptr;
        return false;
    }
    return true;
}

void dropPicture(Picture &picture)
{
    if (picture.image == nullptr)
        return;
    if (picture.image->data != nullptr) {
        XShmDetach(display, &picture.segment);
        shmdt(picture.segment.shmaddr);
        picture.image->data = nullptr;
    }
    XDestroyImage(picture.image);
    picture = Picture{};
}

// The connection, checked to share memory with the X server and to show pixels of that format.
bool connect(SDL_Window *window, Uint32 format)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    int bits = 0;
    Uint32 red = 0, green = 0, blue = 0, alpha = 0;
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        SDL_BYTESPERPIXEL(format) != 4 ||
        !SDL_PixelFormatEnumToMasks(format, &bits, &red, &green, &blue, &alpha))
        return false;
    display = XOpenDisplay(DisplayString(info.info.x11.display));
    if (display == nullptr)
        return false;
    XWindowAttributes attributes;
    if (!XShmQueryExtension(display) ||
        !XGetWindowAttributes(display, info.info.x11.window, &attributes) ||
        attributes.visual->red_mask != red || attributes.visual->green_mask != green ||
        attributes.visual->blue_mask != blue) {
        XCloseDisplay(display);
        display = nullptr;
        return false;
    }
    target = info.info.x11.window;
    visual = attributes.visual;
    depth = attributes.depth;
    completionEvent = XShmGetEventBase(display) + ShmCompletion;
    context = XCreateGC(display, target, 0, nullptr);
    return true;
}

void dropPictures()
{
    for (Picture &picture : pictures)
        while (picture.pending > 0)
            awaitCompletion();
    for (Picture &picture : pictures)
        dropPicture(picture);
}

}  // namespace

void watchWindow(SDL_Window *window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    watched = info.info.x11.window;
    lost = false;
    XErrorHandler before = XSetErrorHandler(noteLostWindow);
    if (before != noteLostWindow)
        passOn = before;
}

bool windowLost() { return lost; }

bool openSharedPictures(SDL_Window *window, int windowWidth, int windowHeight, Uint32 format)
{
    if (display != nullptr && windowWidth == width && windowHeight == height)
        return true;
    dropPictures();
    if (display == nullptr && !connect(window, format))
        return false;
    width = windowWidth;
    height = windowHeight;
    for (Picture &picture : pictures)
        if (!makePicture(picture)) {
            closeSharedPictures();
            return false;
        }
    next = 0;
    return true;
}

void closeSharedPictures()
{
    if (display == nullptr)
        return;
    dropPictures();
    XFreeGC(display, context);
    context = nullptr;
    XCloseDisplay(display);
    display = nullptr;
    width = height = 0;
}

bool sharedPicturesOpen() { return display != nullptr; }

SharedPixels nextSharedPicture()
{
    Picture &picture = pictures[next];
    while (picture.pending > 0)
        awaitCompletion();
    return {reinterpret_cast<Uint8 *>(picture.image->data), picture.image->bytes_per_line};
}

void showSharedPicture(const SDL_Rect &area)
{
    Picture &picture = pictures[next];
    XShmPutImage(display, target, context, picture.image, area.x, area.y, area.x, area.y,
                 static_cast<unsigned>(area.w), static_cast<unsigned>(area.h), True);
    ++picture.pending;
    XFlush(display);
    next = 1 - next;
}

// On X11 the wait is on the display connection itself: SDL_WaitEventTimeout there wakes itself by
// sending an event through a second connection, which can reach the server after shutting down
// has destroyed the window, and an X error then ends the process. Elsewhere SDL's wait is sound.
bool waitForEvents(SDL_Window *window, int timeout)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        // The pump before this has flushed the connection and read everything that was there.
        pollfd connection{ConnectionNumber(info.info.x11.display), POLLIN, 0};
        return poll(&connection, 1, timeout) != 0;
    }
    return SDL_WaitEventTimeout(nullptr, timeout) != 0;
}
