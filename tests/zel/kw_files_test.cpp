// Data-file and file-system keywords on real files in a temporary folder, as
// keyword calls run on the virtual machine.
#include "zel_codes.h"
#include "kw_script.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using kw::I;
using kw::Result;
using kw::S;
using kw::TB;
using kw::TI;
using kw::TS;

// Tests queue keyword calls on a script, run them in one go, and then compare named results,
// raised error codes and, in places, the bytes left on disk. Queued calls touch no file before
// Run, so input files are prepared ahead of it, and outcome and Contents are read after it. The
// calls of one script share its open files and their positions, so each call starts where the one
// before it stopped. Error lists are compared whole and in order: adding, dropping or moving a
// failing call changes the expected list. Contents reads in binary mode, which keeps CR LF pairs
// and high bytes as written.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The finished file has 12 bytes: six letters and CR LF, then xyz, then the byte 200. The expected
// positions are offsets into exactly these bytes, so a change to any written text shifts them.
TEST(ZELrtengFiles, WriteReadBackAndMove) {
    ZelTestHost host;
    kw::Script script;
    const std::string f = script.folder / "data.txt";
    script.Call(OP_FOPEN, {S(f), S("rw")}, true);
    // The parts are joined with nothing between them and CR LF is added after the last. FWBUFF and
    // FWBYTE add no line end, so what they write forms a second, unfinished line starting at
    // offset 8.
    script.Call(OP_FWLINE, {S(f), S("abc"), S("def")}, true);
    script.Call(OP_FWBUFF, {S(f), S("x"), S("yz")}, true);
    script.Call(OP_FWBYTE, {S(f), I(200)}, false);
    script.Call(OP_FSTART, {S(f)}, false);
    script.Call(OP_FRLINE, {S(f)}, false, Result::String, "line");
    script.Call(OP_FLNPOS, {S(f)}, false, Result::Integer, "lineNumber");
    script.Call(OP_FRBUFF, {S(f), I(3)}, true, Result::String, "chars");
    script.Call(OP_FRBYTE, {S(f)}, false, Result::Integer, "byte");
    script.Call(OP_FCHPOS, {S(f)}, false, Result::Integer, "end");
    // From 12, three back is 9, the y of xyz. The next read gives no count and takes one
    // character, so FLNSTART starts from 10 and goes back to 8.
    script.Call(OP_FSEEKCH, {S(f), I(-3)}, false);
    script.Call(OP_FRBUFF, {S(f)}, true, Result::String, "one");
    script.Call(OP_FLNSTART, {S(f)}, false);
    script.Call(OP_FCHPOS, {S(f)}, false, Result::Integer, "lineStart");
    // One line back from offset 8 is the start of the first line, 0.
    script.Call(OP_FSEEKLN, {S(f), I(-1)}, false);
    script.Call(OP_FCHPOS, {S(f)}, false, Result::Integer, "previousLine");
    script.Call(OP_FEND, {S(f)}, false);
    // With no byte left the result is -1, which no real byte can give, and the first of the two
    // expected errors is raised.
    script.Call(OP_FRBYTE, {S(f)}, false, Result::Integer, "atEnd");
    script.Call(OP_FCLOSE, {S(f)}, false);
    script.Call(OP_FCHPOS, {S(f)}, false, Result::Integer, "closed");
    const kw::Outcome outcome = script.Run(host);
    EXPECT_TRUE(outcome.Balanced());
    EXPECT_EQ(outcome["line"], "abcdef");
    EXPECT_EQ(outcome["lineNumber"], "2");
    EXPECT_EQ(outcome["chars"], "xyz");
    EXPECT_EQ(outcome["byte"], "200");
    EXPECT_EQ(outcome["end"], "12");
    EXPECT_EQ(outcome["one"], "y");
    EXPECT_EQ(outcome["lineStart"], "8");
    EXPECT_EQ(outcome["previousLine"], "0");
    EXPECT_EQ(outcome["atEnd"], "-1");
    EXPECT_EQ(outcome["closed"], "-1");
    EXPECT_EQ(outcome.errors, (std::vector<int32_t>{ZELerror::FileOperationFailed, ZELerror::FileNotOpen})) << "reading at the end; a closed name";
    EXPECT_EQ(Contents(f), "abcdef\r\nxyz\xc8");
}

