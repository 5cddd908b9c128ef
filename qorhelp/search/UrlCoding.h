// The coding of search texts in the query of an address: letters and digits
// stay, a blank becomes "+", every other byte "%" and two upper-case
// hexadecimal digits.
#pragma once

#include <string>

namespace qorhelp {

std::string UrlEncode(const std::string& text);
// "+" becomes a blank and "%" with two hexadecimal digits the byte they
// give; a "%" without two such digits stays as it is.
std::string UrlDecode(const std::string& text);

}  // namespace qorhelp
