/*
 * Runs a one- or two-column menu by flipping the highlight of canvas cells. Enable lays out the
 * item places and puts the bar on the first item; KeyDown moves it through Select, while KeyPress
 * and ItemAt turn a character or a cell into an item number. The bar exists as flipped bits on the
 * canvas plus number_, so the two must change together. Touched rows collect in changedRows_ until
 * the window takes them.
 */
#include "DrawWindow/DrawMenu.h"

#include "KeyAdapter.h"

#include <cctype>

namespace {
namespace vk = platform::vk;
constexpr char CarriageReturn = '\r';
constexpr char Escape = 27;
}  // namespace

bool DrawMenu::Enable(long left, long right, const std::string& keys) {
    Clear();
    left_ = left;
    right_ = right;
    keys_ = keys;
    SetupItems();
    active_ = true;
    // Select refuses to work on an inactive menu, so active_ is set before the call and then takes
    // its result.
    active_ = Select(1, 1);
    if (!active_) Clear();
    return active_;
}

void DrawMenu::SetupItems() {
    // Two columns share the width as cells 1-39 and 40-78; a single column, left or right, takes
    // 1-78.
    const int width = left_ > 0 && right_ > 0 ? 39 : 78;
    places_.clear();
    for (long k = 1; k <= left_; ++k) places_.push_back({1, int(k + 1), width});
    const int rightCol = left_ > 0 ? 40 : 1;
    for (long j = 1; j <= right_; ++j) places_.push_back({rightCol, int(j + 1), width});
}

void DrawMenu::ToggleBar(long number) {
    if (number < 1 || number > long(places_.size())) return;
    const Place& place = places_[size_t(number - 1)];
    canvas_.ToggleHighlight(place.col, place.row, place.width);
    changedRows_.push_back(place.row);
}

bool DrawMenu::Select(long c, long n) {
    if (!active_) return false;
    // With L = 3 and R = 2, Down from left item 3 asks for (1, 4) and lands on (2, 1); Up from
    // left item 1 asks for (1, 0) and lands on (2, 2).
    const long L = left_;
    const long R = right_;
    if (c >= 3) {
        if (L > 0) c = 1, n = (n >= 1 && n <= L) ? n : L;
        else c = 2, n = R;
    } else if (c <= 0) {
        if (R > 0) c = 2, n = (n >= 1 && n <= R) ? n : R;
        else c = 1, n = 1;
    } else if (c == 1 && n <= 0) {
        if (R > 0) c = 2, n = R;
        else c = 1, n = L;
    } else if (c == 2 && n <= 0) {
        if (L > 0) c = 1, n = L;
        else c = 2, n = R;
    } else if (c == 1 && n > L) {
        if (R > 0) c = 2, n = 1;
        else if (L > 0) c = 1, n = 1;
        else return false;
    } else if (c == 2 && n > R) {
        if (L > 0) c = 1, n = 1;
        else if (R > 0) c = 2, n = 1;
        else return false;
    }
    if (Count(c) <= 0) c = c == 1 ? 2 : 1;
    if (Count(c) <= 0) return false;
    if (n > Count(c)) n = Count(c);
    if (n < 1) n = 1;

    // Flipping the old bar again removes it. The failing returns come earlier, so a refused move
    // leaves the bar as it was.
    ToggleBar(number_);
    column_ = c;
    item_ = n;
    number_ = c == 1 ? n : n + L;
    ToggleBar(number_);
    return true;
}

void DrawMenu::Clear() {
    // The bar must go first, since ToggleBar needs number_ and places_.
    ToggleBar(number_);
    active_ = false;
    left_ = right_ = column_ = item_ = number_ = 0;
    keys_.clear();
    places_.clear();
}

bool DrawMenu::KeyDown(int virtualKey, bool shift) {
    if (!active_) return false;
    switch (virtualKey) {
    case vk::Up: Select(column_, item_ - 1); return true;
    case vk::Down: Select(column_, item_ + 1); return true;
    case vk::Left: Select(column_ - 1, item_); return true;
    case vk::Right: Select(column_ + 1, item_); return true;
    case vk::Tab: Select(column_, shift ? item_ - 1 : item_ + 1); return true;
    default: return false;
    }
}

std::optional<long> DrawMenu::KeyPress(char character, bool uppercaseInput) {
    if (!active_) return std::nullopt;
    if (character == CarriageReturn) return number_;
    // Zero is a finished menu without a choice, unlike nullopt, which keeps it running.
    if (character == Escape) return 0;
    const unsigned char byte = uppercaseInput ? (unsigned char)std::toupper((unsigned char)character)
                                              : (unsigned char)character;
    if (!std::isalnum(byte)) return std::nullopt;
    const size_t p = keys_.find(char(byte));
    if (p == std::string::npos) return std::nullopt;
    // With keys "ABC", 'B' is found at 1 and gives item 2; a repeated character gives its first
    // position.
    return long(p + 1);
}

long DrawMenu::ItemAt(int col, int row) const {
    for (size_t i = 0; i < places_.size(); ++i) {
        const Place& place = places_[i];
        if (row == place.row && col >= place.col && col < place.col + place.width) return long(i + 1);
    }
    return 0;
}

long DrawMenu::Finish(long selection) const {
    return selection < 0 || selection > left_ + right_ ? 0 : selection;
}

std::vector<int> DrawMenu::TakeChangedRows() {
    std::vector<int> rows;
    rows.swap(changedRows_);
    return rows;
}
