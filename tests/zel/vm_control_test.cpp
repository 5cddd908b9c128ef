// Traps and @CHECK, INCLUDE and RUN between image files, halting, pausing
// and going on, breakpoints and the debugger's jumps.
#include "zel_codes.h"
#include "TempFolder.h"
#include "ZelAssembler.h"
#include "ZelTestHost.h"

#include <gtest/gtest.h>

#include "zel_message.h"

#include <algorithm>
#include <memory>

namespace {

// The integer on the stack before this becomes ExitStatus, so a.Int(8) followed by Quit ends with
// 8. Many tests use that value as their result.
void Quit(ZelAssembler& a) { a.Int(1).Op(OP_QUIT); }

// Assembles small programs, saves them as image files in a temporary folder and runs them on a
// test host. Results are read from ExitStatus, from the session variable TRAIL, which shows the
// order in which pieces of code ran, and from the errors and lines that the host recorded.
class ZELrtengControl : public ::testing::Test {
protected:
    ZELrtengControl() {
        // Included files are named without a folder, so the host has to search the temporary one.
        host.SearchPaths[0] = (folder.Path() + "/").c_str();
        // Checking is turned off in the host and in its engine alike, so it is on just where a
        // program executes OP_CHECK.
        host.CheckDefault = false;
        host.Vm().checkEnabled = host.Vm().checkDefault = false;
    }

    bool LoadProgram(ZelAssembler& program, const std::string& name = "main.zel") {
        // Changes the caller's assembler: the added EOF ends a program that runs off its last
        // instruction. Tests also call this merely to write a file for a later include, so the
        // program to be run must be loaded last.
        program.Op(OP_EOF);
        return host.Load(program.Save(folder / name).c_str());
    }

    // trail := trail + piece, through the session variable TRAIL.
    void Append(ZelAssembler& a, const std::string& piece) {
        // dsPUSH replaces the name on the stack with the variable's value, the piece is added to
        // it, and dsPOP stores the sum under the name pushed last. With TRAIL at "m1", appending
        // "c1" leaves "m1c1".
        const int32_t name = a.String("TRAIL"), text = a.String(piece);
        a.Op(OP_sPUSHd, {name}).Op(OP_dsPUSH).Op(OP_sPUSHd, {text}).Op(OP_sADD);
        a.Op(OP_sPUSHd, {name}).Op(OP_dsPOP);
    }
    // INCLUDE or RUN of a file, with an optional start label and arguments.
    void Chain(ZelAssembler& a, int32_t opcode, const std::string& file, const std::string& label = "",
               const std::vector<std::string>& arguments = {}) {
        // Pushed from last to first, so the first argument ends up nearest to the label.
        for (auto argument = arguments.rbegin(); argument != arguments.rend(); ++argument)
            a.Op(OP_sPUSHd, {a.String(*argument)});
        // The label comes before the arguments, so an empty one must be pushed to hold its place
        // when there are arguments. RUN of other.zel with argument A pushes "A", "", "other.zel"
        // and the count 3.
        const bool withLabel = !label.empty() || !arguments.empty();
        if (withLabel) a.Op(OP_sPUSHd, {a.String(label)});
        a.Op(OP_sPUSHd, {a.String(file)});
        a.Int(1 + (withLabel ? 1 : 0) + int32_t(arguments.size())).Op(opcode);
    }
    // Uses find so that looking does not create the variable; an unset TRAIL reads as empty.
    std::string Trail() {
        auto found = host.Vm().sessionVariables.find("TRAIL");
        return found == host.Vm().sessionVariables.end() ? "" : found->second.c_str();
    }
    // Needs a loaded image, so it has to be called before the script ends or is stopped.
    int32_t IntegerAt(int32_t offset) { return platform::ReadInt32LE(host.Vm().state.dataBase + offset); }

