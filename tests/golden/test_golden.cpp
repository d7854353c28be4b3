// test_golden.cpp -- the golden games: each recording played back as kestrow-replay plays it must
// print the output stored beside it, line for line, and end with status 0
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "replay/check.h"

namespace {

std::vector<std::string> linesOf(const std::string &file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The game ends its process with exit, as it ends the program's, so each playback runs in a child
// of its own; standard output and error both go to output, in the order written. Returns the
// child's wait status.
int playInChild(const std::string &recording, const std::string &output)
{
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = fork();
    if (child == 0) {
        if (std::freopen(output.c_str(), "w", stdout) == nullptr ||
            dup2(fileno(stdout), STDERR_FILENO) < 0)
            std::_Exit(3);
        char program[] = "kestrow-replay";
        std::exit(checkRecording(program, recording.c_str()));
    }
    int status = -1;
    waitpid(child, &status, 0);
    return status;
}

// Where two outputs first part, for the failure's message.
std::string firstDifference(const std::vector<std::string> &expected,
                            const std::vector<std::string> &actual)
{
    size_t line = 0;
    while (line < expected.size() && line < actual.size() && expected[line] == actual[line])
        ++line;
    auto at = [line](const std::vector<std::string> &lines) {
        return line < lines.size() ? "\"" + lines[line] + "\"" : std::string("the end");
    };
    return "line " + std::to_string(line + 1) + ": expected " + at(expected) + ", played " +
           at(actual);
}

TEST(GoldenGames, EachPlaysBackAsItsStoredOutputSays)
{
    std::vector<std::string> games;
    for (const auto &entry : std::filesystem::directory_iterator(GOLDEN_FOLDER))
        if (entry.path().extension() == ".rec")
            games.push_back(entry.path().stem().string());
    std::sort(games.begin(), games.end());
    ASSERT_FALSE(games.empty()) << "no recordings in " << GOLDEN_FOLDER;
    const std::string output = testing::TempDir() + "kestrow-golden-" + std::to_string(getpid());
    for (const std::string &game : games) {
        SCOPED_TRACE(game);
        const std::string recording = std::string(GOLDEN_FOLDER) + "/" + game + ".rec";
        const std::vector<std::string> expected =
            linesOf(recording.substr(0, recording.size() - 4) + ".out");
        ASSERT_FALSE(expected.empty()) << "no stored output beside " << recording;
        int status = playInChild(recording, output);
        std::vector<std::string> actual = linesOf(output);
        std::remove(output.c_str());
        const bool endedWithZero = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        EXPECT_TRUE(endedWithZero)
            << "the playback ended with wait status " << status
            << "; its last line: " << (actual.empty() ? "none" : actual.back());
        EXPECT_TRUE(actual == expected) << firstDifference(expected, actual);
    }
}

// Escape held from play into the title: the program ends with no line for the game's last pump,
// the keys of the recording's last line still held. A golden game cut after turn 5, held there.
TEST(GoldenGames, EscapeHeldPastTheLastLineEndsByEscape)
{
    std::vector<std::string> lines = linesOf(std::string(GOLDEN_FOLDER) + "/lost-to-a-shell.rec");
    ASSERT_GE(lines.size(), 10u);
    const std::string turn5 = " turn 5 6 d0e39c2043065abe";
    ASSERT_EQ(lines[9].substr(lines[9].find(' ')), turn5);
    const std::string base = testing::TempDir() + "kestrow-escape-" + std::to_string(getpid());
    {
        std::ofstream out(base + ".rec");
        for (size_t i = 0; i < 10; ++i)
            out << lines[i] << "\n";
        // At the turn's time.
        out << lines[9].substr(0, lines[9].find(' ')) << " pump 5 49\n";
    }
    int status = playInChild(base + ".rec", base + ".out");
    std::vector<std::string> actual = linesOf(base + ".out");
    std::remove((base + ".rec").c_str());
    std::remove((base + ".out").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_FALSE(actual.empty());
    EXPECT_EQ(actual.back(),
              "result: levels won 0, games 1, last game left with Escape, ended by Escape");
}

}  // namespace
