// The start times of time events in tests: the local time a number of
// seconds from now, as the events take it.
#pragma once

#include <ctime>
#include <string>

// YYYYMMDDhhmmss of the local time seconds from now.
inline std::string InSeconds(int seconds) {
    const std::time_t when = std::time(nullptr) + seconds;
    std::tm local{};
    localtime_r(&when, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return text;
}
