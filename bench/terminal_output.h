// Host output for the terminal benchmarks, made by a seeded generator so
// that every run feeds the same bytes and runs compare. Lines vary in length
// and in the order of their renditions, as a network element's printouts
// and full-screen displays do, so no benchmark measures one line learnt by
// the branch predictor.
#pragma once

#include <cstddef>
#include <cstdio>
#include <random>
#include <string>

namespace termbench {

constexpr unsigned kSeed = 20261218;

inline const char* const kWords[] = {"RLSBP:CELL=", "CELL", "SYSTEM", "BCCH", "NO", "STATE", "ACTIVE", "ALARM",
                                     "CLEARED", "EXCHANGE", "DATA", "BLOCK", "WO", "AB", "0450", "TIME",
                                     "12:04:33", "<", "END", ";", "--", "NOT ACCEPTED", "LINK", "BUSY"};

class Generator {
public:
    explicit Generator(unsigned seed = kSeed) : random_(seed) {}

    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    const char* Word() { return kWords[Between(0, static_cast<int>(std::size(kWords)) - 1)]; }

    // A field of printout text, 1 to 40 characters.
    void Field(std::string& out) {
        const int words = Between(1, 4);
        for (int w = 0; w < words; ++w) {
            if (w > 0) out += ' ';
            out += Word();
        }
        if (Between(0, 2) == 0) out += std::to_string(Between(0, 99999));
    }

private:
    std::mt19937 random_;
};

// Printout lines of 0 to about 130 characters.
inline std::string PlainLines(std::size_t size, unsigned seed = kSeed) {
    Generator g(seed);
    std::string text;
    text.reserve(size + 256);
    while (text.size() < size) {
        const int fields = g.Between(0, 6);
        for (int f = 0; f < fields; ++f) {
            text.append(static_cast<std::size_t>(g.Between(1, 3)), ' ');
            g.Field(text);
        }
        text += "\r\n";
    }
    return text;
}

// Coloured output: every field has a rendition of its own, its parameters in
// varying order and number, and the rendition is reset in varying ways.
inline std::string SgrHeavyLines(std::size_t size, unsigned seed = kSeed) {
    static const char* const kRenditions[] = {"1", "4", "5", "7", "8", "0", "2"};
    Generator g(seed);
    std::string text;
    text.reserve(size + 256);
    while (text.size() < size) {
        const int fields = g.Between(1, 7);
        for (int f = 0; f < fields; ++f) {
            text += "\x1b[";
            const int params = g.Between(0, 4);
            for (int p = 0; p < params; ++p) {
                if (p > 0) text += ';';
                switch (g.Between(0, 2)) {
                    case 0: text += std::to_string(30 + g.Between(0, 7)); break;
                    case 1: text += std::to_string(40 + g.Between(0, 7)); break;
                    default: text += kRenditions[g.Between(0, 6)]; break;
                }
            }
            text += 'm';
            g.Field(text);
            if (g.Between(0, 1) == 0) text += g.Between(0, 1) == 0 ? "\x1b[0m" : "\x1b[m";
            text += ' ';
        }
        text += "\r\n";
    }
    return text;
}

// A full-screen display on the 24 x 80 screen: fields written at addressed
// positions, lines erased to their end, relative moves, the screen cleared
// now and then.
inline std::string CursorHeavyScreens(std::size_t size, unsigned seed = kSeed) {
    Generator g(seed);
    std::string text;
    text.reserve(size + 256);
    char sequence[32];
    while (text.size() < size) {
        if (g.Between(0, 200) == 0) text += "\x1b[H\x1b[2J";
        switch (g.Between(0, 5)) {
            case 0:
            case 1:
            case 2:
                std::snprintf(sequence, sizeof sequence, "\x1b[%d;%dH", g.Between(1, 24), g.Between(1, 70));
                break;
            case 3: std::snprintf(sequence, sizeof sequence, "\x1b[%dA", g.Between(1, 5)); break;
            case 4: std::snprintf(sequence, sizeof sequence, "\x1b[%dC", g.Between(1, 9)); break;
            default: std::snprintf(sequence, sizeof sequence, "\x1b[%dB", g.Between(1, 3)); break;
        }
        text += sequence;
        g.Field(text);
        if (g.Between(0, 2) == 0) text += "\x1b[K";
    }
    return text;
}

// One sequence after another until the size is reached.
inline std::string Repeated(const std::string& once, const std::string& sequence, std::size_t size) {
    std::string text = once;
    while (text.size() < size) text += sequence;
    return text;
}

}  // namespace termbench
