// names.h -- file names and words from the command line as the player's error lines show them
#pragma once

#include <string>

// A file name as an error line shows it: as it is, or, when it holds a control character (a
// newline would split the line), in double quotes with C's escapes. quoted: in double quotes
// either way.
std::string printableName(const std::string &name, bool quoted = false);
