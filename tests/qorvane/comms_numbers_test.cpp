// The communications program's source writes the bus's numbers as plain
// integers; they must be the catalogue's. Read from its .lib files: every
// number it posts to the window is a MAIN number the catalogue lets it post,
// every request code its dispatcher serves is a COMM code, the handler of a
// request that has a completion posts that completion, the unasked reply
// report (116) is posted, and the numbers it names as constants are the
// catalogue's.
#include "bus/ITmessage.h"
#include "bus/MessageCatalogue.h"
#include "bus/RequestTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace M = msg::Main;
namespace C = msg::Comm;

struct Source {
    // Routine name -> body (the text up to the next routine).
    std::map<std::string, std::string> routines;
    // Constant name -> value.
    std::map<std::string, long> constants;
    std::string all;
};

Source ReadSource() {
    const char* root = std::getenv("QORVANE_TEST_SOURCE_DIR");
    const std::filesystem::path folder = std::filesystem::path(root != nullptr ? root : ".") / "qorvane" / "comms";
    Source source;
    const std::regex routine(R"(^@(?:procedure|function\s+\w+)\s+(\w+)\s*\()", std::regex::icase);
    const std::regex constant(R"(^@constant\s+integer\s+(\w+)\s*=\s*(-?\d+))", std::regex::icase);
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".lib" && extension != ".zls") continue;
        std::ifstream in(entry.path());
        std::string line, current;
        while (std::getline(in, line)) {
            source.all += line + "\n";
            std::smatch m;
            if (std::regex_search(line, m, routine)) current = m[1];
            if (std::regex_search(line, m, constant)) source.constants[m[1]] = std::stol(m[2]);
            if (!current.empty()) source.routines[current] += line + "\n";
        }
    }
    return source;
}

// The literal numbers passed as argument `position` (0-based) of the calls
// of `routine` in the text.
std::set<long> LiteralArguments(const std::string& text, const std::string& routine, int position) {
    std::string pattern = "\\b" + routine + "\\s*\\(";
    for (int i = 0; i < position; ++i) pattern += "[^,()]*,";
    pattern += "\\s*(-?\\d+)\\s*[,)]";
    std::set<long> found;
    const std::regex call(pattern, std::regex::icase);
    for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) found.insert(std::stol((*it)[1]));
    return found;
}

// The numbers a text posts to the window, and those of them it posts as
// completions.
std::set<long> Posted(const std::string& text) {
    std::set<long> posted;
    for (const char* routine : {"msgcreate", "posttext", "postnumber", "postnotice1", "complete", "completenumber"})
        for (long number : LiteralArguments(text, routine, 0)) posted.insert(number);
    for (long number : LiteralArguments(text, "completefor", 1)) posted.insert(number);
    // A handler that serves two codes chooses its completion first.
    const std::regex chosen(R"(@completion\s*=\s*(\d+))", std::regex::icase);
    for (std::sregex_iterator it(text.begin(), text.end(), chosen), end; it != end; ++it) posted.insert(std::stol((*it)[1]));
    return posted;
}

// What a routine posts, with everything the routines it calls post.
std::set<long> PostedBy(const Source& source, const std::string& name, std::set<std::string>& visited) {
    std::set<long> posted;
    const auto routine = source.routines.find(name);
    if (routine == source.routines.end() || !visited.insert(name).second) return posted;
    posted = Posted(routine->second);
    const std::regex call(R"(\b(\w+)\s*\()");
    for (std::sregex_iterator it(routine->second.begin(), routine->second.end(), call), end; it != end; ++it) {
        const std::set<long> more = PostedBy(source, (*it)[1], visited);
        posted.insert(more.begin(), more.end());
    }
    return posted;
}

// The notices the program may post at any time (beside the completions).
const std::set<long> kNotices = {M::DebugLine,       M::TerminalOutput,    M::HistoryCommand,   M::ModeNotice,
                                 M::StatusText,      M::PrintoutText,      M::RunEventScript,   M::TextEventEntry,
                                 M::TerminalRequest, M::TimeEventEntry,    M::DestinationNotice, M::HeaderAndExchange,
                                 M::CommsReady,      M::ScriptDialogBox,   M::CommsVersion,     M::AddAppMessage,
                                 M::StopUserScript,  M::SaveRestoreFocus,  M::ModeList,         M::TerminalMark,
                                 M::OptionValue};

