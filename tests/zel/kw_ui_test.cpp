// The script UI keywords against a recording host: every request is logged
// with its group, name, count and registers (and, for FORM and DIALOG, the
// field table read through the address in register 2, as the application
// reads it), and answered from the test's script of answers.
#include "zel_codes.h"
#include "kw_ui_program.h"

#include "PointerCell.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

namespace {

using namespace kwui;

using Request = ZelTestHost::Request;

// What FORM and DIALOG hand the application: the field table behind the
// address in register 2, read as the application reads it.
std::vector<std::string> FieldTable(const Request& request) {
    // Any other request gives an empty table, so the fixture can call this for every request and
    // still keep one entry for each.
    const bool form = request.name == "FORM", dialog = request.name == "DIALOG";
    if (!form && !dialog) return {};
    // Register 2 carries the bytes of a pointer, not the table itself, so the cells have to be
    // read from the engine's memory. Bytes copies each one into a string of the test's own, which
    // can still be compared after the run.
    const auto* table = static_cast<const ZELstring*>(platform::ReadPointerCell(request.registers[2].data()));
    // Register 1 is the number of fields, not of cells. A FORM field takes six cells and a DIALOG
    // field two more for its flags, so two fields make 12 or 16 cells.
    const int32_t cells = request.integers[1] * (dialog ? 8 : 6);
    std::vector<std::string> texts;
    for (int32_t i = 0; i < cells; ++i) texts.push_back(Bytes(table[i]));
    return texts;
}

// Base of the fixtures here. A test appends keyword calls to program, queues host.answers in the
// order the requests will come, calls Run, and then checks the logged requests, the script's
// variables and the stack depth. A depth of 0 shows that the keyword popped all its arguments.
class ZELrtengScriptUi : public ::testing::Test {
protected:
    // A failed ASSERT returns from this helper only, so the test body goes on after it; that is
    // why the tests assert the number of requests before they index them.
    void Run(Program& program) {
        ASSERT_TRUE(program.Load(host, folder));
        host.Run(1);
    }
    ZELrteng& Vm() { return host.Vm(); }
    int32_t Depth() { return Vm().valueStack->depth(); }

    // The registers start out holding "stale", so one that a keyword counts but does not write
    // shows up in Sent(). Running on after errors lets a test check what a keyword stores once it
    // has raised its code.
    ZELrtengScriptUi() {
        host.goOnAfterErrors = true;
        host.acceptUnanswered = true;
        host.FillRegisters("stale");
        // Runs while the request is being made, when the address in register 2 is valid. One entry
        // is pushed for each request, so tables[i] belongs to host.requests[i].
        host.onRequest = [this](const Request& request) { tables.push_back(FieldTable(request)); };
    }

    TempFolder folder;
    // The fewest registers a host has, so that menus meet the limit.
    ZelTestHost host{ZEL::MinRegisters};
    // The field table of each request (empty but for FORM and DIALOG).
    std::vector<std::vector<std::string>> tables;
    Program program;
};

// ---------------------------------------------------------------- function keys

TEST_F(ZELrtengScriptUi, FunkeySendsWhatWasGivenAndEmptiesTheRest) {
    // One, three and four arguments are given in turn. The request has four registers in each
    // case, and those without an argument must be sent as empty strings.
    program.Call(OP_FUNKEY, {I(3)}, true);
    program.Call(OP_FUNKEY, {I(4), S("HOSTCMD"), S("ALLIP;")}, true);
    program.Call(OP_FUNKEY, {I(5), S("RUN"), S("a.zls"), S("start a")}, true);
    // An answer lists whether the application accepts, its error code, and the registers it writes
    // by index. The first two are plain acceptances; the third refuses with 42, the only code that
    // may be raised.
    host.answers = {{}, {}, {false, 42, {}}};
    Run(program);

    ASSERT_EQ(host.requests.size(), 3u);
    const std::vector<std::vector<std::string>> sent = {
        {IntBytes(3), "", "", ""},
        {IntBytes(4), "HOSTCMD", "ALLIP;", ""},
        {IntBytes(5), "RUN", "a.zls", "start a"},
    };
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(host.requests[i].group, ZELgroup::Terminal);
        EXPECT_EQ(host.requests[i].name, "FUNKEY");
        EXPECT_EQ(host.requests[i].count, 4);
        EXPECT_EQ(host.requests[i].Sent(), sent[i]) << "request " << i;
    }
    EXPECT_EQ(host.ErrorCodes(), std::vector<int32_t>{42}) << "a refusal raises the application's code";
    EXPECT_EQ(Depth(), 0);
}

