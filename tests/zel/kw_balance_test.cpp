// Every keyword of the system, string, pattern, file and stream groups, called
// with arguments that make it fail (empty names and texts, handle -1), takes
// exactly the words its keyword-table row passes and leaves exactly the result
// the row declares: the sentinel under them is on top afterwards.
#include "kw_script.h"

#include "Zeltoks_keywords.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using kw::Arg;
using kw::Result;

const std::set<int32_t> kLibraryOpcodes = {
    // system, dates, patterns, strings and string arrays
    OP_TRACE, OP_GETNAME, OP_VERSION, OP_RANDOM, OP_INSET, OP_SETERRORFLAG, OP_GETERRORFLAG,
    OP_CHECKSTATE, OP_MEMAVAIL, OP_SLEEP, OP_SLEEP5, OP_SLEEP1000, OP_SLEEP60000, OP_DEBUGLEVEL,
    OP_GETENV, OP_ZELVERSION, OP_SAVEDIR, OP_USERDIR, OP_SESSIONDIR, OP_MACHINEDIR, OP_PROGRAMDIR,
    OP_SESSION, OP_ADVANCE, OP_REGRESS, OP_GETDATE, OP_GETDATETIME, OP_GETEPOCH, OP_STRTOEPOCH,
    OP_EPOCHTOSTR, OP_GETDAY, OP_INHISTORY, OP_PTTRNCREATE, OP_PTTRNMATCH, OP_PTTRNDESTROY,
    OP_PTTRNDESTROYALL, OP_PTTRNLEVEL, OP_STRTOINT, OP_STRUPR, OP_STRLWR, OP_STRTRIM, OP_STRSTRIP,
    OP_STRLEN, OP_ORD, OP_DECIMAL, OP_STRPOS, OP_STRCOPY, OP_STRREPLACE, OP_STRARRFLUSH,
    OP_STRARRCHARS, OP_STRARRCOPY, OP_STRARRPOP, OP_STRARRPUSH, OP_STRARRCONCAT, OP_STRARRPMATCH,
    OP_STRARRTRIM, OP_STRARRTRUNC,
    // data files, folders and streams
    OP_FOPEN, OP_FCLOSE, OP_FDEL, OP_FSTART, OP_FEND, OP_FSEEKCH, OP_FCHPOS, OP_FLNPOS, OP_FRBYTE,
    OP_FWBYTE, OP_FRBUFF, OP_FWBUFF, OP_FWLINE, OP_FRLINE, OP_FLNSTART, OP_FSEEKLN, OP_FSCANLN,
    OP_FSCANCH, OP_FRARRAY, OP_FWARRAY, OP_OPENREAD, OP_READ, OP_WRITE, OP_FRENAME, OP_FCOPY, OP_FSIZE,
    OP_CHDIR, OP_MKDIR, OP_RMDIR, OP_GETDIR, OP_DISKFREE, OP_STRMCREATE, OP_STRMDESTROY,
    OP_STRMDESTROYALL, OP_STRMPUT, OP_STRMPUTARR, OP_STRMPBYTE, OP_STRMGBYTE, OP_STRMGLINE,
    OP_STRMGARR, OP_STRMGBUFF, OP_STRMGAVAIL, OP_STRMFIN, OP_STRMFOUT, OP_STRMBREAK, OP_STRMGSTATUS,
    OP_STRMSSTATUS, OP_STRMLBSTART, OP_STRMLBEND, OP_STRMLBFLUSH, OP_STRMLBGET, OP_STRMLBSCAN,
    OP_STRMWAITFORANY, OP_STRMLOG, OP_STRMEVENT, OP_STRMSPARAM, OP_STRMGPARAM,
};

// A failing argument for each letter of a signature.
struct Variables {
    int32_t integer, text, array;
};

Arg Failing(char letter, const Variables& v) {
    switch (letter) {
    case 'i': return kw::I(-1);
    case 'b': return kw::I(0);
    case 's': return kw::S("");
    case 'd':
    case '?':
    case '*': return kw::TI(-1);
    case 'D': return kw::TS("");
    case 'I':
    case 'B': return kw::Ref(v.integer);
    case 'S': return kw::Ref(v.text);
    default: return kw::Ref(v.array);  // '[' with its element type and dimensions
    }
}

// The arguments of a call: the mandatory ones, or every optional one too
// with one repetition of a repeated part.
std::vector<Arg> Arguments(const std::string& signature, bool withOptional, const Variables& v) {
    std::vector<Arg> args;
    bool optional = false;
    char previous = 0;
    for (size_t i = 0; i < signature.size(); ++i) {
        const char c = signature[i];
        if (c == '|') {
            optional = true;
            continue;
        }
        if (optional && !withOptional) break;
        if (c == '\'') {
            i = signature.find('\'', i + 1);
            args.push_back(kw::S(""));
            continue;
        }
        if (c == ':') {
            // one more of the type before, passed without a type word
            args.push_back(previous == 'd' || previous == '?' ? kw::I(-1) : Failing(previous, v));
            continue;
        }
        args.push_back(Failing(c, v));
        previous = c;
        if (c == '[') i += 2;
    }
    return args;
}

bool Counted(const std::string& signature) { return signature.find_first_of("|*:D") != std::string::npos; }

class ZELrtengKeywordStack : public ::testing::TestWithParam<bool> {};

TEST_P(ZELrtengKeywordStack, FailingCallsKeepTheStackAsTheTablePromises) {
    const bool withOptional = GetParam();
    ZelTestHost host;
    kw::Script script;
    const Variables v{script.IntVar("i"), script.StrVar("s"), script.StrArray("a", 2)};
    std::set<int32_t> covered;
    for (int32_t row = 0; row < ZELkeywords::Count(); ++row) {
        const ZELkeywordrow& k = *ZELkeywords::Entry(row);
        if (kLibraryOpcodes.count(k.opcode) == 0 || k.kind == tokenkind::Literal) continue;
        covered.insert(k.opcode);
        const Result result = k.returnType == returntype::None     ? Result::None
                              : k.returnType == returntype::String ? Result::String
                                                                   : Result::Integer;
        script.Call(k.opcode, Arguments(k.signature, withOptional, v), Counted(k.signature), result, k.name);
    }
    const kw::Outcome outcome = script.Run(host);
    EXPECT_EQ(covered, kLibraryOpcodes) << "every keyword has a row";
    EXPECT_TRUE(outcome.Balanced()) << "status " << outcome.status;
    EXPECT_EQ(outcome["zelversion"], "898") << "the program ran to its end";
    EXPECT_FALSE(outcome.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Calls, ZELrtengKeywordStack, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "AllArguments" : "MandatoryArguments"; });

}  // namespace
