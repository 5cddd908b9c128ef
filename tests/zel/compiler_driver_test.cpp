// The compiler driver: reports to the host, the error limit, the image laid
// out and saved, and what a failed compilation or save leaves behind.
#include "ZelScriptHarness.h"
#include "zel_codes.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

namespace {

// Reads the file as raw bytes, so images compare exactly. A file that cannot be opened gives an
// empty string, which then fails any comparison with expected content.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ZELcDriver, AMissingSourceIsOneErrorAndNoStart) {
    ZelScriptHarness t;
    const std::string missing = t.folder / "missing.zls";
    ZELc compiler(t.host, t.host);
    memblock image;
    // Four bytes go in beforehand so that the size check at the end notices a failed compilation
    // that clears the buffer or appends to it.
    image.write("keep", 4);
    EXPECT_FALSE(compiler.Compile(&image, ZELstring(missing.c_str()), ZELstring()));
    // Two reports are the error and the totals; there is no "Compiling file" line. The assertion
    // stops the test here because both entries are indexed below.
    ASSERT_EQ(t.host.reports.size(), 2u) << ::testing::PrintToString(t.host.reports);
    EXPECT_EQ(t.host.reports[0], "File 0 : Line 00000 : ERROR   : " + t.host.Text(54) + " - '" + missing + "'");
    EXPECT_NE(t.host.reports[1].find(" : Syntax Check & Compile Finished : 1 Errors 0 Warnings"), std::string::npos);
    EXPECT_TRUE(t.host.started.empty());
    EXPECT_EQ(image.size(), 4) << "the buffer stays as it was";
}

// A file of zero bytes gets the same message, 54, as a missing one. A single newline is already
// enough to compile, as the next test shows.
TEST(ZELcDriver, AnEmptySourceIsNotCompiled) {
    ZelScriptHarness t;
    Compilation& c = t.Compile("");
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(t.host.finishedErrors, 1);
    EXPECT_TRUE(t.host.HasError(t.host.Text(54)));
}

TEST(ZELcDriver, AnEmptyLineCompilesToTheEofWordAlone) {
    ZelScriptHarness t;
    Compilation& c = t.Compile("\n");
    ASSERT_TRUE(c.ok);
    ASSERT_TRUE(c.view.IsOpen()) << c.view.ErrorText();
    EXPECT_EQ(c.Code(), std::vector<int32_t>{OP_EOF});
    ASSERT_EQ(c.view.Files().Count(), 1);
    EXPECT_TRUE(c.view.Files().Row(0).libraryName.IsEmpty());
    ASSERT_EQ(c.view.Scopes().Count(), 1);
    // The main program's scope has number 1, and parent 0 means that nothing encloses it.
    EXPECT_EQ(c.view.Scopes().Row(0).scope, 1);
    EXPECT_EQ(c.view.Scopes().Row(0).parent, 0);
    EXPECT_EQ(c.view.Labels().Count(), 0);
    // The number announced at the start must be the one stored in the image's file table, so it is
    // read back from there instead of being fixed in the test.
    EXPECT_EQ(t.host.reports.front(), "Compiling file " + std::to_string(c.view.Files().Row(0).fileId) +
                                          " : '" + t.folder / "main.zls" + "'");
}

TEST(ZELcDriver, StopsReadingAtTheErrorLimit) {
    ZelScriptHarness t;
    std::string source;
    // Each line brings one error, so 40 lines run well past the limit of 25 that holds when the
    // test sets none.
    for (int i = 0; i < 40; ++i) source += "@inc(nothing)\n";
    Compilation& c = t.Compile(source);
    EXPECT_FALSE(c.ok);
    int aborts = 0;
    for (const std::string& report : t.host.reports)
        if (report == "File 0 : Line 00000 : ERROR   : Too many errors - compilation aborted") ++aborts;
    EXPECT_EQ(aborts, 1);
    EXPECT_EQ(t.host.finishedErrors, 25) << "the abort report is not counted";
    EXPECT_FALSE(t.host.HasError("Line 00026")) << "line 26 was never read";
    // Position 0 means the last report begins with "File ", so the totals still come after the
    // abort report.
    EXPECT_EQ(t.host.reports.back().find("File "), 0u);
    EXPECT_NE(t.host.reports.back().find("Finished : 25 Errors"), std::string::npos);
}

