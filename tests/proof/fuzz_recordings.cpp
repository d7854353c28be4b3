// fuzz_recordings.cpp -- feeds mutated recordings to the reader and the playback, each in a child
//
// Usage: fuzz_recordings FIRST COUNT FOLDER RECORDING... Makes COUNT mutants of the recordings
// given, from mutant FIRST on (deterministic: mutant i comes from seed i), writes each into
// FOLDER, reads it here and plays every one it accepts in a forked child, alternately as
// kestrow-replay and as kestrow-linux --play --fast do, on the headless back-end. A child may end
// with 0 (agrees), 1 (parts) or 2 (a line the playback finds can no longer come); anything else
// is a sanitizer report or a crash. Each child has a time limit, measured in this run: a few times
// the longest playback a sound recording can ask for (the slowest recording given, and one that
// waits the most pumps the format allows before its first key). A child still running then is a
// hang. A refusal must be one line that names the file. Exit status 1 on any fault.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fuzz_cases.h"
#include "gamelib/journal.h"

extern "C" const char *__asan_default_options() { return "exitcode=99"; }
extern "C" const char *__ubsan_default_options() { return "exitcode=98:print_stacktrace=1"; }

namespace {

constexpr int SANITIZERSTATUS = 99;
constexpr double CHILDTIMES = 5;  // a child's limit: this many times the slowest sound playback
constexpr const char *LONGESTWAIT = "kestrow-recording 1\npump 10000000 16\n";

// Positions of the starts of lines, so that whole lines can be moved.
std::vector<size_t> lineStarts(const std::string &text)
{
    std::vector<size_t> starts{0};
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '\n')
            starts.push_back(i + 1);
    return starts;
}

std::string randomNumber(std::mt19937 &dice)
{
    static const char *const numbers[] = {"0",
                                          "1",
                                          "17",
                                          "49",
                                          "62",
                                          "127",
                                          "128",
                                          "-1",
                                          "20",
                                          "21",
                                          "15",
                                          "16",
                                          "999999999999999999",
                                          "9999999999999999999",
                                          "0000000000000000"};
    return numbers[dice() % (sizeof numbers / sizeof *numbers)];
}

// One change: a byte, a digit, a word, a line, or the file's length.
void mutate(std::string &text, std::mt19937 &dice)
{
    if (text.empty()) {
        text = "kestrow-recording 1\n";
        return;
    }
    size_t at = dice() % text.size();
    switch (dice() % 9) {
    case 0: text[at] = static_cast<char>(dice() % 256); break;
    case 1:
        if (text[at] >= '0' && text[at] <= '9')
            text[at] = static_cast<char>('0' + dice() % 10);
        else
            text.insert(at, 1, static_cast<char>('0' + dice() % 10));
        break;
    case 2: text.erase(at, 1 + dice() % 40); break;
    case 3: text.resize(at); break;
    case 4: text.insert(at, std::string(1 + dice() % 300, "a 1\n"[dice() % 4])); break;
    case 5: {  // a number replaced
        size_t end = text.find_first_not_of("0123456789abcdef", at);
        text.replace(at, (end == std::string::npos ? text.size() : end) - at, randomNumber(dice));
        break;
    }
    default: {  // a line doubled, dropped or swapped with the next
        std::vector<size_t> starts = lineStarts(text);
        size_t n = dice() % starts.size();
        size_t end = n + 1 < starts.size() ? starts[n + 1] : text.size();
        std::string line = text.substr(starts[n], end - starts[n]);
        if (dice() % 3 == 0)
            text.insert(starts[n], line);
        else if (dice() % 2 == 0 || n + 2 >= starts.size())
            text.erase(starts[n], end - starts[n]);
        else {
            size_t after = n + 2 < starts.size() ? starts[n + 2] : text.size();
            std::string nextLine = text.substr(end, after - end);
            text.replace(starts[n], after - starts[n], nextLine + line);
        }
        break;
    }
    }
}

// The child: plays the recording as one of the two programs does, and ends as it would.
[[noreturn]] void playChild(const std::string &file, bool asWindowPlayback, unsigned seconds)
{
    alarm(seconds);
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::_Exit(3);
    journal::onPart([](const std::string &, int status) {
        std::fflush(stdout);
        std::_Exit(status);
    });
    // Both programs hand the journal the recording the same way (kestrow-linux from its --play
    // and --fast options); the game sees only the program's name.
    journal::Recording recording;
    std::string error;
    if (!journal::read(file, recording, error))
        std::exit(2);
    if (recording.startLevel != 0)
        std::exit(2);  // a game alone: the fuzz mutates whole-program recordings only
    journal::play(recording, file);
    journal::setFast(true);
    std::string program = asWindowPlayback ? "kestrow-linux" : "kestrow-replay";
    char *args[] = {&program[0], nullptr};
    std::exit(CL_ClanApplication::app->main(1, args) == 0 ? 0 : 3);
}

