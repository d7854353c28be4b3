// options.h -- the program's command line: every option, its checks, its error line and --help
#pragma once

#include <string>

namespace options {

// What the command line asks for; a file option given twice keeps the last name.
struct Chosen {
    bool help = false;
    bool version = false;
    bool fullscreen = false;
    bool mute = false;
    bool integer = false;
    int scale = 1;
    bool record = false;
    std::string recordFile;
    bool play = false;
    std::string playFile;
    bool fast = false;
};

// Reads every argument after the program's name: what is wrong with them, or an empty text.
// With --help or --version asked for, only words that are no option at all are wrong.
std::string parse(int argc, char **argv, Chosen &chosen);

// The text of --help: the usage line, every option and the keys.
std::string usage(const char *program);

// Takes the options before the game starts into chosen, and hands the window and the sound theirs.
// The program's exit status when it ends here (the help, the version, a wrong option), or -1 when
// the game is to run.
int take(int argc, char **argv, Chosen &chosen);

// Tells the player why the program cannot start, with the usage line: the exit status, 2.
int refuse(const std::string &why, const char *program);

}  // namespace options
