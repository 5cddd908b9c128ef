// What the loader makes of an image's code: a damaged code section is
// refused before anything of it runs, and the common instruction sequences
// are fused only where no jump lands inside them.
#include "TempFolder.h"
#include "ZelAssembler.h"
#include "ZelTestHost.h"
#include "Zelrteng_paths.h"
#include "zel_codes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Assembles small ZEL images in memory, saves them to a temporary folder and checks what the
// loader makes of their code. A table of malformed programs drives one parameterised test, in
// which each image must be refused with its own reason in the log. The other tests load sound
// programs and read the path the loader recorded for a code offset. Some of them then run the
// program, to show that a fused sequence still honours computed jumps, breakpoints, tracing and an
// array head changed while it runs.
struct DamagedCode {
    const char* name;
    // Appends the damaged code to an empty assembler; the offsets quoted in the reason count from
    // the start of what it emits.
    std::function<void(ZelAssembler&)> build;
    // Part of the expected log line is enough: one row leaves out the front of the message.
    const char* reason;
};

// Opcodes and operands are words of 4 bytes, so Int(1) fills offsets 0 to 7 and the next
// instruction starts at 8. JMPi, JSRi and JIFZi name their target outright, while BRAi and BIFZi
// count from the end of their own instruction: a BIFZi at 8 with operand -12 goes to 8 + 8 - 12 =
// 4, and a BRAi at 0 with -100 goes to -92.
const DamagedCode kDamagedCode[] = {
    {"data offset outside the data", [](ZelAssembler& a) { a.Int(1).Op(OP_iPOPd, {1 << 24}); },
     "the operand of the instruction at code offset 8 names data offset 16777216, outside the data"},
    {"negative reference", [](ZelAssembler& a) { a.Op(OP_iPUSHid, {-4}); },
     "the operand of the instruction at code offset 0 names data offset -4, outside the data"},
    {"string without room for its NUL", [](ZelAssembler& a) {
         // One integer is all the data there is, so offset 0 exists but leaves too little room
         // behind it for a string. The check has to cover the whole extent of the operand, not
         // just where it starts.
         const int32_t last = a.Integer(0);
         a.Op(OP_sPUSHd, {last});
     }, "names data offset 0, outside the data"},
    {"jump outside the code", [](ZelAssembler& a) { a.Op(OP_JMPi, {4000}); },
     "the jump at code offset 0 goes to 4000, which is not the start of an instruction"},
    {"jump into an operand", [](ZelAssembler& a) { a.Int(5).Op(OP_JSRi, {4}); },
     "the jump at code offset 8 goes to 4, which is not the start of an instruction"},
    {"jump to an unaligned offset", [](ZelAssembler& a) { a.Op(OP_JIFZi, {2}); },
     "the jump at code offset 0 goes to 2, which is not the start of an instruction"},
    {"branch into an operand", [](ZelAssembler& a) { a.Int(0).Op(OP_BIFZi, {-12}); },
     "the jump at code offset 8 goes to 4, which is not the start of an instruction"},
    {"branch before the code", [](ZelAssembler& a) { a.Op(OP_BRAi, {-100}); },
     "the jump at code offset 0 goes to -92, which is not the start of an instruction"},
    {"integer element of a string array", [](ZelAssembler& a) {
         // The array is sound but its elements are 260 bytes wide, not the 4 of an integer array,
         // so the integer instruction must not accept it.
         const int32_t names = a.Array(260, {1, 2});
         a.Int(1).Op(OP_aiPUSHd, {names});
     }, "the instruction at code offset 8 names no array of its kind at data offset 0"},
    {"array operand on a plain integer", [](ZelAssembler& a) {
         // The offset lies inside the data, yet no array head stands there, so a range check alone
         // would let this through.
         const int32_t n = a.Integer(0);
         a.Op(OP_aCLEARd, {n});
     }, "the instruction at code offset 0 names no array of its kind at data offset 0"},
    // A breakpoint set on a row like these once rewrote the operand.
    {"line row on an operand", [](ZelAssembler& a) {
         // Line adds a row of its own, row 0, which makes the bad row number 1 in the message; the
         // next case has no Line, so its bad row is number 0.
         const int32_t n = a.Integer(0);
         a.Line(1, 1).Int(1).Op(OP_iPOPd, {n}).LineRow(1, 2, 20);
     }, "line row 1 points at code offset 20, which is not a line marker"},
    {"line row on an instruction", [](ZelAssembler& a) { a.Int(1).Op(OP_POP).LineRow(1, 1, 8); },
     "line row 0 points at code offset 8, which is not a line marker"},
    {"operand cut off by the end of the code", [](ZelAssembler& a) { a.Op(OP_EOF).Word(OP_TRACELINE).Word(1); },
     "the instruction at code offset 4 runs past the end of the code"},
};

