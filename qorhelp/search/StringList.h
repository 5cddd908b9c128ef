// The ordered list of texts the search modules keep their query items and
// exchange subsets in. Items of the form name=value are looked up by name
// without regard to case. A sorted list keeps its items in case-blind order
// of their whole text and ignores an item equal (case-blind) to one it has.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qorhelp {

class StringList {
public:
    explicit StringList(bool sorted = false) : sorted_(sorted) {}

    bool Sorted() const { return sorted_; }
    std::size_t Count() const { return items_.size(); }
    bool Empty() const { return items_.empty(); }
    const std::string& operator[](std::size_t index) const { return items_[index]; }
    const std::vector<std::string>& Items() const { return items_; }

    // Appends, or in a sorted list inserts in order (a case-blind duplicate
    // is ignored).
    void Add(const std::string& item);
    // Replaces item index (an unsorted list only).
    void Put(std::size_t index, const std::string& item) { items_.at(index) = item; }
    void Clear() { items_.clear(); }
    // Clears this list and adds every item of the other in order.
    void Assign(const StringList& other);

    // The text before the first "=" of item index (the whole item without one).
    std::string Name(std::size_t index) const;
    // The text after the first "=" of item index ("" without one).
    std::string ValueFromIndex(std::size_t index) const;
    // The value of the first item with this name (case-blind), or "".
    std::string Value(const std::string& name) const;
    // Replaces the first item with this name by name=value in place, or
    // adds one; an empty value deletes that item instead.
    void SetValue(const std::string& name, const std::string& value);

    // Items joined by the separator.
    std::string Join(const std::string& separator) const;

private:
    long IndexOfName(const std::string& name) const;

    std::vector<std::string> items_;
    bool sorted_;
};

// Case-blind comparison of 8-bit texts (ASCII letters fold).
bool SameText(const std::string& a, const std::string& b);
std::string UpperCase(std::string text);

}  // namespace qorhelp
