// Date text: three lines, a date, an interval and a reference date. The date
// is parsed (fields out of range are kept, as scripts may hand them over),
// then stepped once and repeatedly past the reference in both directions.
#include "Zeltoks_datetime.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(3);
    size_t line = 0;
    for (size_t i = 0; i < size && line < lines.size(); ++i) {
        if (data[i] == '\n') {
            ++line;
            continue;
        }
        if (lines[line].size() < 40) lines[line].push_back(char(data[i]));
    }
    ZELdatetime value(lines[0].c_str());
    const ZELdatetime reference(lines[2].c_str());
    value.GetText();
    value.Format();
    for (bool single : {true, false}) {
        ZELdatetime forward(value), backward(value);
        forward.Advance(lines[1].c_str(), single, reference);
        backward.Regress(lines[1].c_str(), single, reference);
    }
    return 0;
}
