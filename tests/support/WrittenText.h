// What a program part wrote into a temporary FILE stream since the last
// call: the text is taken and the stream emptied for the next step.
#pragma once

#include <cstdio>
#include <string>

#include <unistd.h>

inline std::string TakeWrittenText(std::FILE* file) {
    std::fflush(file);
    std::string text;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) text += char(c);
    std::rewind(file);
    [[maybe_unused]] const int emptied = ::ftruncate(::fileno(file), 0);
    return text;
}
