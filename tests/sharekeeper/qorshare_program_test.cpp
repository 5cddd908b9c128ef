// The keeper program itself, with a runtime folder of its own, so that it
// makes the real block's name without meeting the block of any program or
// test running beside it.
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

#ifdef QORSHARE_PROGRAM
// The keeper started, its block looked at, a second keeper started, then
// the first ended as the session's end ends it.
constexpr const char* kSession = R"sh(set -u
export XDG_RUNTIME_DIR="$2"
block="$XDG_RUNTIME_DIR/qorvanesharedmemoryfile"
"$1" & keeper=$!
tries=0
until [ "$(stat -c %s "$block" 2>/dev/null)" = 65536 ]; do
  tries=$((tries + 1)); [ $tries -lt 2400 ] || { echo "no block"; kill $keeper; exit 1; }
  sleep 0.025
done
echo "mode $(stat -c %a "$block") size $(stat -c %s "$block")"
timeout 60 "$1"; echo "second $?"
kill -0 $keeper && echo "first runs"
kill -TERM $keeper; wait $keeper; echo "first ended $?"
[ -e "$block" ] && echo "block left" || echo "block gone"
)sh";

// What the commands wrote, and their exit status.
std::string RunShell(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[256];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    status = ::pclose(pipe);
    return output;
}
#endif

TEST(QorshareProgram, HoldsTheBlockAloneUntilTheSessionEnds) {
#ifndef QORSHARE_PROGRAM
    GTEST_SKIP() << "the keeper program is built with the windows only";
#else
    int status = -1;
    TempFolder folder;
    const std::string script = folder.WriteFile("session.sh", kSession);
    const std::string output = RunShell("sh " + script + " " + QORSHARE_PROGRAM + " " + folder.Path() + " 2>&1", status);
    EXPECT_EQ(output,
              "mode 600 size 65536\n"
              "second 0\n"
              "first runs\n"
              "first ended 0\n"
              "block gone\n");
    EXPECT_EQ(status, 0);
#endif
}

}  // namespace
