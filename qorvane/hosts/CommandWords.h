// A command line of the settings (the default editor) as an argument vector:
// words are separated by blanks and tabs, and a double-quoted part keeps its
// blanks (so a program path with blanks is written in quotes). The quotes
// themselves are dropped. No other character is special: nothing is expanded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hosts {

std::vector<std::string> SplitCommandWords(std::string_view commandLine);

}  // namespace hosts
