// The instruction table: every instruction of the set runs a handler of its
// own, and every keyword that compiles to an instruction names one of the set.
#include "ZelTestHost.h"
#include "Zelmagic_opcodes.h"
#include "Zeltoks_keywords.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ZELrtengTable, EveryInstructionTheCompilerCanEmitHasAHandler) {
    ZelTestHost host;
    ASSERT_TRUE(host.Vm().TableValid());
    for (const ZELinstruction& instruction : ZELinstructions) {
        SCOPED_TRACE(instruction.mnemonic);
        const ZELrteng::Handler handler = host.Vm().HandlerOf(instruction.opcode);
        if (instruction.opcode != OP_NOP) {
            EXPECT_NE(handler, &ZELrteng::Instruction<&ZELrteng::mci_NOP>);
        }
    }
    // Every keyword that compiles to an instruction names one of the set.
    constexpr int32_t Emitting = tokenkind::Command | tokenkind::Function | tokenkind::CompilerKeyword;
    for (int32_t i = 0; i < ZELkeywords::Count(); ++i) {
        const ZELkeywordrow& row = *ZELkeywords::Entry(i);
        if ((row.kind & Emitting) == 0 || row.opcode == 0) continue;
        EXPECT_NE(ZELmnemonic(row.opcode), nullptr) << row.name;
    }
}

}  // namespace
