// environment_posix.cpp -- the process's surroundings on Linux and in the browser
#include <sys/stat.h>

#include <cstdlib>

#include "gamelib/sdl_platform.h"

TemporaryVariable::TemporaryVariable(const char *name, const char *value)
    : name(value != nullptr ? name : "")
{
    if (value == nullptr)
        return;
    const char *old = getenv(name);
    hadValue = old != nullptr;
    if (hadValue)
        saved = old;
    setenv(name, value, 1);
}

TemporaryVariable::~TemporaryVariable()
{
    if (name.empty())
        return;
    if (hadValue)
        setenv(name.c_str(), saved.c_str(), 1);
    else
        unsetenv(name.c_str());
}

// Neither an address in the environment nor the per-user socket.
bool sessionBusMissing()
{
    if (getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr)
        return false;
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    struct stat socket;
    return runtime == nullptr || stat((std::string(runtime) + "/bus").c_str(), &socket) != 0 ||
           !S_ISSOCK(socket.st_mode);
}
