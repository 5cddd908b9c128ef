#include "Zelmagic_opcodes.h"

#include <array>
#include <cstddef>

const ZELinstruction ZELinstructions[ZELinstructionCount] = {
#define ZEL_INSTRUCTION_ROW(mnemonic, code) {code, #mnemonic},
    ZEL_INSTRUCTION_LIST(ZEL_INSTRUCTION_ROW)
#undef ZEL_INSTRUCTION_ROW
};

namespace {

// Mnemonics indexed by opcode, built once from the instruction list.
const std::array<const char*, ZELopcodeTableSize>& MnemonicsByOpcode() {
    static const std::array<const char*, ZELopcodeTableSize> table = [] {
        std::array<const char*, ZELopcodeTableSize> byOpcode{};
        for (const ZELinstruction& instruction : ZELinstructions)
            byOpcode[std::size_t(instruction.opcode)] = instruction.mnemonic;
        return byOpcode;
    }();
    return table;
}

}  // namespace

const char* ZELmnemonic(int32_t opcode) {
    if (opcode < 0 || opcode >= ZELopcodeTableSize) return nullptr;
    return MnemonicsByOpcode()[std::size_t(opcode)];
}
