// Times ends that a wake-up brings at once, where a missed wake-up would show
// only as a wait slice of about a second running out. On a busy machine one
// end cannot tell the two apart without a tight bound; many in a row can:
// missed wake-ups add up to kRounds seconds, while scheduling delays stay far
// below kBound however loaded the machine is. A test repeats its end kRounds
// times, timing only the end itself, and checks the sum.
#pragma once

#include <chrono>

class SliceRounds {
public:
    static constexpr int kRounds = 10;
    static constexpr std::chrono::milliseconds kBound{4000};

    // Runs end and adds how long it took.
    template <typename End>
    void Time(End&& end) {
        const auto start = std::chrono::steady_clock::now();
        end();
        total_ += std::chrono::steady_clock::now() - start;
    }

    bool WithinBound() const { return total_ < kBound; }
    double Seconds() const { return std::chrono::duration<double>(total_).count(); }

private:
    std::chrono::steady_clock::duration total_{};
};