// Every code the program reads from COMM.
const std::set<long> kCommCodes = {
    C::SendBytes,  C::Connect,     C::Disconnect,     C::Logon,         C::Logoff,       C::TerminalSize,
    C::HostCommand, C::AutoLogon,  C::Mode,           C::KeyTimeout,    C::Shutdown,     C::Send,
    C::SendWaitFor, C::Funbusy,    C::Ordered,        C::Paramiss,      C::Report,       C::SetReply,
    C::GetPassword, C::SetPassword, C::GetUsername,   C::SetUsername,   C::WaitFor,      C::TextEvSet,
    C::EvDelete,   C::UserScriptEnded, C::CloseLog,   C::GetEventLog,   C::EvSetPri,     C::TimeEvSet,
    C::GetSched,   C::EvLoaded,    C::Reset,          C::HostCmdTimeout, C::Break,       C::Startup,
    C::Cntrld,     C::PatternLevel, C::EscKey,        C::NoUserScript,  C::ConnectionMenu, C::Options,
    C::CancelRequest, C::EventStarted, C::DataArrived, C::ConnectionDropped};

TEST(CommsNumbers, EveryNumberPostedToTheWindowIsTheCatalogues) {
    const Source source = ReadSource();
    ASSERT_FALSE(source.routines.empty()) << "the communications program's source was not found";
    const std::set<long> posted = Posted(source.all);
    ASSERT_FALSE(posted.empty());
    for (long number : posted) {
        EXPECT_TRUE(kNotices.count(number) != 0 || msg::IsCompletion(int32_t(number)))
            << number << " is no MAIN number the communications program posts";
    }
    // WAITREPLY is answered by the report that a SEND's reply is complete.
    EXPECT_EQ(posted.count(M::ReplyComplete), 1u) << "the reply to a SEND is never reported complete";
}

TEST(CommsNumbers, EveryServedRequestIsACommCodeAndPostsItsCompletion) {
    const Source source = ReadSource();
    const auto serve = source.routines.find("serve");
    ASSERT_NE(serve, source.routines.end());
    // The code, the handler and the handler's arguments (the completion
    // number may be one of them).
    const std::regex dispatch(R"(@if\s+code\s*=\s*(\d+)\s+then\s+@(?:call\s+)?(\w+)\s*\(([^\n]*))", std::regex::icase);
    const std::regex literal(R"((?:^|[(,\s])(\d+)\s*[,)])");
    int served = 0;
    for (std::sregex_iterator it(serve->second.begin(), serve->second.end(), dispatch), end; it != end; ++it) {
        const long code = std::stol((*it)[1]);
        const std::string handler = (*it)[2];
        SCOPED_TRACE("COMM " + std::to_string(code) + " served by " + handler);
        ++served;
        EXPECT_EQ(kCommCodes.count(code), 1u) << "no COMM code of the catalogue";
        std::set<std::string> visited;
        std::set<long> posted = PostedBy(source, handler, visited);
        const std::string arguments = (*it)[3];
        for (std::sregex_iterator a(arguments.begin(), arguments.end(), literal), none; a != none; ++a)
            posted.insert(std::stol((*a)[1]));
        for (const msg::Request& request : msg::Requests()) {
            if (request.commCode != code || request.completion == 0) continue;
            EXPECT_EQ(posted.count(request.completion), 1u)
                << "its completion " << request.completion << " (for MAIN " << request.number << ") is never posted";
        }
    }
    EXPECT_GT(served, 20);
    for (const std::string routine : {"takecontrol", "awaitpeer", "askoperator", "takecancels"}) {
        ASSERT_NE(source.routines.find(routine), source.routines.end()) << routine;
        for (long code : LiteralArguments(source.routines.at(routine), "msgnextoftype", 0))
            EXPECT_EQ(kCommCodes.count(code), 1u) << routine << " takes " << code << ", no COMM code";
    }
}

TEST(CommsNumbers, NamedNumbersAreTheCatalogues) {
    const Source source = ReadSource();
    const std::map<std::string, long> expected = {
        {"MAINQ", msg::MainQueue},
        {"JOBATTR", ITmessage::kJobAttribute + 1},  // the message keywords count attributes from 1
        {"DATAARRIVED", C::DataArrived},
        {"CONNECTIONDROPPED", C::ConnectionDropped},
        {"CANCELREQUEST", C::CancelRequest},
        {"ERRCANCELLED", msg::kErrorCancelled},
    };
    for (const auto& [name, value] : expected) {
        const auto found = source.constants.find(name);
        ASSERT_NE(found, source.constants.end()) << name;
        EXPECT_EQ(found->second, value) << name;
    }
    // The program's own answer code for the window's dialog box must not be
    // taken for a request.
    ASSERT_NE(source.constants.find("OPERATORANSWER"), source.constants.end());
    EXPECT_EQ(kCommCodes.count(source.constants.at("OPERATORANSWER")), 0u);
}

}  // namespace
