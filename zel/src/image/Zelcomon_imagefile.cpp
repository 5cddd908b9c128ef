/*
 * Builds compiled images in a memblock and opens them again for reading in place. The writer puts
 * down a placeholder header, notes the offset of each part as it begins, then rewrites the header
 * and appends the CRC. Opening goes in stages, each relying on the ones before: first word,
 * version, optional CRC, layout, then the rows. A failed stage resets the object and keeps only
 * the error and its text. The static look-ups work on any table passed to them; those that bisect
 * need rows in ascending key order.
 */
#include "Zelcomon_imagefile.h"

#include "LittleEndian.h"
#include "Zelcomon_array.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

using platform::ReadInt32LE;
using platform::WriteInt32LE;

constexpr int32_t CountSize = 4;
constexpr int32_t CrcSize = 2;
constexpr int32_t CodeWordSize = 4;

struct PartLayout {
    const char* name;
    int32_t rowSize;  // 0 for the code and the data, which are not tables
};

// Indexed by ZELimagepart, like the header's offsets, so the order here must follow the enum. A
// swapped entry would make CheckLayout multiply a row count by another table's row size.
const PartLayout kParts[ZELimagepartCount] = {
    {"file table", ZELfilerecord::StoredSize},
    {"scope table", ZELscoperecord::StoredSize},
    {"label table", ZELnamerecord::StoredSize},
    {"line table", ZELlinerow::StoredSize},
    {"variable table", ZELnamerecord::StoredSize},
    {"code", 0},
    {"data", 0},
};

// The part that follows part i; after the data comes the CRC.
const char* NextPartName(int32_t i) { return i + 1 < ZELimagepartCount ? kParts[i + 1].name : "CRC"; }

// Each variable kind and the bytes its value takes at its data offset (at
// least: an array's elements follow its head).
struct VariableKind {
    char kind;
    int32_t valueSize;
};

// A string takes its full 260-byte stored form whatever its current length, so an 's' variable at
// data offset 100 needs at least 360 bytes of data.
const VariableKind kVariableKinds[] = {
    {'i', 4},
    {'b', 4},
    {'s', int32_t(sizeof(ZELstring))},
    {'I', ZELarray::HeadSize},
    {'B', ZELarray::HeadSize},
    {'S', ZELarray::HeadSize},
};

