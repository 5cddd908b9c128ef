// The main program's command line: the input's lines are the arguments
// after the program name. Every switch is read, the start-up script found
// and its arguments quoted without a fault.
#include "session/CommandLine.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments{"qorvane"};
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            arguments.push_back(current);
            current.clear();
        } else if (data[i] != 0) {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    arguments.push_back(current);
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    const session::CommandLine line = session::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    const std::int32_t script = session::FindScriptArgument(line.arguments);
    if (script >= static_cast<std::int32_t>(line.arguments.size())) __builtin_trap();
    const std::string command = session::BuildScriptCommandLine(line.arguments);
    if (script < 0 && !command.empty()) __builtin_trap();
    return 0;
}
