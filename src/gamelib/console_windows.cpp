// console_windows.cpp -- the console on Windows: a window of its own, opened by the first output
#include "gamelib/gamelib.h"

#include <windows.h>

#include <iostream>
#include <streambuf>

namespace {

// Takes what the game writes to std::cout and std::cerr. The program has no console of its own
// (it is a GUI program), so a console window opens only when there is something to read in it.
class ConsoleBuffer : public std::streambuf {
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

    void stop()
    {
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

protected:
    int overflow(int ch) override
    {
        if (ch != traits_type::eof()) {
            char c = static_cast<char>(ch);
            write(&c, 1);
        }
        return traits_type::not_eof(ch);
    }

    std::streamsize xsputn(const char *text, std::streamsize size) override
    {
        write(text, static_cast<DWORD>(size));
        return size;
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
        tried = true;  // a failed AllocConsole would fail again for every character
        show(text, size);
    }

    CL_String title;
    HANDLE inherited = nullptr;
    HANDLE console = INVALID_HANDLE_VALUE;
    bool tried = false;
};

ConsoleBuffer buffer;
std::streambuf *original_out = nullptr;
std::streambuf *original_err = nullptr;

}  // namespace

CL_ConsoleWindow::CL_ConsoleWindow(const CL_String &title, int, int) { buffer.start(title); }

CL_ConsoleWindow::~CL_ConsoleWindow()
{
    if (original_out != nullptr) {
        std::cout.rdbuf(original_out);
        std::cerr.rdbuf(original_err);
        original_out = original_err = nullptr;
    }
    buffer.stop();
}

void CL_ConsoleWindow::redirect_stdio()
{
    original_out = std::cout.rdbuf(&buffer);
    original_err = std::cerr.rdbuf(&buffer);
}

// The console closes with the program, so it waits for the player to have read it.
void CL_ConsoleWindow::display_close_message()
{
    if (!buffer.console_open())
        return;
    const char notice[] = "\nKestrow has stopped; press a key to close this window.\n";
    buffer.show(notice, sizeof notice - 1);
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
