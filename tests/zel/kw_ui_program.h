// Keyword calls of the script UI and message keywords assembled into small
// programs. Arguments are pushed as the compiler passes them: the last one
// first, a typed value's tag above it, a variable by reference as its data
// offset (with its tag above it for a variable of any type), and the word
// count on top for a keyword with optional or repeated parameters. A program
// ends in PAUSE, so the image, its variables and the value stack stay for the
// test to look at.
#pragma once

#include "LittleEndian.h"
#include "TempFolder.h"
#include "ZelAssembler.h"
#include "ZelTestHost.h"

#include <string>
#include <vector>

namespace kwui {

struct Arg {
    enum Kind { Integer, String, Typed, Variable, Label };
    Kind kind;
    int32_t value = 0;
    std::string text;
    int32_t tag = 0;
};

inline Arg I(int32_t value) { return {Arg::Integer, value, {}, 0}; }
inline Arg S(std::string text) { return {Arg::String, 0, std::move(text), 0}; }
// A value of run-time type: an integer (tag 0), boolean (1) or string (2).
inline Arg TI(int32_t value) { return {Arg::Typed, value, {}, 0}; }
inline Arg TB(int32_t value) { return {Arg::Typed, value, {}, 1}; }
inline Arg TS(std::string text) { return {Arg::Typed, 0, std::move(text), 2}; }
// A variable of any type by reference: its data offset and type tag.
inline Arg Var(int32_t offset, int32_t tag) { return {Arg::Variable, offset, {}, tag}; }
// A variable or array by reference alone: one word.
inline Arg Ref(int32_t offset) { return I(offset); }
// A label: its code offset, known once the program is built.
inline Arg L(ZelAssembler::Label label) { return {Arg::Label, label.id, {}, 0}; }

class Program {
public:
    int32_t IntVar(int32_t initial = 0) { return a.Integer(initial); }
    int32_t StrVar(const std::string& initial = {}) { return a.String(initial); }

    Program& Call(int32_t opcode, const std::vector<Arg>& args, bool counted = false) {
        int32_t words = 0;
        for (auto arg = args.rbegin(); arg != args.rend(); ++arg) words += Push(*arg);
        if (counted) a.Int(words);
        a.Op(opcode);
        return *this;
    }
    // Stores a function's integer or string result.
    Program& IntoInt(int32_t offset) {
        a.Op(OP_iPOPd, {offset});
        return *this;
    }
    Program& IntoStr(int32_t offset) {
        a.Op(OP_sPOPd, {offset});
        return *this;
    }

    bool Load(ZEL& host, const TempFolder& folder, const std::string& name = "prog.zel") {
        a.Op(OP_PAUSE);
        return host.Load(a.Save(folder / name).c_str());
    }

    ZelAssembler a;

private:
    int32_t Push(const Arg& arg) {
        switch (arg.kind) {
            case Arg::Integer:
                a.Int(arg.value);
                return 1;
            case Arg::String:
                a.Op(OP_sPUSHd, {a.String(arg.text)});
                return 1;
            case Arg::Typed:
                if (arg.tag == 2)
                    a.Op(OP_sPUSHd, {a.String(arg.text)});
                else
                    a.Int(arg.value);
                a.Int(arg.tag);
                return 2;
            case Arg::Variable:
                a.Int(arg.value).Int(arg.tag);
                return 2;
            case Arg::Label:
                a.Jump(OP_iPUSHi, ZelAssembler::Label{arg.value});
                return 1;
        }
        return 0;
    }
};

inline int32_t IntAt(ZELrteng& vm, int32_t offset) { return platform::ReadInt32LE(vm.state.dataBase + offset); }

inline std::string StrAt(ZELrteng& vm, int32_t offset) {
    const unsigned char* item = vm.state.dataBase + offset;
    return std::string(reinterpret_cast<const char*>(item + 4), size_t(platform::ReadInt32LE(item)));
}

// The bytes of a ZELstring, and the 4-byte register form of an integer.
inline std::string Bytes(const ZELstring& value) { return std::string(value.Data(), size_t(value.Length())); }
inline std::string IntBytes(int32_t value) {
    ZELstring cell;
    cell.SetIntegerBytes(value);
    return Bytes(cell);
}
}  // namespace kwui
