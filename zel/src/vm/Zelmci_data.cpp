// Data instructions: moving values between the data section and the value
// stack, integer and string arithmetic and comparison, conversions, and the
// engine's session variables.
#include "Zelrteng.h"
#include "Zelcomon_truth.h"

#include "LittleEndian.h"
#include "Zelcomon_array.h"
#include "Zelcomon_int32.h"
#include "Zelmagic_opcodes.h"
#include "Zelenginehost.h"
#include "zel_codes.h"

#include <cinttypes>

namespace {

// Executes the engine's data instructions, which the table below ties to their opcodes. A handler
// takes offsets or literals from the words after the opcode and its other inputs from the value
// stack, and leaves any result there. Variables are addressed by data-section offset through the
// shared read, write and store helpers, and array instructions first turn a head and its indices
// into such an offset, then follow the scalar path. Script mistakes such as a zero divisor or a
// bad index raise an error code and keep the stack balanced, while an unsound array head is a
// fault. Session variables live in a map keyed by name, outside the data section.
const ZELrteng::HandlerRow kDataHandlers[] = {
    {OP_sPUSHd, &ZELrteng::Instruction<&ZELrteng::mci_sPUSHd>},
    {OP_iPUSHi, &ZELrteng::Instruction<&ZELrteng::mci_iPUSHi>},
    {OP_aCLEARd, &ZELrteng::Instruction<&ZELrteng::mci_aCLEARd>},
    {OP_aCLEARid, &ZELrteng::Instruction<&ZELrteng::mci_aCLEARid>},
    {OP_iADD, &ZELrteng::Instruction<&ZELrteng::mci_iADD>},
    {OP_iSUB, &ZELrteng::Instruction<&ZELrteng::mci_iSUB>},
    {OP_iMUL, &ZELrteng::Instruction<&ZELrteng::mci_iMUL>},
    {OP_iDIV, &ZELrteng::Instruction<&ZELrteng::mci_iDIV>},
    {OP_iAND, &ZELrteng::Instruction<&ZELrteng::mci_iAND>},
    {OP_iOR, &ZELrteng::Instruction<&ZELrteng::mci_iOR>},
    {OP_iXOR, &ZELrteng::Instruction<&ZELrteng::mci_iXOR>},
    {OP_iPUSHd, &ZELrteng::Instruction<&ZELrteng::mci_iPUSHd>},
    {OP_iPOPd, &ZELrteng::Instruction<&ZELrteng::mci_iPOPd>},
    {OP_sPOPd, &ZELrteng::Instruction<&ZELrteng::mci_sPOPd>},
    {OP_iEQ, &ZELrteng::Instruction<&ZELrteng::mci_iEQ>},
    {OP_iNEQ, &ZELrteng::Instruction<&ZELrteng::mci_iNEQ>},
    {OP_iGT, &ZELrteng::Instruction<&ZELrteng::mci_iGT>},
    {OP_iLT, &ZELrteng::Instruction<&ZELrteng::mci_iLT>},
    {OP_iGTEQ, &ZELrteng::Instruction<&ZELrteng::mci_iGTEQ>},
    {OP_iLTEQ, &ZELrteng::Instruction<&ZELrteng::mci_iLTEQ>},
    {OP_sADD, &ZELrteng::Instruction<&ZELrteng::mci_sADD>},
    {OP_sEQ, &ZELrteng::Instruction<&ZELrteng::mci_sEQ>},
    {OP_sNEQ, &ZELrteng::Instruction<&ZELrteng::mci_sNEQ>},
    {OP_sGT, &ZELrteng::Instruction<&ZELrteng::mci_sGT>},
    {OP_sLT, &ZELrteng::Instruction<&ZELrteng::mci_sLT>},
    {OP_sGTEQ, &ZELrteng::Instruction<&ZELrteng::mci_sGTEQ>},
    {OP_sLTEQ, &ZELrteng::Instruction<&ZELrteng::mci_sLTEQ>},
    {OP_iMOD, &ZELrteng::Instruction<&ZELrteng::mci_iMOD>},
    {OP_iINCd, &ZELrteng::Instruction<&ZELrteng::mci_iINCd>},
    {OP_iDECd, &ZELrteng::Instruction<&ZELrteng::mci_iDECd>},
    {OP_aiPUSHd, &ZELrteng::Instruction<&ZELrteng::mci_aiPUSHd>},
    {OP_aiPOPd, &ZELrteng::Instruction<&ZELrteng::mci_aiPOPd>},
    {OP_asPUSHd, &ZELrteng::Instruction<&ZELrteng::mci_asPUSHd>},
    {OP_asPOPd, &ZELrteng::Instruction<&ZELrteng::mci_asPOPd>},
    {OP_iCLEARd, &ZELrteng::Instruction<&ZELrteng::mci_iCLEARd>},
    {OP_dsPUSH, &ZELrteng::Instruction<&ZELrteng::mci_dsPUSH>},
    {OP_dsPOP, &ZELrteng::Instruction<&ZELrteng::mci_dsPOP>},
    {OP_dsFLUSHALL, &ZELrteng::Instruction<&ZELrteng::mci_dsFLUSHALL>},
    {OP_dsVAREXIST, &ZELrteng::Instruction<&ZELrteng::mci_dsVAREXIST>},
    {OP_dsFLUSHVAR, &ZELrteng::Instruction<&ZELrteng::mci_dsFLUSHVAR>},
    {OP_sCLEARd, &ZELrteng::Instruction<&ZELrteng::mci_sCLEARd>},
    {OP_sPUSHVALd, &ZELrteng::Instruction<&ZELrteng::mci_sPUSHVALd>},
    {OP_XOR, &ZELrteng::Instruction<&ZELrteng::mci_XOR>},
    {OP_EQ, &ZELrteng::Instruction<&ZELrteng::mci_EQ>},
    {OP_NEQ, &ZELrteng::Instruction<&ZELrteng::mci_NEQ>},
    {OP_OR, &ZELrteng::Instruction<&ZELrteng::mci_OR>},
    {OP_AND, &ZELrteng::Instruction<&ZELrteng::mci_AND>},
    {OP_iPUSHid, &ZELrteng::Instruction<&ZELrteng::mci_iPUSHid>},
    {OP_iPOPid, &ZELrteng::Instruction<&ZELrteng::mci_iPOPid>},
    {OP_sPUSHid, &ZELrteng::Instruction<&ZELrteng::mci_sPUSHid>},
    {OP_sPOPid, &ZELrteng::Instruction<&ZELrteng::mci_sPOPid>},
    {OP_iCLEARid, &ZELrteng::Instruction<&ZELrteng::mci_iCLEARid>},
    {OP_sCLEARid, &ZELrteng::Instruction<&ZELrteng::mci_sCLEARid>},
    {OP_INCid, &ZELrteng::Instruction<&ZELrteng::mci_INCid>},
    {OP_DECid, &ZELrteng::Instruction<&ZELrteng::mci_DECid>},
    {OP_aiPUSHid, &ZELrteng::Instruction<&ZELrteng::mci_aiPUSHid>},
    {OP_aiPOPid, &ZELrteng::Instruction<&ZELrteng::mci_aiPOPid>},
    {OP_asPUSHid, &ZELrteng::Instruction<&ZELrteng::mci_asPUSHid>},
    {OP_asPOPid, &ZELrteng::Instruction<&ZELrteng::mci_asPOPid>},
    {OP_iSETd, &ZELrteng::Instruction<&ZELrteng::mci_iSETd>},
    {OP_GETSESSVARS, &ZELrteng::Instruction<&ZELrteng::mci_GETSESSVARS>},
};

using zeltruth::True;
using zeltruth::False;

}  // namespace

