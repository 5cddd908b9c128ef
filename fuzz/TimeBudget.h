// The processor time an input may take: a fixed allowance for the unit plus
// a budget per input byte, generous for an instrumented build. A unit over it
// is a finding: some input costs more than the bytes it is made of, and the
// target stops on it as it would on a crash. Processor time, not wall time,
// so a busy machine does not make a unit slow.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

class TimeBudget {
public:
    TimeBudget(std::size_t bytes, const char* what, double microsecondsPerByte = 20.0, double fixedMs = 50.0)
        : start_(Now()),
          limit_(std::chrono::duration<double, std::milli>(fixedMs + bytes * microsecondsPerByte / 1000.0)),
          bytes_(bytes),
          what_(what) {}

    // Aborts when the unit took longer than its budget.
    void Check() const {
        const std::chrono::duration<double, std::milli> spent = Now() - start_;
        if (spent <= limit_) return;
        std::fprintf(stderr, "==%s: slow unit: %zu bytes took %.1f ms (budget %.1f ms)\n", what_, bytes_,
                     spent.count(), limit_.count());
        std::abort();
    }

private:
    // The processor time of the whole process: the telnet stream works on a
    // reader thread of its own.
    static std::chrono::duration<double, std::milli> Now() {
        timespec now{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return std::chrono::duration<double, std::milli>(now.tv_sec * 1000.0 + now.tv_nsec / 1e6);
    }

    std::chrono::duration<double, std::milli> start_;
    std::chrono::duration<double, std::milli> limit_;
    std::size_t bytes_;
    const char* what_;
};
