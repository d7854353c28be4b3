// process_linux.cpp -- the process's start on Linux: its descriptors and signals
#include "gamelib/process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// A hang-up (the terminal closed) ends the game as SIGTERM does: SDL turns that into a quit, and
// the recording keeps its last whole turn.
void hangUp(int)
{
    int saved = errno;
    raise(SIGTERM);
    errno = saved;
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

void showText(const char *text) { std::fputs(text, stdout); }
