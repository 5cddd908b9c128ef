// Decoding a loaded image's code for the execute loop.
//
// Every instruction's operands are checked here once, when the image is
// loaded, so that the loop's fast paths use them as they stand: a data offset
// names an item inside the data section, an array operand the head of a
// sound array of its element type, a jump or branch the first word of an
// instruction. An image that breaks any of these is refused with the reason,
// and nothing of it runs. What only a run decides is still checked as the
// script runs: the kinds and depth of the value stack, offsets read from the
// data, computed jumps, returns.
//
// The sequences the compiler emits most (a constant and the operation on it,
// a comparison and its branch, the test and the step of a for loop, a result
// stored into a variable, an element indexed by a variable, a line's marker
// and the line's first step) get a path of their own at their first
// instruction, so that the loop runs each as one step without looking at the
// instructions after it. A sequence is fused only when no jump lands inside
// it; each of its instructions keeps its own path as well, for a run that
// arrives there by a computed jump or after a handler.
#include "Zelrteng.h"

#include "LittleEndian.h"
#include "Zelcomon_array.h"
#include "Zelmagic_opcodes.h"
#include "Zelrteng_paths.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <string>

namespace {

using Decoded = ZELrteng::Decoded;

// What an operand word names.
enum class Operand : uint8_t {
    None,
    Immediate,     // a value
    Code,          // a code offset
    Branch,        // a byte count from the word after it
    Integer,       // the data offset of an integer
    String,        // the data offset of a string
    Reference,     // the data offset of a word holding a data offset
    IntegerArray,  // the data offset of an integer array's head
    StringArray,   // the data offset of a string array's head
    AnyArray,      // the data offset of an array's head
};

struct Shape {
    Operand first = Operand::None;
    Operand second = Operand::None;
    int32_t Words() const { return (first != Operand::None) + (second != Operand::None); }
};

constexpr std::array<Shape, 512> Shapes() {
    std::array<Shape, 512> shapes{};
    auto one = [&](std::initializer_list<int32_t> opcodes, Operand kind) {
        for (int32_t opcode : opcodes) shapes[size_t(opcode)].first = kind;
    };
    one({OP_iPUSHi, OP_DGOTO, OP_DGOSUB}, Operand::Immediate);
    one({OP_JMPi, OP_JSRi, OP_JPROCi, OP_JIFZi}, Operand::Code);
    one({OP_BRAi, OP_BIFZi, OP_BIFNEi}, Operand::Branch);
    one({OP_iPUSHd, OP_iPOPd, OP_iINCd, OP_iDECd, OP_iCLEARd, OP_iSETd}, Operand::Integer);
    one({OP_sPUSHd, OP_sPUSHVALd, OP_sPOPd, OP_sCLEARd}, Operand::String);
    one({OP_iPUSHid, OP_iPOPid, OP_iCLEARid, OP_INCid, OP_DECid, OP_sPUSHid, OP_sPOPid, OP_sCLEARid,
         OP_aiPUSHid, OP_aiPOPid, OP_asPUSHid, OP_asPOPid, OP_aCLEARid, OP_JMPd, OP_JSRd},
        Operand::Reference);
    one({OP_aiPUSHd, OP_aiPOPd}, Operand::IntegerArray);
    one({OP_asPUSHd, OP_asPOPd}, Operand::StringArray);
    one({OP_aCLEARd}, Operand::AnyArray);
    shapes[OP_TRACELINE] = {Operand::Immediate, Operand::Immediate};
    shapes[OP_iSETd].second = Operand::Immediate;
    return shapes;
}

constexpr std::array<Shape, 512> kShapes = Shapes();

// The path of each instruction that has one of its own.
constexpr std::array<uint32_t, 512> SinglePaths() {
    std::array<uint32_t, 512> paths{};
    const std::pair<int32_t, zelpath::Path> rows[] = {
        {OP_TRACELINE, zelpath::TRACELINE}, {OP_iPUSHi, zelpath::iPUSHi},     {OP_iPUSHd, zelpath::iPUSHd},
        {OP_iPOPd, zelpath::iPOPd},         {OP_iINCd, zelpath::iINCd},       {OP_iDECd, zelpath::iDECd},
        {OP_iCLEARd, zelpath::iCLEARd},     {OP_iSETd, zelpath::iSETd},       {OP_iPUSHid, zelpath::iPUSHid},
        {OP_iPOPid, zelpath::iPOPid},       {OP_INCid, zelpath::INCid},       {OP_DECid, zelpath::DECid},
        {OP_iCLEARid, zelpath::iCLEARid},   {OP_iADD, zelpath::iADD},         {OP_iSUB, zelpath::iSUB},
        {OP_iMUL, zelpath::iMUL},           {OP_iDIV, zelpath::iDIV},         {OP_iMOD, zelpath::iMOD},
        {OP_iAND, zelpath::iAND},           {OP_iOR, zelpath::iOR},           {OP_iXOR, zelpath::iXOR},
        {OP_iEQ, zelpath::iEQ},             {OP_iNEQ, zelpath::iNEQ},         {OP_iGT, zelpath::iGT},
        {OP_iLT, zelpath::iLT},             {OP_iGTEQ, zelpath::iGTEQ},       {OP_iLTEQ, zelpath::iLTEQ},
        {OP_XOR, zelpath::XOR},             {OP_EQ, zelpath::EQ},             {OP_NEQ, zelpath::NEQ},
        {OP_OR, zelpath::OR},               {OP_AND, zelpath::AND},           {OP_POP, zelpath::POP},
        {OP_JMPi, zelpath::JMPi},           {OP_BRAi, zelpath::BRAi},         {OP_BIFZi, zelpath::BIFZi},
        {OP_JIFZi, zelpath::JIFZi},         {OP_JSRi, zelpath::JSRi},         {OP_JPROCi, zelpath::JPROCi},
        {OP_RTS, zelpath::RTS},             {OP_aiPUSHd, zelpath::aiPUSHd},   {OP_aiPOPd, zelpath::aiPOPd},
        {OP_sPUSHd, zelpath::sPUSHd},       {OP_sPUSHVALd, zelpath::sPUSHVALd}, {OP_sPOPd, zelpath::sPOPd},
        {OP_sADD, zelpath::sADD},           {OP_sEQ, zelpath::sEQ},           {OP_sNEQ, zelpath::sNEQ},
        {OP_sGT, zelpath::sGT},             {OP_sLT, zelpath::sLT},           {OP_sGTEQ, zelpath::sGTEQ},
        {OP_sLTEQ, zelpath::sLTEQ},         {OP_STRLEN, zelpath::STRLEN},
    };
    for (const auto& [opcode, path] : rows) paths[size_t(opcode)] = path;
    return paths;
}

constexpr std::array<uint32_t, 512> kSinglePaths = SinglePaths();

// The line form of each path that a line's marker is fused into; Slow for
// the others.
constexpr std::array<uint32_t, zelpath::Count> LineForms() {
    std::array<uint32_t, zelpath::Count> forms{};
#define ZEL_LINE_FORM(path) forms[zelpath::path] = zelpath::L##path;
    ZEL_LINE_FUSED_PATHS(ZEL_LINE_FORM)
#undef ZEL_LINE_FORM
    return forms;
}

constexpr std::array<uint32_t, zelpath::Count> kLineForms = LineForms();

constexpr int32_t OpcodeMask = 0x1FF;

bool IsComparison(int32_t opcode) { return opcode >= OP_iEQ && opcode <= OP_iLTEQ; }

// The arithmetic that a constant or a variable may be fused into, as the
// offset of its path from the first (iADD) of its group; -1 for the others.
int32_t ArithmeticIndex(int32_t opcode) {
    switch (opcode) {
    case OP_iADD: return 0;
    case OP_iSUB: return 1;
    case OP_iMUL: return 2;
    case OP_iDIV: return 3;
    case OP_iMOD: return 4;
    case OP_iAND: return 5;
    case OP_iOR: return 6;
    case OP_iXOR: return 7;
    default: return -1;
    }
}

// The decoding of one image's code.
class Decoder {
public:
    Decoder(const unsigned char* code, int32_t codeSize, const unsigned char* data, int32_t dataSize)
        : code_(code), codeSize_(codeSize), data_(data), dataSize_(dataSize), words_(codeSize / 4),
          start_(size_t(words_) + 1, false), target_(size_t(words_) + 1, false) {}