// The span points at the file's static table, so it stays valid after the return.
std::span<const ZELrteng::HandlerRow> ZELrteng::DataHandlers() { return kDataHandlers; }

// ---------------------------------------------------------------- integer arithmetic

void ZELrteng::mci_iADD() {
    // The right operand is on top, so it comes off first. Declarators in one declaration are
    // evaluated left to right, which fixes the order; two Pop calls written as arguments of one
    // call would have no fixed order.
    const int32_t b = Pop(), a = Pop();
    Push(ZELint32::Add(a, b));
}

void ZELrteng::mci_iSUB() {
    // Order matters here: with 7 pushed and then 3, b is 3 and a is 7, and the result is 4.
    const int32_t b = Pop(), a = Pop();
    Push(ZELint32::Sub(a, b));
}

void ZELrteng::mci_iMUL() {
    const int32_t b = Pop(), a = Pop();
    Push(ZELint32::Mul(a, b));
}

void ZELrteng::mci_iDIV() {
    // The divisor is on top: 17 pushed and then 5 gives b = 5 and a = 17, hence 3.
    const int32_t b = Pop(), a = Pop();
    int32_t quotient;
    // A failed division raises the error but still falls through to the push, so the instruction
    // takes two entries and leaves one on both paths.
    if (!ZELint32::Div(a, b, quotient)) SetError(ZELerror::DivideByZero);
    Push(quotient);
}

