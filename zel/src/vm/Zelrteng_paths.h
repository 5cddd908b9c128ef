// The paths of the execute loop (Zelrteng_execute.cpp) that the loader
// chooses for each instruction when it decodes an image
// (Zelrteng_decode.cpp): the fast paths of single instructions and of the
// common sequences fused into one step. The order is that of the loop's
// label table.
#pragma once

#include <cstdint>

// The paths that a line's marker (TRACELINE) is fused into when one of them
// starts the line: the ways a statement begins, a procedure's argument taken
// off the stack and the return at its end among them.
#define ZEL_LINE_FUSED_PATHS(X)                                                                    \
    X(iPUSHi) X(iPUSHd) X(iPUSHid) X(iPOPd) X(RTS) X(iINCd) X(iDECd) X(iCLEARd) X(iSETd) X(INCid) \
    X(DECid) X(iCLEARid) X(JMPi) X(BRAi) X(JSRi) X(JPROCi) X(sPUSHd) X(sPUSHVALd) X(VKiEQbr)      \
    X(VKiNEQbr) X(VKiGTbr) X(VKiLTbr) X(VKiGTEQbr) X(VKiLTEQbr) X(VKiADD) X(VKiSUB) X(VKiMUL)    \
    X(VKiAND) X(VKiOR) X(VKiXOR) X(VaiPUSHd) X(VaiPOPd) X(iINCdJMPi) X(iDECdJMPi) X(VViADD)

namespace zelpath {

enum Path : uint32_t {
    // The instruction's own handler (any word that is no instruction's first
    // word, and instructions without a fast path).
    Slow,
    // The word after the last instruction: the run has left the code.
    End,
    TRACELINE,
    iPUSHi,
    iPUSHd,
    iPOPd,
    iINCd,
    iDECd,
    iCLEARd,
    iSETd,
    iPUSHid,
    iPOPid,
    INCid,
    DECid,
    iCLEARid,
    iADD,
    iSUB,
    iMUL,
    iDIV,
    iMOD,
    iAND,
    iOR,
    iXOR,
    iEQ,
    iNEQ,
    iGT,
    iLT,
    iGTEQ,
    iLTEQ,
    XOR,
    EQ,
    NEQ,
    OR,
    AND,
    POP,
    JMPi,
    BRAi,
    BIFZi,
    JIFZi,
    JSRi,
    JPROCi,
    RTS,
    aiPUSHd,
    aiPOPd,
    sPUSHd,
    sPUSHVALd,
    sPOPd,
    sADD,
    sEQ,
    sNEQ,
    sGT,
    sLT,
    sGTEQ,
    sLTEQ,
    STRLEN,
    // iPUSHi k, then an integer operation on the value under it.
    KiADD,
    KiSUB,
    KiMUL,
    KiDIV,
    KiMOD,
    KiAND,
    KiOR,
    KiXOR,
    KiEQ,
    KiNEQ,
    KiGT,
    KiLT,
    KiGTEQ,
    KiLTEQ,
    // A comparison, then BIFZi.
    iEQbr,
    iNEQbr,
    iGTbr,
    iLTbr,
    iGTEQbr,
    iLTEQbr,
    // iPUSHi k, a comparison, then BIFZi.
    KiEQbr,
    KiNEQbr,
    KiGTbr,
    KiLTbr,
    KiGTEQbr,
    KiLTEQbr,
    // iPUSHd v, iPUSHi k, a comparison, then BIFZi: the test at the top of
    // a for loop.
    VKiEQbr,
    VKiNEQbr,
    VKiGTbr,
    VKiLTbr,
    VKiGTEQbr,
    VKiLTEQbr,
    // iPUSHd v, iPUSHi k, then an integer operation.
    VKiADD,
    VKiSUB,
    VKiMUL,
    VKiAND,
    VKiOR,
    VKiXOR,
    // iPUSHd v, then iADD: v added to the value on top.
    ViADD,
    // iINCd or iDECd, then JMPi: the step at the foot of a for loop.
    iINCdJMPi,
    iDECdJMPi,
    // iPUSHd v, then aiPUSHd or aiPOPd: an element indexed by a variable.
    VaiPUSHd,
    VaiPOPd,
    // sADD, then sPOPd.
    sADDsPOPd,
    // iPUSHi k, an integer operation as for KiADD..KiXOR, then iPOPd: the
    // result stored into a variable.
    KiADDpop,
    KiSUBpop,
    KiMULpop,
    KiDIVpop,
    KiMODpop,
    KiANDpop,
    KiORpop,
    KiXORpop,
    // iADD, then iPOPd.
    iADDpop,
    // iPUSHd v, iPUSHd w, then iADD: v + w pushed.
    VViADD,
    // TRACELINE, then the path of the instruction after it: the line's first
    // step (LiPUSHd, LVKiLTbr, ...), in the order of the list above.
#define ZEL_LINE_PATH(path) L##path,
    ZEL_LINE_FUSED_PATHS(ZEL_LINE_PATH)
#undef ZEL_LINE_PATH
    Count
};

}  // namespace zelpath
