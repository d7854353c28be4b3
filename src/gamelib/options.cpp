// options.cpp -- the program's command line: every option, its checks, its error line and --help
#include "gamelib/options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gamelib/backend.h"
#include "gamelib/names.h"
#include "gamelib/system.h"

namespace options {
namespace {

// The largest window the game opens at start, in frames; past it the screen would be the limit.
constexpr int MAX_SCALE = 8;

// Notes an option in what is chosen: what is wrong with its value, or an empty text.
using Note = std::string (*)(Chosen &chosen, const char *value);

struct Option {
    const char *name;
    const char *value;  // the word that follows it, or null
    const char *says;
    Note note;
};

std::string noteScale(Chosen &chosen, const char *value)
{
    char *end = nullptr;
    long scale = std::strtol(value, &end, 10);
    if (*value == '\0' || *end != '\0' || scale < 1 || scale > MAX_SCALE)
        return "--scale takes a whole number from 1 to " + std::to_string(MAX_SCALE) + ", not " +
               printableName(value, true);
    chosen.scale = static_cast<int>(scale);
    return "";
}

const Option OPTIONS[] = {
    {"--fullscreen", nullptr, "start fullscreen",
     [](Chosen &chosen, const char *) {
         chosen.fullscreen = true;
         return std::string();
     }},
    {"--mute", nullptr, "start with the sound off (M turns it on)",
     [](Chosen &chosen, const char *) {
         chosen.mute = true;
         return std::string();
     }},
    {"--scale", "N", "open the window N times as large, as far as the screen allows", noteScale},
    {"--integer", nullptr, "scale the picture by whole factors only (black bars around it)",
     [](Chosen &chosen, const char *) {
         chosen.integer = true;
         return std::string();
     }},
    {"--record", "FILE", "record the session into FILE",
     [](Chosen &chosen, const char *file) {
         chosen.record = true;
         chosen.recordFile = file;
         return std::string();
     }},
    {"--play", "FILE", "play the session recorded in FILE, checking every turn against it",
     [](Chosen &chosen, const char *file) {
         chosen.play = true;
         chosen.playFile = file;
         return std::string();
     }},
    {"--fast", nullptr, "with --play: play back without the pauses",
     [](Chosen &chosen, const char *) {
         chosen.fast = true;
         return std::string();
     }},
    {"--help", nullptr, "show this text (also -h)",
     [](Chosen &chosen, const char *) {
         chosen.help = true;
         return std::string();
     }},
    {"--version", nullptr, "show the program's version",
     [](Chosen &chosen, const char *) {
         chosen.version = true;
         return std::string();
     }},
};

std::string usageLine(const char *program)
{
    const char *name = program;
    for (const char *c = program; *c != '\0'; ++c) {
        if (*c == '/' || *c == '\\')
            name = c + 1;
    }
    return "usage: " + printableName(name) +
           " [--fullscreen] [--mute] [--scale N] [--integer] [--record FILE | --play FILE "
           "[--fast]] | --help | --version\n";
}

const Option *find(const char *argument)
{
    if (std::strcmp(argument, "-h") == 0)
        argument = "--help";
    for (const Option &option : OPTIONS) {
        if (std::strcmp(argument, option.name) == 0)
            return &option;
    }
    return nullptr;
}

// What is wrong with the word after an option that takes one, or an empty text.
std::string checkValue(const Option &option, int at, int argc, char **argv)
{
    const std::string needs = std::string(option.name) + " needs " + option.value;
    if (at == argc)
        return needs + " after it";
    const char *value = argv[at];
    // A forgotten value, more likely than a file named like an option: --record --scale 2 would
    // otherwise record into "--scale".
    if (std::strncmp(value, "--", 2) == 0)
        return needs + " after it, not the option " + printableName(value, true);
    // The journal would take an empty name for a recording kept in memory; the reader refuses one
    // itself.
    if (*value == '\0' && std::strcmp(option.name, "--record") == 0)
        return needs + " after it, and the name given is empty";
    return "";
}

}  // namespace

// A wrong option is told the way the game tells its errors: on the console, which on Windows is
// a window of its own.
int refuse(const std::string &why, const char *program)
{
    CL_ConsoleWindow console("Console", 80, 25);
    console.redirect_stdio();
    std::printf("%s cannot start: %s\n%s", front::program().name, why.c_str(),
                usageLine(program).c_str());
    console.display_close_message();
    return 2;
}

std::string parse(int argc, char **argv, Chosen &chosen)
{
    std::string wrongValue;  // told unless --help or --version is asked for
    for (int i = 1; i < argc; ++i) {
        const Option *option = find(argv[i]);
        if (option == nullptr)
            return (argv[i][0] == '-' ? "unknown option " : "unexpected argument ") +
                   printableName(argv[i], true);
        const char *value = "";
        if (option->value != nullptr) {
            const std::string wrong = checkValue(*option, i + 1, argc, argv);
            if (!wrong.empty())
                return wrong;
            value = argv[++i];
        }
        const std::string wrong = option->note(chosen, value);
        if (wrongValue.empty())
            wrongValue = wrong;
    }
    if (chosen.help || chosen.version)
        return "";
    if (!wrongValue.empty())
        return wrongValue;
    if (chosen.record && chosen.play)
        return "--record and --play cannot go together";
    if (chosen.fast && !chosen.play)
        return "--fast goes only with --play FILE";
    return "";
}

std::string usage(const char *program)
{
    std::string text = usageLine(program);
    for (const Option &option : OPTIONS) {
        std::string left = std::string("  ") + option.name;
        if (option.value != nullptr)
            left = left + " " + option.value;
        left.resize(std::max<size_t>(left.size() + 2, 18), ' ');
        text += left + option.says + "\n";
    }
    return text + front::program().keys;
}

int take(int argc, char **argv, Chosen &chosen)
{
    std::string wrong = parse(argc, argv, chosen);
    if (!wrong.empty())
        return refuse(wrong, argv[0]);
    if (chosen.help) {
        showText(usage(argv[0]).c_str());
        return 0;
    }
    if (chosen.version) {
        showText((std::string(front::program().name) + " " KESTROW_VERSION "\n").c_str());
        return 0;
    }
    findData({&chosen.recordFile, &chosen.playFile});
    backend::startWindow(chosen.scale, chosen.fullscreen, chosen.integer);
    backend::startMuted(chosen.mute);
    return -1;
}

}  // namespace options