// ---------------------------------------------------------------- menus

TEST_F(ZELrtengScriptUi, MenuSendsItsItemsAndStoresTheChoice) {
    // 99 is neither of the expected results, so the 0 of the cancelled menu can only come from a
    // store.
    const int32_t choice = program.IntVar(99);
    const int32_t second = program.IntVar(99);
    // The variable's reference stays with the engine and is not sent. The item count is put in
    // before the items, so four items give 3 + 4 = 7 registers.
    program.Call(OP_MENU, {Ref(choice), I(30), S("Pick"), S("a"), S("b"), S("c"), S("d")}, true);
    program.Call(OP_MENU, {Ref(second), I(0), S("Again"), S("x")}, true);
    // The second answer is accepted but chooses 0, which is how a cancelled menu comes back. The
    // error is therefore raised by the keyword, as the answer's own code is 0.
    host.answers = {{true, 0, {{0, IntBytes(3)}}}, {true, 0, {{0, IntBytes(0)}}}};
    Run(program);

    ASSERT_EQ(host.requests.size(), 2u);
    EXPECT_EQ(host.requests[0].count, 7);
    EXPECT_EQ(host.requests[0].Sent(),
              (std::vector<std::string>{IntBytes(30), "Pick", IntBytes(4), "a", "b", "c", "d"}));
    EXPECT_EQ(IntAt(Vm(), choice), 3);
    EXPECT_EQ(IntAt(Vm(), second), 0) << "a cancelled menu stores 0";
    EXPECT_EQ(host.ErrorCodes(), std::vector<int32_t>{ZELerror::MenuCancelled});
    EXPECT_EQ(Depth(), 0);
}

TEST_F(ZELrtengScriptUi, RefusedMenuStoresZeroAndRaises511) {
    const int32_t choice = program.IntVar(7);
    program.Call(OP_MENU, {Ref(choice), I(0), S("t"), S("a")}, true);
    // The refusal comes with a choice of 2 and a code of 33. Neither may reach the script: the
    // variable gets 0 and the error is MenuCancelled, whatever the application's code was.
    host.answers = {{false, 33, {{0, IntBytes(2)}}}};
    Run(program);
    EXPECT_EQ(IntAt(Vm(), choice), 0);
    EXPECT_EQ(host.ErrorCodes(), std::vector<int32_t>{ZELerror::MenuCancelled});
}

TEST_F(ZELrtengScriptUi, MenuKeepsAsManyItemsAsThereAreRegisters) {
    const int32_t choice = program.IntVar();
    std::vector<Arg> args = {Ref(choice), I(0), S("t")};
    // Twelve items and the three leading registers would need 15, more than this host has. The
    // items that do not fit are dropped, and the count in register 2 must be the reduced one.
    for (int i = 1; i <= 12; ++i) args.push_back(S("item" + std::to_string(i)));
    program.Call(OP_MENU, args, true);
    host.answers = {{true, 0, {{0, IntBytes(1)}}}};
    Run(program);

    ASSERT_EQ(host.requests.size(), 1u);
    const int32_t room = host.RegisterCount - 3;
    EXPECT_EQ(host.requests[0].count, host.RegisterCount);
    EXPECT_EQ(host.requests[0].registers[2], IntBytes(room));
    EXPECT_EQ(host.requests[0].registers.back(), "item" + std::to_string(room));
    EXPECT_EQ(Depth(), 0) << "every item is popped";
}

