// The file keywords on real files in a TempFolder: the table of open data
// files, moving about and searching, reading and writing, the read file, the
// one-shot WRITE, folders, and the requests that hand a file to the operator.
#include "kavane_requests.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace {

using Registers = std::vector<std::string>;
using Answer = ZelTestHost::Answer;

// A quoted script text.
std::string Q(const std::string& text) { return "\"" + text + "\""; }

// Each test starts with an empty folder and a host that has a one-line script loaded but not run.
// Tests then hand keyword lines to the host one at a time, so open files, variables and the last
// error code carry over from line to line and the order of the lines matters. Members are
// destroyed in reverse order: the host goes first, then the folder whose files it may still have
// open.
class KavaneFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.LoadText(folder, "A\n")); }

    // The path of a file in the folder, quoted for a script.
    std::string File(const std::string& name) { return Q(folder / name); }
    // Gives -2 when the evaluation yields no value at all, which keeps that failure apart from the
    // -1 that FILECHPOS itself gives for a file that is not open.
    int32_t Position(const std::string& quotedName) {
        return std::stoi(host.Evaluate("FILECHPOS(" + quotedName + ")").value_or("-2"));
    }

    TempFolder folder;
    KavaneRequestHost host;
};

// The name is the key of the table, and the mode decides what a missing file means: RW creates it,
// while an open without a mode fails.
TEST_F(KavaneFiles, TheTableOpensEachNameOnceAndHoldsTwenty) {
    folder.WriteFile("data.txt", "x");
    const std::string name = File("data.txt");
    // The rows run in order on one table. The second row is refused just because the first one
    // still holds the name, and the two rows that succeed leave two slots taken for the loop
    // further down.
    const struct {
        std::string line;
        int32_t code;
    } steps[] = {
        {"FILEOPEN(" + name + ")", 0},
        {"FILEOPEN(" + name + ", \"RW\")", ZELerror::FileOperationFailed},  // already open
        {"FILEOPEN(" + Q(folder / "DATA.TXT") + ", \"rw\")", 0},            // another name: another slot
        {"FILEOPEN(" + File("new.txt") + ", \"W\")", ZELerror::FileOperationFailed},
        {"FILEOPEN(" + File("new.txt") + ", \"READ\")", ZELerror::FileOperationFailed},
        {"FILEOPEN(" + File("missing.txt") + ")", ZELerror::FileOperationFailed},
        {"FILEOPEN()", ZELerror::KavaneParameterSyntax},
    };
    // The code is not reset between rows, so the 0 expected in the third row also shows that a
    // successful open after a failed one ends with code 0.
    for (const auto& step : steps) {
        host.Keyword(step.line);
        EXPECT_EQ(host.LastError, step.code) << step.line;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "new.txt")) << "a refused mode creates nothing";
    // An empty parameter list is a syntax error, which reports a text besides leaving its code.
    EXPECT_EQ(host.LineErrors(), std::vector<std::string>{"Error processing @FILEOPEN parameter/s"});

    // Counting starts at 3 because data.txt and DATA.TXT already hold two slots; f3 to f20 add
    // eighteen and fill the table to twenty. None of these files exists beforehand, so RW has to
    // create them.
    for (int i = 3; i <= 20; ++i) {
        host.Keyword("FILEOPEN(" + File("f" + std::to_string(i)) + ", \"RW\")");
        ASSERT_EQ(host.LastError, 0) << i;
    }
    host.Keyword("FILEOPEN(" + File("f21") + ", \"RW\")");
    EXPECT_EQ(host.LastError, ZELerror::FileOperationFailed) << "a twenty-first file";
    // Closing a name that was never opened is no error: the code is 0 after it. The first close
    // frees the one slot that f21 needs below.
    host.Keyword("FILECLOSE(" + name + ")");
    host.Keyword("FILECLOSE(" + File("never-opened") + ")");
    EXPECT_EQ(host.LastError, 0);
    host.Keyword("FILEOPEN(" + File("f21") + ", \"RW\")");
    EXPECT_EQ(host.LastError, 0) << "closing freed a slot";
}

