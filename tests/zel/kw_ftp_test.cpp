// The FTP keywords, run as compiled scripts against a real FTP server on the
// loopback interface.
#include "DynamicLibrary.h"
#include "FifoGuard.h"
#include "Zelftp.h"
#include "ftp_server.h"
#include "ZelScriptHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

class FtpKeywords : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(root);
        if (!ZELFTPLibFunctions::Instance().library) GTEST_SKIP() << "libftp.so.4 is not installed";
        server = std::make_unique<FtpServer>(root, "operator", "s3cret");
        if (server->Port() == 0) GTEST_SKIP() << "pyftpdlib did not start";
        ASSERT_EQ(ZELFTPFactory::Instance().Count(), 0) << "no session left from an earlier test";
    }
    void TearDown() override {
        while (ZELFTPFactory::Instance().Count() > 0) ZELFTPFactory::Instance().Remove(0);
    }

    // The source with SERVER standing for the server's address and LOCAL for
    // the local folder.
    std::string Script(const std::string& body) const {
        return "@constant string SERVER = \"" + server->Address() + "\"\n@constant string LOCAL = \"" + local +
               "/\"\n@integer h\n@boolean r\n" + body;
    }

    ZelScriptHarness harness;
    TempFolder& folder = harness.folder;
    ZelTestHost& host = harness.host;
    const std::string root = folder / "root";
    const std::string local = folder.Path();
    std::unique_ptr<FtpServer> server;
};