    // False with the reason for a damaged code section or line table. With
    // fast paths off every instruction runs through its own handler.
    bool Decode(const ZELlinetable& lines, bool fastPaths, std::vector<Decoded>& decoded, std::string& reason) {
        if (!FindInstructions(reason) || !CheckOperands(reason) || !CheckLines(lines, reason)) return false;
        decoded.assign(size_t(words_) + 1, Decoded{});
        decoded[size_t(words_)].path = zelpath::End;
        if (!fastPaths) return true;
        for (int32_t at = 0; at < words_ * 4; at += 4)
            if (start_[size_t(at / 4)]) decoded[size_t(at / 4)] = Choose(at);
        for (int32_t at = 0; at < words_ * 4; at += 4)
            if (start_[size_t(at / 4)] && Opcode(at) == OP_TRACELINE) FuseLine(at, decoded);
        return true;
    }

private:
    int32_t Word(int32_t at) const { return platform::ReadInt32LE(code_ + at); }
    int32_t Opcode(int32_t at) const { return Word(at) & OpcodeMask; }
    int32_t Length(int32_t at) const { return 4 + 4 * kShapes[size_t(Opcode(at))].Words(); }
    bool IsInstruction(int64_t at) const {
        return at >= 0 && at < int64_t(words_) * 4 && at % 4 == 0 && start_[size_t(at / 4)];
    }
    // The target of the relative branch whose operand is at `operand`.
    static int64_t BranchTarget(int32_t operand, int32_t count) {
        return int64_t(operand) + (int64_t(count) + 4) / 4 * 4;
    }
    bool Fits(int32_t offset, int64_t extent) const {
        return offset >= 0 && int64_t(offset) + extent <= int64_t(dataSize_);
    }
    // A view of the array whose head is at the data offset (invalid when
    // the head lies outside or is unsound).
    ZELarray ArrayAt(int32_t head) const {
        if (!Fits(head, ZELarray::HeadSize)) return ZELarray(nullptr, 0);
        return ZELarray(const_cast<unsigned char*>(data_) + head, size_t(dataSize_ - head));
    }

