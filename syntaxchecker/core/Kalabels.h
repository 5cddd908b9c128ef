// Labels of one checked file: the definitions, ordered by name, and the
// references in the order they were met. Names are upper-cased and compared
// on their first 32 characters.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kasyntax {

struct label {
    static constexpr size_t kNameSize = 32;

    std::string name;
    int referencecount = 0;
    int line = 0;
};

// The key under which a label is kept: upper case, cut at 32 characters.
std::string labelkey(const std::string& name);

// Defined labels by name (byte order).
class labeltree {
public:
    // -1 when added, else the line of the earlier definition (nothing added).
    int addlabel(const std::string& name, int line);
    // The definition line, or -1; with countit the label counts one more
    // reference.
    int findlabel(const std::string& name, bool countit);
    // Every label in name order.
    void walk(const std::function<void(const label&)>& visit) const;
    void clear() { labels_.clear(); }

private:
    std::map<std::string, label> labels_;
};

// References to labels (GOSUB, GOTO, ENDFOR), in the order met.
class labellist {
public:
    void addreference(const std::string& name, int line);
    const std::vector<label>& references() const { return references_; }
    void clear() { references_.clear(); }

private:
    std::vector<label> references_;
};

}  // namespace kasyntax