class ZELrtengDamagedCode : public ::testing::TestWithParam<DamagedCode> {};

// The image is refused with the reason, whatever the CRC says, and nothing
// stays loaded.
TEST_P(ZELrtengDamagedCode, IsRefusedWithItsReason) {
    // The folder is declared before the host and so outlives it, which keeps the saved image in
    // place for as long as the host exists.
    TempFolder folder;
    ZelTestHost host;
    ZelAssembler program;
    GetParam().build(program);
    const std::string path = program.Save(folder / "damaged.zel");
    EXPECT_FALSE(host.Load(path.c_str()));
    // Two messages are expected: the general one with the file's path, and the particular reason,
    // which shows that the intended check refused the image and not some other one.
    EXPECT_TRUE(host.Logged("Precompiled file " + path + " has been corrupted or is not a precompiled ZEL file"));
    EXPECT_TRUE(host.Logged(GetParam().reason)) << testing::PrintToString(host.debugLines);
    EXPECT_EQ(host.Vm().state.image, nullptr);
    EXPECT_FALSE(host.Run(1)) << "nothing is loaded";
}

INSTANTIATE_TEST_SUITE_P(Table, ZELrtengDamagedCode, ::testing::ValuesIn(kDamagedCode),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter's name, so "jump outside the code" becomes
                             // jump_outside_the_code. Row names must stay distinct after this
                             // replacement, or the suite cannot register them.
                             std::string name;
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char may hold.
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// The path the loader chose for the instruction at a code offset.
uint32_t PathAt(ZelTestHost& host, int32_t offset) { return host.Vm().state.decoded[size_t(offset / 4)].path; }

// Each program is only loaded, never run, so a case may begin with an operator that has no
// operands on the stack. The path recorded at offset 0 tells how far the loader fused from there.
TEST(ZELrtengDecode, FusesSequencesThatNoJumpEnters) {
    struct Case {
        const char* name;
        std::function<void(ZelAssembler&)> build;  // the sequence starts at offset 0
        uint32_t path;
    };
    // The expected path is the longest fusion that no jump target cuts into. A target on the first
    // instruction does no harm, since the whole sequence is then entered from its start.
    const Case cases[] = {
        {"constant and addition", [](ZelAssembler& a) { a.Int(3).Op(OP_iADD); }, zelpath::KiADD},
        {"constant divisor", [](ZelAssembler& a) { a.Int(3).Op(OP_iDIV); }, zelpath::KiDIV},
        {"zero divisor stays apart", [](ZelAssembler& a) { a.Int(0).Op(OP_iMOD); }, zelpath::iPUSHi},
        {"constant remainder stored", [](ZelAssembler& a) {
             const int32_t v = a.Integer(0);
             a.Int(7).Op(OP_iMOD).Op(OP_iPOPd, {v});
         }, zelpath::KiMODpop},
        {"sum of two variables", [](ZelAssembler& a) {
             const int32_t v = a.Integer(0), w = a.Integer(0);
             a.Op(OP_iPUSHd, {v}).Op(OP_iPUSHd, {w}).Op(OP_iADD);
         }, zelpath::VViADD},
        {"sum stored", [](ZelAssembler& a) {
             const int32_t v = a.Integer(0);
             a.Op(OP_iADD).Op(OP_iPOPd, {v});
         }, zelpath::iADDpop},
        {"jump onto the store", [](ZelAssembler& a) {
             // The jump lands on the iPOPd, so only the constant and the iMOD are fused, giving
             // KiMOD where the uncut sequence above gives KiMODpop.
             const int32_t v = a.Integer(0);
             auto store = a.NewLabel();
             a.Int(7).Op(OP_iMOD).Bind(store).Op(OP_iPOPd, {v}).Jump(OP_JMPi, store);
         }, zelpath::KiMOD},
        {"comparison and branch", [](ZelAssembler& a) {
             // The branch goes to the instruction just behind the sequence, which does not count
             // as entering it.
             auto out = a.NewLabel();
             a.Op(OP_iLT).Branch(OP_BIFZi, out).Bind(out);
         }, zelpath::iLTbr},
        {"for-loop test", [](ZelAssembler& a) {
             const int32_t i = a.Integer(0);
             auto out = a.NewLabel();
             a.Op(OP_iPUSHd, {i}).Int(10).Op(OP_iGT).Branch(OP_BIFZi, out).Bind(out);
         }, zelpath::VKiGTbr},
        {"for-loop test on its line", [](ZelAssembler& a) {
             // The line marker joins the four instructions of the test, so five are covered by one
             // path.
             const int32_t i = a.Integer(0);
             auto out = a.NewLabel();
             a.Line(1, 4).Op(OP_iPUSHd, {i}).Int(10).Op(OP_iLTEQ).Branch(OP_BIFZi, out).Bind(out);
         }, zelpath::LVKiLTEQbr},
        {"for-loop step", [](ZelAssembler& a) {
             // The loop's own jump returns to offset 0, the head of the sequence, and so does not
             // prevent the fusion.
             const int32_t i = a.Integer(0);
             auto top = a.NewLabel();
             a.Bind(top).Op(OP_iINCd, {i}).Jump(OP_JMPi, top);
         }, zelpath::iINCdJMPi},
        {"element at a variable's index", [](ZelAssembler& a) {
             const int32_t cells = a.Array(4, {1, 4}), j = a.Integer(1);
             a.Op(OP_iPUSHd, {j}).Op(OP_aiPUSHd, {cells});
         }, zelpath::VaiPUSHd},
        {"element of a two-dimensional array stays apart", [](ZelAssembler& a) {
             // Two pairs of bounds make two dimensions, so one variable does not supply all the
             // indexes the element needs.
             const int32_t cells = a.Array(4, {1, 2, 1, 2}), j = a.Integer(1);
             a.Op(OP_iPUSHd, {j}).Op(OP_aiPUSHd, {cells});
         }, zelpath::iPUSHd},
        {"jump onto the operation", [](ZelAssembler& a) {
             auto add = a.NewLabel();
             a.Int(3).Bind(add).Op(OP_iADD).Jump(OP_JMPi, add);
         }, zelpath::iPUSHi},
        {"branch onto the BIFZi of a comparison", [](ZelAssembler& a) {
             auto test = a.NewLabel(), out = a.NewLabel();
             a.Op(OP_iEQ).Bind(test).Branch(OP_BIFZi, out).Branch(OP_BRAi, test).Bind(out);
         }, zelpath::iEQ},
        {"jump onto the comparison of a for-loop test", [](ZelAssembler& a) {
             // The jump lands on the third instruction of the four, and the loader falls back to
             // the plain push at offset 0.
             const int32_t i = a.Integer(0);
             auto compare = a.NewLabel(), out = a.NewLabel();
             a.Op(OP_iPUSHd, {i}).Int(10).Bind(compare).Op(OP_iGT).Branch(OP_BIFZi, out);
             a.Jump(OP_JMPi, compare).Bind(out);
         }, zelpath::iPUSHd},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZelAssembler program;
        c.build(program);
        // Labels bound at the end of a case resolve to this OP_EOF, which gives their branches the
        // start of an instruction to land on.
        program.Op(OP_EOF);
        ZelTestHost host;
        ASSERT_TRUE(host.Load(program.Save(folder / "fused.zel").c_str()));
        EXPECT_EQ(PathAt(host, 0), c.path);
    }
}

// A computed jump onto the second instruction of a fused sequence runs
// that instruction as it stands.
TEST(ZELrtengDecode, ComputedJumpIntoAFusedSequence) {
    TempFolder folder;
    ZelTestHost host;
    ZelAssembler a;
    const int32_t where = a.Integer(0);
    auto add = a.NewLabel();
    // The three instructions take 8 bytes each, so the constant 3 stands at offset 24 and the iADD
    // at 32. The target is read from the variable at run time, so the loader sees no jump into the
    // pair.
    a.Int(100).Int(8).Op(OP_JMPd, {where});
    a.Int(3).Bind(add).Op(OP_iADD);  // entered at the iADD: 100 + 8
    a.Int(1).Op(OP_QUIT).Op(OP_EOF);
    // The label's offset is known only once it is bound, and it has to be in the data before Save
    // writes the image.
    platform::WriteInt32LE(a.DataAt(where), a.OffsetOf(add));
    ASSERT_TRUE(host.Load(a.Save(folder / "midway.zel").c_str()));
    EXPECT_EQ(PathAt(host, 24), zelpath::KiADD);
    host.Run(1);
    // Running the fused pair instead would add 3 to the 8 and give 11.
    EXPECT_EQ(host.ExitStatus, 108);
}

// The for loop's test fused with its line still halts on a breakpoint
// there, on every pass, and the loop goes on as before when resumed.
TEST(ZELrtengDecode, BreakpointOnAFusedLoopTestHaltsEveryPass) {
    TempFolder folder;
    ZelTestHost host;
    ZelAssembler a;
    const int32_t i = a.Integer(1), sum = a.Integer(0);
    auto test = a.NewLabel(), out = a.NewLabel();
    a.Bind(test).Line(1, 2).Op(OP_iPUSHd, {i}).Int(3).Op(OP_iLTEQ).Branch(OP_BIFZi, out);
    a.Line(1, 3).Op(OP_iPUSHd, {sum}).Op(OP_iPUSHd, {i}).Op(OP_iADD).Op(OP_iPOPd, {sum});
    a.Op(OP_iINCd, {i}).Jump(OP_JMPi, test);
    a.Bind(out).Op(OP_iPUSHd, {sum}).Int(1).Op(OP_QUIT).Op(OP_EOF);
    ASSERT_TRUE(host.Load(a.Save(folder / "loop.zel").c_str()));
    // Without this the halts below could come from a separate line marker and would prove nothing
    // about the fused one.
    ASSERT_EQ(PathAt(host, 0), zelpath::LVKiLTEQbr);
    ASSERT_TRUE(host.SetBreakpoint(1, 2, true));
    host.Breakpoints = true;
    int halts = 0;
    host.Run(1);
    // A halted script stays loaded and a finished one does not. The limit of 10 keeps a breakpoint
    // that never lets go from hanging the test.
    while (host.ScriptLoaded && halts < 10) {
        ++halts;
        host.Run(1);
    }
    // The test is reached with i at 1, 2, 3 and 4; the last fails and leaves the loop with 1 + 2 +
    // 3 = 6 as the exit status.
    EXPECT_EQ(halts, 4) << "three passes and the last test";
    EXPECT_EQ(host.tracedLines, (std::vector<int32_t>{2, 2, 2, 2}));
    EXPECT_EQ(host.ExitStatus, 6);
}

// A line whose marker was fused with its first step halts on a breakpoint
// set there while the script is halted, and is traced once the trace is
// switched on: both are looked at on every pass, with no new decoding.
TEST(ZELrtengDecode, BreakpointAndTraceSwitchedOnAtAFusedLine) {
    TempFolder folder;
    ZelTestHost host;
    ZelAssembler a;
    const int32_t i = a.Integer(1), sum = a.Integer(0);
    auto test = a.NewLabel(), body = a.NewLabel(), out = a.NewLabel();
    a.Bind(test).Line(1, 2).Op(OP_iPUSHd, {i}).Int(3).Op(OP_iLTEQ).Branch(OP_BIFZi, out);
    a.Bind(body).Line(1, 3).Op(OP_iPUSHd, {sum}).Op(OP_iPUSHd, {i}).Op(OP_iADD).Op(OP_iPOPd, {sum});
    a.Op(OP_iINCd, {i}).Jump(OP_JMPi, test);
    a.Bind(out).Op(OP_iPUSHd, {sum}).Int(1).Op(OP_QUIT).Op(OP_EOF);
    ASSERT_TRUE(host.Load(a.Save(folder / "lines.zel").c_str()));
    ASSERT_EQ(PathAt(host, a.OffsetOf(body)), zelpath::LVViADD);
    host.Breakpoints = true;
    ASSERT_TRUE(host.SetBreakpoint(1, 2, true));
    host.Run(1);
    ASSERT_TRUE(host.ScriptLoaded);
    EXPECT_EQ(host.tracedLines, (std::vector<int32_t>{2})) << "halted at the first test";

    ASSERT_TRUE(host.SetBreakpoint(1, 2, false));
    ASSERT_TRUE(host.SetBreakpoint(1, 3, true));
    host.Run(1);
    host.Run(1);
    ASSERT_TRUE(host.ScriptLoaded);
    EXPECT_EQ(host.tracedLines, (std::vector<int32_t>{2, 3, 3})) << "halted in the first two passes";

    ASSERT_TRUE(host.SetBreakpoint(1, 3, false));
    host.Trace = true;
    host.Run(1);
    EXPECT_FALSE(host.ScriptLoaded);
    EXPECT_EQ(host.tracedLines, (std::vector<int32_t>{2, 3, 3, 2, 3, 2}));
    EXPECT_EQ(host.ExitStatus, 6);
}

// A damaged image that overwrites an array's head while it runs reaches no
// byte outside the data through the element paths.
TEST(ZELrtengDecode, ArrayHeadOverwrittenAtRunTimeStaysInsideTheData) {
    TempFolder folder;
    ZelTestHost host;
    // All the check switches are cleared before the load, so the fault expected at the end has to
    // arise without them.
    host.CheckDefault = false;
    host.GetEngine()->checkEnabled = host.GetEngine()->checkDefault = false;
    ZelAssembler a;
    // The index 1048576 is far beyond the real bounds 1 to 4 but below the upper bound of 2097152
    // written at run time. Its element would lie 1048575 * 4 = 4194300 bytes into the array, also
    // below the overwritten total of 8388608, so a check that believed the head would let it pass.
    const int32_t cells = a.Array(4, {1, 4}), index = a.Integer(1 << 20);
    // The upper bound (head word 4) and the total size (head word 2).
    a.Int(1 << 21).Op(OP_iPOPd, {cells + 16}).Int(1 << 23).Op(OP_iPOPd, {cells + 8});
    // The head is still sound when the image is loaded, so the loader accepts this access; the
    // damage appears only once the two stores above have run.
    a.Op(OP_iPUSHd, {index}).Op(OP_aiPUSHd, {cells});
    a.Int(7).Op(OP_iPUSHd, {index}).Op(OP_aiPOPd, {cells});
    a.Int(1).Op(OP_QUIT).Op(OP_EOF);
    ASSERT_TRUE(host.Load(a.Save(folder / "head.zel").c_str()));
    host.Run(1);
    EXPECT_TRUE(host.Vm().Faulted()) << "the handler finds the head unsound";
    EXPECT_EQ(host.LastError, ZELerror::FatalInternal);
}

}  // namespace