    static bool Refuse(std::string& reason, const char* format, int32_t a, int32_t b = 0) {
        char text[160];
        std::snprintf(text, sizeof text, format, a, b);
        reason = text;
        return false;
    }

    // Walks the code from its first word, one instruction after the other.
    bool FindInstructions(std::string& reason) {
        int32_t at = 0;
        while (at < words_ * 4) {
            const int32_t length = Length(at);
            if (int64_t(at) + length > int64_t(codeSize_))
                return Refuse(reason, "the instruction at code offset %" PRId32 " runs past the end of the code", at);
            start_[size_t(at / 4)] = true;
            at += length;
        }
        return true;
    }

    bool CheckOperands(std::string& reason) {
        for (int32_t at = 0; at < words_ * 4; at += 4) {
            if (!start_[size_t(at / 4)]) continue;
            const Shape& shape = kShapes[size_t(Opcode(at))];
            if (!CheckOperand(at, 4, shape.first, reason) || !CheckOperand(at, 8, shape.second, reason))
                return false;
        }
        return true;
    }

    // Breakpoints and the debugger's jumps to a line go where the line
    // table says: every row must name a line marker.
    bool CheckLines(const ZELlinetable& lines, std::string& reason) const {
        for (int32_t i = 0; i < lines.Count(); ++i) {
            const int32_t at = lines.Row(i).codeOffset;
            if (!IsInstruction(at) || Opcode(at) != OP_TRACELINE)
                return Refuse(reason, "line row %" PRId32 " points at code offset %" PRId32
                              ", which is not a line marker", i, at);
        }
        return true;
    }