// The result points into the constant table above and is never owned by the caller. Null means an
// unknown kind, which CheckRows turns into BadRowKind.
const VariableKind* FindVariableKind(char kind) {
    for (const VariableKind& k : kVariableKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

bool IsLabelKind(char kind) { return kind == 'L' || kind == 'R'; }

// Whether a whole code word lies at offset.
bool IsCodeWord(int32_t offset, int32_t codeSize) {
    // With 12 bytes of code, offsets 0, 4 and 8 pass, 6 fails on the remainder and 12 fails
    // because its word would end at 16. The sum is made in 64 bits because an offset near the
    // 32-bit maximum would overflow.
    return offset >= 0 && offset % CodeWordSize == 0 && int64_t(offset) + CodeWordSize <= codeSize;
}

// The attribute lets the compiler check the arguments against the format string. It stands on a
// separate declaration because GCC does not accept it in this position on a definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // Longer messages are cut to 255 characters; vsnprintf still ends them with a NUL.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Binary search over rows sorted ascending by `compare` (row against key);
// the index of a row comparing equal, or -1.
template <class Record, class Compare>
int32_t Bisect(const ZELimagetable<Record>& table, Compare compare) {
    // An empty or null table starts with high at -1, so the loop is skipped and no row is decoded.
    int32_t low = 0;
    int32_t high = table.Count() - 1;
    while (low <= high) {
        int32_t middle = low + (high - low) / 2;
        int c = compare(table.Row(middle));
        // Among several equal rows this may be any of them, not necessarily the first.
        if (c == 0) return middle;
        if (c < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

// The rows of a table whose place and count the layout check has accepted.
template <class Record>
ZELimagetable<Record> TableAt(const unsigned char* base, const ZELfileheader& header,
                              ZELimagepart part) {
    // The table's first word is its count and the rows start right after it: a table at offset 40
    // has its rows at 44.
    const unsigned char* table = base + header.Offset(part);
    return ZELimagetable<Record>(table + CountSize, ReadInt32LE(table));
}

template <class T>
int ThreeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// ---------------------------------------------------------------- writing

ZELimagewriter::ZELimagewriter(memblock& image) : image_(image) {
    // The placeholder takes up the header's 40 bytes, so that the parts appended later start
    // behind it and the final header fits over it.
    header_.Init();
    unsigned char bytes[ZELfileheader::StoredSize];
    header_.Encode(bytes);
    image_.seek(0, 0);
    // A constructor has no return value, so the outcome is kept for Finish to report.
    headerWritten_ = image_.write(bytes, sizeof bytes) == int32_t(sizeof bytes);
}

bool ZELimagewriter::BeginPart(ZELimagepart part) {
    // After the seventh part nextPart_ is 7, and 8 once sealed, so no part can begin from then on.
    // A refusal leaves the header and the image untouched.
    if (int32_t(part) != nextPart_) return false;
    image_.seek(0, 2);
    // The size at this moment becomes the offset, so the previous part must be completely appended
    // first. With an empty file table, its 4-byte count moves the scope table from 40 to 44.
    header_.SetOffset(part, image_.size());
    ++nextPart_;
    return true;
}

bool ZELimagewriter::Finish() {
    if (nextPart_ != ZELimagepartCount) return false;
    unsigned char bytes[ZELfileheader::StoredSize];
    header_.Encode(bytes);
    // The header has to be final before the CRC is computed, since the CRC covers it too.
    image_.seek(0, 0);
    image_.put(bytes, sizeof bytes);
    // Worked out before the append, so that a CRC the block could not take shows up as a size that
    // differs.
    int32_t sealedSize = image_.size() + CrcSize;
    image_.appendcrc(image_.crc16(ZELimageCrcSeed));
    ++nextPart_;  // sealed: a second Finish would append a second CRC
    return headerWritten_ && image_.size() == sealedSize;
}

bool AppendTableCount(memblock& image, int32_t count) {
    unsigned char bytes[CountSize];
    WriteInt32LE(bytes, count);
    return image.write(bytes, CountSize) == CountSize;
}

// ---------------------------------------------------------------- reading

bool ZELimage::IsImage(const memblock& block) {
    // The size is tested first, so that a block too short for a header is never read.
    return block.size() >= ZELfileheader::StoredSize && ReadInt32LE(block.data()) == ZELimageMagic;
}

// The reset comes before the error is stored, as it would wipe it otherwise. The text arrives by
// value, already formatted, so messages built from header_ keep their numbers although the reset
// clears that header.
ZELimageerror ZELimage::Refuse(ZELimageerror error, std::string text) {
    *this = ZELimage();
    error_ = error;
    errorText_ = std::move(text);
    return error;
}

ZELimageerror ZELimage::Open(memblock& block, bool verifyCrc) {
    *this = ZELimage();
    if (!IsImage(block))
        return Refuse(ZELimageerror::NotAnImage,
                      Format("not a compiled image: %" PRId32 " bytes without a header of -1",
                             block.size()));
    unsigned char* base = block.data();
    header_ = ZELfileheader::Decode(base);
    if (header_.version != ZELimageVersion)
        return Refuse(ZELimageerror::WrongVersion,
                      Format("image version %" PRId32 " instead of %" PRId32, header_.version,
                             ZELimageVersion));
    // Run over the contents together with the stored CRC, the checksum comes out as 0 for an
    // intact image. The checks below run whether or not this one is asked for.
    if (verifyCrc && block.crc16(ZELimageCrcSeed) != 0)
        return Refuse(ZELimageerror::BadCrc, "the image's CRC does not match its contents");

    ZELimageerror error = CheckLayout(base, block.size());
    if (error != ZELimageerror::None) return error;

    files_ = TableAt<ZELfilerecord>(base, header_, ZELimagepart::FileTable);
    scopes_ = TableAt<ZELscoperecord>(base, header_, ZELimagepart::ScopeTable);
    labels_ = TableAt<ZELnamerecord>(base, header_, ZELimagepart::LabelTable);
    lines_ = TableAt<ZELlinerow>(base, header_, ZELimagepart::LineTable);
    variables_ = TableAt<ZELnamerecord>(base, header_, ZELimagepart::VariableTable);
    code_ = base + header_.Offset(ZELimagepart::Code);
    // Sizes are differences of neighbouring offsets, which the layout check has shown to ascend.
    // The smallest image has five empty tables at 40 to 59, one code word at 60, no data and the
    // CRC at 64: 66 bytes, with a code size of 4 and a data size of 0.
    codeSize_ = header_.Offset(ZELimagepart::Data) - header_.Offset(ZELimagepart::Code);
    data_ = base + header_.Offset(ZELimagepart::Data);
    dataSize_ = block.size() - CrcSize - header_.Offset(ZELimagepart::Data);

    // Needs the tables and both section sizes set above, because it reads the rows through them.
    error = CheckRows();
    if (error != ZELimageerror::None) return error;
    // Set last, since IsOpen tests it: an image refused at any stage never counts as open.
    base_ = base;
    return ZELimageerror::None;
}

// The parts must follow the header in layout order, each starting where the
// previous one ends, with the CRC's two bytes last. Only the header and the
// table counts are read here, and each count only once its word is known to
// lie inside the image.
ZELimageerror ZELimage::CheckLayout(const unsigned char* base, int32_t size) {
    const int32_t first = ZELfileheader::StoredSize;
    // Blocks of 40 or 41 bytes pass IsImage and are stopped here.
    if (size < first + CrcSize)
        return Refuse(ZELimageerror::TooShort,
                      Format("image of %" PRId32 " bytes has no room for a header and a CRC", size));
    const int32_t end = size - CrcSize;  // where the CRC starts

    if (header_.Offset(ZELimagepart::FileTable) != first)
        return Refuse(ZELimageerror::FileTableMisplaced,
                      Format("file table offset %" PRId32 " instead of %" PRId32,
                             header_.Offset(ZELimagepart::FileTable), first));
    for (int32_t i = 0; i < ZELimagepartCount; ++i) {
        int32_t offset = header_.offsets[i];
        // An offset equal to end is allowed, because an empty data section starts where the CRC
        // does.
        if (offset < first || offset > end)
            return Refuse(ZELimageerror::OffsetOutside,
                          Format("%s offset %" PRId32 " lies outside bytes %" PRId32 " to %" PRId32,
                                 kParts[i].name, offset, first, end));
        if (i > 0 && offset < header_.offsets[i - 1])
            return Refuse(ZELimageerror::OffsetBackwards,
                          Format("%s offset %" PRId32 " lies before the %s offset %" PRId32,
                                 kParts[i].name, offset, kParts[i - 1].name,
                                 header_.offsets[i - 1]));
    }

    // Runs only after all offsets have passed, so reading a count cannot leave the image. The last
    // table is bounded by the code's offset, which keeps i + 1 in range.
    for (int32_t i = 0; i < ZELimagetableCount; ++i) {
        const int32_t start = header_.offsets[i];
        const int32_t next = header_.offsets[i + 1];
        const int64_t space = int64_t(next) - start;
        if (space < CountSize)
            return Refuse(ZELimageerror::TableOverlaps,
                          Format("%s at %" PRId32 " has no room for its row count before the %s at %" PRId32,
                                 kParts[i].name, start, NextPartName(i), next));
        const int32_t count = ReadInt32LE(base + start);
        if (count < 0)
            return Refuse(ZELimageerror::BadCount,
                          Format("%s has a row count of %" PRId32, kParts[i].name, count));
        // Computed in 64 bits, as a large count times the row size overflows 32. Two label rows
        // need 4 + 2 * 44 = 92 bytes, so with the table at 100 the next part must start at 192:
        // 191 is an overlap of 1 byte, 193 a gap of 1.
        const int64_t needed = CountSize + int64_t(count) * kParts[i].rowSize;
        if (needed > space)
            return Refuse(ZELimageerror::TableOverlaps,
                          Format("%s of %" PRId32 " rows of %" PRId32 " bytes runs %" PRId64
                                 " bytes into the %s",
                                 kParts[i].name, count, kParts[i].rowSize, needed - space,
                                 NextPartName(i)));
        if (needed < space)
            return Refuse(ZELimageerror::TableGap,
                          Format("%s of %" PRId32 " rows of %" PRId32 " bytes leaves %" PRId64
                                 " bytes before the %s",
                                 kParts[i].name, count, kParts[i].rowSize, space - needed,
                                 NextPartName(i)));
    }

    const int32_t codeSize = header_.Offset(ZELimagepart::Data) - header_.Offset(ZELimagepart::Code);
    if (codeSize == 0 || codeSize % CodeWordSize != 0)
        return Refuse(ZELimageerror::BadCodeSize,
                      Format("code of %" PRId32 " bytes is not a whole, non-empty number of words",
                             codeSize));
    return ZELimageerror::None;
}

// Every offset a row hands to the engines must land inside the code or the
// data, so that breakpoints, jumps to labels and watched variables stay in
// the image.
ZELimageerror ZELimage::CheckRows() {
    for (int32_t i = 0; i < lines_.Count(); ++i) {
        ZELlinerow row = lines_.Row(i);
        if (!IsCodeWord(row.codeOffset, codeSize_))
            return Refuse(ZELimageerror::RowOutsideCode,
                          Format("line row %" PRId32 " (file %" PRId32 ", line %" PRId32
                                 ") points at code offset %" PRId32 ", not a word of the %" PRId32
                                 " bytes of code",
                                 i, row.where.fileId, row.where.line, row.codeOffset, codeSize_));
    }
    for (int32_t i = 0; i < labels_.Count(); ++i) {
        ZELnamerecord row = labels_.Row(i);
        if (!IsLabelKind(row.kind))
            return Refuse(ZELimageerror::BadRowKind,
                          Format("label row %" PRId32 " '%s' has the kind byte %d", i, row.name,
                                 int(static_cast<unsigned char>(row.kind))));
        // An offset equal to the code size is refused as well: a label must have a word to land
        // on.
        if (!IsCodeWord(row.offset, codeSize_))
            return Refuse(ZELimageerror::RowOutsideCode,
                          Format("label row %" PRId32 " '%s' points at code offset %" PRId32
                                 ", not a word of the %" PRId32 " bytes of code",
                                 i, row.name, row.offset, codeSize_));
    }
    for (int32_t i = 0; i < variables_.Count(); ++i) {
        ZELnamerecord row = variables_.Row(i);
        const VariableKind* kind = FindVariableKind(row.kind);
        // The kind is settled first because the range check below takes its size from it.
        if (kind == nullptr)
            return Refuse(ZELimageerror::BadRowKind,
                          Format("variable row %" PRId32 " '%s' has the kind byte %d", i, row.name,
                                 int(static_cast<unsigned char>(row.kind))));
        // In 300 bytes of data a 260-byte string fits at offset 40 but not at 41.
        if (row.offset < 0 || int64_t(row.offset) + kind->valueSize > dataSize_)
            return Refuse(ZELimageerror::RowOutsideData,
                          Format("variable row %" PRId32 " '%s' needs %" PRId32
                                 " bytes at data offset %" PRId32 ", outside the %" PRId32
                                 " bytes of data",
                                 i, row.name, kind->valueSize, row.offset, dataSize_));
    }
    return ZELimageerror::None;
}

// ---------------------------------------------------------------- look-ups

std::optional<ZELfilerecord> ZELimage::GetFileRecord(const ZELfiletable& files, int32_t index) {
    // Row does no range check of its own, so it is done here. The record returned is a decoded
    // copy, not a view of the image.
    if (index < 0 || index >= files.Count()) return std::nullopt;
    return files.Row(index);
}

std::optional<ZELnamerecord> ZELimage::GetVariableRecord(const ZELvariabletable& variables,
                                                         int32_t index) {
    if (index < 0 || index >= variables.Count()) return std::nullopt;
    return variables.Row(index);
}

int32_t ZELimage::FindLine(const ZELlinetable& lines, int32_t fileId, int32_t line) {
    const ZELlinerecord key{fileId, line};
    // Keys compare by file id first and then by line, so (1, 90) sorts before (2, 5).
    int32_t i = Bisect(lines, [&](const ZELlinerow& row) { return ThreeWay(row.where, key); });
    // Only an exact match counts; a line without a row gives -1, not the nearest line.
    return i < 0 ? -1 : lines.Row(i).codeOffset;
}

int32_t ZELimage::GetParentScope(const ZELscopetable& scopes, int32_t scope) {
    int32_t i = Bisect(scopes, [&](const ZELscoperecord& row) { return ThreeWay(row.scope, scope); });
    return i < 0 ? 0 : scopes.Row(i).parent;
}

std::optional<ZELnamerecord> ZELimage::FindLabelName(const ZELlabeltable& labels,
                                                     int32_t codeOffset) {
    // The label table is ordered by scope and name, not by offset, so this has to scan. Where
    // labels share an offset, the first in table order wins.
    for (int32_t i = 0; i < labels.Count(); ++i) {
        ZELnamerecord row = labels.Row(i);
        if (row.kind == 'L' && row.offset == codeOffset) return row;
    }
    return std::nullopt;
}

int32_t ZELimage::FindSymbol(const ZELlabeltable& labels, const ZELscopetable& scopes,
                             int32_t scope, const ZELstring& name, char kind) {
    ZELnamerecord key{};
    // Stored names are upper case and cut to 30 bytes, and the comparison is bytewise, so the key
    // gets the same treatment. Names that agree in their first 30 characters are therefore one
    // name here.
    key.SetName(name.Upper());
    key.kind = kind;
    // A starting scope of 0 or below finds nothing. With scope 5 inside 2, and 2 inside 0, the
    // walk tries 5, then 2, and stops at 0; the innermost match wins.
    for (key.scopeOrLine = scope; key.scopeOrLine > 0;) {
        int32_t i = Bisect(labels, [&](const ZELnamerecord& row) { return CompareLabelRows(row, key); });
        if (i >= 0) return labels.Row(i).offset;
        // A scope is always opened after its parent and so numbered above it;
        // a parent that is not smaller comes from a damaged table and would
        // let the walk go round for ever.
        int32_t parent = GetParentScope(scopes, key.scopeOrLine);
        if (parent >= key.scopeOrLine) break;
        key.scopeOrLine = parent;
    }
    return -1;
}
