#include "Zelxml.h"

#include "DynamicLibrary.h"
#include "Zelxml_module.h"

#include <algorithm>

namespace {

constexpr size_t MaxKey = ZELstring::MaxLength;

// The reader module's function, bound on first use; null when the module
// cannot be loaded. The module is never unloaded: the parser keeps its
// platform set up for the life of the process.
zelxml_read_fn Reader() {
    static const platform::DynamicLibrary* const module = platform::DynamicLibrary::Open(ZelxmlModuleName).release();
    static const zelxml_read_fn read = module ? module->Lookup<zelxml_read_fn>(ZelxmlReadSymbol) : nullptr;
    return read;
}

ZELstring Cut(const std::string& text) {
    ZELstring value;
    value.SetBytes(text.data(), int32_t(std::min(text.size(), MaxKey)));
    return value;
}

struct Destination {
    std::string prefix;
    std::map<ZELstring, ZELstring>& variables;
    // Per stem, the number its search goes on from: every number below it is
    // taken (variables are only added during a load), so repeated elements
    // cost one look-up each instead of a search from 1.
    std::map<std::string, size_t> nextNumber;
};

// Stores the value under the first key "<stem>.<n>" not yet taken. The
// search is bounded: among so many variables a free number comes within one
// more try than there are variables, unless the key is cut so short that the
// number no longer changes it; then the value is given up.
void StoreUnderFreeKey(const std::string& stem, const std::string& value, Destination& destination) {
    std::map<ZELstring, ZELstring>& variables = destination.variables;
    size_t& next = destination.nextNumber.try_emplace(stem, 1).first->second;
    const size_t last = next + variables.size();
    for (size_t n = next; n <= last; ++n) {
        const std::string key = stem + "." + std::to_string(n);
        const ZELstring cut = Cut(key);
        if (variables.count(cut) == 0) {
            variables[cut] = Cut(value);
            next = n + 1;
            return;
        }
        if (key.size() > MaxKey) {
            next = n;
            return;
        }
    }
    next = last + 1;
}

void StoreValue(void* context, const char* path, size_t pathLength, const char* attribute, size_t attributeLength,
                const char* value, size_t valueLength) {
    auto& destination = *static_cast<Destination*>(context);
    std::string stem = destination.prefix;
    stem.append(path, pathLength);
    if (attribute != nullptr) stem.append("@").append(attribute, attributeLength);
    StoreUnderFreeKey(stem, std::string(value, valueLength), destination);
}

}  // namespace

bool ZELXML::Load(const std::string& text, const ZELstring& prefix, std::map<ZELstring, ZELstring>& variables,
                  std::string& error, int32_t sizeLimit) {
    const zelxml_read_fn read = Reader();
    if (read == nullptr) {
        error = std::string("the XML reader ") + ZelxmlModuleName + " cannot be loaded";
        return false;
    }
    Destination destination{std::string(prefix.Data(), size_t(prefix.Length())), variables, {}};
    char reason[256];
    const bool loaded = read(text.data(), text.size(), EntityExpansionLimit, size_t(std::max(sizeLimit, 0)),
                             &StoreValue, &destination, reason, sizeof reason) != 0;
    if (!loaded) error = reason;
    return loaded;
}