void ZELrteng::mci_iMOD() {
    const int32_t b = Pop(), a = Pop();
    int32_t remainder;
    // As in mci_iDIV, an entry is pushed after an error too; 17 and 5 leave 2.
    if (!ZELint32::Mod(a, b, remainder)) SetError(ZELerror::DivideByZero);
    Push(remainder);
}

void ZELrteng::mci_iAND() {
    const int32_t b = Pop(), a = Pop();
    Push(ZELint32::And(a, b));
}

void ZELrteng::mci_iOR() {
    const int32_t b = Pop(), a = Pop();
    Push(ZELint32::Or(a, b));
}

void ZELrteng::mci_iXOR() {
    const int32_t b = Pop(), a = Pop();
    Push(ZELint32::Xor(a, b));
}

// Comparisons push 1 or 0; the boolean operators -1 or 0.
void ZELrteng::CompareIntegers(bool (*holds)(int32_t, int32_t)) {
    // `holds` receives the operands in the order they were pushed, so mci_iGT with 7 pushed before
    // 3 tests 7 > 3 and pushes 1.
    const int32_t b = Pop(), a = Pop();
    Push(holds(a, b) ? 1 : 0);
}

// These lambdas capture nothing, which is what lets them convert to the plain function pointer
// that CompareIntegers takes.
void ZELrteng::mci_iEQ() { CompareIntegers([](int32_t a, int32_t b) { return a == b; }); }
void ZELrteng::mci_iNEQ() { CompareIntegers([](int32_t a, int32_t b) { return a != b; }); }
void ZELrteng::mci_iGT() { CompareIntegers([](int32_t a, int32_t b) { return a > b; }); }
void ZELrteng::mci_iLT() { CompareIntegers([](int32_t a, int32_t b) { return a < b; }); }
void ZELrteng::mci_iGTEQ() { CompareIntegers([](int32_t a, int32_t b) { return a >= b; }); }
void ZELrteng::mci_iLTEQ() { CompareIntegers([](int32_t a, int32_t b) { return a <= b; }); }

void ZELrteng::Logical(bool (*holds)(bool, bool)) {
    // Both operands are reduced to bool before the test, so any non-zero integer counts as true.
    // Both are also popped before `holds` runs, so the short-circuiting in mci_OR and mci_AND
    // cannot leave an operand on the stack.
    const bool b = Pop() != 0, a = Pop() != 0;
    Push(holds(a, b) ? True : False);
}

void ZELrteng::mci_XOR() { Logical([](bool a, bool b) { return a != b; }); }
// Compares truth, not value: 5 and 3 are both non-zero, so this pushes True where mci_iEQ pushes
// 0.
void ZELrteng::mci_EQ() { Logical([](bool a, bool b) { return a == b; }); }
void ZELrteng::mci_NEQ() { Logical([](bool a, bool b) { return a != b; }); }
void ZELrteng::mci_OR() { Logical([](bool a, bool b) { return a || b; }); }
void ZELrteng::mci_AND() { Logical([](bool a, bool b) { return a && b; }); }

