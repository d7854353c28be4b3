// entry.cpp -- the process entry: takes the layer's own options, runs the registered application
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gamelib/gamelib.h"
#include "gamelib/journal.h"
#include "gamelib/process.h"
#include "gamelib/start_options.h"

namespace {

struct Option {
    const char *name;
    const char *value;  // the word that follows it, or null
    const char *says;
};

// Every option the program takes. The window's and the journal's parsers each take their own
// from the arguments; these are checked first, so that neither takes another's word.
constexpr Option OPTIONS[] = {
    {"--fullscreen", nullptr, "start fullscreen"},
    {"--scale", "N", "open the window N times as large, as far as the screen allows"},
    {"--record", "FILE", "record the session into FILE"},
    {"--play", "FILE", "play the session recorded in FILE, checking every turn against it"},
    {"--fast", nullptr, "with --play: play back without the pauses"},
    {"--help", nullptr, "show this text (also -h)"},
    {"--version", nullptr, "show the program's version"},
};

// Wrapped for an 80-column console.
const char KEYS[] = "Keys on the title screen: P plays, C opens the manual, Q quits.\n"
                    "Keys in play: the arrows turn and move the tank, Space fires, Z and X speed\n"
                    "the pace up and slow it down, Esc ends the game.\n"
                    "Alt+Enter or F11 switches between the window and fullscreen.\n";

std::string usageLine(const char *program)
{
    const char *name = program;
    for (const char *c = program; *c != '\0'; ++c) {
        if (*c == '/' || *c == '\\')
            name = c + 1;
    }
    return std::string("usage: ") + name +
           " [--fullscreen] [--scale N] [--record FILE | --play FILE [--fast]] | --help | "
           "--version\n";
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
    return text + KEYS;
}

// A wrong option is told the way the game tells its errors: on the console, which on Windows is
// a window of its own.
int refuse(const CL_String &why, const char *program)
{
    CL_ConsoleWindow console("Console", 80, 25);
    console.redirect_stdio();
    std::printf("Kestrow cannot start: %s\n%s", why.c_str(), usageLine(program).c_str());
    console.display_close_message();
    return 2;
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

// Checks every argument against the options: what is wrong with them, or an empty text. Notes
// the options asked for and where the file names stand.
std::string check(int argc, char **argv, std::vector<const Option *> &asked,
                  std::vector<char **> &files)
{
    for (int i = 1; i < argc; ++i) {
        const Option *option = find(argv[i]);
        if (option == nullptr)
            return argv[i][0] == '-' ? "unknown option \"" + std::string(argv[i]) + "\""
                                     : "unexpected argument \"" + std::string(argv[i]) + "\"";
        asked.push_back(option);
        if (option->value == nullptr)
            continue;
        const std::string needs = std::string(option->name) + " needs " + option->value;
        if (i + 1 == argc)
            return needs + " after it";
        const char *value = argv[++i];
        // Until one parser takes every option, a word is either an option or a value.
        if (std::strncmp(value, "--", 2) == 0)
            return needs + " after it, not the option \"" + value + "\"";
        if (*value == '\0' && std::strcmp(option->name, "--record") == 0)
            return "--record needs FILE after it, and the name given is empty";
        if (std::strcmp(option->value, "FILE") == 0)
            files.push_back(&argv[i]);
    }
    return "";
}

bool asks(const std::vector<const Option *> &asked, const char *name)
{
    for (const Option *option : asked) {
        if (std::strcmp(option->name, name) == 0)
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char **argv)
{
    if (CL_ClanApplication::app == nullptr)
        return 1;
    startProcess();
    std::vector<const Option *> asked;
    std::vector<char **> files;
    CL_String wrong = check(argc, argv, asked, files);
    if (!wrong.empty())
        return refuse(wrong, argv[0]);
    if (asks(asked, "--help")) {
        showText(usage(argv[0]).c_str());
        return 0;
    }
    if (asks(asked, "--version")) {
        showText("Kestrow " KESTROW_VERSION "\n");
        return 0;
    }
    findData(files);
    wrong = takeWindowOptions(argc, argv);
    if (!wrong.empty())
        return refuse(wrong, argv[0]);
    // --record, --play and --fast: the game never sees them.
    if (!journal::takeOptions(argc, argv, wrong))
        return refuse(wrong, argv[0]);
    return CL_ClanApplication::app->main(argc, argv);
}
