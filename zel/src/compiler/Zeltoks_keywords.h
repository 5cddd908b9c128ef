// ZELkeywords: the vocabulary of the Zel language.
//
// One constant row for every command, function, statement word, auxiliary
// word, named constant and word operator. The compiler registers every row as
// a symbol of the root scope, checks arguments against the row's parameter
// signature and emits the row's opcode; the host runs the self-test and offers
// keyword help and listing. The rows themselves live in
// Zeltoks_keywordtable.cpp, sorted by the byte values of their names.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "Zelcomon_string.h"
#include "Zeltoks_token.h"
#include "zel_codes.h"

class ZELcompilereports;

// One row of the keyword table, fields in table order.
struct ZELkeywordrow {
    int32_t group;           // one ZELgroup bit
    const char* name;        // lower case
    const char* signature;   // parameter grammar; empty for no parameters
    int32_t kind;            // tokenkind: Command, CompilerKeyword, Function, Auxiliary, Literal, Operator
    int32_t returnType;      // returntype
    int32_t opcode;          // instruction of a command, function or compiler keyword (0 = none); a constant's value
    int32_t tokenId;         // token id the lexer gives the word
    const char* description; // help texts
    const char* usage;
    const char* returns;
    const char* errors;
    int32_t category;        // help category 0-12; documentation only
};

class ZELkeywords {
public:
    static constexpr int32_t RowCount = 350;

    // Receives one self-test failure text.
    using Reporter = std::function<void(const ZELstring&)>;

    static int32_t Count() { return RowCount; }
    // The row at index i; nullptr outside 0..Count()-1.
    static const ZELkeywordrow* Entry(int32_t i);

    // Checks the shipped table, reporting each failure through
    // CompileError at file 0, line 0; true when none.
    static bool SelfTest(ZELcompilereports& reports);
    // The same checks over any rows (the shipped table is one such span).
    static bool Check(std::span<const ZELkeywordrow> rows, const Reporter& report);

    // The row of a keyword name (case-insensitive), or nullptr.
    static const ZELkeywordrow* Find(const char* name);
    // Help text of one keyword (case-insensitive), cut to 255 characters, or
    // "Keyword '<name>' not found.".
    static ZELstring Help(const char* name);

    // Names of the rows whose group shares a bit with groupMask and that contain
    // filter (case-insensitive; null or empty lists all), in table order, at
    // most max of them. The filter is only read. Returns the number written.
    static int32_t List(const char* filter, int32_t max, ZELstring out[], int32_t groupMask);

    // Help rendering of a row's parameter signature.
    static ZELstring Signature(const ZELkeywordrow& row);

private:
    static const ZELkeywordrow Table[RowCount];
};
