// Records of the compiled Zel image.
//
// A compiled image is one contiguous little-endian byte block: a header of ten
// 32-bit words, the file, scope, label, line and variable tables (each a 32-bit
// row count followed by fixed-size rows), the code words, the data section and
// a 2-byte CRC. The structs here are the in-memory form of the header and of
// the table rows. Their layout matches the stored one byte for byte, but every
// row is still encoded and decoded field by field (little-endian, through
// memcpy), so that nothing depends on the host's byte order or on the
// alignment of a buffer. Encoding zero-fills every byte a text field does not
// use, so that the same records always give the same image bytes.
#pragma once

#include "Zelcomon_string.h"

#include <compare>
#include <cstddef>
#include <cstdint>

// The values every image carries in its first two header words.
inline constexpr int32_t ZELimageMagic = -1;
inline constexpr int32_t ZELimageVersion = 898;
// Seed of the CRC-16 that seals an image.
inline constexpr uint16_t ZELimageCrcSeed = 3;
// Labels and variables keep at most this many characters of their names.
inline constexpr int32_t ZELnameMaxLength = 30;

// The parts of an image whose offsets the header holds, in layout order.
enum class ZELimagepart : int32_t {
    FileTable,
    ScopeTable,
    LabelTable,
    LineTable,
    VariableTable,
    Code,
    Data,
};
inline constexpr int32_t ZELimagepartCount = 7;
inline constexpr int32_t ZELimagetableCount = 5;  // the parts before Code are tables

struct ZELfileheader {
    static constexpr int32_t StoredSize = 40;

    int32_t magic;
    int32_t version;
    int32_t reserved;
    // Byte offsets from the first byte of the image, indexed by ZELimagepart.
    int32_t offsets[ZELimagepartCount];

    // Magic -1, version 898 and 0 in every other word: what the compiler
    // writes first and overwrites once the offsets are known.
    void Init();
    int32_t Offset(ZELimagepart part) const { return offsets[int32_t(part)]; }
    void SetOffset(ZELimagepart part, int32_t offset) { offsets[int32_t(part)] = offset; }

    void Encode(unsigned char* bytes) const;
    static ZELfileheader Decode(const unsigned char* bytes);
};

// One source file that went into the image.
struct ZELfilerecord {
    static constexpr int32_t StoredSize = 524;

    int32_t fileId;
    ZELstring path;         // the name under which the compiler opened the file
    ZELstring libraryName;  // empty for the main source

    void Encode(unsigned char* bytes) const;
    static ZELfilerecord Decode(const unsigned char* bytes);
};

// One scope opened below the keyword scope, with the scope it was opened in.
struct ZELscoperecord {
    static constexpr int32_t StoredSize = 8;

    int32_t scope;
    int32_t parent;

    void Encode(unsigned char* bytes) const;
    static ZELscoperecord Decode(const unsigned char* bytes);
};

// A row of the label table or of the variable table.
struct ZELnamerecord {
    static constexpr int32_t StoredSize = 44;

    char name[ZELnameMaxLength + 1];  // upper case, NUL-terminated
    // Labels: 'L' label, 'R' subroutine. Variables: 'i' integer, 'b' boolean,
    // 's' string, 'I', 'B', 'S' the arrays of those.
    char kind;
    int32_t fileId;
    int32_t scopeOrLine;  // labels: scope of the declaration; variables: its line
    int32_t offset;       // labels: code offset; variables: data offset

    // The first 30 bytes of text (fewer when it holds a NUL), the rest of the
    // field zeroed. Callers upper-case the name beforehand.
    void SetName(const ZELstring& text);
    ZELstring Name() const;

    void Encode(unsigned char* bytes) const;
    static ZELnamerecord Decode(const unsigned char* bytes);
};

// The key of a line-table row: a source line of a file.
struct ZELlinerecord {
    int32_t fileId;
    int32_t line;

    auto operator<=>(const ZELlinerecord&) const = default;
};

// A line-table row: the line and the code offset of its trace instruction.
struct ZELlinerow {
    static constexpr int32_t StoredSize = 12;

    ZELlinerecord where;
    int32_t codeOffset;

    void Encode(unsigned char* bytes) const;
    static ZELlinerow Decode(const unsigned char* bytes);
};

static_assert(sizeof(ZELfileheader) == ZELfileheader::StoredSize);
static_assert(offsetof(ZELfileheader, offsets) == 12);
static_assert(sizeof(ZELfilerecord) == ZELfilerecord::StoredSize);
static_assert(offsetof(ZELfilerecord, path) == 4 && offsetof(ZELfilerecord, libraryName) == 264);
static_assert(sizeof(ZELscoperecord) == ZELscoperecord::StoredSize);
static_assert(sizeof(ZELnamerecord) == ZELnamerecord::StoredSize);
static_assert(offsetof(ZELnamerecord, kind) == 31 && offsetof(ZELnamerecord, fileId) == 32 &&
              offsetof(ZELnamerecord, scopeOrLine) == 36 && offsetof(ZELnamerecord, offset) == 40);
static_assert(sizeof(ZELlinerow) == ZELlinerow::StoredSize);
static_assert(offsetof(ZELlinerow, codeOffset) == 8);

// Orders of the label and variable tables; the look-ups bisect on them and
// the compiler's tables keep their rows in them.
// Labels: scope (signed), then name bytes (unsigned, up to the NUL); the kind
// takes no part, so a label and a subroutine of one name and scope are equal.
int CompareLabelRows(const ZELnamerecord& a, const ZELnamerecord& b);
// Variables: name bytes, then file id, then line.
int CompareVariableRows(const ZELnamerecord& a, const ZELnamerecord& b);

struct ZELlabelorder {
    bool operator()(const ZELnamerecord& a, const ZELnamerecord& b) const {
        return CompareLabelRows(a, b) < 0;
    }
};
struct ZELvariableorder {
    bool operator()(const ZELnamerecord& a, const ZELnamerecord& b) const {
        return CompareVariableRows(a, b) < 0;
    }
};

// The rows of one table of an image, read in place. A default-constructed
// table is the null table: it has no rows and every look-up finds nothing.
// The caller of the constructor vouches that count rows lie at `rows`.
template <class Record>
class ZELimagetable {
public:
    ZELimagetable() = default;
    ZELimagetable(const unsigned char* rows, int32_t count) : rows_(rows), count_(count) {}

    int32_t Count() const { return count_; }
    // Row i; i must lie in 0..Count()-1.
    Record Row(int32_t i) const { return Record::Decode(rows_ + std::ptrdiff_t(i) * Record::StoredSize); }

private:
    const unsigned char* rows_ = nullptr;
    int32_t count_ = 0;
};

using ZELfiletable = ZELimagetable<ZELfilerecord>;
using ZELscopetable = ZELimagetable<ZELscoperecord>;
using ZELlabeltable = ZELimagetable<ZELnamerecord>;
using ZELlinetable = ZELimagetable<ZELlinerow>;
using ZELvariabletable = ZELimagetable<ZELnamerecord>;