    TempFolder folder;
    ZelTestHost host;
};

// @CHECK with a trap: the host hears of the error first (trap armed), and
// when it lets the script go on the trap runs before the next instruction;
// RETTRAP returns to that instruction.
TEST_F(ZELrtengControl, CheckedErrorEntersTheTrapAndReturns) {
    ZelAssembler a;
    const int32_t trapped = a.Integer(0);
    auto trap = a.NewLabel(), clear = a.NewLabel();
    // The last integer counts the operands of CHECK: 2 for a trap address and the flag, 1 for the
    // flag alone. A flag of -1 turns checking on and 0 turns it off.
    a.Jump(OP_iPUSHi, trap).Int(-1).Int(2).Op(OP_CHECK);
    a.Int(1).Int(0).Op(OP_iDIV).Op(OP_POP);
    a.Op(OP_iPUSHd, {trapped});
    Quit(a);
    // The branch leads to the next instruction whether it is taken or not. It is there because
    // testing the error flag clears it; without that, RETTRAP would report error 518.
    a.Bind(trap).Op(OP_iINCd, {trapped}).Branch(OP_BIFNEi, clear).Bind(clear).Op(OP_RETTRAP);
    ASSERT_TRUE(LoadProgram(a));
    host.goOnAfterErrors = true;
    host.Run(1);
    // The trap ran exactly once, and the code after the division was still reached.
    EXPECT_EQ(host.ExitStatus, 1);
    ASSERT_EQ(host.runtimeErrors.size(), 1u);
    EXPECT_EQ(host.runtimeErrors[0].code, ZELerror::DivideByZero);
    EXPECT_TRUE(host.runtimeErrors[0].check);
    EXPECT_TRUE(host.runtimeErrors[0].trapArmed);
}

// A trap that returns with the error flag still set reports 518, also with
// @CHECK off (the host gets check false and decides).
TEST_F(ZELrtengControl, ReturnFromTrapWithErrorFlagSetReports518) {
    ZelAssembler a;
    auto trap = a.NewLabel();
    // Checking is off here but the trap is armed, and the zero divisor still leads into it. The
    // modulo error itself is not reported; the one report comes from RETTRAP.
    a.Jump(OP_iPUSHi, trap).Int(0).Int(2).Op(OP_CHECK);
    a.Int(1).Int(0).Op(OP_iMOD).Op(OP_POP);
    a.Int(4);
    Quit(a);
    a.Bind(trap).Op(OP_RETTRAP);
    ASSERT_TRUE(LoadProgram(a));
    host.Run(1);
    // goOnAfterErrors is left unset, yet the script reaches its end, because the error was raised
    // with check false.
    EXPECT_EQ(host.ExitStatus, 4);
    ASSERT_EQ(host.runtimeErrors.size(), 1u);
    EXPECT_EQ(host.runtimeErrors[0].code, ZELerror::TrapSetError);
    EXPECT_FALSE(host.runtimeErrors[0].check);
    EXPECT_FALSE(host.runtimeErrors[0].trapArmed);
}

// Without a trap the base answer halts: the script pauses after the failing
// instruction and a further Run goes on from there.
TEST_F(ZELrtengControl, CheckedErrorPausesWhenTheHostSaysStop) {
    ZelAssembler a;
    a.Int(-1).Int(1).Op(OP_CHECK);
    // A division by zero leaves 0 on the stack, so the resumed script computes 0 + 5 and exits
    // with 5.
    a.Int(1).Int(0).Op(OP_iDIV).Int(5).Op(OP_iADD);
    Quit(a);
    ASSERT_TRUE(LoadProgram(a));
    host.Run(1);
    EXPECT_TRUE(host.ScriptLoaded);
    EXPECT_TRUE(host.Vm().IsPaused());
    EXPECT_EQ(host.runtimeErrors.size(), 1u);
    // Going on does not repeat the division, so execution resumes behind it with the stack intact.
    host.Run(1);
    EXPECT_EQ(host.ExitStatus, 5);
    EXPECT_FALSE(host.ScriptLoaded);
}

// A subroutine's error is checked again at the caller's line after RTS.
TEST_F(ZELrtengControl, SubroutineErrorIsCheckedAtTheCallersLine) {
    ZelAssembler a;
    auto sub = a.NewLabel();
    a.Line(1, 10).Int(-1).Int(1).Op(OP_CHECK).Jump(OP_JSRi, sub).Int(8);
    Quit(a);
    a.Bind(sub).Line(1, 20).Int(1).Int(0).Op(OP_iDIV).Op(OP_POP).Op(OP_RTS);
    ASSERT_TRUE(LoadProgram(a));
    host.goOnAfterErrors = true;
    host.Run(1);
    EXPECT_EQ(host.ExitStatus, 8);
    ASSERT_EQ(host.runtimeErrors.size(), 2u);
    EXPECT_EQ(host.runtimeErrors[0].line, 20);
    EXPECT_EQ(host.runtimeErrors[1].line, 10);
}

TEST_F(ZELrtengControl, NestedIncludesComeBackInOrder) {
    // The files are written from the innermost outwards, since main has to be the program loaded
    // at the end.
    ZelAssembler grandchild;
    Append(grandchild, "g");
    ASSERT_TRUE(LoadProgram(grandchild, "grandchild.zel"));
    ZelAssembler child;
    Append(child, "c1");
    Chain(child, OP_INCLUDE, "grandchild.zel");
    Append(child, "c2");
    child.Op(OP_EOSUB);  // returns like EOF when included
    ASSERT_TRUE(LoadProgram(child, "child.zel"));
    ZelAssembler main;
    Append(main, "m1");
    Chain(main, OP_INCLUDE, "child.zel");
    Append(main, "m2");
    // A file that cannot be loaded does not end the includer: it goes on behind the include and
    // still appends m3.
    Chain(main, OP_INCLUDE, "missing.zel");
    Append(main, "m3");
    ASSERT_TRUE(LoadProgram(main));

    host.Run(1);
    EXPECT_EQ(Trail(), "m1c1gc2m2m3");
    EXPECT_EQ(host.LastError, ZELerror::NothingToExecute) << "the missing include leaves nothing to execute";
    EXPECT_TRUE(host.Logged("Couldn't load missing.zel"));
    EXPECT_FALSE(host.ScriptLoaded);
    // Each include that was entered has been left again.
    EXPECT_EQ(host.Vm().IncludeDepth(), 0);
}

TEST_F(ZELrtengControl, IncludeStartsAtItsLabelWithTheFileNameAsFirstArgument) {
    ZelAssembler child;
    auto start = child.NewLabel();
    Append(child, "skipped");
    child.Bind(start);
    // Stores the argument count as text straight into TRAIL. No arguments were passed, so the
    // expected "1" is the file name alone.
    child.Op(OP_ARGCOUNT).Op(OP_INTTOSTR).Op(OP_sPUSHd, {child.String("TRAIL")}).Op(OP_dsPOP);
    // The label is stored in capitals and asked for in small letters, so the search must ignore
    // case.
    child.AddLabel("START", start);
    ASSERT_TRUE(LoadProgram(child, "child.zel"));
    ZelAssembler main;
    Chain(main, OP_INCLUDE, "child.zel", "start");
    ASSERT_TRUE(LoadProgram(main));
    host.Run(1);
    EXPECT_EQ(Trail(), "1");
}

// Each level appends x; a script shorter than 22 x's includes itself, and
// after its include appends y. The 21st nested include overflows: reported,
// the script that asked is given up, the 20 stacked ones go on.
TEST_F(ZELrtengControl, TwentyNestedIncludesRunAndTheTwentyFirstOverflows) {
    ZelAssembler self;
    const int32_t copy = self.String("");
    auto done = self.NewLabel();
    Append(self, "x");
    // The integer at the string's offset is its length, so copying TRAIL there lets the next line
    // compare the number of x's with 22.
    self.Op(OP_sPUSHd, {self.String("TRAIL")}).Op(OP_dsPUSH).Op(OP_sPOPd, {copy});
    self.Op(OP_iPUSHd, {copy}).Int(22).Op(OP_iLT).Jump(OP_JIFZi, done);
    Chain(self, OP_INCLUDE, "self.zel");
    Append(self, "y");
    self.Bind(done);
    ASSERT_TRUE(LoadProgram(self, "self.zel"));
    host.Run(1);
    // 22 scripts run. The first 20 are stacked by their includes and append y later. The 21st asks
    // for one include too many and is not stacked, so it adds no y, but the 22nd still runs; with
    // 22 x's it skips its include and ends. A higher limit than 22 would cause further overflows.
    EXPECT_EQ(Trail(), std::string(22, 'x') + std::string(20, 'y'));
    EXPECT_EQ(host.CompileErrorTexts(), std::vector<std::string>{"Too many nested @INCLUDEs"});
    EXPECT_TRUE(host.Logged("INCLUDE stack overflow error"));
    EXPECT_FALSE(host.ScriptLoaded);
}

TEST_F(ZELrtengControl, RunReplacesTheScriptAndPassesArguments) {
    ZelAssembler other;
    // Argument 1 is the file name, so "A" is argument 2 and the count returned as exit status is
    // 2.
    other.Int(2).Op(OP_ARGVALUE).Op(OP_sPUSHd, {other.String("TRAIL")}).Op(OP_dsPOP);
    other.Op(OP_ARGCOUNT);
    Quit(other);
    ASSERT_TRUE(LoadProgram(other, "other.zel"));
    ZelAssembler main;
    main.SetMainFile("main.zls");
    Chain(main, OP_RUN, "other.zel", "", {"A"});
    // Not reached: RUN does not come back, and a status of 99 would show that it did.
    main.Int(99);
    Quit(main);
    ASSERT_TRUE(LoadProgram(main));
    host.Run(1);
    EXPECT_EQ(host.ExitStatus, 2);
    EXPECT_EQ(Trail(), "A");
    EXPECT_EQ(host.unloaded.front(), "1:main.zls:last");
}

TEST_F(ZELrtengControl, EmptyFileNameRaises600AndGoesOn) {
    ZelAssembler a;
    // An empty name is an error of its own, unlike a missing file. With checking off, the script
    // continues behind the include and exits with 6.
    Chain(a, OP_INCLUDE, "");
    a.Int(6);
    Quit(a);
    ASSERT_TRUE(LoadProgram(a));
    host.Run(1);
    EXPECT_EQ(host.ExitStatus, 6);
    EXPECT_EQ(host.LastError, ZELerror::FileNameEmpty);
}

// Under DebugMode STOP and EOF pause on their own word; a further Run
// pauses there again, and Stop unloads.
TEST_F(ZELrtengControl, DebugModePausesAtStopAndEof) {
    // Both opcodes stand at offset 0, so a program counter still at 0 shows that the pause did not
    // step over the instruction.
    for (int32_t opcode : {OP_STOP, OP_EOF}) {
        ZelAssembler a;
        a.Op(opcode);
        ASSERT_TRUE(LoadProgram(a));
        host.DebugMode = true;
        EXPECT_TRUE(host.Run(1));
        EXPECT_TRUE(host.ScriptLoaded);
        EXPECT_EQ(host.Vm().state.programCounter, 0);
        EXPECT_TRUE(host.Run(1));
        EXPECT_EQ(host.Vm().state.programCounter, 0);
        EXPECT_TRUE(host.Stop());
        EXPECT_EQ(host.Vm().state.image, nullptr);
        // The same program without DebugMode ends and unloads by itself; it has to be loaded again
        // because Stop removed the image.
        host.DebugMode = false;
        ASSERT_TRUE(LoadProgram(a));
        host.Run(1);
        EXPECT_FALSE(host.ScriptLoaded);
    }
}

TEST_F(ZELrtengControl, PauseGoesOnAfterItselfAndEosubPausesOnItself) {
    ZelAssembler a;
    // An instruction without operands takes 4 bytes: PAUSE is at 0, EOSUB at 4 and the push of 3
    // at 8.
    a.Op(OP_PAUSE).Op(OP_EOSUB).Int(3);
    Quit(a);
    ASSERT_TRUE(LoadProgram(a));
    EXPECT_FALSE(host.Run(0)) << "a count below 1 is refused";
    host.Run(1);
    EXPECT_EQ(host.Vm().state.programCounter, 4);
    host.Run(1);
    EXPECT_EQ(host.Vm().state.programCounter, 4) << "EOSUB outside an include pauses on itself";
    ASSERT_TRUE(host.GotoLabel("", 0, 0) == false);
    // EOSUB would pause again on each Run, so the test steps over it by hand.
    host.Vm().state.programCounter = 8;
    host.Run(1);
    EXPECT_EQ(host.ExitStatus, 3);
    EXPECT_TRUE(host.QuitRequested);
}

TEST_F(ZELrtengControl, BreakpointHaltsBeforeTheLinesFirstInstruction) {
    ZelAssembler a;
    const int32_t v = a.Integer(0);
    a.Line(1, 1).Op(OP_iINCd, {v}).Line(1, 2).Op(OP_iINCd, {v}).Line(1, 3).Op(OP_iPUSHd, {v});
    Quit(a);
    ASSERT_TRUE(LoadProgram(a));
    // The offset of the line's marker in the code, where the word is compared after the breakpoint
    // has been set, met and removed.
    const int32_t lineTwo = ZELimage::FindLine(host.Vm().state.lines, 1, 2);
    const int32_t before = platform::ReadInt32LE(host.Vm().state.codeBase + lineTwo);

    EXPECT_TRUE(host.SetBreakpoint(1, 2, true));
    EXPECT_FALSE(host.SetBreakpoint(1, 9, true)) << "no such line";
    host.Breakpoints = true;
    host.Run(1);
    EXPECT_TRUE(host.ScriptLoaded);
    EXPECT_EQ(IntegerAt(v), 1);
    EXPECT_EQ(host.tracedLines, std::vector<int32_t>{2});

    EXPECT_TRUE(host.SetBreakpoint(1, 2, false));
    EXPECT_EQ(platform::ReadInt32LE(host.Vm().state.codeBase + lineTwo), before);
    host.Run(1);
    EXPECT_EQ(host.ExitStatus, 2);
}

// A breakpoint lives beside the code: the marker's word stays as loaded.
TEST_F(ZELrtengControl, BreakpointsLeaveTheCodeAsLoaded) {
    ZelAssembler a;
    a.Line(1, 1).Int(1);
    Quit(a);
    ASSERT_TRUE(LoadProgram(a));
    // A copy of the bytes, since a pointer into the code would show any change on both sides of
    // the comparison.
    const std::vector<unsigned char> code(host.Vm().state.codeBase, host.Vm().state.codeBase + host.Vm().state.codeSize);
    EXPECT_TRUE(host.SetBreakpoint(1, 1, true));
    EXPECT_TRUE(std::equal(code.begin(), code.end(), host.Vm().state.codeBase));
    EXPECT_TRUE(host.SetBreakpoint(1, 1, false));
    EXPECT_TRUE(std::equal(code.begin(), code.end(), host.Vm().state.codeBase));
}

TEST_F(ZELrtengControl, TraceCallsTheHostOnEveryLineAndMayStop) {
    ZelAssembler a;
    a.Line(1, 1).Line(1, 2).Line(1, 3).Int(1);
    Quit(a);
    ASSERT_TRUE(LoadProgram(a));
    host.Trace = true;
    host.onTraceLine = [](int32_t, int32_t line, bool& stop) { stop = line == 2; };
    host.Run(1);
    EXPECT_EQ(host.tracedLines, (std::vector<int32_t>{1, 2}));
    host.Run(1);
    EXPECT_EQ(host.tracedLines, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(host.ExitStatus, 1);
}

TEST_F(ZELrtengControl, GotoLabelAndLineAndRewind) {
    ZelAssembler a;
    auto there = a.NewLabel();
    // Exits with 1 if the jumps have no effect, whereas the code at the label exits with 2.
    a.Int(1);
    Quit(a);
    a.Bind(there).Line(1, 7).Op(OP_PAUSE).Int(2);
    Quit(a);
    a.AddLabel("THERE", there);
    ASSERT_TRUE(LoadProgram(a));

    EXPECT_FALSE(host.GotoLabel("ELSEWHERE", 0, 0));
    EXPECT_FALSE(host.GotoLabel("", 1, 99));
    // A jump that finds no target leaves the program counter where it was.
    EXPECT_EQ(host.Vm().state.programCounter, 0);
    EXPECT_TRUE(host.GotoLabel("there", 0, 0));
    EXPECT_EQ(host.Vm().state.programCounter, a.OffsetOf(there));
    EXPECT_TRUE(host.GotoLabel("", 1, 7));
    host.Run(1);  // pauses after PAUSE
    const int32_t afterPause = host.Vm().state.programCounter;
    EXPECT_TRUE(host.Vm().RewindLine());
    EXPECT_EQ(host.Vm().state.programCounter, afterPause - 4);
    host.Run(1);  // meets PAUSE again
    EXPECT_EQ(host.Vm().state.programCounter, afterPause);
    host.Run(1);
    EXPECT_EQ(host.ExitStatus, 2);
}

}  // namespace

namespace {

// A queue that keeps the messages handed back to it.
class RecordingQueue : public ZELmessagequeue {
public:
    ZELmessage* NewMessage(int32_t type) override { return new ZELmessage(type, 5); }
    // Takes ownership and clears the caller's pointer, so the message cannot be deleted twice. The
    // kept messages are freed together with the queue.
    void ReleaseMessage(ZELmessage*& message) override {
        released.emplace_back(message);
        message = nullptr;
    }
    int32_t Post(ZELmessage*&, int32_t) override { return 0; }
    int32_t SendAndWait(ZELmessage*&, int32_t) override { return 0; }
    bool Wait(int32_t) override { return false; }
    void Wake() override {}
    void ResetWake() override {}
    bool PostNew(int32_t, bool) override { return false; }