// A scan runs forward from the current position and on success leaves the file at the start of the
// match. On failure the position must not change, since a script may go on reading from there.
TEST_F(KavaneFiles, ScanningCountsOverlappingOccurrencesAndReturnsWhenNotFound) {
    folder.WriteFile("twice.txt", "abab");
    // The lines start at bytes 0, 4 and 8, and "four" stands at byte 14; the positions expected
    // below follow from this.
    folder.WriteFile("lines.txt", "one\ntwo\nthree four\n");
    const std::string twice = File("twice.txt");
    const std::string lines = File("lines.txt");
    host.Keyword("FILEOPEN(" + twice + ")");
    host.Keyword("FILEOPEN(" + lines + ")");

    // In "abab" the text "ab" stands at 0 and 2, so the second occurrence puts the position at 2,
    // the start of the match and not the end.
    host.Keyword("FILESCANCH(" + twice + ", \"ab\", 2)");
    EXPECT_EQ(host.LastError, 0);
    EXPECT_EQ(Position(twice), 2);
    // Going back to the start is needed because the scan before left the file at 2. From 0, "ba"
    // is found once, at 1, so asking for two of them fails.
    host.Keyword("FILESTART(" + twice + ")");
    host.Keyword("FILESCANCH(" + twice + ", \"ba\", 2)");
    EXPECT_EQ(host.LastError, ZELerror::NoMatch);
    EXPECT_EQ(Position(twice), 0) << "the file stands where it started";
    host.Keyword("FILESCANCH(" + twice + ", \"\")");
    EXPECT_EQ(host.LastError, ZELerror::NoMatch) << "an empty text never matches";
    host.Keyword("FILESCANCH(" + twice + ", \"zz\", 0)");
    EXPECT_EQ(host.LastError, 0) << "no occurrence wanted: nothing searched";
    host.Keyword("FILESCANCH(" + twice + ", \"AB\")");
    EXPECT_EQ(host.LastError, ZELerror::NoMatch) << "letter case counts";

    host.Keyword("FILESCANLN(" + lines + ", \"four\")");
    EXPECT_EQ(Position(lines), 8) << "the start of the line that holds the match";
    EXPECT_EQ(host.Evaluate("FILELNPOS(" + lines + ")"), "3");
    // "one" stands in the first line, behind the current position 8, and a forward scan does not
    // reach it.
    host.Keyword("FILESCANLN(" + lines + ", \"one\")");
    EXPECT_EQ(host.LastError, ZELerror::NoMatch);
    EXPECT_EQ(Position(lines), 8);
    host.Keyword("FILESCANCH(" + File("not-open") + ", \"a\")");
    EXPECT_EQ(host.LastError, ZELerror::FileNotOpen);
}

// A seek that would pass either end moves as far as it can and reports SeekFailed, so the position
// after a failure is the end that was hit and not the old one.
TEST_F(KavaneFiles, SeeksStopAtTheEndsWithSeekFailed) {
    folder.WriteFile("lines.txt", "one\ntwo\nthree\n");
    const std::string name = File("lines.txt");
    host.Keyword("FILEOPEN(" + name + ")");
    // Each row starts where the row before left off. The lines start at 0, 4 and 8 and the file is
    // 14 bytes long. From 3, five back would be -2 and stops at 0; two lines on from 0 is 8, two
    // bytes more is 10, and the start of that line is 8 again.
    const struct {
        std::string line;
        int32_t position;
        int32_t code;
    } steps[] = {
        {"FILESEEKCH(" + name + ", 3)", 3, 0},
        {"FILESEEKCH(" + name + ", -5)", 0, ZELerror::SeekFailed},
        {"FILESEEKLN(" + name + ", 2)", 8, 0},
        {"FILESEEKCH(" + name + ", 2)", 10, 0},
        {"FILELNSTART(" + name + ")", 8, 0},
        {"FILESEEKLN(" + name + ", -1)", 4, 0},
        {"FILESEEKLN(" + name + ", 5)", 14, ZELerror::SeekFailed},
        {"FILESEEKCH(" + name + ", 1)", 14, ZELerror::SeekFailed},
        {"FILESTART(" + name + ")", 0, 0},
        {"FILEEND(" + name + ")", 14, 0},
    };
    for (const auto& step : steps) {
        host.Keyword(step.line);
        // The code is checked before Position(), which evaluates another function on the same
        // host.
        EXPECT_EQ(host.LastError, step.code) << step.line;
        EXPECT_EQ(Position(name), step.position) << step.line;
    }
    host.Keyword("FILESTART(" + File("not-open") + ")");
    EXPECT_EQ(host.LastError, ZELerror::FileNotOpen);
    EXPECT_EQ(host.Evaluate("FILECHPOS(" + File("not-open") + ")"), "-1");
    EXPECT_EQ(host.Evaluate("FILELNPOS(" + File("not-open") + ")"), "-1");
}