TEST_F(ZELrtengScriptUi, MenuArrayStopsAtAMissingElement) {
    const int32_t choice = program.IntVar();
    const int32_t items = program.a.Array(ZELarray::StringElementSize, {1, 2});
    for (int32_t i = 0; i < 2; ++i) {
        ZELstring value(i == 0 ? "first" : "second");
        // The element's bytes are written straight into the program's data, behind the array's
        // head, so the script finds the array filled without running any assignment.
        std::memcpy(program.a.DataAt(items + ZELarray::HeadSize + i * ZELarray::StringElementSize), &value,
                    sizeof value);
    }
    // Three items are asked for but the array holds two. The request keeps its 3 + 3 = 6
    // registers, with the item count corrected to 2 and the last register emptied. The error is
    // raised, yet the menu is still shown and its choice stored.
    program.Call(OP_MENUARRAY, {Ref(choice), I(10), S("Menu"), I(3), Ref(items)});
    host.answers = {{true, 0, {{0, IntBytes(2)}}}};
    Run(program);

    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.requests[0].name, "MENUARRAY");
    EXPECT_EQ(host.requests[0].count, 6);
    EXPECT_EQ(host.requests[0].Sent(),
              (std::vector<std::string>{IntBytes(10), "Menu", IntBytes(2), "first", "second", ""}))
        << "the menu offers the elements before the missing one, and no stale text";
    EXPECT_EQ(IntAt(Vm(), choice), 2);
    EXPECT_EQ(host.ErrorCodes(), std::vector<int32_t>{ZELerror::TooManyMenuItems});
    EXPECT_EQ(Depth(), 0);
}

// ---------------------------------------------------------------- forms and dialogs

class ZELrtengForm : public ZELrtengScriptUi {
protected:
    // FORM (3, 4, 10, number, "Number") and (5, 6, width, name, "Name").
    void TwoFields(int32_t secondWidth = 20) {
        number = program.IntVar(5);
        name = program.StrVar("old");
        program.Call(OP_FORM, {I(3), I(4), I(10), Var(number, 0), S("Number"), I(5), I(6), I(secondWidth),
                               Var(name, 2), S("Name")},
                     true);
    }
    void CancelThenAnswer(bool applicationRewinds);

    // Each field's variable becomes two cells, its type tag and its present value: 0 and 5 for
    // number, 2 and "old" for name. The other cells are the arguments as given, so five arguments
    // make six cells.
    const std::vector<std::string> kTwoFieldTable = {
        IntBytes(3), IntBytes(4), IntBytes(10), IntBytes(0), IntBytes(5), "Number",
        IntBytes(5), IntBytes(6), IntBytes(20), IntBytes(2), "old",       "Name",
    };
    // Where the two variables lie in the script's data, as IntAt and StrAt take it; set by
    // TwoFields, which has to come first.
    int32_t number = 0, name = 0;
};

TEST_F(ZELrtengForm, TableReachesTheHostAndAnswersLandByType) {
    TwoFields();
    // Register 0 says whether the form was cancelled, 0 meaning it was not, and the fields'
    // answers follow from register 1 in the order of the table. Register 2, which carried the
    // table's address in the request, thus returns the second field's text.
    host.answers = {{true, 0, {{0, IntBytes(0)}, {1, IntBytes(77)}, {2, std::string("new")}}}};
    Run(program);

    ASSERT_EQ(host.requests.size(), 1u);
    const Request& request = host.requests[0];
    EXPECT_EQ(request.group, ZELgroup::Terminal);
    EXPECT_EQ(request.name, "FORM");
    EXPECT_EQ(request.count, 3);
    EXPECT_EQ(request.registers[0], IntBytes(-1)) << "upper-case input is on";
    EXPECT_EQ(request.registers[1], IntBytes(2));
    EXPECT_EQ(request.registers[2].size(), platform::kPointerCellSize);
    EXPECT_EQ(tables[0], kTwoFieldTable);
    EXPECT_EQ(IntAt(Vm(), number), 77);
    EXPECT_EQ(StrAt(Vm(), name), "new");
    EXPECT_TRUE(host.runtimeErrors.empty());
    EXPECT_EQ(Depth(), 0);
}

// The application leaves the register of a hidden field untouched; here
// register 2 still holds the table's address from the request.
TEST_F(ZELrtengForm, HiddenFieldKeepsItsValue) {
    // A width of 0 hides the second field. If its register were read all the same, the bytes of
    // the address would end up in name.
    TwoFields(0);
    host.answers = {{true, 0, {{0, IntBytes(0)}, {1, IntBytes(8)}}}};
    Run(program);
    EXPECT_EQ(IntAt(Vm(), number), 8);
    EXPECT_EQ(StrAt(Vm(), name), "old");
}

TEST_F(ZELrtengForm, RefusedFormChangesNoVariable) {
    TwoFields();
    // The registers hold usable values, but a refusal must keep them from being stored. Unlike a
    // menu, a form raises the application's own code.
    host.answers = {{false, 1234, {{1, IntBytes(77)}, {2, std::string("new")}}}};
    Run(program);
    EXPECT_EQ(IntAt(Vm(), number), 5);
    EXPECT_EQ(StrAt(Vm(), name), "old");
    EXPECT_EQ(host.ErrorCodes(), std::vector<int32_t>{1234});
    EXPECT_EQ(Depth(), 0);
}