// The limit stops the reading, not the reporting: the statement that
// reaches it reports all its errors, the abort text follows once, then the
// references resolved afterwards and the scope's warnings, then the totals.
TEST(ZELcDriver, TheErrorLimitStopsReadingButEveryErrorIsReported) {
    ZelScriptHarness t;
    t.host.MaxErrors = 2;
    t.Compile("@integer unused\n"        // 1: never used
              "@goto nowhere\n"          // 2: resolved after the last statement
              "@inc(x)\n"                // 3: one error
              "@if 1 then @inc(y)\n"     // 4: two errors, the second past the limit
              "@inc(z)\n");              // 5: never read
    std::vector<std::string> reports;
    for (const std::string& report : t.host.reports)
        if (report.find(" : Line ") != std::string::npos) reports.push_back(report.substr(report.find(" : Line ") + 3));
    // Comparing the whole list fixes the order as well as the texts. Names appear in upper case
    // although the source writes them in lower case.
    EXPECT_EQ(reports, (std::vector<std::string>{
                           "Line 00003 : ERROR   : Expected integer expression for parameter 1 of INC but got 'X'",
                           "Line 00004 : ERROR   : 'if' must be followed by a boolean expression",
                           "Line 00004 : ERROR   : Expected integer expression for parameter 1 of INC but got 'Y'",
                           "Line 00004 : WARNING : Empty code block after 'then'",
                           "Line 00000 : ERROR   : Too many errors - compilation aborted",
                           "Line 00002 : ERROR   : Could not resolve reference to label 'NOWHERE'",
                           "Line 00001 : WARNING : Never referenced - 'UNUSED'",
                       }));
    EXPECT_EQ(t.host.finishedErrors, 4) << "the abort text is not counted";
    EXPECT_NE(t.host.reports.back().find("Finished : 4 Errors 2 Warnings"), std::string::npos) << t.host.reports.back();
}

// Two failing lines reach the limit of 2. Had the third been read, the count would be 3.
TEST(ZELcDriver, TheErrorLimitIsTheHosts) {
    ZelScriptHarness t;
    t.host.MaxErrors = 2;
    t.Compile("@inc(x)\n@inc(y)\n@inc(z)\n");
    EXPECT_EQ(t.host.finishedErrors, 2);
    EXPECT_TRUE(t.host.HasError("Too many errors - compilation aborted"));
}

