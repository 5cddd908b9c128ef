/*
 * Keeps script variables in a list that is searched from the front, so the earliest of two equal
 * names wins. Names are upper-cased on creation and again for each search, which makes matching
 * ignore case. Create does not look for an existing name, so a caller that wants unique names runs
 * Find first.
 */
#include "Kaivariables.h"

ZEL_svariable::ZEL_svariable(const std::shared_ptr<ZELwatchregistry>& registry,
                             const ZELstring& upperName, int32_t fileId, int32_t line)
    : ZELvariable(registry, nullptr, nullptr, sizeof(ZELstring)),
      value_(std::make_shared<ZELstring>()) {
    // The base class is constructed before value_ exists, so it starts with a null pointer and
    // receives the real address here.
    data_ = reinterpret_cast<unsigned char*>(value_.get());
    name = upperName;
    typeName = "STRING";
    file = fileId;
    this->line = line;
}

ZEL_svariable::ZEL_svariable(const ZEL_svariable& live)
    : ZELvariable(live.registry_, nullptr, live.data_, sizeof(ZELstring)), value_(live.value_) {
    name = live.name;
    typeName = live.typeName;
    file = live.file;
    line = live.line;
}

bool ZEL_svariable::ReadText(ZELstring& out) {
    out = *value_;
    return true;
}

bool ZEL_svariable::WriteText(const ZELstring& text) {
    *value_ = text;
    return true;
}

KAIvariablelist::KAIvariablelist() : watches_(std::make_shared<ZELwatchregistry>()) {}

ZEL_svariable* KAIvariablelist::Find(const ZELstring& name) {
    const ZELstring upper = name.Upper();
    for (auto& variable : variables_)
        if (variable->name == upper) return variable.get();
    return nullptr;
}

ZEL_svariable* KAIvariablelist::Create(const ZELstring& name, int32_t fileId, int32_t line) {
    // The list holds pointers, so a variable's address stays the same when the vector grows.
    variables_.push_back(std::make_unique<ZEL_svariable>(watches_, name.Upper(), fileId, line));
    return variables_.back().get();
}

ZEL_svariable* KAIvariablelist::At(int32_t index) {
    if (index < 0 || index >= Count()) return nullptr;
    return variables_[size_t(index)].get();
}

bool KAIvariablelist::Remove(const ZELstring& name) {
    const ZELstring upper = name.Upper();
    for (auto variable = variables_.begin(); variable != variables_.end(); ++variable) {
        if ((*variable)->name != upper) continue;
        variables_.erase(variable);
        return true;
    }
    return false;
}

void KAIvariablelist::Flush() {
    variables_.clear();
    // Clearing the list does not free storage that watches still share, so they are invalidated
    // through the registry as well.
    watches_->InvalidateAll();
}
