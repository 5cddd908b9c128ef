// A builder of small programs that call one keyword and keep its
// results in variables. Programs end with PAUSE, so the image and its data
// stay loaded for the test to read, and whatever a keyword left on the value
// stack is still there.
#pragma once

#include "TempFolder.h"
#include "ZelAssembler.h"
#include "ZelTestHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace kwhost {

// The 4-byte register form of an integer.
inline std::string IntBytes(int32_t v) {
    ZELstring s;
    s.SetIntegerBytes(v);
    return std::string(s.Data(), 4);
}

using Request = ZelTestHost::Request;
using Answer = ZelTestHost::Answer;

// The host as the keyword tests use it: it answers every request it has no
// answer for with true, leaves the run going after errors, and its registers
// start with leftovers that an emptied register must not show.
inline void Record(ZelTestHost& host) {
    host.goOnAfterErrors = true;
    host.acceptUnanswered = true;
    host.FillRegisters("junk");
}

// Arguments are pushed as the compiler passes them: call the push methods
// from the last argument to the first, then Count when the signature has
// optional or repeated parts, then Op.
class Program {
public:
    int32_t IntVar(int32_t initial = 0) { return a.Integer(initial); }
    int32_t StrVar(const std::string& initial = {}) { return a.String(initial); }
    // A one-dimensional string array lower..upper.
    int32_t StrArray(int32_t lower, int32_t upper) {
        return a.Array(int32_t(sizeof(ZELstring)), {lower, upper});
    }

    Program& Int(int32_t v) {
        a.Int(v);
        return *this;
    }
    Program& Text(const std::string& s) {
        a.Op(OP_sPUSHVALd, {a.String(s)});
        return *this;
    }
    // A string variable's value pushed by reference, as variables are.
    Program& TextRef(int32_t variable) {
        a.Op(OP_sPUSHd, {variable});
        return *this;
    }
    Program& TypedInt(int32_t v) { return Int(v).Int(0); }
    Program& TypedBool(int32_t v) { return Int(v).Int(1); }
    Program& TypedText(const std::string& s) { return Text(s).Int(2); }
    Program& Op(int32_t opcode) {
        a.Op(opcode);
        return *this;
    }
    // The function result on top into a new variable; its data offset.
    int32_t KeepInt() {
        const int32_t at = a.Integer(0);
        a.Op(OP_iPOPd, {at});
        return at;
    }
    int32_t KeepText() {
        const int32_t at = a.String("");
        a.Op(OP_sPOPd, {at});
        return at;
    }

    // Ends the program with PAUSE and loads it.
    bool Load(ZelTestHost& host) {
        a.Op(OP_PAUSE);
        return host.Load(ZELstring(a.Save(folder_ / "kw.zel").c_str()));
    }
    // Loads the program and runs it once.
    bool Run(ZelTestHost& host) {
        if (!Load(host)) return false;
        host.Run(1);
        return true;
    }

    ZelAssembler a;

private:
    TempFolder folder_;
};

inline int32_t IntAt(ZelTestHost& host, int32_t offset) {
    return platform::ReadInt32LE(host.Vm().state.dataBase + offset);
}

inline std::string TextAt(ZelTestHost& host, int32_t offset) {
    const unsigned char* item = host.Vm().state.dataBase + offset;
    return std::string(reinterpret_cast<const char*>(item + 4), size_t(platform::ReadInt32LE(item)));
}

// The element of a one-dimensional string array.
inline std::string ElementAt(ZelTestHost& host, int32_t head, int32_t index) {
    const int32_t lower = platform::ReadInt32LE(host.Vm().state.dataBase + head + 12);
    return TextAt(host, head + ZELarray::HeadSize + (index - lower) * int32_t(sizeof(ZELstring)));
}

// One program on its own recording host.
struct Call {
    ZelTestHost host;
    Program program;
    explicit Call(int32_t registers = 20) : host(registers) { Record(host); }
    int32_t Errors() const { return int32_t(host.runtimeErrors.size()); }
    int32_t Error(size_t i) const { return host.runtimeErrors[i].code; }
    int32_t Depth() { return host.Vm().valueStack->depth(); }
};

// One keyword call checked against the request it must make, once answered
// true and once refused with an application code.
struct RequestCase {
    const char* name;
    // Pushes the arguments and runs the keyword; answers the data offset of
    // the kept result, or -1 for a command.
    std::function<int32_t(Program&)> call;
    int32_t group;
    std::string keyword;
    int32_t count;
    std::vector<std::pair<int32_t, std::string>> sent;  // registers before the request
    Answer answer;                                      // the true answer
    std::string result;      // the result on true (an integer in decimal)
    std::string failResult;  // the result on a refusal
    bool integerResult = false;
};

inline void PrintTo(const RequestCase& row, std::ostream* out) { *out << row.name; }

// Registers that must be empty: length 0 and read as the integer 0.
inline std::string Empty() { return {}; }

inline std::string ResultOf(ZelTestHost& host, const RequestCase& row, int32_t at) {
    if (at < 0) return {};
    return row.integerResult ? std::to_string(IntAt(host, at)) : TextAt(host, at);
}

inline void CheckRequest(const RequestCase& row, const Request& request) {
    EXPECT_EQ(request.group, row.group);
    EXPECT_EQ(request.name, row.keyword);
    EXPECT_EQ(request.count, row.count);
    for (const auto& [index, text] : row.sent) {
        EXPECT_EQ(request.registers[size_t(index)], text) << "register " << index;
        if (text.empty()) {
            EXPECT_EQ(request.integers[size_t(index)], 0) << "register " << index;
        }
    }
}

inline void RunAnswered(const RequestCase& row) {
    ZelTestHost host;
    Record(host);
    Program program;
    const int32_t at = row.call(program);
    host.answers.push_back(row.answer);
    ASSERT_TRUE(program.Run(host));
    ASSERT_EQ(host.requests.size(), 1u);
    CheckRequest(row, host.requests[0]);
    EXPECT_EQ(ResultOf(host, row, at), row.result);
    EXPECT_FALSE(host.Vm().errorFlag);
    EXPECT_EQ(host.Vm().valueStack->depth(), 0);
}

inline void RunRefused(const RequestCase& row) {
    ZelTestHost host;
    Record(host);
    Program program;
    const int32_t at = row.call(program);
    host.answers.push_back({false, 77, {}, false});
    ASSERT_TRUE(program.Run(host));
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(ResultOf(host, row, at), row.failResult);
    EXPECT_TRUE(host.Vm().errorFlag);
    EXPECT_EQ(host.LastError, 77);
    EXPECT_EQ(host.Vm().valueStack->depth(), 0);
}

}  // namespace kwhost
