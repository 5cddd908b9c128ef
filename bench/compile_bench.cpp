// The Zel compiler on a large generated program, beside luac on the same
// program written in Lua 5.4.
//
// The generated source is a realistic mix repeated block by block: comments,
// declarations, assignments, arithmetic and string expressions, IF and ELSE,
// FOR, WHILE and REPEAT loops, function and procedure calls, keyword calls,
// string literals and an implicit host command line. The Lua program has the
// same statements line for line.
//
// Each compilation runs in a child process (this program started again with
// --compile), so that its peak resident memory is its own; the memory per
// line is that peak less the peak of compiling a one-line source, divided by the
// line count. Times are processor times of the child; each figure is the
// best of a few runs, and the ratio to luac is taken within the same run. Pin it to one core:
//
//   taskset -c 3 build-rel/bench/compile_bench [LINES...]
//
// LINES defaults to 100000 and 1000000. To profile the compiler alone, write
// the programs with --generate LINES ZEL_SOURCE LUA_SOURCE and compile the
// first with --compile ZEL_SOURCE IMAGE.
#include "zel.h"
#include "Zelbuild.h"
#include "zel_codes.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int Runs = 3;

// A host that counts the compiler's reports and prints the first errors.
class CountingHost : public ZEL {
public:
    CountingHost() : ZEL(10, ZEL::EngineZel) {
        CheckDefault = false;
        WarnImplicitHostCommands = false;
        KeywordGroups = ZELgroup::All;
    }
    void CompileStarted(int32_t, const ZELstring&) override {}
    void CompileError(int32_t, int32_t line, const ZELstring& text) override {
        if (++errors <= 5) std::fprintf(stderr, "line %d: %s\n", int(line), text.c_str());
    }
    void CompileWarning(int32_t, int32_t, const ZELstring&) override { ++warnings; }
    void CompileFinished(int32_t, const ZELstring&, int32_t, int32_t) override {}

    int errors = 0;
    int warnings = 0;
};

// One block of the Zel program; every block has BlockLines lines.
constexpr int BlockLines = 30;

void AppendZelBlock(std::string& out, long k) {
    const std::string n = std::to_string(k);
    out += "! block " + n + ": a function, a procedure and the code that uses them\n";
    out += "@function integer f" + n + "(integer a, b) @begin\n";
    out += "   @integer t, u\n";
    out += "   @string s\n";
    out += "   @t = a * 3 + b - (a / 2)\n";
    out += "   @s = \"item \" + str(t) + \" of block " + n + "\"\n";
    out += "   @if t > 10 and b < 5 then @begin\n";
    out += "      @u = t % 7\n";
    out += "   @end @else @begin\n";
    out += "      @u = 1\n";
    out += "   @end\n";
    out += "   @for u = 1 to 3 @begin\n";
    out += "      @t = t + u * 2\n";
    out += "   @end\n";
    out += "   @while u < 10 do @inc(u)\n";
    out += "   @f" + n + " = t + length(s) + pos(\"of\", s)\n";
    out += "@end\n";
    out += "@procedure p" + n + "(byref integer x) @begin\n";
    out += "   @x = x + f" + n + "(x, 2)\n";
    out += "@end\n";
    out += "@integer g" + n + ", h" + n + "\n";
    out += "@string name" + n + "\n";
    out += "@p" + n + "(g" + n + ")\n";
    out += "@name" + n + " = upcase(\"node\" + str(g" + n + "))\n";
    out += "@repeat @inc(h" + n + ") @until h" + n + " >= 3\n";
    out += "@if (g" + n + " > 100) or (name" + n + " = \"X\") then @display(\"big \", g" + n + ") @else @display(name" + n + ")\n";
    out += "CACLP:NODE=" + n + ";\n";
    out += "@h" + n + " = h" + n + " + g" + n + " * 2 - 1\n";
    out += "@display(\"block " + n + " done: \", h" + n + ")\n";
    out += "\n";
}

