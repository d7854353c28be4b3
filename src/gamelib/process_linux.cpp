// process_linux.cpp -- the process's start on Linux: its descriptors, signals and data folder
#include "gamelib/process.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// Where the package puts the pictures and the manual, from the program's own folder (/usr/games).
constexpr const char *INSTALLED_DATA = "/../share/games/kestrow";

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
    return stat((folder + "/images").c_str(), &info) == 0 && S_ISDIR(info.st_mode);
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

void findData(const std::vector<char **> &files)
{
    if (hasPictures("."))
        return;
    std::string folder = programFolder();
    char here[PATH_MAX];
    if (folder.empty() || !hasPictures(folder + INSTALLED_DATA) ||
        getcwd(here, sizeof here) == nullptr)
        return;  // the missing picture is named, from the folder the player started in
    static std::vector<std::string> absolute;
    absolute.reserve(files.size());  // the arguments point into these strings
    for (char **file : files) {
        if (**file == '/' || **file == '\0')
            continue;
        absolute.push_back(std::string(here) + "/" + *file);
        *file = absolute.back().data();
    }
    if (chdir((folder + INSTALLED_DATA).c_str()) != 0)
        std::perror("Kestrow cannot go to its data folder");
}

void showText(const char *text) { std::fputs(text, stdout); }