    bool CheckOperand(int32_t at, int32_t place, Operand kind, std::string& reason) {
        if (kind == Operand::None || kind == Operand::Immediate) return true;
        const int32_t value = Word(at + place);
        switch (kind) {
        case Operand::None:
        case Operand::Immediate:
            return true;
        case Operand::Code:
        case Operand::Branch: {
            const int64_t to = kind == Operand::Code ? value : BranchTarget(at + place, value);
            if (!IsInstruction(to))
                return Refuse(reason, "the jump at code offset %" PRId32 " goes to %" PRId32
                              ", which is not the start of an instruction", at, int32_t(to));
            target_[size_t(to / 4)] = true;
            return true;
        }
        case Operand::Integer:
        case Operand::Reference:
            if (Fits(value, 4)) return true;
            break;
        case Operand::String:
            // The length word and the NUL at least; the length is checked as
            // the string is read.
            if (Fits(value, 5)) return true;
            break;
        case Operand::IntegerArray:
        case Operand::StringArray:
        case Operand::AnyArray: {
            const ZELarray array = ArrayAt(value);
            const int32_t wanted = kind == Operand::IntegerArray  ? ZELarray::IntegerElementSize
                                   : kind == Operand::StringArray ? ZELarray::StringElementSize
                                                                  : array.ElementSize();
            if (array.IsValid() && array.ElementSize() == wanted) return true;
            return Refuse(reason, "the instruction at code offset %" PRId32 " names no array of its kind at data offset %" PRId32,
                          at, value);
        }
        }
        return Refuse(reason, "the operand of the instruction at code offset %" PRId32 " names data offset %" PRId32
                      ", outside the data", at, value);
    }

    // The opcode of the instruction at `at` when a sequence may take it in:
    // it is an instruction's first word and no jump lands on it. -1 else.
    int32_t Joinable(int32_t at) const {
        if (at >= words_ * 4 || !start_[size_t(at / 4)] || target_[size_t(at / 4)]) return -1;
        return Opcode(at);
    }
    int32_t JumpTarget(int32_t at) const {
        return Opcode(at) == OP_JMPi ? Word(at + 4) : int32_t(BranchTarget(at + 4, Word(at + 4)));
    }
    // The bounds of the one-dimensional integer array at the data offset,
    // into the entry; false for an array of any other shape.
    bool IntegerVector(int32_t head, Decoded& entry) const {
        const ZELarray array = ArrayAt(head);
        if (array.ElementSize() != ZELarray::IntegerElementSize || array.Dimensions() != 1) return false;
        entry.lower = array.LowerBound(0);
        entry.count = array.DimSize(0);
        entry.elements = head + ZELarray::HeadSize;
        return true;
    }

    Decoded Choose(int32_t at) const {
        Decoded entry;
        const int32_t opcode = Opcode(at);
        entry.path = kSinglePaths[size_t(opcode)];
        switch (opcode) {
        case OP_JMPi:
        case OP_JSRi:
        case OP_JPROCi:
        case OP_JIFZi:
        case OP_BRAi:
        case OP_BIFZi:
            entry.target = opcode == OP_BRAi || opcode == OP_BIFZi ? int32_t(BranchTarget(at + 4, Word(at + 4)))
                                                                   : Word(at + 4);
            break;
        case OP_aiPUSHd:
        case OP_aiPOPd:
            if (!IntegerVector(Word(at + 4), entry)) entry.path = zelpath::Slow;
            break;
        case OP_iPUSHi:
            ChooseConstant(at + 8, Word(at + 4), entry);
            break;
        case OP_iPUSHd:
            ChooseVariable(at + 8, entry);
            break;
        case OP_iINCd:
        case OP_iDECd:
            if (Joinable(at + 8) == OP_JMPi) {
                entry.path = opcode == OP_iINCd ? zelpath::iINCdJMPi : zelpath::iDECdJMPi;
                entry.target = JumpTarget(at + 8);
            }
            break;
        case OP_sADD:
            if (Joinable(at + 4) == OP_sPOPd) entry.path = zelpath::sADDsPOPd;
            break;
        case OP_iADD:
            if (Joinable(at + 4) == OP_iPOPd) entry.path = zelpath::iADDpop;
            break;
        default:
            if (IsComparison(opcode) && Joinable(at + 4) == OP_BIFZi) {
                entry.path = zelpath::iEQbr + uint32_t(opcode - OP_iEQ);
                entry.target = JumpTarget(at + 4);
            }
            break;
        }
        return entry;
    }

