/*
 * Appends an error in one open, write and close, so no handle or other state lasts between calls.
 * The memory figures are sysinfo's, in bytes; RAM plus swap serves as the page file figures and
 * again as the virtual ones.
 */
#include "app/SessionErrorLog.h"

#include "SafeFiles.h"

#include <sys/sysinfo.h>

#include <cinttypes>
#include <cstdio>
#include <ctime>

bool AppendSessionError(const std::string& sessionFolder, const std::string& text) {
    const std::string path = sessionFolder + "/session.err";
    std::FILE* file = platform::OpenOwnerOnly(path, "a");
    if (file == nullptr) return false;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::fprintf(file, "%04d-%02d-%02d (%02d:%02d:%02d)\n", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                 local.tm_hour, local.tm_min, local.tm_sec);
    // Zeroed first: if sysinfo fails, the counts stay 0, unit becomes 1, load is 0 and the entry
    // is still written.
    struct sysinfo memory {};
    sysinfo(&memory);
    const int64_t unit = memory.mem_unit != 0 ? memory.mem_unit : 1;
    const int64_t totalPhys = int64_t(memory.totalram) * unit;
    const int64_t availPhys = int64_t(memory.freeram + memory.bufferram) * unit;
    const int64_t totalSwap = int64_t(memory.totalswap) * unit;
    const int64_t availSwap = int64_t(memory.freeswap) * unit;
    // Whole percent, rounded down: 8 GB with 3 GB available gives 500 / 8 = 62. Page cache is not
    // part of availPhys, so it counts as used.
    const int64_t load = totalPhys > 0 ? (100 * (totalPhys - availPhys)) / totalPhys : 0;
    std::fprintf(file,
                 "MemoryLoad:\t%011" PRId64 "\nTotalPhys:\t%011" PRId64 "\nAvailPhys:\t%011" PRId64
                 "\nTotalPageFile:\t%011" PRId64 "\nAvailPageFile:\t%011" PRId64 "\nTotalVirtual:\t%011" PRId64
                 "\nAvailVirtual:\t%011" PRId64 "\n",
                 load, totalPhys, availPhys, totalPhys + totalSwap, availPhys + availSwap, totalPhys + totalSwap,
                 availPhys + availSwap);
    std::fprintf(file, "ERROR: %s", text.c_str());
    std::fclose(file);
    return true;
}
