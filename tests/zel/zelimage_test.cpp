/*
 * Writes compiled script images into a memblock, opens them again and checks both directions byte
 * by byte. SampleContent supplies one small consistent program, WriteImage stores it through
 * ZELimagewriter, and ZELimage::Open checks the layout before its tables can be read. The refusal
 * tests damage a good image and expect a particular error. The look-up tests skip the image and
 * place encoded rows in a StoredTable instead. An image is a 40-byte header, five tables that each
 * start with a row count, the code, the data and a two-byte CRC.
 */
#include "Zelcomon_imagefile.h"

#include "LittleEndian.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// An empty library name marks the main script, as in the first file of SampleContent.
ZELfilerecord File(int32_t id, const char* path, const char* library) {
    ZELfilerecord r;
    r.fileId = id;
    r.path = path;
    r.libraryName = library;
    return r;
}

ZELnamerecord Name(const char* name, char kind, int32_t fileId, int32_t scopeOrLine,
                   int32_t offset) {
    // The braces zero the whole record first, so the bytes behind a short name are zero before
    // SetName fills in the text.
    ZELnamerecord r{};
    r.SetName(name);
    r.kind = kind;
    r.fileId = fileId;
    r.scopeOrLine = scopeOrLine;
    r.offset = offset;
    return r;
}

// Everything an image carries, as the compiler hands it to the writer.
struct ImageContent {
    std::vector<ZELfilerecord> files;
    std::vector<ZELscoperecord> scopes;
    // Label order goes by scope first and then by name, so in the sample the SHARED of scope 2
    // stands after the WORK of scope 1.
    std::vector<ZELnamerecord> labels;  // in label order
    std::vector<ZELlinerow> lines;      // in (file, line) order
    std::vector<ZELnamerecord> variables;
    Bytes code;
    Bytes data;
};

// Builds code bytes in stored order, four per word with the lowest byte first, whatever the byte
// order of the machine running the test.
Bytes Words(std::initializer_list<int32_t> words) {
    Bytes bytes(words.size() * 4);
    unsigned char* at = bytes.data();
    for (int32_t w : words) {
        platform::WriteInt32LE(at, w);
        at += 4;
    }
    return bytes;
}

