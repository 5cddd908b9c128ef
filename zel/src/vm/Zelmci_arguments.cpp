// The check of a keyword's count word, shared by the keyword handlers whose
// signatures have optional or repeated parameters.
#include "zel_codes.h"
#include "Zelrteng.h"

#include <cinttypes>

// The compiler passes a count word that its signature bounds; one outside
// those bounds, or more words than the stack holds, comes from a damaged
// image, and popping on would hand the keyword values that were never there.
bool ZELrteng::ArgumentWords(const char* keyword, int32_t count, int32_t least, int32_t most) {
    if (count >= least && count <= most && count <= valueStack->depth()) return true;
    Fault(ZELerror::FatalInternal, "ZELrteng - %s with %" PRId32 " argument words on a stack of %" PRId32, keyword,
          count, valueStack->depth());
    return false;
}
