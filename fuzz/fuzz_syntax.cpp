// The syntax checker of Kavane command files: the input as the file, checked
// in each of its modes with every warning shown. Every line is read, every
// finding reported, and no file costs more than its bytes.
#include "TimeBudget.h"
#include "checker.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string InputFile() {
    static const std::string name = [] {
        std::string folder = std::string(std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp") +
                             "/qorvane-fuzz-XXXXXX";
        if (::mkdtemp(folder.data()) == nullptr) std::abort();
        return folder + "/input.cmd";
    }();
    return name;
}

}  // namespace

using namespace kasyntax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const TimeBudget budget(size, "fuzz_syntax", 50.0, 100.0);
    std::FILE* file = std::fopen(InputFile().c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    checker check;
    check.showwarnings = true;
    check.showcompat = true;
    check.showy2k = true;
    check.OnMessage = [](const checkmessage& message) { (void)formatmessage(message); };
    for (const int mode : {int(kModeKAI), int(kModeKavane621)}) {
        check.checkmode = mode;
        check.convertcaret = mode == kModeKavane621;
        check.syntaxcheck(InputFile());
    }
    budget.Check();
    return 0;
}