// A main script and one library; scope 3 lies in 2, which lies in 1; scope 4
// is a sibling of 2.
ImageContent SampleContent() {
    ImageContent c;
    // The file ids 7 and 9 differ from the row numbers 0 and 1, so code that mixes up the two is
    // noticed.
    c.files = {File(7, "/scripts/main.zls", ""), File(9, "/scripts/lib/util.lib", "UTIL")};
    // Pairs of a scope and its parent, where parent 0 means there is none.
    c.scopes = {{1, 0}, {2, 1}, {3, 2}, {4, 1}};
    // The first name has exactly 30 characters, the longest a record holds.
    c.labels = {Name("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 'L', 7, 1, 8), Name("SHARED", 'L', 7, 1, 12),
                Name("START", 'L', 7, 1, 0),  Name("WORK", 'R', 9, 1, 16),
                Name("SHARED", 'L', 7, 2, 20), Name("SIBLING", 'L', 7, 4, 24)};
    // Rows hold file, line and code offset. The offsets are multiples of four below 32, the size
    // of the code, as Open demands.
    c.lines = {{{7, 1}, 0}, {{7, 2}, 8}, {{7, 5}, 16}, {{9, 1}, 24}};
    // The data offsets fit together without gaps: COUNT takes bytes 0 to 3, the string TEXT the
    // 260 bytes from 4 to 263, and the head of the array NAMES starts at 264. The rows are not in
    // offset order, and look-ups go by index.
    c.variables = {Name("COUNT", 'i', 7, 3, 0), Name("NAMES", 'S', 7, 4, 264),
                   Name("TEXT", 's', 7, 2, 4)};
    c.code = Words({130, 3, 130, 130, 130, 0, 130, 239});
    // Up to the array head, then its 92 bytes, then two string elements of 260 bytes: 264 + 92 +
    // 520 = 876.
    c.data.resize(264 + 92 + 2 * 260);
    // Multiplying by 7 runs through 256 different byte values before repeating, so data copied
    // from a slightly wrong place does not compare equal.
    for (size_t i = 0; i < c.data.size(); ++i) c.data[i] = static_cast<unsigned char>(i * 7);
    return c;
}

// Parts must follow in exactly this order, because the writer refuses one that comes too early or
// twice. The function returns nothing because the ASSERT macros need that. A failed one leaves
// this helper but not the calling test.
void WriteImage(memblock& image, const ImageContent& c) {
    ZELimagewriter writer(image);
    ASSERT_TRUE(writer.BeginPart(ZELimagepart::FileTable));
    ASSERT_TRUE(AppendTable(image, c.files));
    ASSERT_TRUE(writer.BeginPart(ZELimagepart::ScopeTable));
    ASSERT_TRUE(AppendTable(image, c.scopes));
    ASSERT_TRUE(writer.BeginPart(ZELimagepart::LabelTable));
    ASSERT_TRUE(AppendTable(image, c.labels));
    ASSERT_TRUE(writer.BeginPart(ZELimagepart::LineTable));
    ASSERT_TRUE(AppendTable(image, c.lines));
    ASSERT_TRUE(writer.BeginPart(ZELimagepart::VariableTable));
    ASSERT_TRUE(AppendTable(image, c.variables));
    ASSERT_TRUE(writer.BeginPart(ZELimagepart::Code));
    image.write(c.code.data(), int32_t(c.code.size()));
    ASSERT_TRUE(writer.BeginPart(ZELimagepart::Data));
    image.write(c.data.data(), int32_t(c.data.size()));
    ASSERT_TRUE(writer.Finish());
}

// Decodes the rows one at a time through the table, so writing the result again exercises both
// decoding and encoding.
template <class Record>
std::vector<Record> Rows(const ZELimagetable<Record>& table) {
    std::vector<Record> rows;
    for (int32_t i = 0; i < table.Count(); ++i) rows.push_back(table.Row(i));
    return rows;
}

ImageContent ReadContent(const ZELimage& image) {
    ImageContent c;
    c.files = Rows(image.Files());
    c.scopes = Rows(image.Scopes());
    c.labels = Rows(image.Labels());
    c.lines = Rows(image.Lines());
    c.variables = Rows(image.Variables());
    // Code and data are copied out, so the content can be written into another block on its own.
    c.code.assign(image.Code(), image.Code() + image.CodeSize());
    c.data.assign(image.Data(), image.Data() + image.DataSize());
    return c;
}

Bytes BytesOf(const memblock& block) { return Bytes(block.data(), block.data() + block.size()); }

int32_t WordAt(const memblock& block, int32_t at) { return platform::ReadInt32LE(block.data() + at); }

void SetWordAt(memblock& block, int32_t at, int32_t value) {
    platform::WriteInt32LE(block.data() + at, value);
}

// The offsets begin at byte 12, four bytes per part. Seven parts give 12 + 4 * 7 = 40, where the
// header ends and the file table starts.
int32_t HeaderSlot(ZELimagepart part) { return 12 + 4 * int32_t(part); }

TEST(ZELimagewriter, ImageWrittenAndReadBackIsByteIdentical) {
    memblock first;
    WriteImage(first, SampleContent());
    // Header, five tables with a four-byte count each, code, data and CRC: 40 + 1052 + 36 + 268 +
    // 52 + 136 + 32 + 876 + 2 = 2494 bytes.
    EXPECT_EQ(first.size(), 40 + (4 + 2 * 524) + (4 + 4 * 8) + (4 + 6 * 44) + (4 + 4 * 12) +
                                (4 + 3 * 44) + 32 + 876 + 2);

    // Through a real file, as a saved image reaches the loader.
    char path[] = "/tmp/zelimage-XXXXXX";
    // Overwrites the X characters in place, hence the writable array. The descriptor is closed at
    // once because savefile and loadfile work by name.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(first.savefile(path), first.size());
    memblock loaded(1024);
    ASSERT_EQ(loaded.loadfile(path), first.size());
    std::remove(path);

    ZELimage image;
    ASSERT_EQ(image.Open(loaded, true), ZELimageerror::None) << image.ErrorText();
    EXPECT_TRUE(image.IsOpen());
    EXPECT_EQ(image.Header().Offset(ZELimagepart::FileTable), 40);
    EXPECT_EQ(image.Files().Count(), 2);
    EXPECT_EQ(image.Files().Row(1).libraryName, ZELstring("UTIL"));
    EXPECT_EQ(image.Labels().Row(3).Name(), ZELstring("WORK"));
    EXPECT_EQ(image.CodeSize(), 32);
    EXPECT_EQ(image.DataSize(), 876);

    memblock second;
    // A field lost or altered while decoding would show up as a difference between the two blocks.
    WriteImage(second, ReadContent(image));
    EXPECT_EQ(BytesOf(second), BytesOf(first));
}

TEST(ZELimagewriter, CrcOverTheWholeImageIsZeroAndCatchesAnyChangedByte) {
    memblock image;
    WriteImage(image, SampleContent());
    // The CRC is stored so that running it over the image including its own two bytes ends at
    // zero. A check therefore needs no separate compare.
    EXPECT_EQ(image.crc16(ZELimageCrcSeed), 0);
    for (int32_t i = 0; i < image.size(); ++i) {
        // Flips one bit, which a 16-bit CRC is sure to notice. The same operation after the check
        // puts the byte back before the next round.
        image.data()[i] ^= 0x10;
        EXPECT_NE(image.crc16(ZELimageCrcSeed), 0) << "byte " << i;
        image.data()[i] ^= 0x10;
    }
}

TEST(ZELimagewriter, UnusedBytesOfTextFieldsAreZero) {
    // Both texts held longer values before: their old bytes after the NUL
    // must not reach the image.
    ImageContent c = SampleContent();
    // The long path is assigned first on purpose, so that the short one leaves old characters
    // behind its NUL.
    c.files[0].path = "/a/much/longer/path/that/was/here/before.zls";
    c.files[0].path = "/a.zls";
    c.labels[2] = Name("STARTING_POINT_OF_THE_SCRIPT", 'L', 7, 1, 0);
    std::memcpy(c.labels[2].name, "START\0", 6);

    memblock image;
    WriteImage(image, c);
    ZELimage reader;
    ASSERT_EQ(reader.Open(image, true), ZELimageerror::None) << reader.ErrorText();

    const int32_t pathText = 40 + 4 + 4 + 4;  // count, file id, length
    // Compares seven bytes, the six characters of the path and its NUL, so the loop below starts
    // at 7.
    EXPECT_EQ(std::memcmp(image.data() + pathText, "/a.zls", 7), 0);
    for (int32_t i = 7; i < 256; ++i) ASSERT_EQ(image.data()[pathText + i], 0) << "path byte " << i;
    // Skips the four-byte count and two rows of 44 bytes to reach START. The name field comes
    // first in a row and its kind follows at byte 31, which is why the loop stops there.
    const int32_t startRow = reader.Header().Offset(ZELimagepart::LabelTable) + 4 + 2 * 44;
    for (int32_t i = 5; i < 31; ++i) ASSERT_EQ(image.data()[startRow + i], 0) << "name byte " << i;

    // The same records without the old bytes behind them give the same image.
    ImageContent fresh = SampleContent();
    fresh.files[0] = File(7, "/a.zls", "");
    memblock again;
    WriteImage(again, fresh);
    EXPECT_EQ(BytesOf(again), BytesOf(image));
}

TEST(ZELimagewriter, RefusesPartsOutOfOrder) {
    memblock image;
    ZELimagewriter writer(image);
    EXPECT_FALSE(writer.BeginPart(ZELimagepart::ScopeTable));
    EXPECT_TRUE(writer.BeginPart(ZELimagepart::FileTable));
    EXPECT_FALSE(writer.BeginPart(ZELimagepart::FileTable));
    // Finish fails while parts are still to come.
    EXPECT_FALSE(writer.Finish());
    // The refused calls add nothing, so the block holds just the header.
    EXPECT_EQ(image.size(), 40);
}

TEST(ZELnamerecord, NamesAreCutToThirtyCharacters) {
    // The input has 40 characters. The first 30 remain, which end in 0123.
    ZELnamerecord r = Name("abcdefghijklmnopqrstuvwxyz0123456789ABCD", 'L', 1, 1, 0);
    EXPECT_EQ(r.Name(), ZELstring("abcdefghijklmnopqrstuvwxyz0123"));
}

TEST(ZELimage, RefusesWrongMagicVersionAndCrc) {
    memblock image;
    WriteImage(image, SampleContent());
    ZELimage reader;

    // The first word of an image must be -1. It is put back below so that the next check gets past
    // it.
    SetWordAt(image, 0, -2);
    EXPECT_FALSE(ZELimage::IsImage(image));
    EXPECT_EQ(reader.Open(image, false), ZELimageerror::NotAnImage);
    SetWordAt(image, 0, -1);

    // A version other than 898 is refused even when the CRC is right.
    SetWordAt(image, 4, 897);
    // Moving to two bytes before the end and writing nothing cuts the block there. That drops the
    // old CRC, and a new one is computed over the changed version, so the version alone is wrong.
    image.seek(-2, 2);
    image.write("", 0);
    image.appendcrc(image.crc16(ZELimageCrcSeed));
    ASSERT_EQ(image.crc16(ZELimageCrcSeed), 0);
    EXPECT_EQ(reader.Open(image, true), ZELimageerror::WrongVersion);
    EXPECT_NE(reader.ErrorText().find("897"), std::string::npos) << reader.ErrorText();
    EXPECT_FALSE(reader.IsOpen());

    // Writing into the used block starts a fresh image, and the changed version is gone.
    WriteImage(image, SampleContent());
    // Ten bytes from the end lies before the two CRC bytes and inside the 876 data bytes. The
    // layout stays valid, so nothing but the CRC can reveal the change.
    image.data()[image.size() - 10] ^= 1;  // a data byte
    EXPECT_EQ(reader.Open(image, true), ZELimageerror::BadCrc);
    // A failed Open leaves the reader with empty tables, and the same reader can be used again
    // afterwards.
    EXPECT_EQ(reader.Files().Count(), 0);
    // The CRC is only tested when asked for.
    EXPECT_EQ(reader.Open(image, false), ZELimageerror::None) << reader.ErrorText();

    memblock header;
    // One byte short of the 40-byte header, although the leading words are intact.
    header.write(image.data(), 39);
    EXPECT_FALSE(ZELimage::IsImage(header));
    EXPECT_EQ(reader.Open(header, false), ZELimageerror::NotAnImage);
}

// One way to spoil a good image: a name for the failure output, the change itself, and the error
// that Open must answer.
struct Damage {
    const char* what;
    std::function<void(memblock&)> apply;
    ZELimageerror expected;
};

int32_t Offset(const memblock& image, ZELimagepart part) { return WordAt(image, HeaderSlot(part)); }
void SetOffset(memblock& image, ZELimagepart part, int32_t value) {
    SetWordAt(image, HeaderSlot(part), value);
}
void AddToOffset(memblock& image, ZELimagepart part, int32_t delta) {
    SetOffset(image, part, Offset(image, part) + delta);
}
// The count is the first word of a table and is found through its header offset, so that offset
// must still be right when this is called.
void SetCount(memblock& image, ZELimagepart table, int32_t count) {
    SetWordAt(image, Offset(image, table), count);
}
// A word of row `row` of a table.
void SetRowWord(memblock& image, ZELimagepart table, int32_t rowSize, int32_t row, int32_t at,
                int32_t value) {
    // The extra 4 steps over the count. In a 12-byte line row the code offset is at byte 8, and in
    // a 44-byte name row the offset is at byte 40.
    SetWordAt(image, Offset(image, table) + 4 + row * rowSize + at, value);
}

TEST(ZELimage, RefusesDamagedLayoutsBeforeReadingThroughThem) {
    using P = ZELimagepart;
    using E = ZELimageerror;
    // In the intact image the parts start at 40, 1092, 1128, 1396, 1448, 1584 and 1616, and the
    // CRC at 2492. Three file rows would end at 40 + 4 + 3 * 524 = 1616, beyond 1092, so the
    // tables overlap. One scope row ends at 1092 + 4 + 8 = 1104, short of 1128, which is a gap. A
    // string at data offset 620 would end at 880 and an array head at 785 would end at 877, both
    // past the 876 data bytes.
    const Damage damages[] = {
        {"file table not after the header", [](memblock& m) { SetOffset(m, P::FileTable, 44); },
         E::FileTableMisplaced},
        {"scope table beyond the end",
         [](memblock& m) { SetOffset(m, P::ScopeTable, m.size() + 100); }, E::OffsetOutside},
        {"label table inside the header", [](memblock& m) { SetOffset(m, P::LabelTable, 20); },
         E::OffsetOutside},
        {"code offset negative", [](memblock& m) { SetOffset(m, P::Code, -8); }, E::OffsetOutside},
        {"data offset on the CRC", [](memblock& m) { SetOffset(m, P::Data, m.size() - 1); },
         E::OffsetOutside},
        {"data offset at INT_MAX", [](memblock& m) { SetOffset(m, P::Data, INT32_MAX); },
         E::OffsetOutside},
        {"line table before the label table",
         [](memblock& m) { SetOffset(m, P::LineTable, Offset(m, P::ScopeTable)); },
         E::OffsetBackwards},
        {"data before the code", [](memblock& m) { AddToOffset(m, P::Data, -36); },
         E::OffsetBackwards},
        {"label table on the scope table's count",
         [](memblock& m) { SetOffset(m, P::LabelTable, Offset(m, P::ScopeTable) + 2); },
         E::TableOverlaps},
        {"file rows run into the scope table", [](memblock& m) { SetCount(m, P::FileTable, 3); },
         E::TableOverlaps},
        {"huge variable count", [](memblock& m) { SetCount(m, P::VariableTable, INT32_MAX); },
         E::TableOverlaps},
        {"negative label count", [](memblock& m) { SetCount(m, P::LabelTable, -1); }, E::BadCount},
        {"scope count leaves rows unaccounted", [](memblock& m) { SetCount(m, P::ScopeTable, 1); },
         E::TableGap},
        {"line table not on a whole row", [](memblock& m) { AddToOffset(m, P::LineTable, 6); },
         E::TableGap},
        {"code not whole words", [](memblock& m) { AddToOffset(m, P::Data, -2); },
         E::BadCodeSize},
        {"no code at all",
         [](memblock& m) { SetOffset(m, P::Data, Offset(m, P::Code)); }, E::BadCodeSize},
        {"line row outside the code",
         [](memblock& m) { SetRowWord(m, P::LineTable, 12, 3, 8, 32); }, E::RowOutsideCode},
        {"label row between code words",
         [](memblock& m) { SetRowWord(m, P::LabelTable, 44, 0, 40, 6); }, E::RowOutsideCode},
        {"label row before the code",
         [](memblock& m) { SetRowWord(m, P::LabelTable, 44, 5, 40, -4); }, E::RowOutsideCode},
        {"label row of an unknown kind",
         [](memblock& m) { m.data()[Offset(m, P::LabelTable) + 4 + 31] = 'X'; }, E::BadRowKind},
        {"string variable hanging over the data's end",
         [](memblock& m) { SetRowWord(m, P::VariableTable, 44, 2, 40, 876 - 256); },
         E::RowOutsideData},
        {"array head outside the data",
         [](memblock& m) { SetRowWord(m, P::VariableTable, 44, 1, 40, 876 - 91); },
         E::RowOutsideData},
        {"variable at a negative data offset",
         [](memblock& m) { SetRowWord(m, P::VariableTable, 44, 0, 40, -4); }, E::RowOutsideData},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        memblock image;
        // A fresh image for each entry, so that one damage cannot hide or cause the error of
        // another.
        WriteImage(image, SampleContent());
        damage.apply(image);
        ZELimage reader;
        // The CRC check is off, since it could refuse the image before the layout rule under test
        // is reached.
        EXPECT_EQ(reader.Open(image, false), damage.expected) << reader.ErrorText();
        EXPECT_FALSE(reader.ErrorText().empty());
        EXPECT_FALSE(reader.IsOpen());
        // A refused image gives out no code pointer and no rows, so a caller that ignores the
        // error has nothing to read.
        EXPECT_EQ(reader.Code(), nullptr);
        EXPECT_EQ(reader.Lines().Count(), 0);
    }
}

TEST(ZELimage, RefusesAnImageTooShortForItsCrc) {
    memblock image;
    WriteImage(image, SampleContent());
    // Cuts the block to 41 bytes: the header is complete, but one byte is left where the CRC needs
    // two.
    image.seek(41, 0);
    image.write("", 0);
    ZELimage reader;
    EXPECT_EQ(reader.Open(image, false), ZELimageerror::TooShort);
}

TEST(ZELimage, OpensAnImageWithoutDebugTables) {
    ImageContent c = SampleContent();
    // The two tables are still written, as a count of zero with no rows. Their offsets stay valid
    // and Open accepts the image.
    c.lines.clear();
    c.variables.clear();
    memblock image;
    WriteImage(image, c);
    ZELimage reader;
    ASSERT_EQ(reader.Open(image, true), ZELimageerror::None) << reader.ErrorText();
    EXPECT_EQ(reader.Lines().Count(), 0);
    EXPECT_EQ(ZELimage::FindLine(reader.Lines(), 7, 1), -1);
    EXPECT_FALSE(ZELimage::GetVariableRecord(reader.Variables(), 0));
}

// ---------------------------------------------------------------- look-ups

// Rows in their stored form, addressed as a table of a loaded image would be.
template <class Record>
struct StoredTable {
    // The buffer gets its full size here, before the table is given its address, and it is not
    // resized later. There is no leading count, because the number of rows is passed to the table
    // directly.
    explicit StoredTable(const std::vector<Record>& rows) : bytes(rows.size() * Record::StoredSize) {
        for (size_t i = 0; i < rows.size(); ++i) rows[i].Encode(bytes.data() + i * Record::StoredSize);
        table = ZELimagetable<Record>(bytes.data(), int32_t(rows.size()));
    }
    Bytes bytes;
    ZELimagetable<Record> table;
};

TEST(ZELimage, FindLineBisectsOnFileThenLine) {
    std::vector<ZELlinerow> rows;
    for (int32_t file : {3, 4, 9})
        for (int32_t line = 1; line <= 40; line += 3)
            rows.push_back({{file, line}, int32_t(rows.size()) * 8});
    StoredTable<ZELlinerow> lines(rows);

    for (const ZELlinerow& row : rows)
        EXPECT_EQ(ZELimage::FindLine(lines.table, row.where.fileId, row.where.line), row.codeOffset)
            << row.where.fileId << ":" << row.where.line;
    EXPECT_EQ(ZELimage::FindLine(lines.table, 4, 2), -1);   // between two lines
    EXPECT_EQ(ZELimage::FindLine(lines.table, 5, 1), -1);   // between two files
    EXPECT_EQ(ZELimage::FindLine(lines.table, 3, 0), -1);   // before the first row
    EXPECT_EQ(ZELimage::FindLine(lines.table, 9, 41), -1);  // after the last row
    EXPECT_EQ(ZELimage::FindLine(ZELlinetable(), 3, 1), -1);
}

class ZELimageSymbols : public testing::Test {
protected:
    StoredTable<ZELnamerecord> labels{SampleContent().labels};
    StoredTable<ZELscoperecord> scopes{SampleContent().scopes};

    // Returns the code offset of the symbol, or -1 when neither the scope nor the scopes around it
    // declare the name.
    int32_t Find(int32_t scope, const char* name, char kind = 'L') {
        return ZELimage::FindSymbol(labels.table, scopes.table, scope, name, kind);
    }
};

TEST_F(ZELimageSymbols, LongNameMatchesItsFirstThirtyCharactersInAnyCase) {
    // The wanted name is cut to 30 characters just as the stored one was, and case is ignored, so
    // both spellings reach the label at offset 8.
    EXPECT_EQ(Find(1, "abcdefghijklmnopqrstuvwxyz0123456789abcd"), 8);
    EXPECT_EQ(Find(1, "AbCdEfGhIjKlMnOpQrStUvWxYz0123"), 8);
    // With 29 characters the name is a different one, since matching is on the whole stored name
    // and not on its beginning.
    EXPECT_EQ(Find(1, "abcdefghijklmnopqrstuvwxyz012"), -1);
}

TEST_F(ZELimageSymbols, WalksFromNestedScopesOutwardButNotIntoSiblings) {
    EXPECT_EQ(Find(3, "start"), 0);      // scope 3 -> 2 -> 1
    EXPECT_EQ(Find(3, "shared"), 20);    // the nearer declaration in scope 2 wins
    EXPECT_EQ(Find(1, "shared"), 12);
    EXPECT_EQ(Find(3, "sibling"), -1);   // declared only in scope 4
    EXPECT_EQ(Find(4, "sibling"), 24);
    EXPECT_EQ(Find(3, "work", 'S'), 16);  // a subroutine, whatever kind is asked for
    // Scope 0 stands for no scope, so there is nothing to search.
    EXPECT_EQ(Find(0, "start"), -1);
    EXPECT_EQ(Find(99, "start"), -1);    // a scope without a row has parent 0
    EXPECT_EQ(ZELimage::FindSymbol(ZELlabeltable(), scopes.table, 1, "START", 'L'), -1);
}

TEST_F(ZELimageSymbols, NamesCompareAsUnsignedBytes) {
    // 0xC4 must sort after 'Z'; a signed comparison would lose the rows.
    StoredTable<ZELnamerecord> accented({Name("ZED", 'L', 1, 1, 4), Name("\xC4RGER", 'L', 1, 1, 8)});
    // The rows must be in label order for the search to work. As an unsigned byte 0xC4 is 196 and
    // sorts after Z, which is 90, but as a signed one it would be -60 and sort before it.
    ASSERT_LT(CompareLabelRows(accented.table.Row(0), accented.table.Row(1)), 0);
    EXPECT_EQ(ZELimage::FindSymbol(accented.table, scopes.table, 1, "\xC4rger", 'L'), 8);
    EXPECT_EQ(ZELimage::FindSymbol(accented.table, scopes.table, 1, "zed", 'L'), 4);
}

TEST_F(ZELimageSymbols, ACircularScopeTableEndsTheWalk) {
    // Scopes 2 and 3 name each other as parent. Looking for a name that does not exist would go
    // round between them forever if the walk had no limit.
    StoredTable<ZELscoperecord> circular({{1, 0}, {2, 3}, {3, 2}});
    EXPECT_EQ(ZELimage::FindSymbol(labels.table, circular.table, 3, "NOWHERE", 'L'), -1);
    EXPECT_EQ(ZELimage::FindSymbol(labels.table, circular.table, 2, "SHARED", 'L'), 20);
}

TEST_F(ZELimageSymbols, ParentScopesAndLabelNames) {
    EXPECT_EQ(ZELimage::GetParentScope(scopes.table, 3), 2);
    EXPECT_EQ(ZELimage::GetParentScope(scopes.table, 4), 1);
    EXPECT_EQ(ZELimage::GetParentScope(scopes.table, 1), 0);
    // A scope without a row answers 0, the same as a scope with no parent, so the outward walk
    // ends in both cases.
    EXPECT_EQ(ZELimage::GetParentScope(scopes.table, 5), 0);
    EXPECT_EQ(ZELimage::GetParentScope(ZELscopetable(), 2), 0);

    // Goes from a code offset back to a name. The label must stand exactly at the offset, so 4,
    // where no label stands, finds nothing.
    auto label = ZELimage::FindLabelName(labels.table, 12);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->Name(), ZELstring("SHARED"));
    EXPECT_FALSE(ZELimage::FindLabelName(labels.table, 16));  // a subroutine, not a label
    EXPECT_FALSE(ZELimage::FindLabelName(labels.table, 4));
}

