// The XML reader's interface as LOADXML uses it. The reader is a module of
// its own (libzelxml.so, built with the script library on the XML parser
// library), loaded by name on the first LOADXML, so that programs which read
// no XML never load the parser and what it depends on.
#pragma once

#include <cstddef>

extern "C" {

// One value of the document: the element path (names joined by '.'), the
// attribute's name for an attribute's value or null for an element's text,
// and the value. Texts are Latin-1 bytes, not NUL-terminated.
using zelxml_value_fn = void (*)(void* context, const char* path, size_t pathLength, const char* attribute,
                                 size_t attributeLength, const char* value, size_t valueLength);

// Parses `length` bytes of `text` and hands every attribute and every text
// that is not all white space to `value`, in document order. Returns 1 when
// the text parsed into a document and the walk ended; 0 otherwise, with the
// reason in `error` (cut to errorSize - 1 bytes, NUL-terminated). A walk that
// fails part way has already handed over the values before the failure.
// No external DTD or entity is ever read, nothing is validated, at most
// `entityLimit` entity references are expanded, and a document whose text
// and attribute values, entities expanded, come to more than `sizeLimit`
// characters is refused before any value is handed over.
using zelxml_read_fn = int (*)(const char* text, size_t length, unsigned entityLimit, size_t sizeLimit,
                               zelxml_value_fn value, void* context, char* error, size_t errorSize);

}

// The module's file name and the name of its one function.
constexpr const char* ZelxmlModuleName = "libzelxml.so";
constexpr const char* ZelxmlReadSymbol = "zelxml_read";
