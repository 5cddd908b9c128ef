// The keyword tables of the Kavane interpreter: the names and ids, and what
// the dispatcher needs to know of each id.
#pragma once

#include "Zelcomon_string.h"

#include <cstdint>

class KAIrteng;

// A keyword's handler: finds its parameters after the name at the position,
// moves the position past what it consumed; a function answers whether it
// pushed a value (wanted: whether the caller asked for one).
using KAIhandler = bool (KAIrteng::*)(ZELstring* line, int32_t& position, bool wanted);

// A missing bracketed list: an error, only a warning, or (dual) a warning
// when a value is wanted and an error in the command form.
enum class KAIbrackets : uint8_t { Required, Optional, Dual };

// Where the position goes after the handler ran: where the handler left it;
// past the keyword's name; to the end of the line; to the end of the line
// unless the handler raised the error flag.
enum class KAIafter : uint8_t { Handler, PastName, LineEnd, LineEndUnlessError };

// Keywords this interpreter refuses, and those it only warns about.
enum class KAIspecial : uint8_t { None, Unsupported, WarnOnly };

struct KAIkeywordrow {
    int32_t id = 0;
    // Checked before the handler runs; null when the handler takes its own list.
    const char* signature = nullptr;
    KAIbrackets brackets = KAIbrackets::Required;
    KAIafter after = KAIafter::Handler;
    KAIspecial special = KAIspecial::None;
    // The name a warning-only keyword is reported by.
    const char* warnText = nullptr;
    // The handler is told whether a value is wanted.
    bool passesWanted = false;
    KAIhandler handler = nullptr;
};

namespace KAIkeywords {
inline constexpr int32_t LastCommand = 109;
inline constexpr int32_t FirstFunction = 200;
inline constexpr int32_t LastFunction = 250;

// The id of an upper-case keyword name.
bool Lookup(const ZELstring& upperName, int32_t& id);
// The row of a keyword id; null for an id that names no keyword.
const KAIkeywordrow* Row(int32_t id);
}  // namespace KAIkeywords
