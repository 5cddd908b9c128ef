// Settings files: the input as a settings file. Every section and key it
// holds reads without a fault; writing the file back as it was read and
// reading it again gives the same sections, keys and values; and a key
// written with a plain name and a value of printable characters (no blank at
// either end) reads back as written, here and from the saved file.
#include "TVelmundIniFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

namespace {

using platform::TVelmundIniFile;
using Contents = std::map<std::string, std::map<std::string, std::string>>;

const std::string& Folder() {
    static const std::string folder = [] {
        std::string name = std::string(std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp") +
                           "/qorvane-fuzz-XXXXXX";
        if (::mkdtemp(name.data()) == nullptr) std::abort();
        return name;
    }();
    return folder;
}

void WriteFile(const std::string& name, const std::string& text) {
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file) != text.size()) std::abort();
    std::fclose(file);
}

Contents Read(const TVelmundIniFile& file) {
    Contents contents;
    for (const std::string& section : file.ReadSections())
        for (const std::string& key : file.ReadSection(section))
            contents[section][key] = file.ReadString(section, key, "\x01");
    return contents;
}

// A value the writer keeps as it stands: printable, no blank at either end.
std::string PlainValue(const std::uint8_t* data, std::size_t size) {
    std::string value;
    for (std::size_t i = 0; i < size && value.size() < 64; ++i)
        if (data[i] > 0x20 && data[i] < 0x7F) value.push_back(static_cast<char>(data[i]));
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string name = Folder() + "/input.ini";
    WriteFile(name, std::string(reinterpret_cast<const char*>(data), size));
    TVelmundIniFile file(name);
    const Contents read = Read(file);

    const std::string copy = Folder() + "/copy.ini";
    WriteFile(copy, file.Text());
    if (Read(TVelmundIniFile(copy)) != read) std::abort();

    const std::string value = PlainValue(data, size);
    if (value.empty()) return 0;
    file.WriteString("FuzzSection", "fuzzkey", value);
    if (file.ReadString("FuzzSection", "fuzzkey", "") != value) std::abort();
    if (!file.UpdateFile()) return 0;
    if (TVelmundIniFile(name).ReadString("FuzzSection", "fuzzkey", "") != value) std::abort();
    return 0;
}
