// Fixed-size lists of recent texts, most recent first: the recent script
// files and connections (10) and the favourites (15). An empty text is an
// empty slot. In a settings file each entry is a key made of a prefix and
// its number (1 to the size, no leading zeros).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "TVelmundIniFile.h"

namespace session {

template <size_t N>
class RecentEntries {
public:
    static constexpr int32_t kSize = static_cast<int32_t>(N);

    // A known text moves to the top; a new one pushes the last entry out.
    // The search is case-sensitive.
    void Add(const std::string& text) {
        size_t position = N - 1;
        for (size_t i = 0; i < N; ++i) {
            if (entries_[i] == text) {
                position = i;
                break;
            }
        }
        for (size_t i = position; i > 0; --i) entries_[i] = entries_[i - 1];
        entries_[0] = text;
    }

    // The entry at index 0..N-1; empty for any other index.
    std::string Get(int32_t index) const { return Valid(index) ? entries_[static_cast<size_t>(index)] : std::string(); }

    // Writes the entry at index 0..N-1 in place; false for any other index.
    bool Set(int32_t index, const std::string& text) {
        if (!Valid(index)) return false;
        entries_[static_cast<size_t>(index)] = text;
        return true;
    }

    // The entries after the index move up and the last becomes empty; false
    // for an index outside 0..N-1.
    bool Remove(int32_t index) {
        if (!Valid(index)) return false;
        for (size_t i = static_cast<size_t>(index); i + 1 < N; ++i) entries_[i] = entries_[i + 1];
        entries_[N - 1].clear();
        return true;
    }

    void Read(const platform::TVelmundIniFile& file, const std::string& section, const std::string& prefix) {
        for (size_t i = 0; i < N; ++i) entries_[i] = file.ReadString(section, prefix + std::to_string(i + 1), "");
    }

    void Write(platform::TVelmundIniFile& file, const std::string& section, const std::string& prefix) const {
        for (size_t i = 0; i < N; ++i) file.WriteString(section, prefix + std::to_string(i + 1), entries_[i]);
    }

    // What a menu shows for entry number 1..N: the text after the last
    // backslash or slash, or the whole entry when nothing follows one.
    std::string DisplayName(int32_t number) const {
        const std::string entry = Get(number - 1);
        const size_t separator = entry.find_last_of("\\/");
        if (separator == std::string::npos || separator + 1 == entry.size()) return entry;
        return entry.substr(separator + 1);
    }

private:
    static bool Valid(int32_t index) { return index >= 0 && index < kSize; }

    std::array<std::string, N> entries_;
};

using RecentList = RecentEntries<10>;
using FavouritesList = RecentEntries<15>;

}  // namespace session