TEST_F(FtpKeywords, SessionWorksTheServersFiles) {
    const std::string binary("line\r\nnul\0high\xff\n", 17);
    folder.WriteFile("data.bin", binary);
    folder.WriteFile("notes.txt", "one\ntwo\n");
    ASSERT_TRUE(harness.RunSource(Script(R"zel(
@h = ftpconnect(SERVER)
@comment("connect ", h)
@comment("bad password ", ftplogin(h, "operator", "wrong"))
@comment("login ", ftplogin(h, "operator", "s3cret"))
@comment("pwd ", ftppwd(h))
@comment("mkdir ", ftpmkdir(h, "incoming"))
@r = ftpchdir(h, "incoming")
@comment("chdir ", r, " ", ftppwd(h))
@comment("put binary ", ftpput(h, LOCAL + "data.bin", "data.bin", 1))
@comment("put ascii ", ftpput(h, LOCAL + "notes.txt", "notes.txt", 0))
@comment("mode ", ftpmode(h, 0))
@comment("size in ascii ", ftpsize(h, "data.bin"))
@comment("mode ", ftpmode(h, 5))
@comment("size ", ftpsize(h, "data.bin"), " missing ", ftpsize(h, "none.bin"))
@comment("get binary ", ftpget(h, LOCAL + "back.bin", "data.bin"))
@comment("get ascii ", ftpget(h, LOCAL + "back.txt", "notes.txt", 0))
@comment("rename ", ftprename(h, "notes.txt", "renamed.txt"))
@comment("list ", ftpdir(h, LOCAL + "listing.txt", "/incoming"))
@comment("get missing ", ftpget(h, LOCAL + "none.txt", "notes.txt"))
@comment("delete ", ftpdelete(h, "renamed.txt"), " ", ftpdelete(h, "data.bin"))
@comment("up ", ftpchdir(h, ".."))
@comment("rmdir ", ftprmdir(h, "incoming"))
@comment("again ", ftprmdir(h, "incoming"))
@ftpdisconnect(h)
@comment("after quit ", ftppwd(h), "|", ftpchdir(h, "/"))
)zel"))) << host.transcript;
    EXPECT_EQ(host.transcript,
              "connect 0\n"
              "bad password FALSE\n"
              "login TRUE\n"
              "pwd /\n"
              "mkdir TRUE\n"
              "chdir TRUE /incoming\n"
              "put binary TRUE\n"
              "put ascii TRUE\n"
              "mode 0\n"
              "size in ascii -1\n"
              "mode 5\n"
              "size 17 missing -1\n"
              "get binary TRUE\n"
              "get ascii TRUE\n"
              "rename TRUE\n"
              "list TRUE\n"
              "get missing FALSE\n"
              "delete TRUE TRUE\n"
              "up TRUE\n"
              "rmdir TRUE\n"
              "again FALSE\n"
              "after quit |FALSE\n");
    EXPECT_TRUE(host.ErrorCodes().empty()) << "the FTP keywords never raise the error flag";
    EXPECT_EQ(ReadWholeFile(local + "/back.bin"), binary);
    EXPECT_EQ(ReadWholeFile(local + "/back.txt"), "one\ntwo\n");
    EXPECT_NE(ReadWholeFile(local + "/listing.txt").find("renamed.txt"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(root + "/incoming"));
}

// Handles are positions in the process's list: removing one moves the later
// sessions down, and their connections stay up. A failed connect leaves the
// list as it was.
TEST_F(FtpKeywords, HandlesArePositionsInTheSessionList) {
    ASSERT_TRUE(harness.RunSource(Script(R"zel(
@integer second
@h = ftpconnect(SERVER)
@second = ftpconnect(SERVER)
@r = ftplogin(second, "operator", "s3cret")
@r = ftpmkdir(second, "from-second")
@comment(h, " ", second, " refused ", ftpconnect("127.0.0.1:1"), " no host ", ftpconnect(""))
@ftpdisconnect(h)
@r = ftpchdir(0, "from-second")
@comment("moved ", r, " ", ftppwd(0), " gone ", ftppwd(1), "|")
@ftpdisconnect(7)
@ftpdisconnect(0)
)zel"))) << host.transcript;
    EXPECT_EQ(host.transcript, "0 1 refused -1 no host -1\nmoved TRUE /from-second gone |\n");
    EXPECT_EQ(ZELFTPFactory::Instance().Count(), 0);
}

// Texts that go to the server may not carry CR or LF: they would smuggle a
// command of their own in. The password never shows in the library's debug
// output, even when something turned that on.
TEST_F(FtpKeywords, CommandInjectionRefusedAndPasswordNeverEchoed) {
    folder.WriteFile("root/victim.txt", "keep me");
    auto ftplib = platform::DynamicLibrary::Open(ZELFTPLibFunctions::LibraryName);
    ASSERT_TRUE(ftplib);
    int* debug = static_cast<int*>(ftplib->Symbol("ftplib_debug"));
    ASSERT_NE(debug, nullptr);
    *debug = 3;

    // Standard error goes to a file while the script runs.
    const std::string errors = folder / "stderr.txt";
    std::fflush(stderr);
    const int saved = dup(2);
    const int capture = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(capture, 2);
    close(capture);
    const bool ran = harness.RunSource(Script(R"zel(
@string crlf
@crlf = chr(13) + chr(10)
@h = ftpconnect(SERVER)
@comment("login ", ftplogin(h, "operator", "s3cret"))
@comment("mkdir ", ftpmkdir(h, "x" + crlf + "DELE victim.txt"))
@comment("rename ", ftprename(h, "victim.txt", "y" + chr(10) + "DELE victim.txt"))
@comment("user ", ftplogin(h, "operator" + crlf + "DELE victim.txt", "s3cret"))
@comment("size ", ftpsize(h, "victim.txt" + chr(13)))
@ftpdisconnect(h)
)zel"));
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    *debug = 0;
    ASSERT_TRUE(ran) << host.transcript;
    EXPECT_EQ(host.transcript, "login TRUE\nmkdir FALSE\nrename FALSE\nuser FALSE\nsize -1\n");
    EXPECT_EQ(ReadWholeFile(root + "/victim.txt"), "keep me");
    EXPECT_EQ(ReadWholeFile(errors).find("s3cret"), std::string::npos) << ReadWholeFile(errors);
}

// A server that goes away mid-session gives failures, not a hang.
TEST_F(FtpKeywords, ServerGoneMidSessionFails) {
    folder.WriteFile("up.txt", "data");
    ASSERT_TRUE(harness.RunSource(Script(R"zel(
@h = ftpconnect(SERVER)
@r = ftplogin(h, "operator", "s3cret")
@comment("login ", r, " ", ftppwd(h))
)zel"))) << host.transcript;
    EXPECT_EQ(host.transcript, "login TRUE /\n");
    server->Stop();
    ASSERT_TRUE(harness.RunSource(Script(R"zel(
@comment("pwd [", ftppwd(0), "]")
@comment("put ", ftpput(0, LOCAL + "up.txt"))
@comment("mkdir ", ftpmkdir(0, "d"), " size ", ftpsize(0, "up.txt"))
@ftpdisconnect(0)
)zel"),
                               "after.zls"))
        << host.transcript;
    EXPECT_EQ(host.transcript, "pwd []\nput FALSE\nmkdir FALSE size -1\n");
}

// Local files are used only when they are regular files: a FIFO under the
// name of a download, a listing or an upload fails at once instead of
// holding the script up. A download that fails leaves the file it would
// have replaced as it was.
TEST_F(FtpKeywords, LocalFilesAreRegularFilesAndAFailedDownloadKeepsTheOld) {
    folder.WriteFile("root/there.txt", "from the server");
    folder.WriteFile("keep.txt", "kept");
    FifoGuard fifo(folder / "fifo");
    ASSERT_TRUE(harness.RunSource(Script(R"zel(
@h = ftpconnect(SERVER)
@r = ftplogin(h, "operator", "s3cret")
@comment("get missing ", ftpget(h, LOCAL + "keep.txt", "missing.txt"))
@comment("get into fifo ", ftpget(h, LOCAL + "fifo", "there.txt"))
@comment("list into fifo ", ftpdir(h, LOCAL + "fifo", "/"))
@comment("put from fifo ", ftpput(h, LOCAL + "fifo", "sent.txt"))
@comment("get ", ftpget(h, LOCAL + "got.txt", "there.txt"))
@ftpdisconnect(h)
)zel"))) << host.transcript;
    EXPECT_EQ(host.transcript,
              "get missing FALSE\nget into fifo FALSE\nlist into fifo FALSE\nput from fifo FALSE\nget TRUE\n");
    EXPECT_EQ(ReadWholeFile(local + "/keep.txt"), "kept");
    EXPECT_EQ(ReadWholeFile(local + "/got.txt"), "from the server");
    EXPECT_FALSE(std::filesystem::exists(root + "/sent.txt"));
}

}  // namespace