// Cancelled, the form halts on its own instruction with its arguments back
// on the stack (ten words and the count, two of them a variable's offset and
// tag); resuming asks again.
void ZELrtengForm::CancelThenAnswer(bool applicationRewinds) {
    TwoFields();
    const int32_t after = program.IntVar(0);
    // A marker behind the form: after becomes 1 only when the script gets past the form
    // instruction.
    program.a.Int(1).Op(OP_iPOPd, {after});
    // The first answer is accepted but has 1 in register 0, which means cancelled, and it carries
    // a 66 that must not be stored. Its last member chooses whether the application rewinds the
    // engine itself; both ways must end in the same state.
    host.answers = {{true, 0, {{0, IntBytes(1)}, {1, IntBytes(66)}}, applicationRewinds}, {true, 0, {{0, IntBytes(0)}, {1, IntBytes(77)}, {2, std::string("new")}}}};
    Run(program);

    EXPECT_TRUE(Vm().IsPaused());
    EXPECT_TRUE(host.ScriptLoaded);
    // Ten arguments, one word more for each of the two variables, and the count: 10 + 2 + 1 = 13.
    EXPECT_EQ(Depth(), 13);
    EXPECT_EQ(IntAt(Vm(), number), 5) << "a cancelled form writes no field";
    EXPECT_EQ(IntAt(Vm(), after), 0) << "the script halted on the form";

    // Running the host again resumes the paused script, and the repeated request takes the second
    // answer.
    host.Run(1);
    ASSERT_EQ(host.requests.size(), 2u);
    EXPECT_EQ(tables[1], kTwoFieldTable) << "the same form is asked again";
    EXPECT_EQ(IntAt(Vm(), number), 77);
    EXPECT_EQ(StrAt(Vm(), name), "new");
    EXPECT_EQ(IntAt(Vm(), after), 1);
    EXPECT_EQ(Depth(), 0);
}

TEST_F(ZELrtengForm, CancelHaltsOnTheFormAndResumingAsksAgain) { CancelThenAnswer(true); }

// An application that answers "cancelled" without rewinding the engine still
// leaves it on the form with a balanced stack.
TEST_F(ZELrtengForm, CancelWithoutRewindByTheApplication) { CancelThenAnswer(false); }

TEST_F(ZELrtengForm, DialogSendsItsFlags) {
    const int32_t secret = program.StrVar("abc");
    const int32_t flag = program.IntVar(0);
    // Each field has the five arguments of a form's field and two flags, which end up as the last
    // two of its eight cells. The variable tagged 1 is an integer and gets its answer, -1, as a
    // number.
    program.Call(OP_DIALOG, {I(1), I(2), I(8), Var(secret, 2), S("Password"), I(-1), I(0), I(1), I(3), I(1), Var(flag, 1), S("Keep"), I(0), I(0)},
                 true);
    host.answers = {{true, 0, {{0, IntBytes(0)}, {1, std::string("xyz")}, {2, IntBytes(-1)}}}};
    Run(program);

    ASSERT_EQ(host.requests.size(), 1u);
    const Request& request = host.requests[0];
    EXPECT_EQ(request.name, "DIALOG");
    EXPECT_EQ(request.registers[1], IntBytes(2));
    EXPECT_EQ(tables[0], (std::vector<std::string>{
                                 IntBytes(1), IntBytes(2), IntBytes(8), IntBytes(2), "abc", "Password",
                                 IntBytes(-1), IntBytes(0),
                                 IntBytes(1), IntBytes(3), IntBytes(1), IntBytes(1), IntBytes(0), "Keep",
                                 IntBytes(0), IntBytes(0),
                             }));
    EXPECT_EQ(StrAt(Vm(), secret), "xyz");
    EXPECT_EQ(IntAt(Vm(), flag), -1);
    EXPECT_EQ(Depth(), 0);
}

