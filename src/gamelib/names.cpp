// names.cpp -- file names and words from the command line as the player's error lines show them
#include "gamelib/names.h"

#include <algorithm>
#include <cstdio>

// One scan decides the form: without control bytes the name is only copied, otherwise it is
// rebuilt byte by byte.
std::string printableName(const std::string &name, bool quoted)
{
    bool plain = std::none_of(name.begin(), name.end(), [](char c) {
        // Without the cast, UTF-8 bytes would be negative where char is signed, and count as
        // control characters.
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    // Quotes and backslashes stay unescaped here, so C:\new keeps its single backslash.
    if (plain)
        return quoted ? "\"" + name + "\"" : name;
    std::string shown = "\"";
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '\n')
            shown += "\\n";
        else if (c == '\t')
            shown += "\\t";
        else if (c == '"' || c == '\\')
            shown += std::string("\\") + c;
        else if (u < 0x20 || u == 0x7f) {
            char escape[8];
            // Byte 0x1b becomes \x1b: four characters and the terminator, within the eight.
            std::snprintf(escape, sizeof escape, "\\x%02x", u);
            shown += escape;
        } else
            shown += c;
    }
    return shown + "\"";
}