// The compiler needs no script host: a plain receiver of its reports and a
// set of options drive it, with the receiver's message texts, and options
// changed after the compiler was made still count (the host command on the
// first line is allowed and not warned of).
TEST(ZELcDriver, RunsOnAPlainReceiverAndOptionsWithoutAHost) {
    struct Receiver : ZELcompilereports {
        void CompileStarted(int32_t, const ZELstring& name) override { started.push_back(name.c_str()); }
        void CompileError(int32_t, int32_t line, const ZELstring& text) override {
            errors.push_back(std::to_string(line) + " " + text.c_str());
        }
        void CompileWarning(int32_t, int32_t, const ZELstring& text) override { warnings.push_back(text.c_str()); }
        void CompileFinished(int32_t, const ZELstring&, int32_t errorCount, int32_t) override {
            finishedErrors = errorCount;
        }
        // Builds a text no real host would return, so an error that starts with "text " shows that
        // the compiler asked this receiver for it.
        ZELstring GetMessageText(int32_t code) override { return ZELstring(("text " + std::to_string(code)).c_str()); }
        std::vector<std::string> started, errors, warnings;
        // Starts at -1 so that a totals report that never came cannot pass for one with zero
        // errors.
        int32_t finishedErrors = -1;
    } receiver;
    TempFolder folder;
    const std::string source = folder.WriteFile("plain.zls", "netstat\n@inc(x)\n@inc(y)\n@inc(z)\n");
    // Declared before the compiler and so destroyed after it. The compiler must see changes made
    // to this object later, so it has to outlive the compiler.
    ZELcompileoptions options;
    ZELc compiler(receiver, options);
    options.MaxErrors = 2;
    options.KeywordGroups = ZELgroup::Core | ZELgroup::HostConnection;
    options.WarnImplicitHostCommands = false;
    memblock image;
    EXPECT_FALSE(compiler.Compile(&image, ZELstring(source.c_str()), ZELstring()));
    EXPECT_EQ(receiver.started, std::vector<std::string>{source});
    // Two failing lines and the abort text make three entries, while the total checked at the end
    // stays at 2.
    ASSERT_EQ(receiver.errors.size(), 3u) << ::testing::PrintToString(receiver.errors);
    // rfind with position 0 matches only at the start of the string, so this is a prefix test.
    EXPECT_EQ(receiver.errors[0].rfind("2 text ", 0), 0u) << "the receiver's own texts";
    EXPECT_EQ(receiver.errors[1].rfind("3 text ", 0), 0u);
    EXPECT_EQ(receiver.errors[2], "0 Too many errors - compilation aborted");
    EXPECT_TRUE(receiver.warnings.empty());
    EXPECT_EQ(receiver.finishedErrors, 2);
}

TEST(ZELcDriver, WarningsAloneStillGiveAnImage) {
    ZelScriptHarness t;
    const std::string source = t.folder.WriteFile("w.zls", "@integer unused\n@if true then @begin @end\n");
    const std::string output = t.folder / "w.zel";
    ZELc compiler(t.host, t.host);
    memblock image;
    EXPECT_TRUE(compiler.Compile(&image, ZELstring(source.c_str()), ZELstring(output.c_str())));
    EXPECT_EQ(t.host.finishedWarnings, 2);
    const std::string saved = ReadFile(output);
    // The sizes must agree before the next line, which reads saved.size() bytes out of the image
    // buffer.
    ASSERT_EQ(saved.size(), size_t(image.size()));
    EXPECT_EQ(saved, std::string(reinterpret_cast<const char*>(image.data()), saved.size()));
    // The image ends with its own CRC, and running the CRC over data followed by that value leaves
    // zero.
    EXPECT_EQ(memblock::crc16(image.data(), image.size(), ZELimageCrcSeed), 0);
}

TEST(ZELcDriver, AnUnwritableOutputIsError57WithTheImageInTheBuffer) {
    ZelScriptHarness t;
    const std::string source = t.folder.WriteFile("u.zls", "@quit(1)\n");
    const std::string output = t.folder / "no/such/folder/u.zel";
    ZELc compiler(t.host, t.host);
    memblock image;
    // False does not mean there is no image: the compilation itself succeeded, and the failed save
    // alone counts as the one error.
    EXPECT_FALSE(compiler.Compile(&image, ZELstring(source.c_str()), ZELstring(output.c_str())));
    EXPECT_TRUE(t.host.HasError(t.host.Text(57) + " - '" + output + "'"));
    EXPECT_EQ(t.host.finishedErrors, 1);
    EXPECT_TRUE(ZELimage::IsImage(image));
}