// ---------------------------------------------------------------- integer scalars

void ZELrteng::mci_iPUSHi() {
    int32_t value;
    if (NextOperand(value)) Push(value);
}

void ZELrteng::mci_iPUSHd() {
    int32_t offset, value;
    // Nothing is pushed unless both the operand and the variable could be read, so `value` is not
    // used unset.
    if (DirectOperand(offset) && ReadInteger(offset, value)) Push(value);
}

void ZELrteng::mci_iPOPd() {
    int32_t offset;
    // The value is popped only once the operand has been obtained, but before WriteInteger runs,
    // so a refused write has already consumed it.
    if (DirectOperand(offset)) WriteInteger(offset, Pop());
}

// Shared by the increment and decrement instructions, which differ only in the sign of `amount`.
// The sum goes through the same ZELint32::Add as mci_iADD, so overflow behaves alike in both, and
// the value stack is not used for the sum.
void ZELrteng::AddToInteger(int32_t offset, int32_t amount) {
    int32_t value;
    if (ReadInteger(offset, value)) WriteInteger(offset, ZELint32::Add(value, amount));
}

void ZELrteng::mci_iINCd() {
    int32_t offset;
    if (DirectOperand(offset)) AddToInteger(offset, 1);
}

void ZELrteng::mci_iDECd() {
    int32_t offset;
    if (DirectOperand(offset)) AddToInteger(offset, -1);
}

void ZELrteng::mci_iCLEARd() {
    int32_t offset;
    if (DirectOperand(offset)) WriteInteger(offset, 0);
}

void ZELrteng::mci_iSETd() {
    int32_t offset, value;
    // The instruction carries two words, the offset and then the literal. && keeps that reading
    // order and skips the write if either is missing.
    if (DirectOperand(offset) && NextOperand(value)) WriteInteger(offset, value);
}

// The handlers ending in `id` match their `d` counterparts except that IndirectOperand supplies
// the data offset; a change to one of a pair normally belongs in the other as well.
void ZELrteng::mci_iPUSHid() {
    int32_t offset, value;
    if (IndirectOperand(offset) && ReadInteger(offset, value)) Push(value);
}

void ZELrteng::mci_iPOPid() {
    int32_t offset;
    if (IndirectOperand(offset)) WriteInteger(offset, Pop());
}

void ZELrteng::mci_iCLEARid() {
    int32_t offset;
    if (IndirectOperand(offset)) WriteInteger(offset, 0);
}

void ZELrteng::mci_INCid() {
    int32_t offset;
    if (IndirectOperand(offset)) AddToInteger(offset, 1);
}

void ZELrteng::mci_DECid() {
    int32_t offset;
    if (IndirectOperand(offset)) AddToInteger(offset, -1);
}

// ---------------------------------------------------------------- string scalars

void ZELrteng::mci_sPUSHd() {
    int32_t offset;
    // Pushes a reference to the variable rather than its text; consumers read through it with
    // StackString.
    if (DirectOperand(offset)) PushStringReference(offset);
}

void ZELrteng::mci_sPUSHVALd() {
    int32_t offset;
    ZELstring value;
    // Unlike mci_sPUSHd, this reads the text out now and pushes it as a value of its own, so the
    // entry does not depend on what the variable holds later.
    if (DirectOperand(offset) && ReadString(offset, value)) valueStack->pushvalue(value);
}

// Shared by the scalar and array string stores. The entry is dropped only after the store because
// StackString reads it in place, and it is dropped even if the store is refused.
void ZELrteng::PopStringInto(int32_t offset) {
    StoreString(offset, StackString(0));
    valueStack->discard(1);
}

void ZELrteng::mci_sPOPd() {
    int32_t offset;
    if (DirectOperand(offset)) PopStringInto(offset);
}

