// console_linux.cpp -- the text console on Linux: the terminal, or a message box when there is none
#include "gamelib/gamelib.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>

namespace {

// Passes everything written to std::cout on unchanged and keeps a copy, so that a player who
// started the game from a menu, with no terminal to read, can be shown it at the end.
class StdoutCopy : public std::streambuf {
public:
    void attach()
    {
        if (original == nullptr)
            original = std::cout.rdbuf(this);
    }

    void detach()
    {
        if (original != nullptr && std::cout.rdbuf() == this)
            std::cout.rdbuf(original);
        original = nullptr;
    }

    // std::exit skips the console's destructor; std::cout is flushed after this object is gone.
    ~StdoutCopy() override { detach(); }

    const std::string &text() const { return copy; }

protected:
    int overflow(int ch) override
    {
        if (traits_type::eq_int_type(ch, traits_type::eof()))
            return traits_type::not_eof(ch);
        copy.push_back(traits_type::to_char_type(ch));
        return original->sputc(traits_type::to_char_type(ch));
    }

    std::streamsize xsputn(const char *text, std::streamsize size) override
    {
        copy.append(text, static_cast<std::size_t>(size));
        return original->sputn(text, size);
    }

    int sync() override { return original->pubsync(); }

private:
    std::streambuf *original = nullptr;
    std::string copy;
};

StdoutCopy stdout_copy;

}  // namespace

CL_ConsoleWindow::CL_ConsoleWindow(const CL_String &, int, int) {}
CL_ConsoleWindow::~CL_ConsoleWindow() { stdout_copy.detach(); }
void CL_ConsoleWindow::redirect_stdio() { stdout_copy.attach(); }

void CL_ConsoleWindow::display_close_message()
{
    std::puts("Kestrow has stopped; see the line above.");
    std::fflush(stdout);
    if (isatty(STDOUT_FILENO))
        return;
    // Runs on SDL's dummy video driver (the headless tests) have no screen to show a box on.
    const char *driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "dummy") == 0)
        return;
    // SDL's box needs zenity or the X core fonts (the package depends on either); without them
    // the text has gone to standard output anyway, and standard error says why no box came.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Kestrow", stdout_copy.text().c_str(),
                                 nullptr) != 0)
        std::fprintf(stderr, "Kestrow could not show its message box: %s\n", SDL_GetError());
}
