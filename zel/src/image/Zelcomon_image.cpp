#include "Zelcomon_image.h"

#include "LittleEndian.h"

#include <cstring>

namespace {

using platform::ReadInt32LE;
using platform::WriteInt32LE;

// A ZELstring in its stored 260-byte form: the length, the text, zeros after it.
void PutString(unsigned char* bytes, const ZELstring& s) {
    int32_t length = s.Length();
    WriteInt32LE(bytes, length);
    std::memset(bytes + 4, 0, ZELstring::MaxLength + 1);
    std::memcpy(bytes + 4, s.Data(), size_t(length));
}

// A damaged length word is clamped to 0..255 by SetBytes, so reading never
// goes past the field.
ZELstring GetString(const unsigned char* bytes) {
    ZELstring s;
    s.SetBytes(bytes + 4, ReadInt32LE(bytes));
    return s;
}

// Bytes of a name field up to its NUL, at most the 30 a name may have.
size_t NameLength(const char* name) { return strnlen(name, ZELnameMaxLength); }

int CompareInt32(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int CompareNames(const ZELnamerecord& a, const ZELnamerecord& b) {
    size_t na = NameLength(a.name);
    size_t nb = NameLength(b.name);
    int c = std::memcmp(a.name, b.name, na < nb ? na : nb);  // memcmp compares unsigned
    if (c != 0) return c < 0 ? -1 : 1;
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

}  // namespace

void ZELfileheader::Init() {
    magic = ZELimageMagic;
    version = ZELimageVersion;
    reserved = 0;
    for (int32_t& offset : offsets) offset = 0;
}

void ZELfileheader::Encode(unsigned char* bytes) const {
    WriteInt32LE(bytes, magic);
    WriteInt32LE(bytes + 4, version);
    WriteInt32LE(bytes + 8, reserved);
    for (int32_t i = 0; i < ZELimagepartCount; ++i) WriteInt32LE(bytes + 12 + 4 * i, offsets[i]);
}

ZELfileheader ZELfileheader::Decode(const unsigned char* bytes) {
    ZELfileheader h;
    h.magic = ReadInt32LE(bytes);
    h.version = ReadInt32LE(bytes + 4);
    h.reserved = ReadInt32LE(bytes + 8);
    for (int32_t i = 0; i < ZELimagepartCount; ++i) h.offsets[i] = ReadInt32LE(bytes + 12 + 4 * i);
    return h;
}

void ZELfilerecord::Encode(unsigned char* bytes) const {
    WriteInt32LE(bytes, fileId);
    PutString(bytes + 4, path);
    PutString(bytes + 264, libraryName);
}

ZELfilerecord ZELfilerecord::Decode(const unsigned char* bytes) {
    ZELfilerecord r;
    r.fileId = ReadInt32LE(bytes);
    r.path = GetString(bytes + 4);
    r.libraryName = GetString(bytes + 264);
    return r;
}

void ZELscoperecord::Encode(unsigned char* bytes) const {
    WriteInt32LE(bytes, scope);
    WriteInt32LE(bytes + 4, parent);
}

ZELscoperecord ZELscoperecord::Decode(const unsigned char* bytes) {
    return ZELscoperecord{ReadInt32LE(bytes), ReadInt32LE(bytes + 4)};
}

void ZELnamerecord::SetName(const ZELstring& text) {
    // A ZELstring holds a NUL at its length, so this never reads past the text.
    std::memset(name, 0, sizeof name);
    std::memcpy(name, text.Data(), NameLength(text.Data()));
}

ZELstring ZELnamerecord::Name() const {
    ZELstring s;
    s.SetBytes(name, int32_t(NameLength(name)));
    return s;
}

void ZELnamerecord::Encode(unsigned char* bytes) const {
    // Only the name's own bytes are kept, so whatever follows its NUL in
    // memory never reaches the image.
    std::memset(bytes, 0, ZELnameMaxLength + 1);
    std::memcpy(bytes, name, NameLength(name));
    bytes[31] = static_cast<unsigned char>(kind);
    WriteInt32LE(bytes + 32, fileId);
    WriteInt32LE(bytes + 36, scopeOrLine);
    WriteInt32LE(bytes + 40, offset);
}

ZELnamerecord ZELnamerecord::Decode(const unsigned char* bytes) {
    ZELnamerecord r;
    // At most 30 bytes, up to the NUL: the rest of the field stays zero
    // whatever the image holds there.
    std::memset(r.name, 0, sizeof r.name);
    std::memcpy(r.name, bytes, strnlen(reinterpret_cast<const char*>(bytes), ZELnameMaxLength));
    r.kind = static_cast<char>(bytes[31]);
    r.fileId = ReadInt32LE(bytes + 32);
    r.scopeOrLine = ReadInt32LE(bytes + 36);
    r.offset = ReadInt32LE(bytes + 40);
    return r;
}

void ZELlinerow::Encode(unsigned char* bytes) const {
    WriteInt32LE(bytes, where.fileId);
    WriteInt32LE(bytes + 4, where.line);
    WriteInt32LE(bytes + 8, codeOffset);
}

ZELlinerow ZELlinerow::Decode(const unsigned char* bytes) {
    return ZELlinerow{{ReadInt32LE(bytes), ReadInt32LE(bytes + 4)}, ReadInt32LE(bytes + 8)};
}

int CompareLabelRows(const ZELnamerecord& a, const ZELnamerecord& b) {
    int c = CompareInt32(a.scopeOrLine, b.scopeOrLine);
    return c != 0 ? c : CompareNames(a, b);
}

int CompareVariableRows(const ZELnamerecord& a, const ZELnamerecord& b) {
    int c = CompareNames(a, b);
    if (c == 0) c = CompareInt32(a.fileId, b.fileId);
    if (c == 0) c = CompareInt32(a.scopeOrLine, b.scopeOrLine);
    return c;
}