TEST(ZELimage, RowLookUpsByIndexStayInsideTheTable) {
    ImageContent c = SampleContent();
    StoredTable<ZELfilerecord> files(c.files);
    StoredTable<ZELnamerecord> variables(c.variables);

    // Valid indexes run from 0 to the count less one. With two files both -1 and 2 are refused,
    // and an empty table refuses even 0.
    EXPECT_FALSE(ZELimage::GetFileRecord(files.table, -1));
    EXPECT_FALSE(ZELimage::GetFileRecord(files.table, 2));
    EXPECT_FALSE(ZELimage::GetFileRecord(ZELfiletable(), 0));
    auto last = ZELimage::GetFileRecord(files.table, 1);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->fileId, 9);
    EXPECT_EQ(last->path, ZELstring("/scripts/lib/util.lib"));

    EXPECT_FALSE(ZELimage::GetVariableRecord(variables.table, -1));
    EXPECT_FALSE(ZELimage::GetVariableRecord(variables.table, 3));
    auto text = ZELimage::GetVariableRecord(variables.table, 2);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Name(), ZELstring("TEXT"));
    // Case matters in the kind: a small s is a single string, while the capital S of NAMES is an
    // array.
    EXPECT_EQ(text->kind, 's');
    EXPECT_EQ(text->scopeOrLine, 2);
}

}  // namespace
