// Files named from outside that are no script or data file: a FIFO no one
// writes, a device that never ends, a folder, and a script file over the
// script file limit. Every reader refuses them at once with the reason: the
// compiler for a source and a library, the engine's loader, the script's data
// files and the copy keyword's source.
#include "FifoGuard.h"
#include "ZelScriptHarness.h"
#include "Zelfiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

struct HostileFile {
    const char* what;
    std::function<std::string(TempFolder&, std::unique_ptr<FifoGuard>&)> make;
    const char* reason;  // as it follows the file name in a message
};

const HostileFile kHostile[] = {
    {"a FIFO",
     [](TempFolder& folder, std::unique_ptr<FifoGuard>& fifo) {
         fifo = std::make_unique<FifoGuard>(folder / "fifo.zls");
         return fifo->Path();
     },
     "is not a regular file"},
    {"a device", [](TempFolder&, std::unique_ptr<FifoGuard>&) { return std::string("/dev/zero"); },
     "is not a regular file"},
    {"a folder",
     [](TempFolder& folder, std::unique_ptr<FifoGuard>&) {
         std::filesystem::create_directories(folder / "folder.zls");
         return folder / "folder.zls";
     },
     "is not a regular file"},
    {"a file over the limit",
     [](TempFolder& folder, std::unique_ptr<FifoGuard>&) {
         return folder.WriteFile("large.zls", "@integer x\n" + std::string(1100, '!') + "\n");
     },
     "is larger than the limit of 1 KB"},
};

TEST(OutsideFiles, TheCompilerRefusesASourceOrLibraryThatIsNoScriptFile) {
    for (const HostileFile& row : kHostile) {
        SCOPED_TRACE(row.what);
        ZelScriptHarness t;
        t.host.MaxScriptFileKb = 1;
        std::unique_ptr<FifoGuard> fifo;
        const std::string path = row.make(t.folder, fifo);

        ZELc compiler(t.host, t.host);
        EXPECT_FALSE(compiler.Compile(nullptr, ZELstring(path.c_str()), ZELstring()));
        const std::string refused = " - '" + path + "' (" + row.reason + ")";
        EXPECT_EQ(t.host.CompileErrorTexts(), std::vector<std::string>{"File could not be loaded or was empty" + refused});

        t.host.compileErrors.clear();
        EXPECT_FALSE(t.Compile("@uselibraryfile \"" + path + "\"\n").ok);
        EXPECT_EQ(t.host.CompileErrorTexts(), std::vector<std::string>{"File could not be loaded or was empty" + refused});
    }
}

TEST(OutsideFiles, ASourceAtTheLimitCompiles) {
    ZelScriptHarness t;
    t.host.MaxScriptFileKb = 1;
    std::string source = "@integer x\n!";
    source += std::string(1024 - source.size() - 1, '-') + "\n";
    ASSERT_EQ(source.size(), 1024u);
    EXPECT_TRUE(t.Compile(source).ok) << ::testing::PrintToString(t.host.CompileErrorTexts());
}

TEST(OutsideFiles, TheLoaderRefusesAScriptThatIsNoScriptFile) {
    for (const HostileFile& row : kHostile) {
        SCOPED_TRACE(row.what);
        ZelScriptHarness t;
        t.host.MaxScriptFileKb = 1;
        std::unique_ptr<FifoGuard> fifo;
        const std::string path = row.make(t.folder, fifo);
        EXPECT_FALSE(t.host.Load(path.c_str()));
        ASSERT_FALSE(t.host.debugCalls.empty());
        EXPECT_EQ(t.host.debugCalls.back().text, "Couldn't load " + path + ": the file " + row.reason);
    }
}

TEST(OutsideFiles, AScriptCannotOpenOrCopyADataFileThatIsNoRegularFile) {
    for (size_t i = 0; i < 3; ++i) {  // all but the size: data files are read piece by piece
        const HostileFile& row = kHostile[i];
        SCOPED_TRACE(row.what);
        TempFolder folder;
        std::unique_ptr<FifoGuard> fifo;
        const std::string path = row.make(folder, fifo);
        ZELfiles files;
        EXPECT_EQ(files.Open(path.c_str(), "R"), nullptr);
        EXPECT_EQ(files.Open(path.c_str(), "RW"), nullptr);
        EXPECT_FALSE(files.Copy(path.c_str(), (folder / "copy.txt").c_str()));
        EXPECT_FALSE(std::filesystem::exists(folder / "copy.txt"));
    }
}

}  // namespace
