// The connection commands of the window's Actions menu as the
// communications program serves them: a connect without a destination and a
// log-on without credentials ask the operator through the window's dialog
// box (answered here as the window answers it), the Reconnect list's
// request sets the mode and connects, and a reset closes the connection.
#include "CommsRig.h"
#include "SimElementServer.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Seen = MainStandIn::Seen;

constexpr int32_t kCancelledByOperator = 1110;
constexpr int32_t kNoSuchMode = 1107;

// The n-th (1-based) message of the number, once it has arrived.
std::optional<Seen> WaitForNth(MainStandIn& main, int32_t type, int32_t n) {
    if (!main.WaitForCount(type, n, CommsRig::kWaitMs)) return std::nullopt;
    int32_t seen = 0;
    for (const Seen& message : main.Messages())
        if (message.type == type && ++seen == n) return message;
    return std::nullopt;
}

// Answers the dialog box request as the window does when it closes: the
// result word and the fields, under the reply type its layout names.
void AnswerBox(MainStandIn& main, const Seen& box, const std::string& word, const std::vector<std::string>& fields) {
    std::vector<std::string> cells{word};
    cells.insert(cells.end(), fields.begin(), fields.end());
    main.PostToComm(std::stoi(box.cells[0].substr(0, box.cells[0].find('^'))), cells);
}

// The layout's field prompts (fields 6 to 9 of the "^" list).
std::vector<std::string> FieldPrompts(const Seen& box) {
    std::vector<std::string> parts;
    std::string layout = box.cells[0];
    for (size_t at; (at = layout.find('^')) != std::string::npos; layout.erase(0, at + 1)) parts.push_back(layout.substr(0, at));
    parts.push_back(layout);
    parts.resize(9);
    return {parts.begin() + 5, parts.end()};
}

bool LastDestinationNoticeSaysConnected(MainStandIn& main, bool connected) {
    return main.WaitForMessages(
        [connected](const std::vector<Seen>& seen) {
            for (auto s = seen.rbegin(); s != seen.rend(); ++s)
                if (s->type == msg::Main::DestinationNotice) return (s->Int(1) != 0) == connected;
            return false;
        },
        CommsRig::kWaitMs);
}

}  // namespace

// Connect from the menu: the operator is asked for the destination (the
// last one offered the next time), the completion names destination and
// mode; a cancelled box fails the connect without touching the element.
// Log on from the menu in the exchange mode asks for user and password.
TEST(CommsConnectionCommands, ConnectAndLogonAskTheOperatorForWhatTheyLack) {
    SimElementServer element;
    CommsRig rig;
    ASSERT_TRUE(rig.Start());
    MainStandIn& main = rig.main;
    ASSERT_TRUE(main.Request(msg::Main::KwMode, {"MML"}).ok);

    main.PostToComm(msg::Comm::Connect);
    std::optional<Seen> box = WaitForNth(main, msg::Main::ScriptDialogBox, 1);
    ASSERT_TRUE(box);
    EXPECT_EQ(FieldPrompts(*box)[0], "Destination");
    EXPECT_EQ(box->cells[1], "");  // nothing to offer yet
    AnswerBox(main, *box, "OK", {element.Address()});
    std::optional<Seen> done = WaitForNth(main, msg::Main::ConnectDone, 1);
    ASSERT_TRUE(done);
    EXPECT_NE(done->Int(msg::kResultCell), 0);
    EXPECT_EQ(done->cells[msg::kFirstResultCell], element.Address());
    EXPECT_EQ(done->cells[msg::kSecondResultCell], "MML");

    main.PostToComm(msg::Comm::Logon);
    box = WaitForNth(main, msg::Main::ScriptDialogBox, 2);
    ASSERT_TRUE(box);
    EXPECT_EQ(FieldPrompts(*box)[0], "User");
    EXPECT_EQ(FieldPrompts(*box)[1], "*Password");  // typed hidden
    AnswerBox(main, *box, "OK", {"system", "SYSTEM"});
    done = WaitForNth(main, msg::Main::LogonDone, 1);
    ASSERT_TRUE(done);
    EXPECT_NE(done->Int(msg::kResultCell), 0) << main.Terminal();

    main.PostToComm(msg::Comm::Disconnect);
    ASSERT_TRUE(WaitForNth(main, msg::Main::DisconnectDone, 1));
    main.PostToComm(msg::Comm::Connect);
    box = WaitForNth(main, msg::Main::ScriptDialogBox, 3);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->cells[1], element.Address());  // the last destination, offered
    AnswerBox(main, *box, "CANCEL", {element.Address()});
    done = WaitForNth(main, msg::Main::ConnectDone, 2);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->Int(msg::kResultCell), 0);
    EXPECT_EQ(done->Int(msg::kErrorCell), kCancelledByOperator);
    EXPECT_TRUE(LastDestinationNoticeSaysConnected(main, false));

    // The end request is seen while the program waits for the operator.
    main.PostToComm(msg::Comm::Connect);
    ASSERT_TRUE(WaitForNth(main, msg::Main::ScriptDialogBox, 4));
    EXPECT_TRUE(rig.Stop(5000));
}

// The Reconnect list's request: the mode is set (and announced) before the
// destination is connected; a mode the program does not know connects
// nothing. A reset then closes the connection.
TEST(CommsConnectionCommands, ReconnectSetsTheModeThenConnectsAndResetDisconnects) {
    SimElementServer element;
    CommsRig rig;
    ASSERT_TRUE(rig.Start());
    MainStandIn& main = rig.main;
    main.Forget();

    main.PostToComm(msg::Comm::ConnectionMenu, {"NOSUCHMODE", element.Address()});
    std::optional<Seen> done = WaitForNth(main, msg::Main::ConnectDone, 1);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->Int(msg::kResultCell), 0);
    EXPECT_EQ(done->Int(msg::kErrorCell), kNoSuchMode);
    EXPECT_EQ(main.Count(msg::Main::ModeSet), 0);

    main.PostToComm(msg::Comm::ConnectionMenu, {"MML", element.Address()});
    done = WaitForNth(main, msg::Main::ConnectDone, 2);
    ASSERT_TRUE(done);
    EXPECT_NE(done->Int(msg::kResultCell), 0);
    EXPECT_EQ(done->cells[msg::kFirstResultCell], element.Address());
    EXPECT_EQ(done->cells[msg::kSecondResultCell], "MML");
    std::optional<Seen> mode = WaitForNth(main, msg::Main::ModeSet, 1);
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->cells[msg::kFirstResultCell], "MML");
    EXPECT_NE(mode->Int(msg::kSecondResultCell), 0);  // the exchange mode wants capitals
    // The mode is in force for what follows.
    ASSERT_TRUE(main.Request(msg::Main::KwLogon, {"SYSTEM", "SYSTEM"}).ok) << main.Terminal();

    main.PostToComm(msg::Comm::Reset);
    EXPECT_TRUE(LastDestinationNoticeSaysConnected(main, false));
    EXPECT_FALSE(main.Request(msg::Main::KwHostcmd, {"CACLP"}).ok);
    EXPECT_TRUE(rig.Stop());
}
