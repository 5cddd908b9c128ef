// Files named from outside that are no script or data file: a FIFO no one
// writes, a device that never ends, a folder, and a script file over the
// script file limit. Every reader refuses them at once with the reason: the
// compiler for a source and a library, the engine's loader, the script's data
// files and the copy keyword's source. The keywords that write whole files
// (the copy's target, a memory block's save) refuse such a name as well.
#include "FifoGuard.h"
#include "Memblock.h"
#include "SafeFiles.h"
#include "ZelScriptHarness.h"
#include "Zelfiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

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

// The type of what is at `path` itself (a link is not followed).
mode_t TypeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

// A FIFO no one reads, a device node and a folder, each named itself and
// through a link: the copy and the save fail at once, and the node and the
// link are as they were. Before, the FIFO held the script up for ever and a
// device was written into.
TEST(OutsideFiles, AScriptCannotCopyOrSaveOverAFileThatIsNoRegularFile) {
    TempFolder folder;
    const std::string source = folder.WriteFile("source.txt", "copied bytes\n");
    FifoGuard fifo(folder / "fifo");
    std::vector<std::string> nodes{fifo.Path(), folder / "folder"};
    std::filesystem::create_directory(nodes.back());
    // A device node of its own (a copy of /dev/null's numbers); only root may
    // make one.
    if (::mknod((folder / "device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) nodes.push_back(folder / "device");

    memblock block;
    block.write("saved bytes", 11);
    for (const std::string& node : nodes) {
        const std::string link = node + ".link";
        ASSERT_EQ(::symlink(node.c_str(), link.c_str()), 0);
        const mode_t type = TypeOf(node);
        for (const std::string& name : {node, link}) {
            SCOPED_TRACE(name);
            ZELfiles files;
            EXPECT_FALSE(files.Copy(source.c_str(), name.c_str()));
            EXPECT_EQ(block.savefile(name.c_str()), -1);
            EXPECT_EQ(TypeOf(node), type);
            EXPECT_EQ(TypeOf(link), mode_t(S_IFLNK));
            EXPECT_FALSE(std::filesystem::exists(platform::TemporaryFileFor(node)));
        }
    }
}

// The compiler saves an image only over a regular file: a FIFO or a folder
// under the image's name is refused with the name, and left as it was.
TEST(OutsideFiles, TheCompilerSavesNoImageOverAFileThatIsNoRegularFile) {
    ZelScriptHarness t;
    const std::string source = t.folder.WriteFile("main.zls", "@integer x\n@x = 1\n");
    FifoGuard fifo(t.folder / "fifo.zlx");
    const std::string folder = t.folder / "folder.zlx";
    std::filesystem::create_directory(folder);
    for (const std::string& image : {fifo.Path(), folder}) {
        SCOPED_TRACE(image);
        const mode_t type = TypeOf(image);
        t.host.compileErrors.clear();
        ZELc compiler(t.host, t.host);
        EXPECT_FALSE(compiler.Compile(nullptr, ZELstring(source.c_str()), ZELstring(image.c_str())));
        const std::vector<std::string> errors = t.host.CompileErrorTexts();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].ends_with(" - '" + image + "'")) << errors[0];
        EXPECT_EQ(TypeOf(image), type);
    }
}

// A copy and a save replace a regular file whole, through a link to it too,
// and leave no temporary file beside it.
TEST(OutsideFiles, CopyAndSaveReplaceARegularFileWhole) {
    TempFolder folder;
    const std::string source = folder.WriteFile("source.txt", "new\n");
    const std::string target = folder.WriteFile("target.txt", "old and longer\n");
    const std::string link = folder / "target.link";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);

    ZELfiles files;
    EXPECT_TRUE(files.Copy(source.c_str(), link.c_str()));
    EXPECT_EQ(ReadWholeFile(target), "new\n");
    memblock block;
    block.write("saved", 5);
    EXPECT_EQ(block.savefile(target.c_str()), 5);
    EXPECT_EQ(ReadWholeFile(target), "saved");
    EXPECT_EQ(TypeOf(link), mode_t(S_IFLNK));
    EXPECT_FALSE(std::filesystem::exists(platform::TemporaryFileFor(target)));
}

}  // namespace
