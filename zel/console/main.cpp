// zel: the console program around its console host. It compiles a Zel source
// into a compiled image, printing the compiler's reports on standard error in
// the host's formats, or runs a script (a source or an image) on the virtual
// machine with the console keywords drawn on the terminal.
#include "ConsoleHost.h"
#include "Zelbuild.h"
#include "Zelcomon_string.h"
#include "zel.h"
#include "zel_codes.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;  // compile errors, a script that could not be loaded, or a run-time error
constexpr int ExitUsage = 2;

// Every keyword group: an image compiled here may be run by any host.
constexpr int32_t AllKeywordGroups = ZELgroup::All;

const char Usage[] =
    "Usage: zel [OPTION]... SOURCE [IMAGE]\n"
    "       zel --run [OPTION]... SCRIPT [ARGUMENT]...\n"
    "Compile the Zel source SOURCE into the compiled image IMAGE (by default SOURCE\n"
    "with the extension .zel), or run SCRIPT, a source or a compiled image.\n"
    "\n"
    "  -r, --run                  run SCRIPT with the ARGUMENTs instead of compiling\n"
    "  -n, --no-debug             leave out the line-trace instructions and the line and\n"
    "                             variable tables\n"
    "  -H, --host-commands=MODE   implicit host command lines: warn (the default),\n"
    "                             error, or accept\n"
    "  -I, --search=FOLDER        look for libraries in FOLDER as well (up to 10 times);\n"
    "                             the folder of SOURCE is searched first\n"
    "  -k, --keyword-groups=MASK  accept only the keywords of these groups (default 1023)\n"
    "  -h, --help                 show this text\n"
    "\n"
    "The compiler's reports go to standard error. The exit status is 0 on success,\n"
    "1 when the compilation had errors, the script could not be loaded or a run-time\n"
    "error stopped it (a script that quits gives its own status), and 2 for a wrong\n"
    "command line.\n";

struct Options {
    bool run = false;
    bool debugInfo = true;
    bool warnHostCommands = true;
    bool errorHostCommands = false;
    int32_t keywordGroups = AllKeywordGroups;
    std::vector<std::string> searchFolders;
    std::vector<std::string> operands;
};

int Refuse(const char* format, const char* detail) {
    std::fputs("zel: ", stderr);
    std::fprintf(stderr, format, detail);
    std::fputs("\nTry 'zel --help' for more information.\n", stderr);
    return ExitUsage;
}

bool SetHostCommandMode(const char* mode, Options& options) {
    struct Mode {
        const char* name;
        bool warn;
        bool error;
    };
    static const Mode modes[] = {{"warn", true, false}, {"error", false, true}, {"accept", false, false}};
    for (const Mode& m : modes) {
        if (std::strcmp(mode, m.name) != 0) continue;
        options.warnHostCommands = m.warn;
        options.errorHostCommands = m.error;
        return true;
    }
    return false;
}

// Parses the command line into `options`: the status to end with at once, or
// -1 to go on.
int ParseCommandLine(int argc, char** argv, Options& options) {
    static const option longOptions[] = {
        {"run", no_argument, nullptr, 'r'},
        {"no-debug", no_argument, nullptr, 'n'},
        {"host-commands", required_argument, nullptr, 'H'},
        {"search", required_argument, nullptr, 'I'},
        {"keyword-groups", required_argument, nullptr, 'k'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    // '+': the options end at the first operand, so a script's arguments stay its own.
    int c;
    while ((c = getopt_long(argc, argv, "+rnH:I:k:h", longOptions, nullptr)) != -1) {
        switch (c) {
        case 'r': options.run = true; break;
        case 'n': options.debugInfo = false; break;
        case 'H':
            if (!SetHostCommandMode(optarg, options)) return Refuse("unknown host-command mode '%s'", optarg);
            break;
        case 'I':
            if (options.searchFolders.size() >= size_t(ZEL::SearchPathCount - 1))
                return Refuse("at most 10 search folders, not also '%s'", optarg);
            options.searchFolders.push_back(optarg);
            break;
        case 'k': {
            char* end = nullptr;
            const long mask = std::strtol(optarg, &end, 0);
            if (end == optarg || *end != '\0' || mask < 1 || mask > AllKeywordGroups)
                return Refuse("keyword groups are a mask from 1 to 1023, not '%s'", optarg);
            options.keywordGroups = int32_t(mask);
            break;
        }
        case 'h': std::fputs(Usage, stdout); return ExitOk;
        default: return Refuse("unknown option or missing value in '%s'", argv[optind - 1]);
        }
    }
    for (int i = optind; i < argc; ++i) options.operands.push_back(argv[i]);
    if (options.operands.empty()) return Refuse("%s", "no source named");
    if (!options.run && options.operands.size() > 2)
        return Refuse("one source and one image only, not also '%s'", options.operands[2].c_str());
    return -1;
}

// The folder part of a path with its closing separator, or "" for a bare name.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// SOURCE with its extension replaced by .zel, or with .zel added.
std::string DefaultImageName(const std::string& source) {
    const size_t dot = source.find_last_of('.');
    const size_t slash = source.find_last_of("/\\");
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? source.substr(0, dot) : source) + ".zel";
}

void ApplyOptions(const Options& options, ZEL& host) {
    host.DebugInfo = options.debugInfo;
    host.WarnImplicitHostCommands = options.warnHostCommands;
    host.ErrorImplicitHostCommands = options.errorHostCommands;
    host.KeywordGroups = options.keywordGroups;
    host.SearchPaths[0] = FolderOf(options.operands[0]).c_str();
    for (size_t i = 0; i < options.searchFolders.size(); ++i)
        host.SearchPaths[i + 1] = options.searchFolders[i].c_str();
}

int Compile(ZEL& host, const Options& options) {
    const std::string& source = options.operands[0];
    const std::string image = options.operands.size() > 1 ? options.operands[1] : DefaultImageName(source);
    ZELc compiler(host, host);
    return compiler.Compile(nullptr, ZELstring(source.c_str()), ZELstring(image.c_str())) ? ExitOk : ExitFailed;
}

int Run(ConsoleHost& host, const Options& options) {
    const std::string& script = options.operands[0];
    const int32_t count = int32_t(options.operands.size());
    if (count > host.RegisterCount) {
        std::fprintf(stderr, "zel: a script takes at most %d arguments\n", int(host.RegisterCount - 1));
        return ExitUsage;
    }
    if (!host.Load(ZELstring(script.c_str()))) {
        std::fprintf(stderr, "zel: could not load '%s'\n", script.c_str());
        return ExitFailed;
    }
    // The script itself is its first argument, as a run request passes it.
    for (int32_t i = 0; i < count; ++i) host.Registers[size_t(i)] = options.operands[size_t(i)].c_str();
    host.Run(count);
    if (host.QuitRequested) return int(host.ExitStatus);
    return host.RunFailed() ? ExitFailed : ExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const int early = ParseCommandLine(argc, argv, options);
    if (early >= 0) return early;

    if (options.run && !ZEL::HasEngine(ZEL::EngineZel)) {
        std::fputs("zel: running scripts is not available yet: this program has no Zel virtual machine\n",
                   stderr);
        return ExitFailed;
    }
    try {
        ConsoleHost host;
        ApplyOptions(options, host);
        return options.run ? Run(host, options) : Compile(host, options);
    } catch (const ZELengineUnavailable& unavailable) {
        std::fprintf(stderr, "zel: %s\n", unavailable.what());
        return ExitFailed;
    }
}
