// Pattern text: the first byte picks the level (plain or wild cards) and the
// case flag, the lines up to an empty one are the alternatives, and the rest
// is fed to the compiled pattern byte by byte and scanned as one block.
#include "Zelpats.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int32_t level = data[0] & 1;
    const bool caseSensitive = (data[0] & 2) != 0;
    size_t at = 1;
    std::vector<ZELstring> texts;
    while (at < size && texts.size() < 8) {
        const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data + at, '\n', size - at));
        const size_t length = (end != nullptr ? size_t(end - data) : size) - at;
        if (length == 0) {
            ++at;
            break;
        }
        ZELstring text;
        text.SetBytes(data + at, int32_t(length > size_t(ZELstring::MaxLength) ? ZELstring::MaxLength : length));
        texts.push_back(text);
        at += length + 1;
    }
    ZELpattern pattern(level, caseSensitive, int32_t(texts.size()), texts.data());
    if (pattern.Error() || at >= size) return 0;
    int32_t start = 0;
    for (size_t i = at; i < size; ++i) pattern.Feed(data[i], start);
    pattern.Reset();
    int32_t end = 0;
    pattern.Scan(data + at, int32_t(size - at), start, end);
    return 0;
}
