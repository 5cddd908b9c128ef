/*
 * Every name passes through labelkey before it is stored or looked up, so definitions and
 * references meet under one key whatever their case or length.
 */
#include "Kalabels.h"

#include "chartypes.h"


namespace kasyntax {

std::string labelkey(const std::string& name) {
    std::string key = name.substr(0, label::kNameSize);
    for (char& c : key) c = toupper(c);
    return key;
}

int labeltree::addlabel(const std::string& name, int line) {
    std::string key = labelkey(name);
    // try_emplace leaves an existing entry untouched, so a duplicate keeps the first definition's
    // line and reference count.
    auto [where, added] = labels_.try_emplace(key, label{key, 0, line});
    return added ? -1 : where->second.line;
}

int labeltree::findlabel(const std::string& name, bool countit) {
    auto where = labels_.find(labelkey(name));
    if (where == labels_.end()) return -1;
    if (countit) ++where->second.referencecount;
    return where->second.line;
}

void labeltree::walk(const std::function<void(const label&)>& visit) const {
    for (const auto& [key, entry] : labels_) visit(entry);
}

void labellist::addreference(const std::string& name, int line) {
    references_.push_back(label{labelkey(name), 0, line});
}

}  // namespace kasyntax