TEST_F(ZELrtengForm, UpperCaseInputOffTravelsAsFalse) {
    const int32_t text = program.StrVar();
    program.Call(OP_FORM, {I(1), I(1), I(5), Var(text, 2), S("t")}, true);
    host.answers = {{true, 0, {{0, IntBytes(0)}, {1, std::string("mixed Case")}}}};
    ASSERT_TRUE(program.Load(host, folder));
    // The switch belongs to the engine and is changed between loading and running, so this test
    // does both steps itself instead of calling the fixture's Run. The setting travels in register
    // 0: -1 when on, 0 when off.
    Vm().upperCaseInput = false;
    host.Run(1);
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.requests[0].registers[0], IntBytes(0));
    EXPECT_EQ(StrAt(Vm(), text), "mixed Case");
}

TEST_F(ZELrtengForm, CountOfNoWholeFieldsEndsTheRun) {
    const int32_t text = program.StrVar();
    // The first five arguments make a whole field and the 9 begins another that is not complete.
    // The keyword must notice this before it asks the application, and the error unloads the
    // script even though the host goes on after others.
    program.Call(OP_FORM, {I(1), I(1), I(5), Var(text, 2), S("t"), I(9)}, true);
    Run(program);
    EXPECT_TRUE(host.requests.empty());
    EXPECT_EQ(host.LastError, ZELerror::FatalInternal);
    EXPECT_FALSE(host.ScriptLoaded);
}

// ---------------------------------------------------------------- events

class ZELrtengEvents : public ZELrtengScriptUi {
protected:
    // A label "START" at the program's top level and a label "INNER" inside
    // a routine's scope, both bound behind the program's end.
    ZELrtengEvents() {
        // Scope 2 lies inside scope 1, and each label names its scope last. The labels exist by
        // now, since member initializers run before the constructor's body.
        program.a.AddScope(1, 0);
        program.a.AddScope(2, 1);
        program.a.AddLabel("START", start, 'L', 1);
        program.a.AddLabel("INNER", inner, 'L', 2);
    }
    // Hides the base class's Run, because the labels must be bound after the test has appended its
    // calls. The pause stops the script before it reaches them. nowhere gets a position too but no
    // AddLabel entry, so the engine can't find a name for it.
    void Run() {
        program.a.Op(OP_PAUSE);
        program.a.Bind(start).Op(OP_NOP).Bind(inner).Op(OP_NOP).Bind(nowhere).Op(OP_NOP);
        ASSERT_TRUE(host.Load(program.a.Save(folder / "prog.zel").c_str()));
        host.Run(1);
    }
    std::string Path() { return Bytes(Vm().state.path); }

    ZelAssembler::Label start = program.a.NewLabel();
    ZelAssembler::Label inner = program.a.NewLabel();
    ZelAssembler::Label nowhere = program.a.NewLabel();
};

TEST_F(ZELrtengEvents, EventRequestsCarryPathAndTopLevelLabel) {
    const int32_t loaded = program.IntVar(5), unknown = program.IntVar(5);
    program.Call(OP_EVDELETE, {}, true);
    program.Call(OP_EVSETPRI, {L(start)}, true);
    program.Call(OP_EVLOADED, {L(start)}, true).IntoInt(loaded);
    program.Call(OP_EVLOADED, {L(start)}, true).IntoInt(unknown);
    // The application answers 1 for a loaded event and the script receives -1, while 0 stays 0.
    // The variables start at 5, so both results are seen to be stored.
    host.answers = {{}, {}, {true, 0, {{0, IntBytes(1)}}}, {true, 0, {{0, IntBytes(0)}}}};
    Run();

    ASSERT_EQ(host.requests.size(), 4u);
    const std::vector<std::pair<std::string, std::string>> sent = {
        {"EVDELETE", ""}, {"EVSETPRI", "START"}, {"EVLOADED", "START"}, {"EVLOADED", "START"}};
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(host.requests[i].group, ZELgroup::Terminal);
        EXPECT_EQ(host.requests[i].name, sent[i].first);
        EXPECT_EQ(host.requests[i].count, 2);
        EXPECT_EQ(host.requests[i].Sent(), (std::vector<std::string>{Path(), sent[i].second}));
    }
    EXPECT_EQ(IntAt(Vm(), loaded), -1);
    EXPECT_EQ(IntAt(Vm(), unknown), 0);
    EXPECT_TRUE(host.runtimeErrors.empty());
    EXPECT_EQ(Depth(), 0);
}