TEST(ZELrtengFiles, ModesSizesAndBufferLimits) {
    ZelTestHost host;
    kw::Script script;
    const std::string f = script.folder.WriteFile("in.txt", "ab");
    const std::string g = script.folder / "other.txt";
    // A refused mode creates no file either: the last check of this test finds that g does not
    // exist.
    script.Call(OP_FOPEN, {S(g), S("W")}, true);
    script.Call(OP_FCHPOS, {S(g)}, false, Result::Integer, "refused");
    script.Call(OP_FOPEN, {S(f)}, true);
    // Opening a name that is already open fails, but the first opening stays usable for the calls
    // that follow.
    script.Call(OP_FOPEN, {S(f)}, true);
    // Without a mode the file is open for reading only, so this write and the two after it fail
    // and the file keeps its two characters.
    script.Call(OP_FWLINE, {S(f), S("a"), S("b")}, true);
    script.Call(OP_FWBYTE, {S(f), I(65)}, false);
    script.Call(OP_FWBYTE, {S(f), I(256)}, false);
    // Counts of 0 and 256 are both outside what a read accepts. Each gives an empty text and
    // BadBufferSize, and the position stays at 0.
    script.Call(OP_FRBUFF, {S(f), I(0)}, true, Result::String, "zero");
    script.Call(OP_FRBUFF, {S(f), I(256)}, true, Result::String, "big");
    // The file ends at 2, so a move of 5 stops there. The call still raises SeekFailed: the
    // position changes although an error is reported.
    script.Call(OP_FSEEKCH, {S(f), I(5)}, false);
    script.Call(OP_FCHPOS, {S(f)}, false, Result::Integer, "clamped");
    script.Call(OP_FSIZE, {S(f)}, false, Result::Integer, "size");
    script.Call(OP_FSIZE, {S(g)}, false, Result::Integer, "missingSize");
    const kw::Outcome outcome = script.Run(host);
    EXPECT_TRUE(outcome.Balanced());
    EXPECT_EQ(outcome["refused"], "-1") << "mode W leaves no slot used";
    EXPECT_EQ(outcome["zero"], "");
    EXPECT_EQ(outcome["big"], "");
    EXPECT_EQ(outcome["clamped"], "2");
    EXPECT_EQ(outcome["size"], "2");
    EXPECT_EQ(outcome["missingSize"], "-1");
    // In order: the refused mode, its unopened name, the second opening, three writes, two buffer
    // sizes, the seek and the size of a missing file. Both openings of f together add one error.
    EXPECT_EQ(outcome.errors, (std::vector<int32_t>{ZELerror::FileOperationFailed, ZELerror::FileNotOpen, ZELerror::FileOperationFailed, ZELerror::FileOperationFailed, ZELerror::FileOperationFailed, ZELerror::FileOperationFailed, ZELerror::BadBufferSize, ZELerror::BadBufferSize, ZELerror::SeekFailed, ZELerror::FileOperationFailed}));
    EXPECT_EQ(Contents(f), "ab");
    EXPECT_FALSE(std::filesystem::exists(g));
}

TEST(ZELrtengFiles, Scans) {
    ZelTestHost host;
    kw::Script script;
    const std::string f = script.folder.WriteFile("scan.txt", "one\r\ntwo x\r\nthree x\r\n");
    script.Call(OP_FOPEN, {S(f)}, true);
    // The number picks which match to stop at. Lines start at 0, 5 and 12, and x stands at 9 and
    // 18, so the second match is 18.
    script.Call(OP_FSCANCH, {S(f), S("x"), I(2)}, true);
    script.Call(OP_FCHPOS, {S(f)}, false, Result::Integer, "second");
    script.Call(OP_FSTART, {S(f)}, false);
    // Without a number the first match counts: the t of two, at 5.
    script.Call(OP_FSCANCH, {S(f), S("t")}, true);
    script.Call(OP_FCHPOS, {S(f)}, false, Result::Integer, "first");
    // From 5 there is one "two" and no second. The scan raises NoMatch and puts the position back
    // instead of leaving it at the partial result.
    script.Call(OP_FSCANCH, {S(f), S("two"), I(2)}, true);
    script.Call(OP_FCHPOS, {S(f)}, false, Result::Integer, "unmoved");
    // The text is found at 14, inside the third line, but a line scan stops at the start of the
    // line holding the match, 12.
    script.Call(OP_FSCANLN, {S(f), S("ree")}, false);
    script.Call(OP_FCHPOS, {S(f)}, false, Result::Integer, "lineOfMatch");
    script.Call(OP_FSCANLN, {S(f), S("none")}, false);
    script.Call(OP_FCHPOS, {S(f)}, false, Result::Integer, "afterMiss");
    const kw::Outcome outcome = script.Run(host);
    EXPECT_TRUE(outcome.Balanced());
    EXPECT_EQ(outcome["second"], "18");
    EXPECT_EQ(outcome["first"], "5");
    EXPECT_EQ(outcome["unmoved"], "5") << "one match only: back where it started";
    EXPECT_EQ(outcome["lineOfMatch"], "12");
    EXPECT_EQ(outcome["afterMiss"], "12");
    EXPECT_EQ(outcome.errors, (std::vector<int32_t>{ZELerror::NoMatch, ZELerror::NoMatch}));
}