struct Counts {
    long mutants = 0, refused = 0, agreed = 0, parted = 0, reports = 0, crashes = 0, hangs = 0;
};

// Plays the file in a child as the given program does; the child's status, and its seconds.
int playInChild(const std::string &file, bool asWindowPlayback, unsigned limit, double &seconds)
{
    std::fflush(stdout);
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0)
        playChild(file, asWindowPlayback, limit);
    int status = 0;
    waitpid(child, &status, 0);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return status;
}

// The longest a sound recording keeps a playback going here: the slowest of the recordings
// given and of one that waits the largest gap of pumps, each played as both programs play it.
double slowestPlayback(const std::vector<std::string> &texts, const std::string &file)
{
    double slowest = 0;
    for (const std::string &text : texts) {
        std::ofstream(file, std::ios::binary) << text;
        for (bool asWindowPlayback : {false, true}) {
            double seconds = 0;
            int status = playInChild(file, asWindowPlayback, 600, seconds);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                std::printf("a sound recording played with status %d: the limit may be short\n",
                            status);
            slowest = std::max(slowest, seconds);
        }
    }
    return slowest;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: fuzz_recordings FIRST COUNT FOLDER RECORDING...\n");
        return 2;
    }
    long first = std::atol(argv[1]);
    long count = std::atol(argv[2]);
    std::string folder = argv[3];
    mkdir(folder.c_str(), 0755);
    std::vector<std::string> seeds;
    for (int i = 4; i < argc; ++i)
        seeds.push_back(readFile(argv[i]));

    Counts counts;
    std::string file = folder + "/mutant.rec";
    std::vector<std::string> sound = seeds;
    sound.push_back(LONGESTWAIT);
    double slowest = slowestPlayback(sound, file);
    auto limit = static_cast<unsigned>(std::ceil(std::max(1.0, CHILDTIMES * slowest)));
    std::printf("the slowest sound playback took %.2f s: each mutant may take %u s\n", slowest,
                limit);
    for (long i = first; i < first + count; ++i) {
        std::mt19937 dice(static_cast<unsigned>(i));
        std::string text = seeds[dice() % seeds.size()];
        for (int m = 1 + static_cast<int>(dice() % 4); m > 0; --m)
            mutate(text, dice);
        std::ofstream(file, std::ios::binary) << text;
        ++counts.mutants;

        journal::Recording recording;
        std::string error;
        bool readable = journal::read(file, recording, error);
        bool oneLine = error.find('\n') == std::string::npos;
        if (!readable && (!oneLine || error.compare(0, file.size() + 1, file + ":") != 0)) {
            std::printf("mutant %ld: a message that does not name the file on one line: %s\n", i,
                        error.c_str());
            ++counts.crashes;
        }

        // A refused recording goes no further in either program.
        if (!readable) {
            ++counts.refused;
            continue;
        }
        double seconds = 0;
        int status = playInChild(file, i % 2 == 1, limit, seconds);
        int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
            ++counts.hangs;
        } else if (code == SANITIZERSTATUS || code == 98) {
            ++counts.reports;
        } else if (code < 0 || code > 2) {
            ++counts.crashes;
        } else {
            ++(code == 0 ? counts.agreed : code == 1 ? counts.parted : counts.refused);
            continue;
        }
        std::string kept = folder + "/failure-" + std::to_string(i) + ".rec";
        std::rename(file.c_str(), kept.c_str());
        std::printf("mutant %ld: status %d (signal %d), kept as %s\n", i, code,
                    WIFSIGNALED(status) ? WTERMSIG(status) : 0, kept.c_str());
    }
    std::remove(file.c_str());
    std::printf("mutants %ld: refused as bad recordings %ld, played in agreement %ld, parted "
                "%ld; sanitizer reports %ld, crashes %ld, hangs %ld\n",
                counts.mutants, counts.refused, counts.agreed, counts.parted, counts.reports,
                counts.crashes, counts.hangs);
    return counts.reports + counts.crashes + counts.hangs == 0 ? 0 : 1;
}
