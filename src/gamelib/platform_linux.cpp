// platform_linux.cpp -- Linux: the process, its data folder, its console and message box, the
// video's drivers, the sound libraries kept quiet
#include "gamelib/backend.h"
#include "gamelib/sdl_backend.h"
#include "gamelib/sdl_platform.h"
#include "gamelib/system.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Standard output passes through a stream of ours that hands everything on unchanged and keeps a
// copy, so that a player who started the game from a menu, with no terminal to read, can be shown
// it at the end. C's stdio rather than std::cout: a C++ stream would start the C++ locales, some
// 0.5 MB of the game's memory, for a line written only when the game stops on an error.
FILE *original = nullptr;
FILE *copying = nullptr;
// Room for the error lines; the message box shows what fits, the terminal gets everything.
char copy[4096];
size_t copied = 0;

ssize_t copyWrite(void *, const char *text, size_t size)
{
    size_t room = sizeof copy - 1 - copied;
    size_t kept = size < room ? size : room;
    std::memcpy(copy + copied, text, kept);
    copied += kept;
    copy[copied] = '\0';
    return static_cast<ssize_t>(std::fwrite(text, 1, size, original));
}

void attach()
{
    if (stdout == copying)
        return;
    if (copying == nullptr)
        copying =
            fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, copyWrite, nullptr, nullptr});
    if (copying == nullptr)
        return;  // the text still reaches the terminal, only without a copy for the box
    // Unbuffered: each write reaches the terminal in order with anything else written there, and
    // nothing is left in this stream for the exit's flush after the console has gone.
    std::setvbuf(copying, nullptr, _IONBF, 0);
    std::fflush(stdout);
    original = stdout;
    stdout = copying;  // glibc's stdout is a variable that may be set
}

// The copy's stream stays open to the process's end: the C++ streams, which write through
// whatever stdout was, flush through it once more as the process ends.
void detach()
{
    if (stdout != copying || copying == nullptr)
        return;
    stdout = original;
}

// The box is as wide as its longest line: about 70 characters fit a 1024 x 768 screen.
constexpr size_t BOX_LINE = 70;

// Whether a box could be shown at all: a display is named, and it answered if the game asked.
bool displayForBox()
{
    if (displayFailed())
        return false;
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

}  // namespace

CL_String wrapLines(const CL_String &text, size_t width)
{
    CL_String wrapped;
    size_t column = 0;  // characters on the line being written
    for (size_t at = 0; at < text.size();) {
        if (text[at] == '\n') {
            wrapped += '\n';
            column = 0;
            ++at;
            continue;
        }
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        // A word: up to the next space outside quotes, or the line's end.
        size_t end = at;
        for (bool quoted = false;
             end < text.size() && text[end] != '\n' && (quoted || text[end] != ' '); ++end)
            if (text[end] == '"')
                quoted = !quoted;
        const size_t length = end - at;
        if (column > 0 && column + 1 + length > width) {
            wrapped += '\n';
            column = 0;
        } else if (column > 0) {
            wrapped += ' ';
            ++column;
        }
        wrapped.append(text, at, length);
        column += length;
        at = end;
    }
    return wrapped;
}

void backend::openConsole(const CL_String &, int, int) {}
void backend::closeConsole() { detach(); }
void backend::redirectOutput() { attach(); }

void backend::showCloseMessage()
{
    // Past the copy: the box shows the game's own lines.
    const char *name = front::program().name;
    std::fprintf(copying != nullptr ? original : stdout, "%s has stopped; see the line above.\n",
                 name);
    std::fflush(nullptr);
    if (isatty(STDOUT_FILENO))
        return;
    // Runs on SDL's dummy video driver (the headless tests) have no screen to show a box on.
    const char *driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "dummy") == 0)
        return;
    if (!displayForBox())
        return;
    // SDL's box needs zenity or the X core fonts (the package depends on either); without them
    // the text has gone to standard output anyway, and standard error says why no box came.
    const CL_String text = wrapLines(copy, BOX_LINE);
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, name, text.c_str(), nullptr) != 0)
        std::fprintf(stderr, "%s could not show its message box: %s\n", name, SDL_GetError());
}

namespace {

// A hang-up (the terminal closed) ends the game as SIGTERM does: SDL turns that into a quit, and
// the recording keeps its last whole turn.
void hangUp(int)
{
    int saved = errno;
    raise(SIGTERM);
    errno = saved;
}

bool hasPictures(const std::string &folder)
{
    struct stat info;
    return stat((folder + "/" + front::program().pictureFolder).c_str(), &info) == 0 &&
           S_ISDIR(info.st_mode);
}

std::string programFolder()
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || length == sizeof path)
        return "";
    std::string program(path, static_cast<size_t>(length));
    return program.substr(0, program.rfind('/'));
}

}  // namespace