TEST_F(ZELrtengEvents, UnusableLabelIsSentEmpty) {
    const int32_t loaded = program.IntVar(5);
    // Two ways for a label to be unusable: inner has a name but lies in a routine's scope
    // (BadLabel), nowhere has no label entry at all (NotALabel). Both requests still go out with
    // an empty name, unlike those that set events.
    program.Call(OP_EVDELETE, {L(inner)}, true);
    program.Call(OP_EVLOADED, {L(nowhere)}, true).IntoInt(loaded);
    host.answers = {{}, {true, 0, {{0, IntBytes(0)}}}};
    Run();

    ASSERT_EQ(host.requests.size(), 2u);
    EXPECT_EQ(host.requests[0].registers[1], "");
    EXPECT_EQ(host.requests[1].registers[1], "");
    EXPECT_EQ(host.ErrorCodes(), (std::vector<int32_t>{ZELerror::BadLabel, ZELerror::NotALabel}));
    EXPECT_EQ(IntAt(Vm(), loaded), 0);
    EXPECT_EQ(Depth(), 0);
}

TEST_F(ZELrtengEvents, SettingEvents) {
    const int32_t text = program.IntVar(9), plain = program.IntVar(9), timed = program.IntVar(9),
                  refused = program.IntVar(9), inside = program.IntVar(9);
    program.Call(OP_TEXTEVSET, {L(start), S("*ALARM*"), S("alarm.log")}, true).IntoInt(text);
    // Without further arguments a timed event is sent with "M" in the last register; in the next
    // call "A" and "10" are joined to "A10". A text event without its third argument sends an
    // empty string there.
    program.Call(OP_TIMEEVSET, {L(start), S("2026-12-17 03:00")}, true).IntoInt(plain);
    program.Call(OP_TIMEEVSET, {L(start), S("2026-12-17 03:00"), S("A"), S("10")}, true).IntoInt(timed);
    program.Call(OP_TEXTEVSET, {L(start), S("x")}, true).IntoInt(refused);
    program.Call(OP_TEXTEVSET, {L(inner), S("y"), S("z")}, true).IntoInt(inside);
    // Four answers serve five calls, as the last call makes no request. Its result, 2, comes from
    // the keyword itself.
    host.answers = {{}, {}, {}, {false, 7, {{0, IntBytes(7)}}}};
    Run();

    ASSERT_EQ(host.requests.size(), 4u) << "a label inside a routine sends nothing";
    const std::vector<std::vector<std::string>> sent = {
        {Path(), "NYSTART", "*ALARM*", "alarm.log"},
        {Path(), "NYSTART", "2026-12-17 03:00", "M"},
        {Path(), "NYSTART", "2026-12-17 03:00", "A10"},
        {Path(), "NYSTART", "x", ""},
    };
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(host.requests[i].count, 4);
        EXPECT_EQ(host.requests[i].Sent(), sent[i]) << "request " << i;
    }
    EXPECT_EQ(IntAt(Vm(), text), 0);
    EXPECT_EQ(IntAt(Vm(), plain), 0);
    EXPECT_EQ(IntAt(Vm(), timed), 0);
    EXPECT_EQ(IntAt(Vm(), refused), 7);
    EXPECT_EQ(IntAt(Vm(), inside), 2);
    EXPECT_EQ(host.ErrorCodes(), (std::vector<int32_t>{7, ZELerror::BadLabel}));
    EXPECT_EQ(Depth(), 0);
}

TEST_F(ZELrtengEvents, GetschedAnswersZeroForNothing) {
    const int32_t first = program.StrVar(), second = program.StrVar(), third = program.StrVar();
    program.Call(OP_GETSCHED, {}).IntoStr(first);
    program.Call(OP_GETSCHED, {}).IntoStr(second);
    program.Call(OP_GETSCHED, {}).IntoStr(third);
    // An empty answer and a refusal both give the script "0", so it can't tell them apart; any
    // other text is passed on unchanged.
    host.answers = {{true, 0, {{0, std::string()}}}, {true, 0, {{0, std::string("daily 03:00")}}}, {false, 0, {}}};
    Run();

    ASSERT_EQ(host.requests.size(), 3u);
    EXPECT_EQ(host.requests[0].Sent(), std::vector<std::string>{Path()});
    EXPECT_EQ(StrAt(Vm(), first), "0");
    EXPECT_EQ(StrAt(Vm(), second), "daily 03:00");
    EXPECT_EQ(StrAt(Vm(), third), "0");
    EXPECT_EQ(Depth(), 0);
}

}  // namespace