// The empty text alone does not tell a script that the file has ended, as an empty line reads the
// same; the error code makes the difference.
TEST_F(KavaneFiles, ReadingGivesTheBytesAndLinesAndTheEmptyTextAtTheEnd) {
    folder.WriteFile("data.txt", "ab\r\nlast");
    const std::string name = File("data.txt");
    host.Keyword("FILEOPEN(" + name + ")");
    // A count of 256 is refused before anything is read: the next read still gives the first byte,
    // "a". The function does return a value here, the empty text, and not none.
    EXPECT_EQ(host.Evaluate("FILEREADCH(" + name + ", 256)"), "");
    EXPECT_EQ(host.LastError, ZELerror::BadBufferSize);
    // Cleared by hand so that the 0 checked after the three good reads does not depend on whether
    // a successful read clears an old code.
    host.LastError = 0;
    EXPECT_EQ(host.Evaluate("FILEREADCH(" + name + ")"), "a");
    EXPECT_EQ(host.Evaluate("FILEREADLN(" + name + ")"), "b") << "the CR is dropped";
    EXPECT_EQ(host.Evaluate("FILEREADLN(" + name + ")"), "last") << "a last line without its end";
    EXPECT_EQ(host.LastError, 0);
    // The line read before had no line end and was still given whole; only this further read finds
    // nothing left and sets the code.
    EXPECT_EQ(host.Evaluate("FILEREADLN(" + name + ")"), "");
    EXPECT_EQ(host.LastError, ZELerror::FileOperationFailed);
    host.LastError = 0;
    EXPECT_EQ(host.Evaluate("FILEREADCH(" + name + ", 3)"), "");
    EXPECT_EQ(host.LastError, ZELerror::FileOperationFailed);
    EXPECT_EQ(host.Evaluate("FILEREADLN(" + File("not-open") + ")"), "");
    EXPECT_EQ(host.LastError, ZELerror::FileNotOpen);
}

// An open without a mode allows reading only, so the first write is refused and the file must be
// closed and opened again with RW.
TEST_F(KavaneFiles, WritingNeedsReadWriteAndLosesNothing) {
    const std::string path = folder.WriteFile("data.txt", "keep\r\n");
    const std::string name = File("data.txt");
    host.Keyword("FILEOPEN(" + name + ")");
    host.Keyword("FILEWRITELN(" + name + ", \"x\")");
    EXPECT_EQ(host.LastError, ZELerror::FileOperationFailed);
    EXPECT_EQ(ReadWholeFile(path), "keep\r\n") << "a file opened R is unchanged";
    host.Keyword("FILECLOSE(" + name + ")");

    host.Keyword("FILEOPEN(" + name + ", \"RW\")");
    // An opened file stands at its start, so the position has to move to the end first for the new
    // text to land behind "keep".
    host.Keyword("FILEEND(" + name + ")");
    // The parameters of one call are joined without a separator. FILEWRITECH adds no line end, so
    // "ab" and the following "cd" form one line; FILEWRITELN ends its line with CR LF, and without
    // a text it writes just the line end.
    host.Keyword("FILEWRITECH(" + name + ", \"a\", \"b\")");
    host.Keyword("FILEWRITELN(" + name + ", \"c\", \"d\")");
    host.Keyword("FILEWRITELN(" + name + ")");
    EXPECT_EQ(host.LastError, 0);
    // The file is still open when it is read back through its path, so the written bytes must have
    // reached it without waiting for FILECLOSE.
    EXPECT_EQ(ReadWholeFile(path), "keep\r\nabcd\r\n\r\n");
    // Unlike FILEWRITELN, this keyword needs at least one text and reports a syntax error without
    // it.
    host.Keyword("FILEWRITECH(" + name + ")");
    EXPECT_EQ(host.LineErrors(), std::vector<std::string>{"Error processing @FILEWRITECH parameter/s"});
    host.Keyword("FILEWRITECH(" + File("not-open") + ", \"a\")");
    EXPECT_EQ(host.LastError, ZELerror::FileNotOpen);
}