void startProcess()
{
    // A stream the player closed (>&-) would go to the next file the game opens, the X connection
    // or the recording, and the game's error line into it.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened > fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
    // Past a file size limit a write then fails as on a full disk, rather than killing the game.
    signal(SIGXFSZ, SIG_IGN);
    // As SDL does for SIGTERM: a hang-up the player's shell ignores (nohup) stays ignored.
    struct sigaction old;
    if (sigaction(SIGHUP, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
        struct sigaction action = {};
        action.sa_handler = hangUp;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGHUP, &action, nullptr);
    }
}

void findData(const std::vector<std::string *> &files)
{
    // The installed data wins wherever it is: a player's own folder of the pictures' name (photos
    // in the home folder the menu starts the game from) is none of the game's business. A program
    // run from its build tree has none beside it and reads the folder it starts in. Where the
    // package puts the pictures and the manual is the program's, from its own folder.
    const std::string data = programFolder() + front::program().installedData;
    char here[PATH_MAX];
    if (data == front::program().installedData || !hasPictures(data) ||
        getcwd(here, sizeof here) == nullptr)
        return;  // a missing picture is named, from the folder the player started in
    for (std::string *file : files) {
        if (!file->empty() && (*file)[0] != '/')
            *file = std::string(here) + "/" + *file;
    }
    if (chdir(data.c_str()) != 0)
        std::fprintf(stderr, "%s cannot go to its data folder: %s\n", front::program().name,
                     std::strerror(errno));
}

void showText(const char *text) { std::fputs(text, stdout); }

// The video: X11 or Wayland, the window opening alongside the pictures.

namespace {

CL_String describeVariable(const char *name)
{
    const char *value = SDL_getenv(name);
    return CL_String(name) +
           (value != nullptr ? " is \"" + CL_String(value) + "\"" : " is not set");
}

}  // namespace

// SDL would otherwise fall back to an off-screen driver when no display answers, and the game
// would run on where nobody can see it. Wayland only where a Wayland display is named: libwayland
// would look for one anyway, and write its own complaint to standard error beside the game's line.
const char *windowDrivers()
{
    return SDL_getenv("WAYLAND_DISPLAY") != nullptr || SDL_getenv("WAYLAND_SOCKET") != nullptr
               ? "x11,wayland"
               : "x11";
}

// X11 reports no scale that the desktops agree on: a player on a large screen gives --scale.
int displayScale() { return 1; }

// Where the drivers looked.
CL_String noDisplayReason()
{
    return "no X11 or Wayland display answers (" + describeVariable("DISPLAY") + ", " +
           describeVariable("WAYLAND_DISPLAY") + "; SDL says: " + SDL_GetError() + ")";
}

bool opensAlongside() { return true; }

Uint32 windowFlags() { return SDL_WINDOW_RESIZABLE; }

// The sound: ALSA, JACK, sndio and libpulse kept quiet, the device opened on a thread of its own.

namespace {

void sayNothing(const char *, int, const char *, int, const char *, ...) {}
void sayNothingOfJack(const char *) {}

}  // namespace

// With no sound card ALSA writes its complaints to standard error through a handler of its own;
// SDL loads the library when it tries ALSA, and this is the same library, its handler replaced.
// Where a library is not installed there is nothing to quiet.
void quietAudioLibraries()
{
    // libpulse logs to standard error (a shared-memory pool it cannot make under a file size limit,
    // say); its own setting sends that to the system's log instead, unless the player chose.
    if (std::getenv("PULSE_LOG_FILE") == nullptr && std::getenv("PULSE_LOG_JOURNAL") == nullptr)
        setenv("PULSE_LOG_SYSLOG", "1", 0);
    // sndio reaches a card without its server through ALSA, and says why it could not on standard
    // error with no way to quiet it; SDL's own ALSA driver is quiet. Named by SDL_AUDIODRIVER,
    // sndio goes through its server alone, unless the player names its device.
    setenv("AUDIODEVICE", "snd/default", 0);
    using Handler = void (*)(const char *, int, const char *, int, const char *, ...);
    if (void *alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
        auto setHandler =
            reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
        if (setHandler != nullptr)
            setHandler(sayNothing);
    }
    // JACK, with no server running, says so through two functions of its own.
    if (void *jack = dlopen("libjack.so.0", RTLD_NOW | RTLD_LOCAL)) {
        for (const char *setter : {"jack_set_error_function", "jack_set_info_function"}) {
            auto set = reinterpret_cast<void (*)(void (*)(const char *))>(dlsym(jack, setter));
            if (set != nullptr)
                set(sayNothingOfJack);
        }
    }
}

bool audioOpensAlongside() { return true; }

namespace {

int endStatus = 0;

void noteStatus(int status, void *) { endStatus = status; }

}  // namespace

// Noted first, before the recording is closed and the static objects go.
void noteEndStatus() { on_exit(noteStatus, nullptr); }

void endBesideLeftDevice()
{
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(endStatus);
}