void ZELrteng::mci_sCLEARd() {
    int32_t offset;
    if (DirectOperand(offset)) StoreString(offset, ZELstring());
}

void ZELrteng::mci_sPUSHid() {
    int32_t offset;
    if (IndirectOperand(offset)) PushStringReference(offset);
}

void ZELrteng::mci_sPOPid() {
    int32_t offset;
    if (IndirectOperand(offset)) PopStringInto(offset);
}

void ZELrteng::mci_sCLEARid() {
    int32_t offset;
    if (IndirectOperand(offset)) StoreString(offset, ZELstring());
}

// ---------------------------------------------------------------- array elements

// Pops one index per dimension, the first index popped for the first
// dimension. False when the head is unsound or of the other element type
// (the run is ended); true with offset -1 when an index lies outside.
bool ZELrteng::ArrayElement(int32_t head, int32_t elementSize, int32_t& offset) {
    // Real offsets are counted from dataBase and are never negative, so -1 can stand for an index
    // outside the bounds.
    offset = -1;
    // Checked before the view is built, because a head outside the data would give a wild pointer
    // and a wrong remaining size.
    if (head < 0 || head >= state.dataSize) {
        Fault(ZELerror::FatalInternal, "ZELrteng - array head at data offset %" PRId32 " outside the %" PRId32
                   " bytes of data",
              head, state.dataSize);
        return false;
    }
    const ZELarray array(state.dataBase + head, size_t(state.dataSize - head));
    // Tested before any index is popped. It keeps an integer instruction from reading string
    // elements as integers, and the reverse.
    if (array.ElementSize() != elementSize) {
        Fault(ZELerror::FatalInternal, "ZELrteng - no array of %" PRId32 "-byte elements at data offset %" PRId32,
              elementSize, head);
        return false;
    }
    int32_t indices[ZELarray::MaxDimensions];
    const int32_t dimensions = array.Dimensions();
    // The index of the first dimension is on top, so for element (2, 5) the 5 is pushed first and
    // the 2 last. All indices are popped before the bounds are tested, so a bad index leaves none
    // behind.
    for (int32_t k = 0; k < dimensions; ++k) indices[k] = Pop();
    const char* element = array.ElementAt(std::span<const int32_t>(indices, size_t(dimensions)));
    // Callers work with data offsets, so the element's address is turned back into its distance
    // from dataBase.
    if (element != nullptr) offset = int32_t(reinterpret_cast<const unsigned char*>(element) - state.dataBase);
    return true;
}

void ZELrteng::ArrayPushInteger(int32_t head) {
    int32_t element, value;
    if (!ArrayElement(head, ZELarray::IntegerElementSize, element)) return;
    // An index outside the array still yields a value, 0, so the expression around it finds the
    // entry it expects.
    if (element < 0) {
        Push(0);
        SetError(ZELerror::IndexOutOfBounds);
    } else if (ReadInteger(element, value)) {
        Push(value);
    }
}

void ZELrteng::ArrayPopInteger(int32_t head) {
    int32_t element;
    if (!ArrayElement(head, ZELarray::IntegerElementSize, element)) return;
    // The value lies beneath the indices: storing 9 in element (2, 5) needs 9, 5, 2 from bottom to
    // top. It is popped before the bounds are looked at, so a bad index consumes it too.
    const int32_t value = Pop();
    if (element < 0)
        SetError(ZELerror::IndexOutOfBounds);
    else
        WriteInteger(element, value);
}

void ZELrteng::ArrayPushString(int32_t head) {
    int32_t element;
    if (!ArrayElement(head, ZELarray::StringElementSize, element)) return;
    // A bad index answers an empty string together with the error; a good one pushes a reference
    // to the element, as mci_sPUSHd does for a scalar.
    if (element < 0) {
        valueStack->pushvalue(ZELstring());
        SetError(ZELerror::IndexOutOfBounds);
    } else {
        PushStringReference(element);
    }
}

