// A thread the program ends at shutdown: asked to end, then waited for.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct ShutdownTarget {
    std::string name;
    std::function<void()> requestEnd;
    std::function<bool(int32_t timeoutMs)> join;  // true once it has ended
};
