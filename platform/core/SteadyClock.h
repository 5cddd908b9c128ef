// Every wait and deadline runs on the steady clock, so a change of the wall
// clock (a time-zone switch, an NTP step) never lengthens or ends a wait.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// Milliseconds on the steady clock since an unspecified start.
inline int64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A point a number of milliseconds from now; a negative span counts as zero.
class Deadline {
public:
    explicit Deadline(int32_t timeoutMs)
        : end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs)) {}

    std::chrono::steady_clock::time_point When() const { return end_; }
    bool Expired() const { return std::chrono::steady_clock::now() >= end_; }

    // Milliseconds left, rounded up so that a caller waiting this long does
    // not wake just before the end; 0 once it has passed.
    int32_t RemainingMs() const {
        using namespace std::chrono;
        const auto left = end_ - steady_clock::now();
        if (left <= steady_clock::duration::zero()) return 0;
        return static_cast<int32_t>(ceil<milliseconds>(left).count());
    }

private:
    std::chrono::steady_clock::time_point end_;
};

}  // namespace platform