TEST(ZELcDriver, AFailedSaveLeavesThePreviousImage) {
    ZelScriptHarness t;
    const std::string output = t.folder / "prog.zel";
    const std::string previous(4096, 'p');
    t.folder.WriteFile("prog.zel", previous);
    std::string source = "@string s\n";
    // The image has to exceed the 512 bytes allowed below, or the save would succeed and the test
    // would show nothing.
    for (int i = 0; i < 40; ++i) source += "@s = \"a fairly long text to make the image large\"\n";
    const std::string path = t.folder.WriteFile("prog.zls", source);

    // Writing past 512 bytes fails as a full disk would.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write returns an error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so an unprivileged process
    // can raise the soft one again afterwards.
    small.rlim_cur = 512;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Kept outside the block so that the result is checked only after the limit and the signal
    // handler are restored.
    bool ok;
    {
        ZELc compiler(t.host, t.host);
        // Without a buffer the image goes to the output file alone.
        ok = compiler.Compile(nullptr, ZELstring(path.c_str()), ZELstring(output.c_str()));
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Restored after the limit, so that no write can meet the small limit with the default handler
    // in place.
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_TRUE(t.host.HasError(t.host.Text(57)));
    EXPECT_EQ(ReadFile(output), previous);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(t.folder.Path())) {
        (void)entry;
        ++files;
    }
    // The two files are prog.zls and the old prog.zel.
    EXPECT_EQ(files, 2) << "no temporary file is left behind";
}

// Two compilations of one source differ only in the file numbers the
// process hands out (and so in the CRC): every unused byte is zero.
TEST(ZELcDriver, TheSameSourceGivesTheSameImageButItsFileNumber) {
    ZelScriptHarness t;
    const std::string source = "@string s defaultvalue = \"x\"\n@integer a[2]\n@s = \"text\"\n";
    Compilation& first = t.Compile(source);
    ASSERT_TRUE(first.ok);
    // The bytes and the file number are copied out before the second compilation, so the
    // comparison does not depend on what that does to the first result.
    const std::string a(reinterpret_cast<const char*>(first.image.data()), size_t(first.image.size()));
    const int32_t firstId = first.view.Files().Row(0).fileId;
    Compilation& second = t.Compile(source);
    ASSERT_TRUE(second.ok);
    std::string b(reinterpret_cast<const char*>(second.image.data()), size_t(second.image.size()));
    // Numbers rise by one per compilation, which can be checked exactly only because nothing else
    // in the process compiles meanwhile.
    EXPECT_EQ(second.view.Files().Row(0).fileId, firstId + 1);
    ASSERT_EQ(a.size(), b.size());
    std::memcpy(&b[44], &firstId, 4);  // the file id of the file table's first row
    // The last two bytes hold the CRC. It was computed over different file numbers, so it is left
    // out of the comparison.
    EXPECT_EQ(a.substr(0, a.size() - 2), b.substr(0, b.size() - 2));
}

TEST(ZELcDriver, CompilationsOnSeveralThreadsTakeDistinctFileNumbers) {
    TempFolder folder;
    const std::string source = folder.WriteFile("t.zls", "@integer a\n@inc(a)\n");
    constexpr int Threads = 4, Rounds = 10;
    // Each thread appends only to its own list, and the outer vector is never resized while they
    // run, so no lock is needed.
    std::vector<std::vector<int32_t>> ids(Threads);
    std::vector<std::thread> workers;
    for (int k = 0; k < Threads; ++k) {
        // The index is captured by value because the loop changes it. The rest is captured by
        // reference and stays alive until the joins below.
        workers.emplace_back([&, k] {
            // One host per thread keeps the report lists unshared, leaving the numbering as what
            // the threads have in common.
            ZelTestHost host;
            for (int round = 0; round < Rounds; ++round) {
                memblock image;
                ZELc compiler(host, host);
                // A failed compilation adds no number, so it shows up as a shortfall in the final
                // count.
                if (!compiler.Compile(&image, ZELstring(source.c_str()), ZELstring())) continue;
                ZELimage view;
                if (view.Open(image, true) == ZELimageerror::None) ids[size_t(k)].push_back(view.Files().Row(0).fileId);
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    std::set<int32_t> distinct;
    for (const auto& list : ids) distinct.insert(list.begin(), list.end());
    // 4 threads with 10 rounds each must give 40 numbers. A duplicate collapses in the set and
    // makes the count smaller.
    EXPECT_EQ(distinct.size(), size_t(Threads * Rounds));
}

}  // namespace
