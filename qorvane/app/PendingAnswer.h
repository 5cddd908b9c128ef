// The answer of a script's dialog is given once per request, however the
// dialog ends (button, key, time-out, window closed): a request arms it, and
// only the first answer after that takes it.
#pragma once

#include <utility>

class PendingAnswer {
public:
    void Arm() { armed_ = true; }
    // True for the first answer after Arm, false for any later one.
    bool Take() { return std::exchange(armed_, false); }

private:
    bool armed_ = false;
};
