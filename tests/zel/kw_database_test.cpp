// The database keywords, run as compiled scripts against the embedded SQLite
// client on a file in a temporary folder, and against settings that name no
// loadable library at all.
#include "Zeloracle.h"
#include "ZelScriptHarness.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Fixture of these tests. Each test gets its own harness, so no database file, transcript or error
// list carries over between them. The connection table does carry over, because it belongs to the
// process, so a script that logs on has to log off again.
class DatabaseKeywords : public ::testing::Test {
protected:
    DatabaseKeywords() {
        // No installed client: the embedded one serves, found by its default name.
        host.DatabaseClient.clear();
    }

    // The source with DB standing for the database file.
    std::string Script(const std::string& body) const {
        // The slash binds tighter than the plus signs, so the file path is built first and then
        // joined into the constant. The prefix also declares h and r, which is why the bodies use
        // them undeclared. The body's own declarations follow directly, before its first
        // statement.
        return "@constant string DB = \"" + folder / "test.db" + "\"\n@integer h\n@boolean r\n" + body;
    }

    // Has to stay above the two references: members are initialised in declaration order, and both
    // references bind to parts of this object.
    ZelScriptHarness harness;
    TempFolder& folder = harness.folder;
    ZelTestHost& host = harness.host;
};

TEST_F(DatabaseKeywords, ScriptStoresAndReadsRowsAndQueueMessages) {
    // Walks one connection through its whole life. The second insert binds only :id and :name, so
    // it checks that :born keeps the value of the first run. Row 99 is rolled back and must be
    // missing from the select. The queue part puts one message for no one in particular and one
    // for B, then browses, which leaves the message in place for the later removal.
    ASSERT_TRUE(harness.RunSource(Script(R"zel(
@string buf[20]
@string name
@integer total
@integer elements
@integer lastlength
@r = sqllogin(h, "scott", "tiger", DB)
@comment("login ", h, " ", r)
@r = sqlparse(h, 0, true, "CREATE TABLE t (id INTEGER, name VARCHAR2(40), born DATE)")
@comment("create ", sqlexecute(h, 0))
@r = sqlparse(h, 1, true, "INSERT INTO t VALUES (:id, ")
@r = sqlparse(h, 1, false, ":name, :born)")
@r = sqlbindbyname(h, 1, ":id", "12")
@r = sqlbindbyname(h, 1, ":name", "abcdef")
@r = sqlbindbyname(h, 1, ":born", "2002-07-31 13:05:09")
@comment("insert ", sqlexecute(h, 1))
@r = sqlbindbyname(h, 1, ":id", "13")
@r = sqlbindbyname(h, 1, ":name", "ab")
@comment("insert ", sqlexecute(h, 1))
@r = sqlparse(h, 2, true, "INSERT INTO t VALUES (?, NULL, NULL)")
@r = sqlbindbypos(h, 2, 1, "14")
@comment("insert ", sqlexecute(h, 2))
@comment("commit ", sqlcommit(h))
@r = sqlparse(h, 2, true, "INSERT INTO t VALUES (99, 'gone', NULL)")
@r = sqlexecute(h, 2)
@comment("rollback ", sqlrollback(h))
@r = sqlparse(h, 3, true, "SELECT id, name, born FROM t ORDER BY id")
@r = sqlexecute(h, 3)
@comment("select ", r, " columns ", sqlgetfieldcount(h, 3))
@r = sqlgetfieldname(h, 3, 2, name)
@comment("column 2 ", name)
@while sqlnext(h, 3) do @begin
  @r = sqlgetfield(h, 3, 1, buf)
  @display(buf[1])
  @r = sqlgetfield(h, 3, 2, buf, total, elements, lastlength)
  @display(" [", buf[1], "] ", total, " ", elements, " ", lastlength)
  @r = sqlgetfield(h, 3, 3, buf)
  @comment(" [", buf[1], "]")
@end
@comment("past the end ", sqlnext(h, 3))
@r = sqlaqpushstring(h, true, "first ")
@r = sqlaqpushstring(h, false, "message")
@r = sqleqmessage(h, "APP", "JOBS", "TEXT_MSG", "", 0, 0, 0)
@r = sqlaqpushstring(h, true, "for B")
@r = sqleqmessage(h, "APP", "JOBS", "TEXT_MSG", "B", 0, 0, 0)
@comment("enqueued ", r)
@r = sqldqmessage(h, "APP", "JOBS", "TEXT_MSG", true, "", 0)
@r = sqlaqpopstring(h, buf, total)
@comment("browse ", r, " ", buf[1], " ", total)
@r = sqldqmessage(h, "APP", "JOBS", "TEXT_MSG", false, "B", 0)
@r = sqlaqpopstring(h, buf)
@comment("remove B ", r, " ", buf[1])
@r = sqldqmessage(h, "APP", "JOBS", "TEXT_MSG", false, "", 0)
@r = sqlaqpopstring(h, buf)
@comment("remove ", r, " ", buf[1])
@comment("empty ", sqldqmessage(h, "APP", "JOBS", "TEXT_MSG", false, "", 0))
@comment("logout ", sqllogout(h))
)zel"))) << host.transcript;
    // A row line shows the id, the name and its total length, element count and last element's
    // length, then the date. "abcdef" gives 6 1 6, while the NULL name of row 14 gives an empty
    // text and three zeros. The date bound as 2002-07-31 13:05:09 comes back as the 14 digits
    // 20020731130509. The browsed message counts 13 characters: 6 of "first " and 7 of "message",
    // joined by the second push.
    EXPECT_EQ(host.transcript,
              "login 1 TRUE\n"
              "create TRUE\n"
              "insert TRUE\n"
              "insert TRUE\n"
              "insert TRUE\n"
              "commit TRUE\n"
              "rollback TRUE\n"
              "select TRUE columns 3\n"
              "column 2 name\n"
              "12.000000 [abcdef] 6 1 6 [20020731130509]\n"
              "13.000000 [ab] 2 1 2 [20020731130509]\n"
              "14.000000 [] 0 0 0 []\n"
              "past the end FALSE\n"
              "enqueued TRUE\n"
              "browse TRUE first message 13\n"
              "remove B TRUE for B\n"
              "remove TRUE first message\n"
              "empty FALSE\n"
              "logout TRUE\n");
    // Running past the last row and dequeuing from an empty queue are ordinary FALSE answers, so
    // neither may leave a code behind.
    EXPECT_TRUE(host.ErrorCodes().empty());
}

// Numbers keep their value: "%f" whole while it fits a script string, past
// that the exponent form with the digits that tell the value apart.
TEST_F(DatabaseKeywords, NumbersKeepTheirValue) {
    // Column k is there to fix the row order, since the values themselves are what is under test.
    // The statement number 0 is used twice: a parse with true starts a new text in place of the
    // old one.
    ASSERT_TRUE(harness.RunSource(Script(R"zel(
@string buf[4]
@integer total
@r = sqllogin(h, "", "", DB)
@r = sqlparse(h, 0, true, "CREATE TABLE n (k INTEGER, v NUMBER)")
@r = sqlexecute(h, 0)
@r = sqlparse(h, 0, true, "INSERT INTO n VALUES (1, 123.25), (2, 1e56), (3, 1e248), (4, -2.5e300)")
@r = sqlexecute(h, 0)
@r = sqlparse(h, 1, true, "SELECT v FROM n ORDER BY k")
@r = sqlexecute(h, 1)
@while sqlnext(h, 1) do @begin
  @r = sqlgetfield(h, 1, 1, buf, total)
  @comment(buf[1], " ", total)
@end
@r = sqllogout(h)
)zel"))) << host.transcript;
    // 1e56 written whole takes 57 digits, the point and 6 decimals, 64 characters, and shows the
    // exact value of the nearest double. 1e248 would take 249 + 7 = 256 characters, one more than
    // the 255 of a full script string, so it turns to the exponent form.
    EXPECT_EQ(host.transcript,
              "123.250000 10\n"
              "100000000000000009190283508143378238084034459715684532224.000000 64\n"
              "1e+248 6\n"
              "-2.5e+300 9\n");
    EXPECT_TRUE(host.ErrorCodes().empty());
}

// Each failure raises its code; a failure the client reports carries the
// client's text under 100000 + its code. SQL text is never run cut short.
TEST_F(DatabaseKeywords, FailuresRaiseTheirCodes) {
    // The long text starts as an open SQL comment of 11 characters. Fifteen pieces of 250 bring it
    // to 3761, and the sixteenth would make 4011, past the limit of 4000. The statement then stays
    // refused: a short further piece fails too, and so does running it, until a parse with true
    // starts afresh.
    ASSERT_TRUE(harness.RunSource(Script("@constant string PIECE = \"" + std::string(250, 'x') + "\"\n" + R"zel(
@integer i
@integer spare
@string buf[2]
@comment("not logged on ", sqlexecute(-1, 0), " ", sqlgetfieldcount(3, 0))
@r = sqllogin(h, "u", "p", DB)
@r = sqlparse(h, 0, true, "SELECT * FROM missing_table")
@comment("bad statement ", sqlexecute(h, 0))
@comment("statement 40 ", sqlparse(h, 40, true, "SELECT 1"))
@comment("never prepared ", sqlexecute(h, 5))
@r = sqlparse(h, 6, true, "SELECT 1 /*")
@while i < 15 do @begin
  @inc(i)
  @r = sqlparse(h, 6, false, PIECE)
@end
@comment("15 pieces ", r)
@comment("16th ", sqlparse(h, 6, false, PIECE))
@comment("and on ", sqlparse(h, 6, false, "*/"))
@comment("run ", sqlexecute(h, 6))
@r = sqlparse(h, 6, true, "SELECT 2")
@comment("fresh ", r, " ", sqlexecute(h, 6))
@r = sqllogin(spare, "u", "p", "")
@comment("no file ", r, " ", spare)
@comment("logout ", sqllogout(spare))
@comment("field ", sqlgetfield(spare, 0, 1, buf))
@comment("logout ", sqllogout(h))
@comment("again ", sqllogout(h))
)zel"))) << host.transcript;
    // The failed logon still hands out connection 2, and logging that off succeeds. After that the
    // handle is as good as unknown, as the next line shows.
    EXPECT_EQ(host.transcript,
              "not logged on FALSE 0\n"
              "bad statement FALSE\n"
              "statement 40 FALSE\n"
              "never prepared FALSE\n"
              "15 pieces TRUE\n"
              "16th FALSE\n"
              "and on FALSE\n"
              "run FALSE\n"
              "fresh TRUE TRUE\n"
              "no file FALSE 2\n"
              "logout TRUE\n"
              "field FALSE\n"
              "logout TRUE\n"
              "again FALSE\n");
    // In script order: two calls on unknown connections, the missing table, statement number 40, a
    // statement without text, the sixteenth piece and the one after it, the run of the refused
    // text, the failed logon, then a field read and a logoff on closed connections. Parsing
    // against the missing table raises nothing; the execute reports it.
    EXPECT_EQ(host.ErrorCodes(), (std::vector<int32_t>{800, 800, 100001, 804, 805, 803, 803, 805, 112162, 800, 800}));
    // The client's code 1 gives message number 100001, and the text shows that code padded to five
    // digits.
    EXPECT_STREQ(host.GetMessageText(100001).c_str(), "ZEL - ORACLE: SQL-00001: no such table: missing_table");
    EXPECT_STREQ(host.GetMessageText(803).c_str(), "ZEL: SQL text longer than 4000 characters refused");
}

// Connections are process-wide, 32 at most; the 33rd logon sets the
// variable to -1 and raises 802.
TEST_F(DatabaseKeywords, ThirtyTwoConnectionsAtMost) {
    // Handles count from 1, so the last of the 32 is 32 only if no earlier test left a connection
    // open. The closing loop lowers the count for each logoff that fails, so "closed 32" means
    // that every handle was given back for the tests that follow.
    ASSERT_TRUE(harness.RunSource(Script(R"zel(
@integer handles[32]
@integer i
@integer opened
@while i < 32 do @begin
  @inc(i)
  @if sqllogin(h, "u", "p", DB) then @inc(opened)
  @handles[i] = h
@end
@r = sqllogin(h, "u", "p", DB)
@comment(opened, " then ", r, " ", h, " last ", handles[32])
@i = 0
@while i < 32 do @begin
  @inc(i)
  @if not sqllogout(handles[i]) then @dec(opened)
@end
@comment("closed ", opened)
)zel"))) << host.transcript;
    EXPECT_EQ(host.transcript, "32 then FALSE -1 last 32\nclosed 32\n");
    // The braces make a list of one code, 802, not a vector of 802 elements.
    EXPECT_EQ(host.ErrorCodes(), std::vector<int32_t>{802});
}

// A bound value stays with its statement until the statement is prepared
// again or the same placeholder bound again, whatever else runs meanwhile.
TEST_F(DatabaseKeywords, BoundValuesLiveWithTheirStatement) {
    // The placeholder is named once without its colon and once with it, and both forms must bind.
    // Statement 2 runs between the binds and the first insert to show that it leaves them alone.
    // Binding :b again replaces that one value, while :a still holds "one".
    ASSERT_TRUE(harness.RunSource(Script(R"zel(
@string buf[2]
@r = sqllogin(h, "u", "p", DB)
@r = sqlparse(h, 0, true, "CREATE TABLE v (a VARCHAR2(10), b VARCHAR2(10))")
@r = sqlexecute(h, 0)
@r = sqlparse(h, 1, true, "INSERT INTO v VALUES (:a, :b)")
@r = sqlbindbyname(h, 1, "a", "one")
@r = sqlbindbyname(h, 1, ":b", "two")
@r = sqlparse(h, 2, true, "SELECT count(*) FROM v")
@r = sqlexecute(h, 2)
@r = sqlexecute(h, 1)
@r = sqlbindbyname(h, 1, ":b", "three")
@r = sqlexecute(h, 1)
@r = sqlparse(h, 2, true, "SELECT a || '-' || b FROM v ORDER BY 1")
@r = sqlexecute(h, 2)
@while sqlnext(h, 2) do @begin
  @r = sqlgetfield(h, 2, 1, buf)
  @comment(buf[1])
@end
@r = sqlparse(h, 1, true, "INSERT INTO v VALUES (:a, 'x')")
@comment("rebind needed ", sqlexecute(h, 1))
@r = sqllogout(h)
)zel"))) << host.transcript;
    // The rows are sorted by the joined text, so "one-three" comes before "one-two" although it
    // was inserted second.
    EXPECT_EQ(host.transcript, "one-three\none-two\nrebind needed FALSE\n");
    // 100000 plus the client's own code 1008, raised because preparing statement 1 again dropped
    // the value of :a.
    EXPECT_EQ(host.ErrorCodes(), std::vector<int32_t>{101008});
}

TEST_F(DatabaseKeywords, ColumnNamesAndQueueLimits) {
    // The name variable starts as "stale" so that an untouched variable can be told from an
    // emptied one. The array push fills just the first of three elements, to see that the empty
    // ones add nothing to the message.
    ASSERT_TRUE(harness.RunSource(Script("@constant string PIECE = \"" + std::string(255, 'q') + "\"\n" + R"zel(
@string name defaultvalue = "stale"
@string text[20]
@string message[3]
@integer i
@integer total
@integer elements
@integer lastlength
@r = sqllogin(h, "u", "p", DB)
@r = sqlparse(h, 0, true, "SELECT 1 AS one, 'x' AS two")
@r = sqlexecute(h, 0)
@r = sqlgetfieldname(h, 0, 0, name)
@comment("column 0 ", r, " [", name, "]")
@r = sqlgetfieldname(h, 0, 2, name)
@comment("column 2 [", name, "]")
@r = sqlgetfieldname(h, 0, 51, name)
@comment("column 51 [", name, "]")
@r = sqlaqpushstring(h, true, PIECE)
@while i < 14 do @begin
  @inc(i)
  @r = sqlaqpushstring(h, false, PIECE)
@end
@comment("15 texts ", r, " 16th ", sqlaqpushstring(h, false, PIECE))
@r = sqleqmessage(h, "APP", "BIG", "TEXT_MSG", "", 5, 0, 0)
@r = sqldqmessage(h, "APP", "BIG", "TEXT_MSG", false, "", 0)
@r = sqlaqpopstring(h, text, total, elements, lastlength)
@comment("popped ", r, " ", total, " ", elements, " ", lastlength)
@message[1] = "from an array"
@r = sqlaqpushstrarr(h, message)
@r = sqleqmessage(h, "APP", "BIG", "TEXT_MSG", "", 0, 0, 0)
@r = sqldqmessage(h, "APP", "BIG", "TEXT_MSG", false, "", 0)
@r = sqlaqpopstring(h, text, total)
@comment("array ", r, " ", text[1], " ", total)
@r = sqllogout(h)
)zel"))) << host.transcript;
    // Fifteen texts of 255 make 3825 characters, and a sixteenth would make 4080 and is refused.
    // The fifteen already pushed stay usable: the message is popped back as 15 elements with 255
    // in the last.
    EXPECT_EQ(host.transcript,
              "column 0 TRUE []\n"
              "column 2 [two]\n"
              "column 51 []\n"
              "15 texts TRUE 16th FALSE\n"
              "popped TRUE 3825 15 255\n"
              "array TRUE from an array 13\n");
    // The refused sixteenth push reports by its result alone, unlike the overlong SQL text, which
    // raises 803. Column numbers 0 and 51 raise nothing either.
    EXPECT_TRUE(host.ErrorCodes().empty());
}

// With neither the client library nor the embedded one loadable, every
// keyword reports 801 and pushes its failure.
TEST_F(DatabaseKeywords, WithoutAnyClientEveryKeywordReports801) {
    // Both names have to lead nowhere, because a missing client alone falls back to the embedded
    // one. The folder "missing" is not created here, so the second path cannot be loaded.
    host.DatabaseClient = "libqorvane-no-such-client.so";
    host.DatabaseEmbedded = (folder / "missing/libzelsqlite.so");
    ASSERT_TRUE(harness.RunSource(Script(R"zel(
@string buf[2]
@string name
@r = sqllogin(h, "u", "p", DB)
@comment(r, " ", h)
@r = sqllogout(1)
@r = sqlparse(1, 0, true, "SELECT 1")
@r = sqlbindbyname(1, 0, ":a", "1")
@r = sqlbindbypos(1, 0, 1, "1")
@r = sqlexecute(1, 0)
@r = sqlnext(1, 0)
@r = sqlgetfield(1, 0, 1, buf)
@r = sqlgetfieldname(1, 0, 1, name)
@comment(sqlgetfieldcount(1, 0))
@r = sqlcommit(1)
@r = sqlrollback(1)
@r = sqlaqpushstring(1, true, "x")
@r = sqlaqpushstrarr(1, buf)
@r = sqleqmessage(1, "s", "q", "t", "", 0, 0, 0)
@r = sqldqmessage(1, "s", "q", "t", false, "", 0)
@comment(sqlaqpopstring(1, buf))
)zel"))) << host.transcript;
    // The logon leaves h at 0, not at the -1 of a full connection table.
    EXPECT_EQ(host.transcript, "FALSE 0\n0\nFALSE\n");
    // The parentheses make 17 copies of 801, one for each keyword called above; a keyword added to
    // the script needs the count raised. Connection 1 is not logged on, yet the code is not 800:
    // the missing library is noticed before the handle is looked at.
    EXPECT_EQ(host.ErrorCodes(), std::vector<int32_t>(17, 801));
    EXPECT_STREQ(host.GetMessageText(801).c_str(), "ZEL: Could not locate OCI library on this workstation");
}

// Without the named client library the embedded one serves.
TEST_F(DatabaseKeywords, MissingClientFallsBackToTheEmbeddedOne) {
    // The embedded name keeps its default here, which is the one difference from the case where
    // nothing can be loaded.
    host.DatabaseClient = "libqorvane-no-such-client.so";
    ASSERT_TRUE(harness.RunSource(Script(R"zel(
@r = sqllogin(h, "u", "p", DB)
@comment(r, " ", sqllogout(h))
)zel"))) << host.transcript;
    EXPECT_EQ(host.transcript, "TRUE TRUE\n");
}

// Engines on several threads share the connection table: each logs on,
// writes its rows and logs off, and every row arrives.
TEST_F(DatabaseKeywords, EnginesOnSeveralThreadsShareTheConnections) {
    {
        // A harness of its own, gone before the workers start. Script still names the fixture's
        // folder, so this harness, the workers and the final check all open the same file. The
        // commit makes the table visible to the other connections.
        ZelScriptHarness setup;
        setup.host.DatabaseClient.clear();
        ASSERT_TRUE(setup.RunSource(Script(R"zel(
@r = sqllogin(h, "u", "p", DB)
@r = sqlparse(h, 0, true, "CREATE TABLE w (worker INTEGER, n INTEGER)")
@r = sqlexecute(h, 0)
@r = sqlcommit(h)
@r = sqllogout(h)
)zel"), "setup.zls"));
    }
    constexpr int Workers = 4;
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes its own element and the vector never
    // moves under them; no lock is needed.
    std::vector<std::string> transcripts(Workers);
    for (int w = 0; w < Workers; ++w) {
        // The worker number is captured by value, since the loop changes it while the threads run.
        // The rest is captured by reference and outlives the threads because they are joined
        // below.
        threads.emplace_back([&, w] {
            ZelScriptHarness worker;
            worker.host.DatabaseClient.clear();
            // The result is not checked here; a failed run shows up as a transcript other than "20
            // TRUE". A row counts as stored when both its insert and its own commit succeed.
            worker.RunSource(Script("@constant string WORKER = \"" + std::to_string(w) + "\"\n" + R"zel(
@integer i
@integer stored
@r = sqllogin(h, "u", "p", DB)
@r = sqlparse(h, 0, true, "INSERT INTO w VALUES (:w, :n)")
@while i < 20 do @begin
  @inc(i)
  @r = sqlbindbyname(h, 0, ":w", WORKER)
  @r = sqlbindbyname(h, 0, ":n", str(i))
  @if sqlexecute(h, 0) and sqlcommit(h) then @inc(stored)
@end
@comment(stored, " ", sqllogout(h))
)zel"),
                             "worker" + std::to_string(w) + ".zls");
            transcripts[size_t(w)] = worker.Transcript();
        });
    }
    // Joining comes first, so that the transcripts are complete before they are read.
    for (std::thread& t : threads) t.join();
    for (const std::string& transcript : transcripts) EXPECT_EQ(transcript, "20 TRUE\n");
    ASSERT_TRUE(harness.RunSource(Script(R"zel(
@string buf[2]
@r = sqllogin(h, "u", "p", DB)
@r = sqlparse(h, 0, true, "SELECT count(*), count(DISTINCT worker) FROM w")
@r = sqlexecute(h, 0)
@r = sqlnext(h, 0)
@r = sqlgetfield(h, 0, 1, buf)
@display(buf[1], " ")
@r = sqlgetfield(h, 0, 2, buf)
@comment(buf[1], " ", sqllogout(h))
)zel"))) << host.transcript;
    // 4 workers with 20 rows each give 80 rows and 4 distinct worker numbers, printed with six
    // decimals like other numeric fields.
    EXPECT_EQ(host.transcript, "80.000000 4.000000 TRUE\n");
}

}  // namespace
