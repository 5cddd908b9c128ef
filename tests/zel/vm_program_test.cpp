// Small assembled programs run end to end. Each ends with QUIT and a status
// that says what it computed; the table gives the status and error code
// expected.
#include "zel_codes.h"
#include "TempFolder.h"
#include "ZelAssembler.h"
#include "ZelTestHost.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace {

using Build = std::function<void(ZelAssembler&)>;

// Quits with the integer on top of the stack.
void Quit(ZelAssembler& a) { a.Int(1).Op(OP_QUIT); }

// Quit expects its status already on the stack, so the status is pushed first. Many builders plant
// a QuitWith on the path that must not be taken, so a wrong jump shows up as a wrong status.
void QuitWith(ZelAssembler& a, int32_t status) {
    a.Int(status);
    Quit(a);
}

// One row of the table. Status is compared with the host's ExitStatus and lastError with its
// LastError, where 0 means that no error was raised. A program that is stopped before its QUIT is
// expected to leave the status at 0. The name also becomes the test's name, so two rows must
// differ in more than punctuation.
struct ProgramCase {
    const char* name;
    Build build;
    int32_t status;
    int32_t lastError;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in failure
// messages. Without it the struct would be shown as raw bytes.
void PrintTo(const ProgramCase& program, std::ostream* out) { *out << program.name; }

// Each builder gets a fresh assembler and adds no OP_EOF, because the test appends it. Integer,
// String and Array return data offsets, which then serve as operands.
const ProgramCase kPrograms[] = {
    {"jump over", [](ZelAssembler& a) {
         // A label may be used before it is bound, which is how forward jumps are written
         // throughout the table.
         auto skip = a.NewLabel();
         a.Jump(OP_JMPi, skip);
         QuitWith(a, 1);
         a.Bind(skip);
         QuitWith(a, 2);
     }, 2, 0},
    {"loop with relative branches sums 1..10", [](ZelAssembler& a) {
         const int32_t i = a.Integer(10), sum = a.Integer(0);
         auto top = a.NewLabel(), done = a.NewLabel();
         // The test stands at the top, so the loop ends when i reaches 0 and the laps add 10, 9
         // and so on down to 1, which makes 55. Relative opcodes such as BIFZi and BRAi go through
         // Branch, absolute ones such as JMPi through Jump.
         a.Bind(top).Op(OP_iPUSHd, {i}).Branch(OP_BIFZi, done);
         a.Op(OP_iPUSHd, {sum}).Op(OP_iPUSHd, {i}).Op(OP_iADD).Op(OP_iPOPd, {sum});
         a.Op(OP_iDECd, {i}).Branch(OP_BRAi, top);
         a.Bind(done).Op(OP_iPUSHd, {sum});
         Quit(a);
     }, 55, 0},
    {"JIFZi takes zero only", [](ZelAssembler& a) {
         auto zero = a.NewLabel();
         a.Int(5).Jump(OP_JIFZi, zero).Int(0).Jump(OP_JIFZi, zero);
         QuitWith(a, 1);
         a.Bind(zero);
         QuitWith(a, 2);
     }, 2, 0},
    {"JMPd through a label variable", [](ZelAssembler& a) {
         const int32_t target = a.Integer(0);
         auto there = a.NewLabel();
         a.Op(OP_JMPd, {target});
         QuitWith(a, 1);
         a.Bind(there);
         QuitWith(a, 2);
         // The offset of the label is known once it is bound, so the variable's data word is
         // filled in last. The jump reads that word at run time.
         platform::WriteInt32LE(a.DataAt(target), a.OffsetOf(there));
     }, 2, 0},
    {"JMPd through an unset label goes on with 501", [](ZelAssembler& a) {
         // No code lies at -1, so the jump is not taken: the error is recorded and the next
         // instruction runs, giving status 3. An offset past the end of the code, as in the JSRd
         // row further down, ends the run instead.
         const int32_t target = a.Integer(-1);
         a.Op(OP_JMPd, {target});
         QuitWith(a, 3);
     }, 3, ZELerror::BadLabel},
    {"subroutine called twice", [](ZelAssembler& a) {
         const int32_t count = a.Integer(0);
         auto sub = a.NewLabel();
         a.Jump(OP_JSRi, sub).Jump(OP_JSRi, sub);
         a.Op(OP_iPUSHd, {count});
         Quit(a);
         // The subroutine is placed after the QUIT, so the main code cannot fall into it.
         a.Bind(sub).Op(OP_iINCd, {count}).Op(OP_RTS);
     }, 2, 0},
    {"procedure with by-value and by-reference arguments", [](ZelAssembler& a) {
         const int32_t x = a.Integer(0), y = a.Integer(0), result = a.Integer(0);
         // The reference is an integer that holds the data offset of result, and the opcodes
         // ending in id read it to find their target. Inside the procedure 20 + 22 is stored
         // through it, then 42 goes to 43 and back.
         const int32_t resultRef = a.Integer(result);
         auto proc = a.NewLabel();
         a.Int(20).Op(OP_iPOPd, {x}).Int(22).Op(OP_iPOPd, {y});
         a.Jump(OP_JPROCi, proc);
         a.Op(OP_iPUSHd, {result});
         Quit(a);
         a.Bind(proc).Op(OP_iPUSHd, {x}).Op(OP_iPUSHd, {y}).Op(OP_iADD).Op(OP_iPOPid, {resultRef});
         a.Op(OP_INCid, {resultRef}).Op(OP_DECid, {resultRef}).Op(OP_RTS);
     }, 42, 0},
    {"error of a subroutine reaches the caller", [](ZelAssembler& a) {
         auto sub = a.NewLabel(), clean = a.NewLabel();
         // BIFNEi branches when no error is flagged. The division in the subroutine leaves its
         // flag set across RTS, so the branch falls through to status 1; a lost flag would give 0.
         a.Jump(OP_JSRi, sub).Branch(OP_BIFNEi, clean);
         QuitWith(a, 1);
         a.Bind(clean);
         QuitWith(a, 0);
         a.Bind(sub).Int(1).Int(0).Op(OP_iDIV).Op(OP_POP).Op(OP_RTS);
     }, 1, ZELerror::DivideByZero},
    {"procedure starts clean and the caller's error comes back", [](ZelAssembler& a) {
         // The start value -5 marks that the procedure has not stored anything. It stores 1 if its
         // own error flag is clear on entry. After the return the caller's flag must be set again,
         // or the branch would lead to status 99.
         const int32_t seen = a.Integer(-5);
         auto proc = a.NewLabel(), clean = a.NewLabel();
         a.Int(1).Int(0).Op(OP_iMOD).Op(OP_POP);  // caller's error 507
         a.Jump(OP_JPROCi, proc).Branch(OP_BIFNEi, clean);
         a.Op(OP_iPUSHd, {seen});
         Quit(a);
         a.Bind(clean);
         QuitWith(a, 99);
         // The callee sees a clear flag: BIFNEi branches to the store of 1.
         auto store = a.NewLabel();
         a.Bind(proc).Branch(OP_BIFNEi, store);
         a.Op(OP_RTS);
         a.Bind(store).Int(1).Op(OP_iPOPd, {seen}).Op(OP_RTS);
     }, 1, ZELerror::DivideByZero},
    {"results of constant operations stored into variables", [](ZelAssembler& a) {
         const int32_t v = a.Integer(0), w = a.Integer(0);
         a.Int(-7).Int(3).Op(OP_iMOD).Op(OP_iPOPd, {v});        // -1
         // In C++ this quotient overflows, which is undefined behaviour, so the wrapped result is
         // pinned down here.
         a.Int(INT_MIN).Int(-1).Op(OP_iDIV).Op(OP_iPOPd, {w});  // INT_MIN
         a.Op(OP_iPUSHd, {w}).Int(INT_MIN).Op(OP_iEQ);          // 1
         a.Op(OP_iPUSHd, {v}).Op(OP_iADD).Op(OP_iPOPd, {v});    // 0
         a.Op(OP_iPUSHd, {v}).Int(10).Op(OP_iXOR).Op(OP_iPOPd, {v});
         a.Op(OP_iPUSHd, {v});
         Quit(a);
     }, 10, 0},
    {"32-bit wrap", [](ZelAssembler& a) {
         const int32_t v = a.Integer(0);
         a.Int(INT_MAX).Int(1).Op(OP_iADD).Op(OP_iPOPd, {v});  // INT_MIN
         a.Op(OP_iPUSHd, {v}).Int(-1).Op(OP_iDIV);             // INT_MIN
         // The quotient INT_MIN stays on the stack below this remainder, and the iADD that follows
         // joins the two.
         a.Op(OP_iPUSHd, {v}).Int(-1).Op(OP_iMOD);             // 0
         a.Op(OP_iADD);                                        // INT_MIN
         // The product is 2 to the power of 32, whose low 32 bits are 0, so adding it leaves
         // INT_MIN for the final comparison.
         a.Int(65536).Int(65536).Op(OP_iMUL).Op(OP_iADD);      // + 0
         a.Int(INT_MIN).Op(OP_iEQ);
         Quit(a);
     }, 1, 0},
    {"division by zero pushes 0 and raises 507", [](ZelAssembler& a) {
         // Division cuts towards zero: -7 / 2 is -3 with remainder -1, so the total is 0 - 3 - 1 =
         // -4. Rounding down would give -4 and 1, and a total of -3.
         a.Int(-7).Int(0).Op(OP_iDIV).Int(-7).Int(2).Op(OP_iDIV).Op(OP_iADD);  // 0 + -3
         a.Int(-7).Int(2).Op(OP_iMOD).Op(OP_iADD);                             // + -1
         Quit(a);
     }, -4, ZELerror::DivideByZero},
    {"comparisons and boolean operators", [](ZelAssembler& a) {
         // iEQ gives 1, EQ of 5 and -1 gives -1, AND/OR/XOR reduce to truth.
         a.Int(3).Int(3).Op(OP_iEQ);                    // 1
         a.Int(5).Int(-1).Op(OP_EQ).Op(OP_iADD);        // 1 + -1 = 0
         // Any nonzero operand counts as true and a true result is -1. A bitwise OR of 2 and 0
         // would give 2, and a bitwise XOR of 2 and 7 on the next line would give 5, so either
         // would change the sum.
         a.Int(2).Int(0).Op(OP_OR).Op(OP_iADD);         // -1
         a.Int(2).Int(7).Op(OP_XOR).Op(OP_iADD);        // -1 + 0
         a.Int(-2).Int(1).Op(OP_iLT).Op(OP_iADD);       // + 1 = 0
         Quit(a);
     }, 0, 0},
    {"integer array elements and the bound test", [](ZelAssembler& a) {
         // The first argument is 4 for integer elements and 260 for strings; the list holds a
         // lower and an upper bound for each dimension, here 1 to 3 and 0 to 2. Element [3, 2] is
         // thus the last one. The access outside the bounds raises its error but the run goes on,
         // so the sum is 42 + 0.
         const int32_t grid = a.Array(4, {1, 3, 0, 2});
         a.Int(42).Int(2).Int(3).Op(OP_aiPOPd, {grid});  // grid[3, 2] := 42 (first index popped first)
         a.Int(2).Int(3).Op(OP_aiPUSHd, {grid});
         a.Int(9).Int(4).Op(OP_aiPUSHd, {grid});         // grid[4, 9]: outside, pushes 0
         a.Op(OP_iADD);
         Quit(a);
     }, 42, ZELerror::IndexOutOfBounds},
    {"string array through a reference", [](ZelAssembler& a) {
         const int32_t names = a.Array(260, {1, 2});
         const int32_t ref = a.Integer(names);
         const int32_t text = a.String("abc");
         a.Op(OP_sPUSHd, {text}).Int(2).Op(OP_asPOPid, {ref});
         a.Int(2).Op(OP_asPUSHid, {ref}).Op(OP_sPUSHd, {text}).Op(OP_sEQ);
         Quit(a);
     }, 1, 0},
    {"string scalars and comparisons", [](ZelAssembler& a) {
         const int32_t s = a.String("AB"), t = a.String("ABC"), u = a.String("b");
         const int32_t target = a.String("");
         const int32_t ref = a.Integer(target);
         // Each comparison adds 1 to a running total: AB sorts before ABC as its prefix, b sorts
         // after ABC, the copy made through the reference equals AB, and the cleared copy differs
         // from it.
         a.Op(OP_sPUSHd, {s}).Op(OP_sPUSHd, {t}).Op(OP_sLT);        // 1
         a.Op(OP_sPUSHd, {u}).Op(OP_sPUSHd, {t}).Op(OP_sGT).Op(OP_iADD);  // 2
         a.Op(OP_sPUSHVALd, {s}).Op(OP_sPOPid, {ref});
         a.Op(OP_sPUSHd, {target}).Op(OP_sPUSHd, {s}).Op(OP_sEQ).Op(OP_iADD);  // 3
         a.Op(OP_sCLEARid, {ref}).Op(OP_sPUSHd, {target}).Op(OP_sPUSHd, {s}).Op(OP_sNEQ).Op(OP_iADD);
         Quit(a);
     }, 4, 0},
    {"sADD cuts at 255 and raises 700", [](ZelAssembler& a) {
         const int32_t s = a.String(std::string(200, 'x'));
         const int32_t joined = a.String("");
         a.Op(OP_sPUSHd, {s}).Op(OP_sPUSHd, {s}).Op(OP_sADD).Op(OP_sPOPd, {joined});
         // A string starts with its length word, so an integer push of the string's offset reads
         // the length. Here 200 + 200 = 400 characters are cut to 255.
         a.Op(OP_iPUSHd, {joined});  // the length word
         Quit(a);
     }, 255, ZELerror::StringTooLong},
    {"CONCAT, STR, CHR and HEX", [](ZelAssembler& a) {
         const int32_t x = a.String("x"), expected = a.String("x5TRUE"), hex = a.String("000000FF");
         const int32_t ff = a.String("FF"), out = a.String("");
         // The pieces are pushed last first, each followed by a word that selects its form: -1
         // becomes TRUE, 5 becomes its digits, and x is taken as text. The 6 on top counts the
         // words of these three pairs.
         a.Int(-1).Int(1).Int(5).Int(0).Op(OP_sPUSHd, {x}).Int(2).Int(6).Op(OP_STRCAT);
         a.Op(OP_sPUSHd, {expected}).Op(OP_sEQ);
         a.Int(255).Int(1).Op(OP_HEX).Op(OP_sPUSHd, {hex}).Op(OP_sEQ).Op(OP_iADD);
         // The optional width lies below the value, and the word on top gives the number of
         // arguments. Without a width, as on the line before, 255 comes out with eight digits.
         a.Int(2).Int(255).Int(2).Op(OP_HEX).Op(OP_sPUSHd, {ff}).Op(OP_sEQ).Op(OP_iADD);
         // From here on string lengths are added to the total, which stands at 3 after three
         // comparisons. The text -12 has three characters, and CHR of 256 yields an empty string,
         // so the sum ends at 6.
         a.Int(-12).Op(OP_INTTOSTR).Op(OP_sPOPd, {out}).Op(OP_iPUSHd, {out}).Op(OP_iADD);  // + 3
         a.Int(256).Op(OP_CHR).Op(OP_sPOPd, {out}).Op(OP_iPUSHd, {out}).Op(OP_iADD);       // + 0, 509
         Quit(a);
     }, 6, ZELerror::NotACharacter},
    {"session variables", [](ZelAssembler& a) {
         const int32_t name = a.String("NAME"), value = a.String("v"), other = a.String("OTHER");
         // The value is pushed before the name, so dsPOP finds the name on top.
         a.Op(OP_sPUSHd, {value}).Op(OP_sPUSHd, {name}).Op(OP_dsPOP);
         a.Op(OP_sPUSHd, {name}).Op(OP_dsPUSH).Op(OP_sPUSHd, {value}).Op(OP_sEQ);  // 1
         a.Op(OP_sPUSHd, {name}).Op(OP_dsVAREXIST).Op(OP_iSUB);                     // 1 - -1 = 2
         a.Op(OP_sPUSHd, {other}).Op(OP_dsFLUSHVAR);
         a.Op(OP_sPUSHd, {other}).Op(OP_dsPUSH).Op(OP_POP);                         // 701
         Quit(a);
     }, 2, ZELerror::NoSessionVariable},
    {"GETSESSVARS pages through five variables with three rows", [](ZelAssembler& a) {
         const int32_t rows = a.Array(260, {1, 3, 1, 2});
         const std::string keys = "EDCBA";
         // The names are stored in descending order, so the checks below also show that the
         // listing is sorted. Each value is the lower-case letter of its name, 32 higher in ASCII.
         for (char key : keys)
             a.Op(OP_sPUSHd, {a.String(std::string(1, char(key + 32)))})
                 .Op(OP_sPUSHd, {a.String(std::string(1, key))})
                 .Op(OP_dsPOP);
         a.Int(rows).Int(1).Op(OP_GETSESSVARS).Int(10).Op(OP_iMUL);       // 2 left: 20
         // The 3 skips the rows of the first page, so D and E land in rows 1 and 2.
         a.Int(3).Int(rows).Int(2).Op(OP_GETSESSVARS).Op(OP_iADD);         // 0 left
         a.Int(1).Int(1).Op(OP_asPUSHd, {rows}).Op(OP_sPUSHd, {a.String("D")}).Op(OP_sEQ).Op(OP_iADD);
         a.Int(2).Int(2).Op(OP_asPUSHd, {rows}).Op(OP_sPUSHd, {a.String("e")}).Op(OP_sEQ).Op(OP_iADD);
         // Row 3 still holds C from the first page, because the second page had two entries and
         // left it alone. The total is 20 + 0 + 3 = 23.
         a.Int(1).Int(3).Op(OP_asPUSHd, {rows}).Op(OP_sPUSHd, {a.String("C")}).Op(OP_sEQ).Op(OP_iADD);
         Quit(a);
     }, 23, 0},
    {"GETSESSVARS into a one-dimensional array raises 522", [](ZelAssembler& a) {
         const int32_t list = a.Array(260, {1, 4});
         // One variable is stored first so that there is a row to deliver into the array.
         a.Op(OP_sPUSHd, {a.String("v")}).Op(OP_sPUSHd, {a.String("K")}).Op(OP_dsPOP);
         a.Int(list).Int(1).Op(OP_GETSESSVARS);
         Quit(a);
     }, 0, ZELerror::SecondDimensionNotTwo},
    {"unassigned opcode stops with 500", [](ZelAssembler& a) {
         // The run ends at this opcode, so the QUIT behind it is not reached and the status stays
         // 0. The stopping programs below work the same way.
         a.Op(157);
         QuitWith(a, 1);
     }, 0, ZELerror::FatalInternal},
    {"return without a call stops", [](ZelAssembler& a) {
         a.Op(OP_RTS);
         QuitWith(a, 1);
     }, 0, ZELerror::BadLabel},
    {"computed jump beyond the code stops", [](ZelAssembler& a) {
         const int32_t target = a.Integer(1 << 20);
         a.Op(OP_JSRd, {target});
         QuitWith(a, 1);
     }, 0, ZELerror::BadLabel},
    {"endless recursion overflows the return stack", [](ZelAssembler& a) {
         auto sub = a.NewLabel();
         // Each call leaves a return address behind and no RTS takes one off, so the return stack
         // fills up.
         a.Bind(sub).Jump(OP_JSRi, sub);
     }, 0, ZELerror::BadLabel},
    {"value stack overflow stops", [](ZelAssembler& a) {
         auto top = a.NewLabel();
         a.Bind(top).Int(1).Jump(OP_JMPi, top);
     }, 0, ZELerror::FatalInternal},
    {"RESTART empties the stacks and keeps variables", [](ZelAssembler& a) {
         const int32_t n = a.Integer(0);
         auto again = a.NewLabel();
         // The 77 is left behind on purpose, so RESTART meets a stack that is not empty. While n
         // is below 3 the program restarts; since n keeps its value, the third pass takes the
         // jump. Were n reset, the program would loop for ever.
         a.Int(77).Op(OP_iINCd, {n}).Op(OP_iPUSHd, {n}).Int(3).Op(OP_iLT).Jump(OP_JIFZi, again);
         a.Op(OP_RESTART);
         a.Bind(again).Op(OP_iPUSHd, {n});
         Quit(a);
     }, 3, 0},
    {"ARGCOUNT and ARGVALUE", [](ZelAssembler& a) {
         const int32_t expected = a.String("second");
         // The count is the 2 that the test passes to Run. Arguments are numbered from 1, so
         // number 2 is Registers[1].
         a.Op(OP_ARGCOUNT);                                                      // 2
         a.Int(2).Op(OP_ARGVALUE).Op(OP_sPUSHd, {expected}).Op(OP_sEQ).Op(OP_iADD);  // 3
         a.Int(3).Op(OP_ARGVALUE).Op(OP_POP);                                    // 503
         Quit(a);
     }, 3, ZELerror::BadArgumentNumber},
    {"for-loop feet with a constant and a variable bound", [](ZelAssembler& a) {
         const int32_t i = a.Integer(1), sum = a.Integer(0), n = a.Integer(3);
         auto up = a.NewLabel(), upDone = a.NewLabel(), down = a.NewLabel(), downDone = a.NewLabel();
         // for i = 1 to 10: sum = sum + i
         a.Bind(up).Op(OP_iPUSHd, {sum}).Op(OP_iPUSHd, {i}).Op(OP_iADD).Op(OP_iPOPd, {sum});
         // The test comes after the body and before the step, so i is still 10 when the loop ends.
         // The second loop then runs from 10 down to 3, eight laps worth 800, and leaves i at 3.
         a.Op(OP_iPUSHd, {i}).Int(10).Op(OP_iLT).Branch(OP_BIFZi, upDone);
         a.Op(OP_iINCd, {i}).Jump(OP_JMPi, up);
         // for i = 10 downto n: sum = sum + 100
         a.Bind(upDone).Bind(down).Op(OP_iPUSHd, {sum}).Int(100).Op(OP_iADD).Op(OP_iPOPd, {sum});
         a.Op(OP_iPUSHd, {i}).Op(OP_iPUSHd, {n}).Op(OP_iGT).Branch(OP_BIFZi, downDone);
         a.Op(OP_iDECd, {i}).Jump(OP_JMPi, down);
         a.Bind(downDone).Op(OP_iPUSHd, {sum}).Op(OP_iPUSHd, {i}).Op(OP_iMUL);  // (55 + 800) * 3
         Quit(a);
     }, 2565, 0},
    {"a constant operand gives what the operation gives", [](ZelAssembler& a) {
         struct Row {
             int32_t opcode, constant, expected;
         };
         const Row rows[] = {
             {OP_iADD, 3, -4},  {OP_iSUB, 3, -10},  {OP_iMUL, 3, -21},          {OP_iMUL, INT_MIN, INT_MIN},
             {OP_iDIV, 2, -3},  {OP_iDIV, -1, 7},   {OP_iMOD, 2, -1},           {OP_iMOD, -1, 0},
             {OP_iAND, 6, 0},   {OP_iOR, 6, -1},    {OP_iXOR, 6, -1},           {OP_iEQ, -7, 1},
             {OP_iNEQ, -7, 0},  {OP_iGT, -8, 1},    {OP_iLT, -8, 0},            {OP_iGTEQ, -7, 1},
             {OP_iLTEQ, -8, 0}, {OP_iLTEQ, -7, 1},
         };
         // Counts the rows whose result is as expected.
         const int32_t x = a.Integer(-7);
         // Starts the count, so that the first iADD has something to add to. The expected status
         // is the number of rows, 18, and must change when a row is added.
         a.Int(0);
         for (const Row& row : rows) {
             a.Op(OP_iPUSHd, {x}).Int(row.constant).Op(row.opcode).Int(row.expected).Op(OP_iEQ).Op(OP_iADD);
         }
         Quit(a);
     }, 18, 0},
};

// The fixture holds no state; each case builds its own host and assembler in the test body, so
// session variables and errors cannot leak between rows.
class ZELrtengPrograms : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ZELrtengPrograms, RunsToItsStatus) {
    // Declared first and so destroyed last: the folder outlives the host that loads the image from
    // it.
    TempFolder folder;
    ZelTestHost host;
    host.CheckDefault = false;
    host.GetEngine()->checkEnabled = host.GetEngine()->checkDefault = false;
    // These are the arguments the ARGVALUE row reads; their number must match the count given to
    // Run below.
    host.Registers[0] = "prog.zel";
    host.Registers[1] = "second";

    ZelAssembler program;
    GetParam().build(program);
    program.Op(OP_EOF);
    ASSERT_TRUE(host.Load(program.Save(folder / "prog.zel").c_str()));
    // The result is not checked, because some rows are meant to be stopped by an error.
    host.Run(2);
    EXPECT_EQ(host.ExitStatus, GetParam().status);
    EXPECT_EQ(host.LastError, GetParam().lastError);
    EXPECT_FALSE(host.ScriptLoaded) << "every program ends";
}

// GoogleTest accepts letters, digits and underscores in these names and needs them to be unique,
// so each other character becomes an underscore: 1..10 turns into 1__10.
INSTANTIATE_TEST_SUITE_P(Table, ZELrtengPrograms, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) {
                             std::string name;
                             // The cast below matters because isalnum is undefined for negative
                             // char values.
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

}  // namespace