    std::vector<std::unique_ptr<ZELmessage>> released;
};

// A stop gives the engine's messages back to the pool of the queue they came
// from, or deletes those that came from none (the sanitizer build sees any
// leak); so does the engine's end.
TEST_F(ZELrtengControl, StopReleasesMessagesToThePoolTheyCameFrom) {
    ZelAssembler a;
    // The pause keeps the script loaded, so that Stop has something to end.
    a.Op(OP_PAUSE);
    ASSERT_TRUE(LoadProgram(a));
    host.Run(1);
    // A null queue marks a message that belongs to no pool.
    host.Vm().currentMessage.Hold(new ZELmessage(7, 5), nullptr);
    host.Vm().receivedMessage.Hold(new ZELmessage(8, 5), nullptr);
    EXPECT_TRUE(host.Stop());
    EXPECT_EQ(host.Vm().currentMessage, nullptr);
    EXPECT_EQ(host.Vm().receivedMessage, nullptr);

    RecordingQueue queue;
    host.MessageQueue = &queue;
    ASSERT_TRUE(LoadProgram(a));
    host.Run(1);
    host.Vm().currentMessage.Hold(new ZELmessage(9, 5), &queue);
    EXPECT_TRUE(host.Stop());
    ASSERT_EQ(queue.released.size(), 1u);
    EXPECT_EQ(queue.released[0]->Type, 9);
    // The queue is a local and is destroyed before the fixture's host, so the host must let go of
    // it first.
    host.MessageQueue = nullptr;

    {
        // This host is never given the queue; the pool recorded with the held message is enough
        // for the engine's end to return it. The inner block ends the host before the count is
        // checked.
        ZelTestHost ending;
        ending.Vm().receivedMessage.Hold(new ZELmessage(10, 5), &queue);
    }
    ASSERT_EQ(queue.released.size(), 2u) << "not deleted behind the pool's back";
    EXPECT_EQ(queue.released[1]->Type, 10);
}

}  // namespace

namespace {

// A stop closes the script's data files.
TEST_F(ZELrtengControl, StopClosesTheDataFiles) {
    ZelAssembler a;
    a.Op(OP_PAUSE);
    ASSERT_TRUE(LoadProgram(a));
    host.Run(1);
    const std::string name = folder.WriteFile("data.txt", "line\n");
    // Asserted because the search below would also fail if the file had never been opened.
    ASSERT_NE(host.Vm().dataFiles.Open(name.c_str(), "R"), nullptr);
    EXPECT_TRUE(host.Stop());
    kafile* open = nullptr;
    EXPECT_FALSE(host.Vm().dataFiles.Find(name.c_str(), open));
}

}  // namespace
