// Images damaged on purpose: the images that showed faults once, and a count
// word out of bounds for every keyword that takes one. Each ends in a
// run-time error at once, with a line or two of report and no output that a
// sound image could not give.
#include "zel_codes.h"
#include "TempFolder.h"
#include "ZelAssembler.h"
#include "kw_request_host.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string SaveHex(const std::string& path, const std::string& hex) {
    std::vector<char> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

struct Reproducer {
    const char* name;
    const char* hex;  // the whole image, CRC included
};

const Reproducer kReproducers[] = {
    // DRAWTEXT of a typed string whose value is the integer 1000.
    {"DRAWTEXT",
     "ffffffff8203000000000000280000002c0000003000000034000000380000003c00000054000000000000000000000000000000"
     "000000000000000003000000e80300000300000002000000cf000000ef00000083ad"},
    // STREAMWAITFORANY and INSET with a count word of 2^31 - 1.
    {"STREAMWAITFORANY",
     "ffffffff8203000000000000280000002c0000003000000034000000380000003c0000005c00000000000000000000000000000000"
     "000000000000000300000000000000030000000000000003000000ffffff7f69000000ef00000000bc"},
    {"INSET",
     "ffffffff8203000000000000280000002c0000003000000034000000380000003c0000005c00000000000000000000000000000000"
     "000000000000000300000000000000030000000000000003000000ffffff7f72000000ef0000001440"},
};

TEST(ZELrtengDamagedImages, ReproducersEndAtOnceWithAnError) {
    TempFolder folder;
    for (const Reproducer& r : kReproducers) {
        SCOPED_TRACE(r.name);
        ZelTestHost host;
        kwhost::Record(host);
        ASSERT_TRUE(host.Load(SaveHex(folder / "image.zel", r.hex).c_str()));
        host.Run(1);
        EXPECT_TRUE(host.Vm().Faulted());
        EXPECT_EQ(host.Vm().state.image, nullptr);
        EXPECT_LE(host.debugCalls.size(), 3u);
        for (const ZelTestHost::OutputCall& output : host.outputs) EXPECT_LE(output.text.size(), 255u);
    }
}

// Nothing but the count word lies on the stack above a sentinel; the count
// is below what the keyword's signature demands or above the stack.
TEST(ZELrtengDamagedImages, CountWordsOutOfBoundsEndTheRunBeforeTheKeyword) {
    TempFolder folder;
    int checked = 0;
    ZelTestHost probe;
    for (int32_t opcode = 1; opcode < ZELopcodeTableSize; ++opcode) {
        const ZELrteng::CountRule& rule = ZELrteng::CountRuleOfOpcode(opcode);
        if (!rule.counted) continue;
        EXPECT_EQ(probe.Vm().HandlerOf(opcode), &ZELrteng::Instruction<&ZELrteng::mci_Counted>) << ZELmnemonic(opcode);
        std::vector<int32_t> counts = {INT32_MAX, -1, INT32_MIN, 2};
        if (rule.least > 0) counts.push_back(rule.least - 1);
        // One word more than the signature allows, with the stack holding it.
        const int32_t beyondMost = rule.most < 64 ? rule.most + 1 : -1;
        if (beyondMost > 0) counts.push_back(beyondMost);
        for (int32_t count : counts) {
            SCOPED_TRACE(std::string(ZELmnemonic(opcode)) + " " + std::to_string(count));
            ZelAssembler a;
            a.Int(7);
            if (count == beyondMost)
                for (int32_t i = 0; i < count; ++i) a.Int(0);
            a.Int(count).Op(opcode).Int(1).Int(1).Op(OP_QUIT).Op(OP_EOF);
            ZelTestHost host;
        kwhost::Record(host);
            ASSERT_TRUE(host.Load(a.Save(folder / "count.zel").c_str()));
            host.Run(1);
            EXPECT_TRUE(host.Vm().Faulted());
            EXPECT_EQ(host.LastError, ZELerror::FatalInternal);
            EXPECT_TRUE(host.requests.empty()) << "the keyword never ran";
            EXPECT_LE(host.debugCalls.size(), 2u);
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

// The least and most count as the compiler counts argument words: a typed
// value and a variable of any type take two words, everything else one; a
// repeated part has no most.
TEST(ZELrtengDamagedImages, CountBoundsFollowTheSignature) {
    constexpr int32_t Any = INT32_MAX;
    struct Case {
        const char* signature;
        bool counted;
        int32_t least;
        int32_t most;
    };
    const Case cases[] = {
        {"ss", false, 0, Any},        {"s|s", true, 1, 2},   {"d|i", true, 2, 3},    {"I*", true, 1, Any},
        {"|[s0i", true, 0, 2},        {"ss|'single'", true, 2, 3}, {"&|?", true, 2, 4}, {"iD", true, 1, Any},
        {"s|s.", true, 1, Any},       {"'all'i|s", true, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature);
        const ZELrteng::CountRule rule = ZELrteng::CountRuleOf(c.signature);
        EXPECT_EQ(rule.counted, c.counted);
        EXPECT_EQ(rule.least, c.least);
        if (c.counted) {
            EXPECT_EQ(rule.most, c.most);
        }
    }
}

// The keywords whose handlers pop a count word rely on the check before them
// for its bounds.
TEST(ZELrtengDamagedImages, HandlersThatPopACountAreBehindTheCheck) {
    constexpr int32_t Any = INT32_MAX;
    struct Case {
        int32_t opcode;
        int32_t least;
        int32_t most;
    };
    const Case cases[] = {
        {OP_FUNKEY, 1, 4},    {OP_MENU, 4, Any},      {OP_FORM, 6, Any},    {OP_EVDELETE, 0, 1},
        {OP_TEXTEVSET, 2, 3}, {OP_TIMEEVSET, 2, 4},   {OP_MSGNEXT, 0, 1},   {OP_DOCMD, 1, Any},
        {OP_HOSTCMD, 0, Any}, {OP_LOGON, 0, 3},       {OP_INKEY, 0, 2},     {OP_INPUT, 1, 3},
        // More patterns than the signature names are the handler's to refuse.
        {OP_WAITFOR, 3, Any}, {OP_SENDWAITFOR, 5, Any},
    };
    ZelTestHost probe;
    for (const Case& c : cases) {
        SCOPED_TRACE(ZELmnemonic(c.opcode));
        const ZELrteng::CountRule& rule = ZELrteng::CountRuleOfOpcode(c.opcode);
        EXPECT_TRUE(rule.counted);
        EXPECT_EQ(rule.least, c.least);
        EXPECT_EQ(rule.most, c.most);
        EXPECT_EQ(probe.Vm().HandlerOf(c.opcode), &ZELrteng::Instruction<&ZELrteng::mci_Counted>);
    }
}

}  // namespace
