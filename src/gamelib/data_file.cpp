// data_file.cpp -- the game's data files (pictures, sounds) read whole, with reasons a player can
// act on
#include "gamelib/data_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

CL_String openReason(int error, const char *kind, const char *folder)
{
    switch (error) {
    case ENOENT:
        return std::string("there is no such file (the game reads its ") + kind + "s from the " +
               folder + " folder in the folder it is started in)";
    case EACCES:
        return "permission denied: the game may not read it (check the permissions of the file "
               "and its folders)";
    default: return std::strerror(error);
    }
}

}  // namespace

std::string readDataFile(const CL_String &path, const CL_String &name, const char *kind,
                         const char *folder, long long maxBytes)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        throw CL_Error(name + openReason(errno, kind, folder));
    if (S_ISDIR(info.st_mode))
        throw CL_Error(name + "it is a folder, not a " + kind + " file");
    if (!S_ISREG(info.st_mode))
        throw CL_Error(name + "it is not a regular file (a pipe, a device or a socket)");
    if (info.st_size > maxBytes)
        throw CL_Error(name + "the file is " + std::to_string(info.st_size) +
                       " bytes long, far longer than any " + kind + " of the game");
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        throw CL_Error(name + openReason(errno, kind, folder));
    // One byte more than the size given, so that the read reaches the end: a file under /proc
    // says it is empty, and only reading it tells whether it can be read.
    std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
    bytes.resize(std::fread(&bytes[0], 1, bytes.size(), file));
    int error = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (error != 0)
        throw CL_Error(name + "the file cannot be read: " + std::strerror(error));
    if (bytes.empty())
        throw CL_Error(name + "the file is empty");
    return bytes;
}
