// platform_windows.cpp -- Windows: the program's folder, its console window, the video's one
// driver and the display's scale, the sound opened alongside, the environment left alone
#include "gamelib/backend.h"
#include "gamelib/gamelib.h"
#include "gamelib/sdl_platform.h"
#include "gamelib/system.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace {

// The program has no console of its own (it is a GUI program), so a console window opens only
// when there is something to read in it. Standard output goes into a pipe, emptied into the
// window when the console is asked for its closing notice or closed: the game writes there only
// when it stops on an error, and the pipe holds far more than that line.
class Console {
public:
    void start(const CL_String &console_title)
    {
        title = console_title;
        // Standard output handed down by whoever started the program (a pipe or a file, when a
        // script or a shell redirects it) gets every line too.
        HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE &&
            GetFileType(handle) != FILE_TYPE_UNKNOWN)
            inherited = handle;
    }

    void capture()
    {
        HANDLE write_end;
        if (pending != nullptr || !CreatePipe(&pending, &write_end, nullptr, 1 << 16))
            return;
        int fd = _open_osfhandle(reinterpret_cast<intptr_t>(write_end), _O_WRONLY | _O_BINARY);
        std::fflush(stdout);
        saved = _dup(1);  // none when nobody handed standard output down
        if (fd < 0 || _dup2(fd, 1) != 0) {
            fd < 0 ? CloseHandle(write_end) : _close(fd);
            CloseHandle(pending);
            pending = nullptr;
            return;
        }
        _close(fd);
        // Moving the pipe in closed the handle handed down: its copy takes its place.
        if (saved >= 0)
            inherited = reinterpret_cast<HANDLE>(_get_osfhandle(saved));
    }

    // Shows in the window (and hands down) everything written to standard output so far.
    void drain()
    {
        if (pending == nullptr)
            return;
        std::fflush(stdout);
        char text[512];
        DWORD available = 0, got = 0;
        while (PeekNamedPipe(pending, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
               ReadFile(pending, text, sizeof text, &got, nullptr) && got > 0)
            write(text, got);
    }

    void stop()
    {
        drain();  // flushes standard output too
        if (pending != nullptr) {
            saved >= 0 ? _dup2(saved, 1) : _close(1);
            if (saved >= 0)
                _close(saved);
            saved = -1;
            CloseHandle(pending);
            pending = nullptr;
        }
        if (console != INVALID_HANDLE_VALUE) {
            CloseHandle(console);
            console = INVALID_HANDLE_VALUE;
            FreeConsole();
        }
        inherited = nullptr;
    }

    bool console_open() const { return console != INVALID_HANDLE_VALUE; }

    // Shows text in the console window only.
    void show(const char *text, DWORD size)
    {
        DWORD done;
        if (console_open())
            WriteFile(console, text, size, &done, nullptr);
    }

private:
    void write(const char *text, DWORD size)
    {
        DWORD done;
        if (inherited != nullptr)
            WriteFile(inherited, text, size, &done, nullptr);
        if (!console_open() && !tried && AllocConsole()) {
            SetConsoleTitleA(title.c_str());
            console =
                CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        }
        tried = true;  // a failed AllocConsole would fail again for every line
        show(text, size);
    }

    CL_String title;
    HANDLE inherited = nullptr;
    HANDLE console = INVALID_HANDLE_VALUE;
    HANDLE pending = nullptr;  // the pipe's end standard output is read from
    int saved = -1;            // standard output as it was handed down
    bool tried = false;
};

Console console;

}  // namespace

void backend::openConsole(const CL_String &title, int, int) { console.start(title); }
void backend::closeConsole() { console.stop(); }
void backend::redirectOutput() { console.capture(); }

// The console closes with the program, so it waits for the player to have read it.
void backend::showCloseMessage()
{
    console.drain();
    if (!console.console_open())
        return;
    const std::string notice = "\n" + std::string(front::program().name) +
                               " has stopped; press a key to close this window.\n";
    console.show(notice.c_str(), notice.size());
    HANDLE input =
        CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE)
        return;
    FlushConsoleInputBuffer(input);
    INPUT_RECORD record;
    DWORD count;
    while (ReadConsoleInputA(input, &record, 1, &count)) {
        if (count == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown)
            break;
    }
    CloseHandle(input);
}

void startProcess() {}

void findData(const std::vector<std::string *> &) {}

// The program has no console of its own: the text waits in one opened for it.
void showText(const char *text)
{
    CL_ConsoleWindow console(front::program().name, 80, 25);
    console.redirect_stdio();
    std::fputs(text, stdout);
    console.display_close_message();
}

// The video: its one driver, the window opened in line, the display's scale.

const char *windowDrivers() { return "windows"; }

CL_String noDisplayReason() { return SDL_GetError(); }

// A window answers only the thread that made it.
bool opensAlongside() { return false; }

Uint32 windowFlags() { return SDL_WINDOW_RESIZABLE; }

// The program is DPI-aware (its manifest says so): Windows no longer blows its window up as a
// blurred picture on a display set to 150 % or 200 %, so the game opens it that many times larger
// itself, to the nearest whole factor (96 dots an inch is 100 %).
int displayScale()
{
    HDC screen = GetDC(nullptr);
    if (screen == nullptr)
        return 1;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    const int scale = (dpi + 48) / 96;
    return scale > 1 ? scale : 1;
}

// The sound: nothing to quiet, the device opened on a thread of its own.

void quietAudioLibraries() {}

bool audioOpensAlongside() { return true; }

// Windows' sound devices write through no stream of the C runtime's.
void noteEndStatus() {}
void endBesideLeftDevice() {}

// The process's surroundings: SDL's start reads none of ours.

// No compose table, window class or D-Bus to steer: the environment is left alone.
TemporaryVariable::TemporaryVariable(const char *, const char *) {}

TemporaryVariable::~TemporaryVariable() = default;

bool sessionBusMissing() { return false; }
