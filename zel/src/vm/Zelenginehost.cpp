/*
 * Sizes the host's registers once, at construction, and empties each one.
 */
#include "Zelenginehost.h"

ZELenginehost::ZELenginehost(int32_t registerCount)
    : RegisterCount(registerCount), Registers(size_t(registerCount)) {
    for (ZELstring& reg : Registers) reg.Clear();
}