TEST(ZELrtengFiles, WriteOpenReadAndErase) {
    ZelTestHost host;
    kw::Script script;
    const std::string log = script.folder.WriteFile("log.txt", "old\r\n");
    const std::string busy = script.folder.WriteFile("busy.txt", "");
    const std::string folder = script.folder / "sub";
    std::filesystem::create_directory(folder);
    // The variables start as "stale" so that a failed READ shows: it has to empty its target, not
    // leave the old text.
    const int32_t line = script.StrVar("line", "stale");
    const int32_t last = script.StrVar("last", "stale");
    const int32_t none = script.StrVar("none", "stale");
    script.Call(OP_READ, {kw::Ref(none)}, false);
    // WRITE needs no opening first. It adds to the end of the file, turns the integer and the
    // boolean into text and closes the line with CR LF, giving 1TRUEabc after the old line.
    script.Call(OP_WRITE, {S(log), TI(1), TB(-1), TS("abc")}, true);
    script.Call(OP_FOPEN, {S(busy)}, true);
    script.Call(OP_WRITE, {S(busy), TS("x")}, true);
    script.Call(OP_OPENREAD, {S(log)}, false);
    script.Call(OP_READ, {kw::Ref(line)}, false);
    // The second READ into the same variable replaces "old", the first line, with the line WRITE
    // added. The third finds nothing more and fails.
    script.Call(OP_READ, {kw::Ref(line)}, false);
    script.Call(OP_READ, {kw::Ref(last)}, false);
    script.Call(OP_OPENREAD, {S("")}, false);
    // Erasing a file that does not exist raises no error, so the expected list has no entry for
    // this call.
    script.Call(OP_FDEL, {S(script.folder / "missing.txt")}, false);
    // The file is still open here. Erasing it also gives up its slot, which is why the position
    // asked for next is -1 with FileNotOpen.
    script.Call(OP_FDEL, {S(busy)}, false);
    script.Call(OP_FCHPOS, {S(busy)}, false, Result::Integer, "erasedSlot");
    script.Call(OP_FDEL, {S(folder)}, false);
    const kw::Outcome outcome = script.Run(host);
    EXPECT_TRUE(outcome.Balanced());
    EXPECT_EQ(outcome["none"], "");
    EXPECT_EQ(outcome["line"], "1TRUEabc");
    EXPECT_EQ(outcome["last"], "");
    EXPECT_EQ(Contents(log), "old\r\n1TRUEabc\r\n");
    EXPECT_FALSE(std::filesystem::exists(busy));
    EXPECT_EQ(outcome["erasedSlot"], "-1");
    EXPECT_TRUE(std::filesystem::exists(folder));
    EXPECT_EQ(outcome.errors, (std::vector<int32_t>{ZELerror::FileNotOpen, ZELerror::FileOperationFailed, ZELerror::FileOperationFailed, ZELerror::FileNameEmpty, ZELerror::FileNotOpen, ZELerror::FileOperationFailed}))
        << "READ without a file; WRITE to an open name; READ past the end; an empty name; "
           "the erased slot; ERASE of a folder";
}

TEST(ZELrtengFiles, CopyRenameFoldersAndArrays) {
    ZelTestHost host;
    kw::Script script;
    const std::string from = script.folder.WriteFile("from.txt", std::string(300, 'q'));
    const std::string copy = script.folder / "a/b/copy.txt";
    const std::string moved = script.folder / "a/moved.txt";
    const std::string out = script.folder / "out.txt";
    // The first element already holds four characters, and reading adds to them. An element takes
    // 255, so 251 characters go into the first and the remaining 49 into the second, 300 in all.
    const int32_t array = script.StrArray("arr", 2, {"keep"});
    const int32_t written = script.StrArray("w", 3, {"one", "", "three"}, 0);
    // Neither a nor a/b exists yet; one call makes both levels.
    script.Call(OP_MKDIR, {S(script.folder / "a/b")}, false);
    script.Call(OP_FCOPY, {S(from), S(copy)}, false);
    script.Call(OP_FRENAME, {S(copy), S(moved)}, false);
    script.Call(OP_FRENAME, {S(script.folder / "none"), S(out)}, false);
    // Moving the copy out left a/b empty, so it can go. The folder a still holds moved.txt, and
    // removing it fails.
    script.Call(OP_RMDIR, {S(script.folder / "a/b")}, false);
    script.Call(OP_RMDIR, {S(script.folder / "a")}, false);
    script.Call(OP_FOPEN, {S(moved)}, true);
    script.Call(OP_FRARRAY, {S(moved), kw::Ref(array)}, false, Result::Integer, "read");
    script.Call(OP_FOPEN, {S(out), S("RW")}, true);
    script.Call(OP_FWARRAY, {S(out), kw::Ref(written)}, false);
    script.Call(OP_FCLOSE, {S(out)}, false);
    script.Call(OP_DISKFREE, {S(script.folder.Path())}, true, Result::Integer, "free");
    const kw::Outcome outcome = script.Run(host);
    EXPECT_TRUE(outcome.Balanced());
    EXPECT_EQ(Contents(moved), std::string(300, 'q'));
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(outcome["read"], "300");
    EXPECT_EQ(outcome["arr.1"], std::string("keep") + std::string(251, 'q'));
    EXPECT_EQ(outcome["arr.2"], std::string(49, 'q'));
    EXPECT_EQ(Contents(out), "onethree") << "every element of a 0-based first dimension";
    EXPECT_GT(outcome.Int("free"), 0);
    EXPECT_EQ(outcome.errors, (std::vector<int32_t>{ZELerror::FileOperationFailed, ZELerror::FileOperationFailed})) << "a missing source; a folder not empty";
}

