// ZELXML: one XML document parsed from memory for LOADXML, and its values
// flattened into session variables: every element's attributes and every
// piece of text that is not all white space, under keys made of a prefix,
// the element path (names joined by '.') and the first free number.
//
// The parser never reads anything but the text it is given: no external DTD
// or external entity is loaded (a resolver answers every request with
// nothing), nothing is validated, and entity expansion has a limit, so a
// document cannot make the parser read local files or grow without bound.
// Parsing is serialised across the process; the parser's platform is set up
// once and kept.
#pragma once

#include "Zelcomon_string.h"

#include <map>
#include <memory>
#include <string>

namespace xercesc_3_2 {
class XercesDOMParser;
}

class ZELXML {
public:
    // The most entity references one document may expand.
    static constexpr unsigned EntityExpansionLimit = 10000;

    explicit ZELXML(const std::string& text);
    ~ZELXML();
    ZELXML(const ZELXML&) = delete;
    ZELXML& operator=(const ZELXML&) = delete;

    // Whether the text parsed into a document; otherwise Error() says why.
    bool Parsed() const { return parsed_; }
    const std::string& Error() const { return error_; }

    // Stores the values; existing variables are never overwritten: a key
    // already taken gets the next number. False when the walk failed (the
    // values stored before stay).
    bool Flatten(const ZELstring& prefix, std::map<ZELstring, ZELstring>& variables);

private:
    std::unique_ptr<xercesc_3_2::XercesDOMParser> parser_;
    bool parsed_ = false;
    std::string error_;
};