// READ names no file: it works on the one that the last OPENREAD made the read file, whose name
// the engine keeps in openReadName.
TEST_F(KavaneFiles, ReadTakesTheReadFileLineByLine) {
    folder.WriteFile("in.txt", "first\r\nsecond\n");
    host.Keyword("READ(LINE)");
    EXPECT_EQ(host.LastError, ZELerror::FileNotOpen) << "no read file";
    EXPECT_EQ(host.Variable("LINE"), "") << "a new variable is created";

    host.Keyword("OPENREAD(" + File("in.txt") + ")");
    host.Keyword("READ");
    EXPECT_EQ(host.LastError, 0);
    host.Keyword("READ(LINE)");
    EXPECT_EQ(host.Variable("LINE"), "second") << "READ without a list dropped the first line";
    // Both lines are used up. The variable is emptied and does not keep "second", and the code
    // marks the end of the file.
    host.Keyword("READ(LINE)");
    EXPECT_EQ(host.LastError, ZELerror::FileOperationFailed);
    EXPECT_EQ(host.Variable("LINE"), "");

    // The read file can be closed by name like a file from FILEOPEN. After the READ that then
    // fails, the engine no longer holds its name.
    host.Keyword("FILECLOSE(" + File("in.txt") + ")");
    host.Keyword("READ(LINE)");
    EXPECT_EQ(host.LastError, ZELerror::FileNotOpen) << "the read file was closed meanwhile";
    EXPECT_TRUE(host.Engine().openReadName.IsEmpty());

    // An OPENREAD that fails leaves no read file behind.
    host.Keyword("OPENREAD(" + File("missing.txt") + ")");
    EXPECT_EQ(host.LastError, ZELerror::FileOperationFailed);
    EXPECT_TRUE(host.Engine().openReadName.IsEmpty());
    // The parameter receives the line, so it must be a variable name; a quoted text is refused,
    // and so is a second name.
    host.Keyword("READ(\"x\")");
    EXPECT_EQ(host.LineErrors(), std::vector<std::string>{"Unable to obtain valid variable name from parameter 1 of @READ"});
    host.Keyword("READ(A, B)");
    EXPECT_EQ(host.LineErrors(), std::vector<std::string>{"Error processing parameter/s for @READ"});
}

// WRITE opens, appends and closes within one line, which is why it needs no FILEOPEN and why a
// name that is already open gets in its way.
TEST_F(KavaneFiles, WriteAppendsOneLineAndClosesTheFile) {
    const std::string path = folder / "log.txt";
    // The file does not exist yet and is created. The texts "a" and 1 join to "a1"; the second
    // WRITE has no text and appends a bare line end.
    host.Keyword("WRITE(" + Q(path) + ", \"a\", 1)");
    host.Keyword("WRITE(" + Q(path) + ")");
    EXPECT_EQ(host.LastError, 0);
    EXPECT_EQ(ReadWholeFile(path), "a1\r\n\r\n");

    // While the name stays open in the table, WRITE is refused with a code and a text that names
    // the path.
    host.Keyword("FILEOPEN(" + Q(path) + ", \"RW\")");
    host.Keyword("WRITE(" + Q(path) + ", \"b\")");
    EXPECT_EQ(host.LastError, ZELerror::FileNotOpen);
    EXPECT_EQ(host.LineErrors(), std::vector<std::string>{"Unable to open file " + path + " for @WRITE"});
    // NOSUCH is no variable, so there is no text to write; the last reported text names the
    // parameter by its number, with the path counting as 1.
    host.Keyword("WRITE(" + Q(path) + ", NOSUCH)");
    EXPECT_EQ(host.LineErrors().back(), "Unable to evaluate parameter 2 of @WRITE");
    EXPECT_EQ(ReadWholeFile(path), "a1\r\n\r\n") << "nothing written";
}

