// ZELXML: LOADXML's reading of one XML document into session variables:
// every element's attributes and every piece of text that is not all white
// space, under keys made of a prefix, the element path (names joined by '.',
// '@' and the name for an attribute) and the first free number.
//
// The parser is a module loaded on first use (Zelxml_module.h); it never
// reads anything but the text it is given.
#pragma once

#include "Zelcomon_string.h"

#include <map>
#include <string>

class ZELXML {
public:
    // The most entity references one document may expand.
    static constexpr unsigned EntityExpansionLimit = 10000;

    // Stores the document's values; existing variables are never
    // overwritten: a key already taken gets the next number. False, with the
    // reason in `error`, when the reader cannot be loaded, the text is no
    // well-formed document or expands to more than sizeLimit characters
    // (nothing stored), or the walk failed part way (the values stored
    // before stay).
    static bool Load(const std::string& text, const ZELstring& prefix, std::map<ZELstring, ZELstring>& variables,
                     std::string& error, int32_t sizeLimit);
};