void AppendLuaBlock(std::string& out, long k) {
    const std::string n = std::to_string(k);
    out += "-- block " + n + ": a function, a procedure and the code that uses them\n";
    out += "function f" + n + "(a, b)\n";
    out += "   local t, u = 0, 0\n";
    out += "   local s = \"\"\n";
    out += "   t = a * 3 + b - (a // 2)\n";
    out += "   s = \"item \" .. tostring(t) .. \" of block " + n + "\"\n";
    out += "   if t > 10 and b < 5 then\n";
    out += "      u = t % 7\n";
    out += "   else\n";
    out += "      u = 1\n";
    out += "   end\n";
    out += "   for v = 1, 3 do\n";
    out += "      t = t + v * 2\n";
    out += "   end\n";
    out += "   while u < 10 do u = u + 1 end\n";
    out += "   return t + #s + (string.find(s, \"of\", 1, true) or 0)\n";
    out += "end\n";
    out += "function p" + n + "(x)\n";
    out += "   return x + f" + n + "(x, 2)\n";
    out += "end\n";
    out += "g" + n + ", h" + n + " = 0, 0\n";
    out += "name" + n + " = \"\"\n";
    out += "g" + n + " = p" + n + "(g" + n + ")\n";
    out += "name" + n + " = string.upper(\"node\" .. tostring(g" + n + "))\n";
    out += "repeat h" + n + " = h" + n + " + 1 until h" + n + " >= 3\n";
    out += "if (g" + n + " > 100) or (name" + n + " == \"X\") then print(\"big \", g" + n + ") else print(name" + n + ") end\n";
    out += "hostcmd(\"CACLP:NODE=" + n + ";\")\n";
    out += "h" + n + " = h" + n + " + g" + n + " * 2 - 1\n";
    out += "print(\"block " + n + " done: \", h" + n + ")\n";
    out += "\n";
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// Writes the two programs of `lines` lines (whole blocks) and returns the
// line count written.
long Generate(long lines, const std::string& zelPath, const std::string& luaPath) {
    std::string zel, lua;
    long blocks = lines / BlockLines;
    for (long k = 1; k <= blocks; ++k) {
        AppendZelBlock(zel, k);
        AppendLuaBlock(lua, k);
    }
    if (!WriteFile(zelPath, zel) || !WriteFile(luaPath, lua)) {
        std::fprintf(stderr, "cannot write the generated programs\n");
        std::exit(2);
    }
    return blocks * BlockLines;
}

struct Measure {
    double seconds = 0;
    long maxRssKiB = 0;
};

double Seconds(const struct timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

// Runs the command as a child and measures its processor time (user and
// system: on a shared machine the wall time tells more about the others)
// and its peak memory.
Measure RunChild(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(argv[0], argv.data());
        std::_Exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", command[0].c_str(), status);
        std::exit(1);
    }
    return {Seconds(usage.ru_utime) + Seconds(usage.ru_stime), usage.ru_maxrss};
}

// The best time and the lowest peak of a few runs.
Measure Best(const std::vector<std::string>& command) {
    Measure best = RunChild(command);
    for (int i = 1; i < Runs; ++i) {
        Measure m = RunChild(command);
        if (m.seconds < best.seconds) best.seconds = m.seconds;
        if (m.maxRssKiB < best.maxRssKiB) best.maxRssKiB = m.maxRssKiB;
    }
    return best;
}

// The child: compiles the source into the image, exit status 0 when it
// compiled without an error.
int CompileChild(const char* source, const char* image) {
    CountingHost host;
    ZELc compiler(host, host);
    bool ok = compiler.Compile(nullptr, ZELstring(source), ZELstring(image));
    return ok && host.errors == 0 ? 0 : 1;
}

std::string SelfPath() {
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) std::exit(2);
    path[n] = 0;
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--compile") == 0) return CompileChild(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "--generate") == 0) {
        Generate(std::atol(argv[2]), argv[3], argv[4]);
        return 0;
    }

    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
    if (sizes.empty()) sizes = {100000, 1000000};
    const char* luac = "/usr/bin/luac5.4";
    if (::access(luac, X_OK) != 0) {
        std::fprintf(stderr, "luac5.4 is not installed (package lua5.4)\n");
        return 2;
    }

    const std::string self = SelfPath();
    const std::string stem = "/tmp/qorvane-compile-bench-" + std::to_string(::getpid());
    const std::string zelSource = stem + ".zls", luaSource = stem + ".lua", image = stem + ".zel";
    const std::string emptySource = stem + "-empty.zls";
    WriteFile(emptySource, "! nothing\n");
    WriteFile(stem + "-empty.lua", "-- nothing\n");
    const long zelBase = Best({self, "--compile", emptySource, image}).maxRssKiB;
    const long luaBase = Best({luac, "-p", stem + "-empty.lua"}).maxRssKiB;

    std::printf("%9s | %12s %9s %9s | %12s %9s | %9s %9s\n", "lines", "zel lines/min", "zel B/line",
                "zel cpu s", "luac l/min", "luac B/l", "zel/luac", "mem ratio");
    for (long requested : sizes) {
        const long lines = Generate(requested, zelSource, luaSource);
        Measure zel = Best({self, "--compile", zelSource, image});
        Measure lua = Best({luac, "-p", luaSource});
        double zelBytes = double(zel.maxRssKiB - zelBase) * 1024.0 / double(lines);
        double luaBytes = double(lua.maxRssKiB - luaBase) * 1024.0 / double(lines);
        std::printf("%9ld | %10.2f M %9.0f %9.3f | %10.2f M %9.0f | %9.2f %9.2f\n", lines,
                    double(lines) / zel.seconds * 60.0 / 1e6, zelBytes, zel.seconds,
                    double(lines) / lua.seconds * 60.0 / 1e6, luaBytes, zel.seconds / lua.seconds,
                    zelBytes / luaBytes);
        std::fflush(stdout);
    }
    for (const std::string& path :
         {zelSource, luaSource, image, emptySource, stem + "-empty.lua"})
        std::remove(path.c_str());
    return 0;
}