    // The line marker at `at` takes in the path of the line's first
    // instruction when that has a line form. The instruction keeps its own
    // entry, which the line form goes on with.
    void FuseLine(int32_t at, std::vector<Decoded>& decoded) const {
        if (Joinable(at + 12) < 0) return;
        const uint32_t line = kLineForms[decoded[size_t((at + 12) / 4)].path];
        if (line != zelpath::Slow) decoded[size_t(at / 4)].path = line;
    }

    // iPUSHi k, then what follows at `next`.
    void ChooseConstant(int32_t next, int32_t constant, Decoded& entry) const {
        const int32_t opcode = Joinable(next);
        if (IsComparison(opcode)) {
            if (Joinable(next + 4) == OP_BIFZi) {
                entry.path = zelpath::KiEQbr + uint32_t(opcode - OP_iEQ);
                entry.target = JumpTarget(next + 4);
            } else {
                entry.path = zelpath::KiEQ + uint32_t(opcode - OP_iEQ);
            }
            return;
        }
        const int32_t arithmetic = ArithmeticIndex(opcode);
        // A zero divisor raises an error: the handlers do that.
        if (arithmetic < 0 || ((opcode == OP_iDIV || opcode == OP_iMOD) && constant == 0)) return;
        const bool stored = Joinable(next + 4) == OP_iPOPd;
        entry.path = (stored ? zelpath::KiADDpop : zelpath::KiADD) + uint32_t(arithmetic);
    }

    // iPUSHd v, then what follows at `next`.
    void ChooseVariable(int32_t next, Decoded& entry) const {
        const int32_t opcode = Joinable(next);
        if (opcode == OP_iADD) {
            entry.path = zelpath::ViADD;
        } else if (opcode == OP_iPUSHd) {
            if (Joinable(next + 8) == OP_iADD) entry.path = zelpath::VViADD;
        } else if (opcode == OP_aiPUSHd || opcode == OP_aiPOPd) {
            if (IntegerVector(Word(next + 4), entry))
                entry.path = opcode == OP_aiPUSHd ? zelpath::VaiPUSHd : zelpath::VaiPOPd;
        } else if (opcode == OP_iPUSHi) {
            const int32_t operation = Joinable(next + 8);
            if (IsComparison(operation) && Joinable(next + 12) == OP_BIFZi) {
                entry.path = zelpath::VKiEQbr + uint32_t(operation - OP_iEQ);
                entry.target = JumpTarget(next + 12);
                return;
            }
            switch (operation) {
            case OP_iADD: entry.path = zelpath::VKiADD; break;
            case OP_iSUB: entry.path = zelpath::VKiSUB; break;
            case OP_iMUL: entry.path = zelpath::VKiMUL; break;
            case OP_iAND: entry.path = zelpath::VKiAND; break;
            case OP_iOR: entry.path = zelpath::VKiOR; break;
            case OP_iXOR: entry.path = zelpath::VKiXOR; break;
            default: break;
            }
        }
    }

    const unsigned char* code_;
    int32_t codeSize_;
    const unsigned char* data_;
    int32_t dataSize_;
    int32_t words_;
    // Per code word: the first word of an instruction; the target of a jump.
    std::vector<bool> start_;
    std::vector<bool> target_;
};

}  // namespace

bool ZELrteng::DecodeCode(const ZELstring& name) {
    std::string reason;
    Decoder decoder(state.codeBase, state.codeBase != nullptr ? state.codeSize : 0, state.dataBase,
                    state.dataBase != nullptr ? state.dataSize : 0);
    if (decoder.Decode(state.lines, fastPaths_, state.decoded, reason)) {
        state.breakpoints = std::make_unique<std::atomic<uint8_t>[]>(state.decoded.size());
        return true;
    }
    Debug0("Precompiled file %s has been corrupted or is not a precompiled ZEL file", name.c_str());
    Debug0("%s: %s", name.c_str(), reason.c_str());
    return false;
}
