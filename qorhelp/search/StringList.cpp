/*
 * Holds "name=value" texts in insertion order or, when sorted_ is set, in case-blind order without
 * duplicates. Names are found by a linear, case-blind search of the text before the first "=".
 * Sorted insertions all go through Add, whose binary search depends on that order.
 */
#include "StringList.h"

#include <algorithm>

namespace qorhelp {

namespace {

// Folds ASCII letters only, whatever the locale; other bytes pass unchanged.
char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Case-blind order of whole texts; bytes compare unsigned.
int CompareText(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(FoldCase(a[i]));
        const unsigned char y = static_cast<unsigned char>(FoldCase(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    // When one text begins the other, the shorter sorts first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

bool SameText(const std::string& a, const std::string& b) { return CompareText(a, b) == 0; }

std::string UpperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), FoldCase);
    return text;
}

void StringList::Add(const std::string& item) {
    if (!sorted_) {
        items_.push_back(item);
        return;
    }
    const auto at = std::lower_bound(items_.begin(), items_.end(), item,
                                     [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    // Whole items are compared, so "A=1" and "A=2" can both be present; Value then returns the
    // first.
    if (at != items_.end() && CompareText(*at, item) == 0) return;
    items_.insert(at, item);
}

void StringList::Assign(const StringList& other) {
    // Without this test, assigning a list to itself would clear the items before they were copied.
    if (&other == this) return;
    items_.clear();
    for (const std::string& item : other.items_) Add(item);
}

std::string StringList::Name(std::size_t index) const {
    const std::string& item = items_.at(index);
    return item.substr(0, item.find('='));
}

std::string StringList::ValueFromIndex(std::size_t index) const {
    const std::string& item = items_.at(index);
    const std::size_t eq = item.find('=');
    return eq == std::string::npos ? std::string() : item.substr(eq + 1);
}

long StringList::IndexOfName(const std::string& name) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const std::size_t eq = items_[i].find('=');
        // An item without "=" is not found by name, although Name returns its whole text.
        if (eq != std::string::npos && SameText(items_[i].substr(0, eq), name)) return long(i);
    }
    return -1;
}

std::string StringList::Value(const std::string& name) const {
    const long index = IndexOfName(name);
    return index < 0 ? std::string() : ValueFromIndex(std::size_t(index));
}

void StringList::SetValue(const std::string& name, const std::string& value) {
    const long index = IndexOfName(name);
    // An empty value removes the first pair with that name and adds nothing.
    if (value.empty()) {
        if (index >= 0) items_.erase(items_.begin() + index);
        return;
    }
    if (index < 0) {
        Add(name + "=" + value);
    } else if (sorted_) {
        // A new value can change the item's sort position, so it is taken out and added again.
        items_.erase(items_.begin() + index);
        Add(name + "=" + value);
    } else {
        // Replacing in place keeps the item's position, and with it the order Join produces.
        items_[std::size_t(index)] = name + "=" + value;
    }
}

std::string StringList::Join(const std::string& separator) const {
    std::string text;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i > 0) text += separator;
        text += items_[i];
    }
    return text;
}

}  // namespace qorhelp
