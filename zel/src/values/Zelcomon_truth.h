// Script truth values: TRUE, OK and ON are -1, FALSE, FAIL and OFF are 0, and
// the boolean operators give the same. (The comparisons push 1 and 0.)
#pragma once

#include <cstdint>

namespace zeltruth {

inline constexpr int32_t True = -1;
inline constexpr int32_t False = 0;

}  // namespace zeltruth