TEST(ZELrtengFiles, TwentyOpenFilesAtMost) {
    ZelTestHost host;
    kw::Script script;
    // Numbers 0 to 19 fill the twenty places, so the last opening, f20, fails. Asking for its
    // position then raises the second error, while f19 answers 0.
    for (int i = 0; i < 21; ++i) script.Call(OP_FOPEN, {S(script.folder / ("f" + std::to_string(i))), S("RW")}, true);
    for (int i : {19, 20})
        script.Call(OP_FCHPOS, {S(script.folder / ("f" + std::to_string(i)))}, false, Result::Integer,
                    "pos" + std::to_string(i));
    const kw::Outcome outcome = script.Run(host);
    EXPECT_TRUE(outcome.Balanced());
    EXPECT_EQ(outcome["pos19"], "0");
    EXPECT_EQ(outcome["pos20"], "-1");
    EXPECT_EQ(outcome.errors, (std::vector<int32_t>{ZELerror::FileOperationFailed, ZELerror::FileNotOpen}));
}

// Sizes and positions past 2 GiB stop at the largest script integer.
TEST(ZELrtengFiles, BeyondTwoGigabytesSaturates) {
    ZelTestHost host;
    kw::Script script;
    const std::string big = script.folder.WriteFile("big.bin");
    // The suffix makes the shift 64 bits wide; 3 << 30 is 3221225472, too large for a 32-bit int.
    std::filesystem::resize_file(big, 3ull << 30);  // sparse: nothing is written
    script.Call(OP_FSIZE, {S(big)}, false, Result::Integer, "size");
    script.Call(OP_FOPEN, {S(big)}, true);
    script.Call(OP_FEND, {S(big)}, false);
    script.Call(OP_FCHPOS, {S(big)}, false, Result::Integer, "end");
    const kw::Outcome outcome = script.Run(host);
    EXPECT_TRUE(outcome.Balanced());
    EXPECT_EQ(outcome["size"], "2147483647");
    EXPECT_EQ(outcome["end"], "2147483647");
    EXPECT_TRUE(outcome.errors.empty());
}

// The working folder belongs to the process; relative names follow it.
TEST(ZELrtengFiles, ChangeAndReadTheWorkingFolder) {
    // The folder is restored right after Run, ahead of the checks, so that later tests in this
    // process do not start inside the temporary folder.
    const std::filesystem::path before = std::filesystem::current_path();
    ZelTestHost host;
    kw::Script script;
    script.folder.WriteFile("here/rel.txt", "x");
    const int32_t dir = script.StrVar("dir");
    script.Call(OP_CHDIR, {S(script.folder / "here")}, false);
    script.Call(OP_GETDIR, {kw::Ref(dir)}, false);
    script.Call(OP_FSIZE, {S("rel.txt")}, false, Result::Integer, "relative");
    script.Call(OP_CHDIR, {S(script.folder / "nowhere")}, false);
    const kw::Outcome outcome = script.Run(host);
    std::filesystem::current_path(before);
    EXPECT_TRUE(outcome.Balanced());
    // Both sides are made canonical because the system may report the working folder with symbolic
    // links resolved, while the temporary path may still contain them.
    EXPECT_EQ(std::filesystem::canonical(outcome["dir"]), std::filesystem::canonical(script.folder / "here"));
    EXPECT_EQ(outcome["relative"], "1");
    EXPECT_EQ(outcome.errors, std::vector<int32_t>{ZELerror::FileOperationFailed});
}

}  // namespace