void ZELrteng::ArrayPopString(int32_t head) {
    int32_t element;
    if (!ArrayElement(head, ZELarray::StringElementSize, element)) return;
    if (element < 0) {
        SetError(ZELerror::IndexOutOfBounds);
        // PopStringInto drops the entry on the other branch, so this branch has to do it itself to
        // keep the stack level.
        valueStack->discard(1);
    } else {
        PopStringInto(element);
    }
}

void ZELrteng::mci_aiPUSHd() {
    int32_t head;
    if (DirectOperand(head)) ArrayPushInteger(head);
}

void ZELrteng::mci_aiPUSHid() {
    int32_t head;
    if (IndirectOperand(head)) ArrayPushInteger(head);
}

void ZELrteng::mci_aiPOPd() {
    int32_t head;
    if (DirectOperand(head)) ArrayPopInteger(head);
}

void ZELrteng::mci_aiPOPid() {
    int32_t head;
    if (IndirectOperand(head)) ArrayPopInteger(head);
}

void ZELrteng::mci_asPUSHd() {
    int32_t head;
    if (DirectOperand(head)) ArrayPushString(head);
}

void ZELrteng::mci_asPUSHid() {
    int32_t head;
    if (IndirectOperand(head)) ArrayPushString(head);
}

void ZELrteng::mci_asPOPd() {
    int32_t head;
    if (DirectOperand(head)) ArrayPopString(head);
}

void ZELrteng::mci_asPOPid() {
    int32_t head;
    if (IndirectOperand(head)) ArrayPopString(head);
}

// ---------------------------------------------------------------- strings

// The comparisons and sADD read both operands (through references where they
// are references) and drop both entries before pushing the result.
void ZELrteng::CompareStrings(bool (*holds)(int)) {
    // The left operand is the deeper entry. Both are held in local strings because the entries are
    // gone after the discard.
    const ZELstring a = StackString(1), b = StackString(0);
    valueStack->discard(2);
    Push(holds(a.Compare(b)) ? 1 : 0);
}

void ZELrteng::mci_sEQ() { CompareStrings([](int c) { return c == 0; }); }
void ZELrteng::mci_sNEQ() { CompareStrings([](int c) { return c != 0; }); }
void ZELrteng::mci_sGT() { CompareStrings([](int c) { return c > 0; }); }
void ZELrteng::mci_sLT() { CompareStrings([](int c) { return c < 0; }); }
void ZELrteng::mci_sGTEQ() { CompareStrings([](int c) { return c >= 0; }); }
void ZELrteng::mci_sLTEQ() { CompareStrings([](int c) { return c <= 0; }); }

void ZELrteng::mci_sADD() {
    ZELstring result = StackString(1);
    const ZELstring b = StackString(0);
    valueStack->discard(2);
    // Taken before Append changes result's length. Lengths 200 and 100 want 300; if Append stops
    // at the string limit, the lengths differ and StringTooLong is raised, while the text that did
    // fit is still pushed.
    const int32_t wanted = result.Length() + b.Length();
    result.Append(b);
    if (result.Length() != wanted) SetError(ZELerror::StringTooLong);
    valueStack->pushvalue(result);
}

// ---------------------------------------------------------------- session variables

void ZELrteng::mci_dsPUSH() {
    const ZELstring name = StackString(0);
    valueStack->discard(1);
    // Looked up with find, since operator[] would create the missing variable. A variable that is
    // stored but empty gives the same text as a missing one; only the error tells them apart.
    const auto found = sessionVariables.find(name);
    if (found != sessionVariables.end()) {
        valueStack->pushvalue(found->second);
    } else {
        valueStack->pushvalue(ZELstring());
        SetError(ZELerror::NoSessionVariable);
    }
}

void ZELrteng::mci_dsPOP() {
    const ZELstring name = StackString(0);
    // The name is on top and the value under it. The assignment creates the variable or replaces
    // its old value, and both entries stay on the stack until they have been read.
    sessionVariables[name] = StackString(1);
    valueStack->discard(2);
}

void ZELrteng::mci_dsFLUSHALL() { sessionVariables.clear(); }