TEST_F(KavaneFiles, FoldersAndNames) {
    // The path mixes the folder's own form with backslashes and names two levels that do not
    // exist. One MKDIR must make both, and the check below finds them under forward slashes.
    const std::string nested = folder.Path() + "\\made\\deeper";
    host.Keyword("MKDIR(" + Q(nested) + ")");
    EXPECT_EQ(host.LastError, 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "made/deeper"));
    host.Keyword("RMDIR(" + File("made/deeper") + ")");
    EXPECT_FALSE(std::filesystem::exists(folder / "made/deeper"));
    host.Keyword("RMDIR(" + File("made/deeper") + ")");
    EXPECT_EQ(host.LastError, ZELerror::FileOperationFailed);

    folder.WriteFile("a.txt", "A");
    folder.WriteFile("b.txt", "B");
    host.Keyword("RENAME(" + File("a.txt") + ", " + File("c.txt") + ")");
    EXPECT_EQ(host.LastError, 0);
    EXPECT_EQ(ReadWholeFile(folder / "c.txt"), "A");
    // Both files exist at this point, so the rename is refused and b.txt keeps its own text.
    host.Keyword("RENAME(" + File("c.txt") + ", " + File("b.txt") + ")");
    EXPECT_EQ(host.LastError, ZELerror::FileOperationFailed);
    EXPECT_EQ(ReadWholeFile(folder / "b.txt"), "B") << "an existing target is never overwritten";

    // The file is erased while it is open. Since a name can be open once, the FILEOPEN after it
    // would fail if ERASE had left the slot taken; RW then creates the file anew.
    host.Keyword("FILEOPEN(" + File("b.txt") + ")");
    host.Keyword("ERASE(" + File("b.txt") + ")");
    EXPECT_FALSE(std::filesystem::exists(folder / "b.txt"));
    host.Keyword("FILEOPEN(" + File("b.txt") + ", \"RW\")");
    EXPECT_EQ(host.LastError, 0) << "erasing closed the name's slot";
    host.Keyword("ERASE(" + File("missing.txt") + ")");
    EXPECT_EQ(host.LastError, 0);
    EXPECT_FALSE(host.Engine().errorFlag) << "a missing file is no error";

    // The free space depends on the machine, so the test asks only that the answer is not the
    // failure value -1.
    EXPECT_NE(host.Evaluate("DISKFREE(" + Q(folder.Path()) + ")"), "-1");
    EXPECT_EQ(host.Evaluate("DISKFREE(" + File("no/such/folder") + ")"), "-1");
    EXPECT_EQ(host.LastError, ZELerror::FileOperationFailed);
}

// These keywords have two forms with opposite rules: as a function they take no parameter and give
// the folder as the value, as a command they need one variable that receives it.
TEST_F(KavaneFiles, GetdirAndSavedirAsFunctionAndCommand) {
    // SAVEDIR answers with this host string, so the value has to be set before the script asks for
    // it.
    host.HostStrings[2] = "/sessions/7";
    // GETDIR is compared with the real working folder of the process, read here from the system.
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    EXPECT_EQ(host.Evaluate("GETDIR()"), here);
    EXPECT_EQ(host.Evaluate("SAVEDIR"), "/sessions/7");
    host.Keyword("SAVEDIR(WHERE)");
    EXPECT_EQ(host.Variable("WHERE"), "/sessions/7");
    host.Keyword("GETDIR(WHERE)");
    EXPECT_EQ(host.Variable("WHERE"), here);

    // A parameter in the function form gives no value at all, not the empty text.
    EXPECT_EQ(host.Evaluate("GETDIR(X)"), std::nullopt);
    EXPECT_EQ(host.LastError, ZELerror::KavaneParameterSyntax);
    host.Keyword("GETDIR()");
    EXPECT_EQ(host.LineErrors(), std::vector<std::string>{"One parameter required for @GETDIR"});

    // A failed CHDIR must leave the working folder as it was, which the last GETDIR confirms.
    host.Keyword("CHDIR(" + File("no-such-folder") + ")");
    EXPECT_EQ(host.LastError, ZELerror::FileOperationFailed);
    EXPECT_EQ(host.Evaluate("GETDIR()"), here);
}

