// Loading compiled images: the checks that refuse an image, the search
// paths, and what the host hears about loaded files.
#include "TempFolder.h"
#include "ZelAssembler.h"
#include "ZelTestHost.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// A program that quits with the status 7.
std::string SaveQuitProgram(const std::string& path) {
    ZelAssembler program;
    program.SetMainFile(path);
    program.Int(7).Int(1).Op(OP_QUIT).Op(OP_EOF);
    return program.Save(path);
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 std::streamsize(bytes.size()));
}

class ZELrtengLoad : public ::testing::Test {
protected:
    TempFolder folder;
    ZelTestHost host;
};

TEST_F(ZELrtengLoad, LoadsAndRunsAnImage) {
    const std::string path = SaveQuitProgram(folder / "quit.zel");
    ASSERT_TRUE(host.Load(path.c_str()));
    EXPECT_EQ(host.loaded, std::vector<std::string>{"1:" + path + ":first"});
    EXPECT_TRUE(host.Run(1));
    EXPECT_EQ(host.ExitStatus, 7);
    EXPECT_TRUE(host.QuitRequested);
    EXPECT_FALSE(host.ScriptLoaded);
    EXPECT_EQ(host.unloaded, std::vector<std::string>{"1:" + path + ":last"});
}

// Each damage refuses the image with its message and leaves nothing loaded.
TEST_F(ZELrtengLoad, RefusesDamagedImagesWithTheirMessage) {
    const std::string good = SaveQuitProgram(folder / "good.zel");
    const std::vector<unsigned char> bytes = ReadBytes(good);
    struct Damage {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> apply;
        bool verifyCrc;
        std::string message;
    };
    const std::vector<Damage> damages = {
        {"version", [](auto& b) { platform::WriteInt32LE(&b[4], 897); }, false,
         "has incorrect ZEL Version (897 instead of 898)"},
        {"flipped", [](auto& b) { b[b.size() - 20] ^= 0x01; }, true,
         "has been corrupted or is not a precompiled ZEL file"},
        {"header", [](auto& b) { platform::WriteInt32LE(&b[32], 1 << 30); }, false,
         "has been corrupted or is not a precompiled ZEL file"},
        {"truncated", [](auto& b) { b.resize(44); }, false,
         "has been corrupted or is not a precompiled ZEL file"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        std::vector<unsigned char> damaged = bytes;
        damage.apply(damaged);
        const std::string path = folder / (std::string(damage.name) + ".zel");
        WriteBytes(path, damaged);
        host.VerifyCrc = damage.verifyCrc;
        host.debugLines.clear();
        EXPECT_FALSE(host.Load(path.c_str()));
        EXPECT_TRUE(host.Logged("Precompiled file " + path + " " + damage.message));
        EXPECT_FALSE(host.Run(1)) << "nothing is loaded";
    }
}

TEST_F(ZELrtengLoad, FlippedByteRunsWhenCrcCheckingIsOff) {
    const std::string path = SaveQuitProgram(folder / "p.zel");
    std::vector<unsigned char> bytes = ReadBytes(path);
    bytes[bytes.size() - 1] ^= 0xFF;  // the CRC itself
    WriteBytes(path, bytes);
    host.VerifyCrc = false;
    EXPECT_TRUE(host.Load(path.c_str()));
}

TEST_F(ZELrtengLoad, MissingFileIsRefused) {
    EXPECT_FALSE(host.Load("nowhere.zel"));
    EXPECT_TRUE(host.Logged("Couldn't load nowhere.zel"));
}

// A source is compiled in memory and runs; one with errors, or any source
// while compiling is off, is refused.
TEST_F(ZELrtengLoad, SourcesAreCompiledInMemory) {
    const std::string source = folder.WriteFile("script.zls", "@integer a\n@inc(a)\n@inc(a)\n@quit(a)\n");
    ASSERT_TRUE(host.Load(source.c_str()));
    host.Run(1);
    EXPECT_EQ(host.ExitStatus, 2);
    EXPECT_TRUE(host.compileErrors.empty());

    const std::string broken = folder.WriteFile("broken.zls", "@inc(missing)\n");
    EXPECT_FALSE(host.Load(broken.c_str()));
    EXPECT_FALSE(host.compileErrors.empty());
    EXPECT_EQ(host.Vm().state.image, nullptr);

    host.CompileSource = false;
    EXPECT_FALSE(host.Load(source.c_str()));
    EXPECT_TRUE(host.Logged(source + " is not a precompiled ZEL file"));
}

// Handlers copy whole string values out of the data section; an image the
// compiler laid out in memory keeps the same spare room behind it as one read
// from a file, so a short literal at the very end is copied inside the buffer.
TEST_F(ZELrtengLoad, ImagesCompiledInMemoryKeepRoomForAWholeStringCopy) {
    const std::string source = folder.WriteFile("tail.zls", "@string p = \"\"\n@comment(\"B\")\n");
    ASSERT_TRUE(host.Load(source.c_str()));
    const memblock& image = *host.Vm().state.image;
    EXPECT_GE(image.capacity() - image.size(), int32_t(sizeof(ZELstring)));
    host.Run(1);
    EXPECT_TRUE(host.runtimeErrors.empty());
}

// Entry 0 and entries not starting with '.' are prefixes of the name; an
// entry i > 0 starting with '.' comes after entry 0.
TEST_F(ZELrtengLoad, SearchPathCandidates) {
    const std::string base = folder.Path() + "/";
    SaveQuitProgram(folder / "base.zel");
    folder.WriteFile("lib/.keep");
    SaveQuitProgram(folder / "lib/inlib.zel");
    folder.WriteFile("other/.keep");
    SaveQuitProgram(folder / "other/inother.zel");

    host.SearchPaths[0] = base.c_str();
    host.SearchPaths[2] = "./lib/";  // relative to entry 0: base + "./lib/"
    host.SearchPaths[5] = (base + "other/").c_str();
    host.Verbosity = 100;

    for (const auto& [name, found] : std::vector<std::pair<std::string, std::string>>{
             {"base.zel", base + "base.zel"},
             {"inlib.zel", base + "./lib/inlib.zel"},
             {"inother.zel", base + "other/inother.zel"}}) {
        SCOPED_TRACE(name);
        host.debugLines.clear();
        ASSERT_TRUE(host.Load(name.c_str()));
        ZELstring pathFound;
        int32_t fileId, line;
        host.GetCurrentFile(fileId, line, pathFound);
        EXPECT_EQ(host.Vm().state.path, ZELstring(found.c_str()));
        EXPECT_TRUE(host.Logged(" bytes from " + found));
    }
    EXPECT_FALSE(host.Load("lib/../missing.zel"));
}

TEST_F(ZELrtengLoad, ReportsLoaderDetailAtVerbosity100) {
    const std::string path = SaveQuitProgram(folder / "q.zel");
    host.Verbosity = 100;
    ASSERT_TRUE(host.Load(path.c_str()));
    EXPECT_TRUE(host.Logged("Read "));
    EXPECT_TRUE(host.Logged("Code  offset = "));
    EXPECT_TRUE(host.Logged("Data  offset = "));
}

// The file table reaches the host on load and unload; IsScriptFile knows
// libraries only, and GetCurrentFile names the file of the current line.
TEST_F(ZELrtengLoad, FileTableAndPosition) {
    ZelAssembler program;
    program.SetMainFile("main.zls");
    program.AddFile(4, "lib.lib", "MYLIB");
    program.Line(4, 12).Op(OP_PAUSE).Op(OP_EOF);
    const std::string path = program.Save(folder / "files.zel");
    ASSERT_TRUE(host.Load(path.c_str()));
    EXPECT_EQ(host.loaded, (std::vector<std::string>{"1:main.zls:first", "4:lib.lib"}));
    EXPECT_TRUE(host.IsScriptFile("lib.lib"));
    EXPECT_FALSE(host.IsScriptFile("main.zls"));

    int32_t fileId = -1, line = -1;
    ZELstring where;
    EXPECT_FALSE(host.GetCurrentFile(fileId, line, where)) << "no line traced yet (file id 0)";
    EXPECT_TRUE(host.Run(1));
    EXPECT_TRUE(host.GetCurrentFile(fileId, line, where));
    EXPECT_EQ(fileId, 4);
    EXPECT_EQ(line, 12);
    EXPECT_EQ(where, ZELstring("lib.lib"));
    EXPECT_TRUE(host.Stop());
    EXPECT_EQ(host.unloaded, (std::vector<std::string>{"1:main.zls:last", "4:lib.lib"}));
}

}  // namespace
