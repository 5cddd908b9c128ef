// Keyword calls assembled into small Zel programs and run on the virtual
// machine. Arguments are pushed as the compiler passes them (the last one
// first, a typed argument's tag above its value, the word count on top for a
// keyword with optional or repeated parameters); results and variables end up
// in session variables, which outlive the run, so the test can read them.
// Every program pushes a sentinel first and quits with whatever lies on top at
// the end: a status other than the sentinel means a keyword left the value
// stack unbalanced.
#pragma once

#include "TempFolder.h"
#include "ZelAssembler.h"
#include "ZelTestHost.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kw {

constexpr int32_t Sentinel = 424242;

// One argument of a keyword call.
struct Arg {
    enum Kind { Integer, String, IntegerVariable, StringVariable, Offset, TypedInteger, TypedBoolean, TypedString };
    Kind kind;
    int32_t value = 0;
    std::string text;
};

inline Arg I(int32_t v) { return {Arg::Integer, v, {}}; }
inline Arg S(std::string s) { return {Arg::String, 0, std::move(s)}; }
// The value of a variable (its data offset given).
inline Arg IVal(int32_t offset) { return {Arg::IntegerVariable, offset, {}}; }
inline Arg SVal(int32_t offset) { return {Arg::StringVariable, offset, {}}; }
// A variable or array passed by reference: its data offset.
inline Arg Ref(int32_t offset) { return {Arg::Offset, offset, {}}; }
inline Arg TI(int32_t v) { return {Arg::TypedInteger, v, {}}; }
inline Arg TB(int32_t v) { return {Arg::TypedBoolean, v, {}}; }
inline Arg TS(std::string s) { return {Arg::TypedString, 0, std::move(s)}; }

enum class Result { None, Integer, String };

// What a run left behind.
struct Outcome {
    int32_t status = 0;
    int32_t lastError = 0;
    // The codes of the instructions that raised an error, in order.
    std::vector<int32_t> errors;
    std::map<std::string, std::string> values;

    bool Balanced() const { return status == Sentinel; }
    const std::string& operator[](const std::string& name) const {
        static const std::string missing = "<missing>";
        auto found = values.find(name);
        return found == values.end() ? missing : found->second;
    }
    int32_t Int(const std::string& name) const { return std::stoi((*this)[name]); }
};

class Script {
public:
    Script() { a.Int(Sentinel); }

    int32_t IntVar(const std::string& name, int32_t initial = 0) {
        const int32_t at = a.Integer(initial);
        integers_.push_back({name, at});
        return at;
    }
    int32_t StrVar(const std::string& name, const std::string& initial = {}) {
        const int32_t at = a.String(initial);
        strings_.push_back({name, at});
        return at;
    }
    // A one-dimensional string array 1..elements; its elements are kept as
    // name.1, name.2, ...
    int32_t StrArray(const std::string& name, int32_t elements, const std::vector<std::string>& initial = {},
                     int32_t lower = 1) {
        const int32_t at = a.Array(int32_t(sizeof(ZELstring)), {lower, lower + elements - 1});
        for (size_t i = 0; i < initial.size(); ++i) {
            ZELstring value;
            value.SetBytes(initial[i].data(), int32_t(initial[i].size()));
            std::memcpy(a.DataAt(at + ZELarray::HeadSize + int32_t(i * sizeof(ZELstring))), &value,
                        sizeof value);
        }
        arrays_.push_back({name, at, lower, elements});
        return at;
    }

    // One keyword call; a result is kept under `keep` (or stored into the
    // integer variable at `into` when that is given).
    Script& Call(int32_t opcode, const std::vector<Arg>& args, bool counted, Result result = Result::None,
                 const std::string& keep = "result", int32_t into = -1) {
        int32_t words = 0;
        for (auto arg = args.rbegin(); arg != args.rend(); ++arg) words += Push(*arg);
        if (counted) a.Int(words);
        a.Op(opcode);
        if (into >= 0) {
            a.Op(OP_iPOPd, {into});
        } else if (result == Result::Integer) {
            a.Op(OP_INTTOSTR);
            Keep(keep);
        } else if (result == Result::String) {
            Keep(keep);
        }
        return *this;
    }

    // Runs the program on the host; the host's engine keeps its session
    // variables, which the outcome copies.
    Outcome Run(ZelTestHost& host) {
        for (const auto& [name, at] : integers_) {
            a.Op(OP_iPUSHd, {at}).Op(OP_INTTOSTR);
            Keep(name);
        }
        for (const auto& [name, at] : strings_) {
            a.Op(OP_sPUSHVALd, {at});
            Keep(name);
        }
        for (const ArrayRow& array : arrays_) {
            for (int32_t i = 0; i < array.elements; ++i) {
                a.Int(array.lower + i).Op(OP_asPUSHd, {array.at});
                Keep(array.name + "." + std::to_string(i + 1));
            }
        }
        a.Int(1).Op(OP_QUIT).Op(OP_EOF);

        host.CheckDefault = true;
        host.goOnAfterErrors = true;
        host.Registers[0] = "prog.zel";
        const std::string path = a.Save(folder / "prog.zel");
        Outcome outcome;
        if (!host.Load(path.c_str())) return outcome;
        host.Run(1);
        outcome.status = host.ExitStatus;
        outcome.lastError = host.LastError;
        for (const auto& call : host.runtimeErrors) outcome.errors.push_back(call.code);
        for (const auto& [name, value] : host.Vm().sessionVariables)
            outcome.values[name.c_str()] = std::string(value.Data(), size_t(value.Length()));
        return outcome;
    }

    void PushText(const std::string& text) { a.Op(OP_sPUSHVALd, {a.String(text)}); }
    // The string on top becomes the session variable `name`.
    void Keep(const std::string& name) {
        PushText(name);
        a.Op(OP_dsPOP);
    }
    void KeepText(const std::string& name, const std::string& text) {
        PushText(text);
        Keep(name);
    }

    ZelAssembler a;
    TempFolder folder;

private:
    struct ArrayRow {
        std::string name;
        int32_t at, lower, elements;
    };

    // The words the argument takes on the stack.
    int32_t Push(const Arg& arg) {
        switch (arg.kind) {
        case Arg::Integer: a.Int(arg.value); return 1;
        case Arg::String: PushText(arg.text); return 1;
        case Arg::IntegerVariable: a.Op(OP_iPUSHd, {arg.value}); return 1;
        case Arg::StringVariable: a.Op(OP_sPUSHd, {arg.value}); return 1;
        case Arg::Offset: a.Int(arg.value); return 1;
        case Arg::TypedInteger: a.Int(arg.value).Int(0); return 2;
        case Arg::TypedBoolean: a.Int(arg.value).Int(1); return 2;
        case Arg::TypedString: PushText(arg.text); a.Int(2); return 2;
        }
        return 0;
    }

    std::vector<std::pair<std::string, int32_t>> integers_;
    std::vector<std::pair<std::string, int32_t>> strings_;
    std::vector<ArrayRow> arrays_;
};

}  // namespace kw