void ZELrteng::mci_dsVAREXIST() {
    const ZELstring name = StackString(0);
    valueStack->discard(1);
    Push(sessionVariables.count(name) != 0 ? True : False);
}

void ZELrteng::mci_dsFLUSHVAR() {
    // Erasing a name that is not in the map removes nothing and raises no error.
    sessionVariables.erase(StackString(0));
    valueStack->discard(1);
}

// GETSESSVARS(array, start at): rows (i, 1) and (i, 2) of a two-column string
// array take name and value, from row 1 while rows and variables remain.
// Answers the number of variables neither skipped nor copied. Rows the
// array's bounds do not hold end the copy rather than being written.
void ZELrteng::mci_GETSESSVARS() {
    // The count word is on top, then the array's head offset, then the optional start, which
    // defaults to 0.
    const int32_t count = Pop();
    const int32_t head = Pop();
    int32_t start = count > 1 ? Pop() : 0;
    if (count > 2) valueStack->discard(count - 2);
    if (head < 0 || head >= state.dataSize) {
        Fault(ZELerror::FatalInternal, "ZELrteng - GETSESSVARS array at data offset %" PRId32 " outside the data", head);
        return;
    }
    const ZELarray array(state.dataBase + head, size_t(state.dataSize - head));
    // DimSize counts dimensions from 0, so DimSize(1) is the number of columns. A wrong shape is a
    // script error answered with 0, whereas a head outside the data faults and pushes no answer.
    if (!array.IsStringArray() || array.Dimensions() != 2 || array.DimSize(1) != 2) {
        SetError(ZELerror::SecondDimensionNotTwo);
        Push(0);
        return;
    }
    const int32_t total = int32_t(sessionVariables.size());
    // `start` is the number of variables to skip, not a row number. A negative one means none, and
    // one at or past the end answers 0 and leaves the array untouched.
    if (start < 0) start = 0;
    if (start >= total) {
        Push(0);
        return;
    }
    // Skipping follows the map's iteration order, so reading the variables in several calls works
    // only if none are added or removed in between.
    auto variable = std::next(sessionVariables.begin(), start);
    int32_t copied = 0;
    for (int32_t row = 1; row <= array.DimSize(0) && variable != sessionVariables.end(); ++row) {
        const int32_t nameAt[2] = {row, 1};
        const int32_t valueAt[2] = {row, 2};
        const char* nameElement = array.ElementAt(nameAt);
        const char* valueElement = array.ElementAt(valueAt);
        if (nameElement == nullptr || valueElement == nullptr) break;
        // A refused store ends the instruction without pushing an answer.
        if (!StoreString(DataOffsetOf(nameElement), variable->first) ||
            !StoreString(DataOffsetOf(valueElement), variable->second))
            return;
        ++copied;
        ++variable;
    }
    // With 10 variables, start 3 and 4 rows, 4 are copied and 10 - 3 - 4 = 3 is answered; a next
    // call with start 7 copies those 3 and answers 0. Rows beyond the last copy keep their old
    // contents.
    Push(total - start - copied);
}

// ---------------------------------------------------------------- clearing arrays

// @CLEAR of a whole array: every element to zero bytes, so integers are 0
// and strings empty; the head stays.
void ZELrteng::ClearArray(int32_t head) {
    // Asks for the whole head, not just its first byte, so that the view below can read the head's
    // fields within the data.
    unsigned char* bytes = DataItem(head, ZELarray::HeadSize);
    if (bytes == nullptr) return;
    ZELarray array(bytes, size_t(state.dataSize - head));
    // The head has to be sound before Clear, because it describes the elements that will be
    // overwritten.
    if (!array.IsValid()) {
        Fault(ZELerror::FatalInternal, "ZELrteng - no array at data offset %" PRId32, head);
        return;
    }
    array.Clear();
}

void ZELrteng::mci_aCLEARd() {
    int32_t head;
    if (DirectOperand(head)) ClearArray(head);
}

void ZELrteng::mci_aCLEARid() {
    int32_t head;
    if (IndirectOperand(head)) ClearArray(head);
}