TEST_F(KavaneFiles, OperatorRequests) {
    // Filling the registers first makes a leftover value show up: a request that failed to set or
    // empty what it sends would carry "stale" into the comparisons below.
    host.FillRegisters("stale");
    host.Keyword("EDITFILE(\"a.txt\", 4)");
    host.Keyword("EDITFILE(\"a.txt\")");
    host.Keyword("VIEWFILE(\"b.txt\")");
    host.Keyword("CLOSE");
    ASSERT_EQ(host.requests.size(), 4u);
    for (const auto& request : host.requests) EXPECT_EQ(request.group, 8);
    EXPECT_EQ(host.requests[0].name, "EDITFILE");
    // The number travels as an integer value in the second register. When the script leaves it
    // out, 1 is sent, as the next check shows.
    EXPECT_EQ(host.requests[0].Sent(), (Registers{"a.txt", Int(4)}));
    EXPECT_EQ(host.requests[1].Sent(), (Registers{"a.txt", Int(1)}));
    EXPECT_EQ(host.requests[2].name, "VIEWFILE");
    EXPECT_EQ(host.requests[2].Sent(), (Registers{"b.txt", Int(1)}));
    EXPECT_EQ(host.requests[3].name, "CLOSE");
    EXPECT_EQ(host.requests[3].Sent(), Registers{""});

    // From here the host refuses the request. The engine raises its error flag, but the last error
    // code stays as it was.
    host.acceptUnanswered = false;
    host.Keyword("VIEWFILE(\"b.txt\")");
    EXPECT_TRUE(host.Engine().errorFlag);
    EXPECT_EQ(host.LastError, 0) << "a refusal keeps the stored code";
}

// SELFILE sends the variable's old value out and empties the variable while it waits, so it must
// restore that value itself when the host refuses.
TEST_F(KavaneFiles, SelfileGivesTheVariableBackWhenNothingWasChosen) {
    host.SetVariable("PICK", "/start/here");
    // The answers are used in order, one for each SELFILE below: two accept and put a path in
    // register 0, the third refuses.
    host.answers = {Answer{true, 0, {{0, "/chosen.txt"}}}, Answer{true, 0, {{0, "/chosen.txt"}}},
                    Answer{false, 0, {}}};
    std::optional<std::string> during;
    // Runs while the request is under way, which is the one moment when the emptied variable can
    // be seen.
    host.onRequest = [&](ZelTestHost::Request&) { during = host.Variable("PICK"); };
    host.Keyword("SELFILE(PICK, \"Choose\")");
    EXPECT_EQ(during, "") << "the variable is empty while the dialog is open";
    // The old value still reaches the host although the variable was empty by then, so it was
    // taken before the emptying.
    EXPECT_EQ(host.requests[0].Sent(), (Registers{"/start/here", "Choose"}));
    EXPECT_EQ(host.Variable("PICK"), "/chosen.txt");
    // NEWPICK did not exist; SELFILE creates it.
    host.Keyword("SELFILE(NEWPICK)");
    EXPECT_EQ(host.Variable("NEWPICK"), "/chosen.txt");
    host.onRequest = nullptr;
    host.Keyword("SELFILE(PICK)");
    EXPECT_EQ(host.Variable("PICK"), "/chosen.txt") << "refused: the value stays";
    EXPECT_TRUE(host.Engine().errorFlag);
}

}  // namespace
