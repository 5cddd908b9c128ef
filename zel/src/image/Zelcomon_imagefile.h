// Writing and reading compiled Zel images.
//
// ZELimagewriter lays out an image in a memblock the way the compiler builds
// it: header, the five tables, code, data, then the header rewritten with the
// final offsets and the CRC appended. ZELimage checks an image held in a
// memblock and addresses its parts in place; it also offers the look-ups that
// the engines run on the tables of a loaded image.
//
// An image is outside input. Before anything is read through its header,
// ZELimage checks that every offset lies inside the image, that the parts
// follow each other in layout order without gap or overlap, that each table's
// row count fills its space exactly, and that every code or data offset the
// rows hold points inside the code or the data. A failed check names the
// fault; nothing is read outside the block.
#pragma once

#include "Memblock.h"
#include "Zelcomon_image.h"

#include <optional>
#include <string>

class ZELimagewriter {
public:
    // Empties the image and writes the initial header (ZELfileheader::Init).
    explicit ZELimagewriter(memblock& image);

    // Records the image's current size as the offset of the part that starts
    // there; the caller then appends the part's bytes. Parts must begin in
    // layout order, each once: a part out of turn is refused (false).
    bool BeginPart(ZELimagepart part);

    // Writes the completed header over the first 40 bytes and appends the
    // CRC-16 (seed 3) of everything before it, low byte first. False, with
    // nothing written, when a part was never begun or the image is already
    // sealed; false also when the block could not take the header or the CRC.
    bool Finish();

private:
    memblock& image_;
    ZELfileheader header_;
    int32_t nextPart_ = 0;
    bool headerWritten_ = false;
};

// Table writing, as each table of the compiler writes itself into the image:
// the 32-bit row count, then every row in its stored form. Each answers false
// when the block could not take the bytes.
bool AppendTableCount(memblock& image, int32_t count);

template <class Record>
bool AppendRow(memblock& image, const Record& row) {
    unsigned char bytes[Record::StoredSize];
    row.Encode(bytes);
    return image.write(bytes, Record::StoredSize) == Record::StoredSize;
}

// Rows: any container of records with size() and forward iteration.
template <class Rows>
bool AppendTable(memblock& image, const Rows& rows) {
    bool ok = AppendTableCount(image, int32_t(rows.size()));
    for (const auto& row : rows) ok = AppendRow(image, row) && ok;
    return ok;
}

// Why ZELimage::Open refused an image.
enum class ZELimageerror : int32_t {
    None,
    NotAnImage,          // shorter than a header, or the first word is not -1
    WrongVersion,        // the version word is not 898
    BadCrc,              // the CRC over the whole image is not 0
    TooShort,            // no room for a header and a CRC
    FileTableMisplaced,  // the file table does not start right after the header
    OffsetOutside,       // an offset points into the header or beyond the data
    OffsetBackwards,     // an offset lies before the previous part's offset
    BadCount,            // a table's row count is negative
    TableOverlaps,       // a table's rows run into the next part
    TableGap,            // bytes are left between a table's last row and the next part
    BadCodeSize,         // the code is not a whole, non-empty number of words
    BadRowKind,          // a label or variable row has a kind no image uses
    RowOutsideCode,      // a label or line row points outside the code
    RowOutsideData,      // a variable row's value does not fit in the data
};

class ZELimage {
public:
    // Whether a buffer is to be taken for a compiled image rather than a
    // source: it holds at least a header and its first word is -1.
    static bool IsImage(const memblock& block);

    // Checks the image in `block` (the CRC only when verifyCrc is set) and, on
    // success, addresses its parts in place. The block must neither change
    // size nor be freed while this object's views are in use.
    ZELimageerror Open(memblock& block, bool verifyCrc);
    bool IsOpen() const { return base_ != nullptr; }
    ZELimageerror Error() const { return error_; }
    // What was wrong, with the numbers involved; empty after a success.
    const std::string& ErrorText() const { return errorText_; }

    const ZELfileheader& Header() const { return header_; }
    ZELfiletable Files() const { return files_; }
    ZELscopetable Scopes() const { return scopes_; }
    ZELlabeltable Labels() const { return labels_; }
    ZELlinetable Lines() const { return lines_; }
    ZELvariabletable Variables() const { return variables_; }
    // The code words and the data section in place: scripts keep their
    // variables in the data.
    unsigned char* Code() const { return code_; }
    int32_t CodeSize() const { return codeSize_; }
    unsigned char* Data() const { return data_; }
    int32_t DataSize() const { return dataSize_; }

    // Look-ups on the tables of a loaded image. A null table finds nothing.
    // Row `index`, or none when index is negative or not below the count.
    static std::optional<ZELfilerecord> GetFileRecord(const ZELfiletable& files, int32_t index);
    static std::optional<ZELnamerecord> GetVariableRecord(const ZELvariabletable& variables,
                                                          int32_t index);
    // Code offset of the trace instruction of (file, line), or -1.
    static int32_t FindLine(const ZELlinetable& lines, int32_t fileId, int32_t line);
    // Parent of a scope, or 0 when the scope has no row.
    static int32_t GetParentScope(const ZELscopetable& scopes, int32_t scope);
    // The first label row (kind 'L') at that code offset, or none.
    static std::optional<ZELnamerecord> FindLabelName(const ZELlabeltable& labels,
                                                      int32_t codeOffset);
    // Code offset of the label or subroutine called `name` (its first 30
    // characters, any case) declared in `scope` or the nearest enclosing scope
    // that has one, or -1. The kind is carried in the search key but, as the
    // table's order ignores it, labels and subroutines are found alike.
    static int32_t FindSymbol(const ZELlabeltable& labels, const ZELscopetable& scopes,
                              int32_t scope, const ZELstring& name, char kind);

private:
    ZELimageerror Refuse(ZELimageerror error, std::string text);
    ZELimageerror CheckLayout(const unsigned char* base, int32_t size);
    ZELimageerror CheckRows();

    unsigned char* base_ = nullptr;
    ZELimageerror error_ = ZELimageerror::None;
    std::string errorText_;
    ZELfileheader header_{};
    ZELfiletable files_;
    ZELscopetable scopes_;
    ZELlabeltable labels_;
    ZELlinetable lines_;
    ZELvariabletable variables_;
    unsigned char* code_ = nullptr;
    int32_t codeSize_ = 0;
    unsigned char* data_ = nullptr;
    int32_t dataSize_ = 0;
};
