// fuzz_cases.h -- what the fuzz programs share: their seed files, read whole
#pragma once

#include <fstream>
#include <sstream>
#include <string>

inline std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
