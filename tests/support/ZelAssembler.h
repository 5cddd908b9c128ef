// A small assembler for compiled Zel images in tests: code words with labels
// (absolute code offsets or relative branch counts), a data section with
// integers, strings, references and arrays, the five tables, and the image
// sealed by the image writer.
#pragma once

#include "LittleEndian.h"
#include "Memblock.h"
#include "Zelcomon_array.h"
#include "Zelcomon_imagefile.h"
#include "Zelmagic_opcodes.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

// Code words, data bytes and table rows collect in separate vectors until Build writes them into
// an image as its parts. A byte offset is known as soon as something is appended, so the data
// methods can return it at once. Label targets may come later: Jump and Branch leave a zero word
// and a fixup, and Build fills it in, so a label must be bound before Build. Rows are written in
// the order they were added, because nothing here sorts them.
class ZelAssembler {
public:
    // The id is an index into labelOffsets_, so a label means something only to the assembler that
    // made it.
    struct Label {
        int32_t id;
    };

    // File 1 takes the first row, which SetMainFile later replaces; label and variable rows name
    // file 1 as theirs.
    ZelAssembler() { files_.push_back(File(1, "main.zls", "")); }

    // ------------------------------------------------------------ code
    int32_t Here() const { return int32_t(code_.size() * 4); }
    ZelAssembler& Word(int32_t word) {
        code_.push_back(word);
        return *this;
    }
    ZelAssembler& Op(int32_t opcode, std::initializer_list<int32_t> operands = {}) {
        Word(opcode);
        for (int32_t operand : operands) Word(operand);
        return *this;
    }
    // Pushes an integer.
    ZelAssembler& Int(int32_t value) { return Op(OP_iPUSHi, {value}); }
    // A line-trace instruction that the line table finds.
    ZelAssembler& Line(int32_t fileId, int32_t line) {
        // The row is added before Op, while Here() is still the offset of the OP_TRACELINE word
        // itself.
        lines_.push_back({{fileId, line}, Here()});
        return Op(OP_TRACELINE, {fileId, line});
    }

    // A line row that names any code offset, as a damaged image may.
    ZelAssembler& LineRow(int32_t fileId, int32_t line, int32_t codeOffset) {
        lines_.push_back({{fileId, line}, codeOffset});
        return *this;
    }

    Label NewLabel() {
        // The offset stays -1 until Bind. Jump, Branch and AddLabel keep just the id, so they may
        // come before the label is bound.
        labelOffsets_.push_back(-1);
        return {int32_t(labelOffsets_.size() - 1)};
    }
    ZelAssembler& Bind(Label label) {
        labelOffsets_[size_t(label.id)] = Here();
        return *this;
    }
    // An instruction whose operand is the code offset of a label.
    ZelAssembler& Jump(int32_t opcode, Label target) {
        Word(opcode);
        // The opcode is already in, so the size is the index of the operand word pushed next. With
        // five words before the jump, the opcode is word 5 and the fixup names word 6.
        fixups_.push_back({int32_t(code_.size()), target.id, false});
        return Word(0);
    }
    // A relative branch (BRAi, BIFZi, BIFNEi) to a label.
    ZelAssembler& Branch(int32_t opcode, Label target) {
        Word(opcode);
        fixups_.push_back({int32_t(code_.size()), target.id, true});
        return Word(0);
    }
    int32_t OffsetOf(Label label) const { return labelOffsets_[size_t(label.id)]; }

    // ------------------------------------------------------------ data
    int32_t Integer(int32_t value) {
        const int32_t at = Reserve(4);
        platform::WriteInt32LE(&data_[size_t(at)], value);
        return at;
    }
    int32_t String(const std::string& text) {
        const int32_t at = Reserve(int32_t(sizeof(ZELstring)));
        ZELstring value;
        value.SetBytes(text.data(), int32_t(text.size()));
        // The whole object is copied byte for byte, so a string takes sizeof(ZELstring) bytes of
        // data however short its text is.
        std::memcpy(&data_[size_t(at)], &value, sizeof value);
        return at;
    }
    // An array of 4-byte or 260-byte elements; bounds are (lower, upper) pairs.
    int32_t Array(int32_t elementSize, std::vector<int32_t> bounds) {
        // Two bounds make one dimension: {1, 10} gives 1 and {1, 3, 0, 4} gives 2.
        const int32_t dimensions = int32_t(bounds.size() / 2);
        const int32_t size = ZELarray::StorageSize(dimensions, elementSize, bounds);
        const int32_t at = Reserve(size);
        // The temporary works directly on the reserved bytes; what its constructor writes there is
        // what stays in the data section.
        ZELarray(&data_[size_t(at)], size_t(size), dimensions, elementSize, bounds);
        return at;
    }
    // The pointer holds until the next item is reserved, since growing data_ may move its bytes.
    unsigned char* DataAt(int32_t offset) { return &data_[size_t(offset)]; }
    int32_t DataSize() const { return int32_t(data_.size()); }

    // ------------------------------------------------------------ tables
    void SetMainFile(const std::string& path) { files_[0] = File(files_[0].fileId, path, ""); }
    void AddFile(int32_t fileId, const std::string& path, const std::string& library) {
        files_.push_back(File(fileId, path, library));
    }
    // The first scope added replaces the default row of Build, so a test that adds scopes must
    // also add scope 1 if its labels use it.
    void AddScope(int32_t scope, int32_t parent) { scopes_.push_back({scope, parent}); }
    // Rows must be added in table order (scope, then name).
    void AddLabel(const std::string& name, Label target, char kind = 'L', int32_t scope = 1) {
        // The offset 0 is a placeholder that Build replaces with the label's code offset.
        labelRows_.push_back({Name(name, kind, 1, scope, 0), target.id});
    }
    // Rows must be added in table order (name).
    void AddVariable(const std::string& name, char kind, int32_t dataOffset, int32_t line = 1) {
        variables_.push_back(Name(name, kind, 1, line, dataOffset));
    }

    // ------------------------------------------------------------ image
    void Build(memblock& image) {
        for (const Fixup& fixup : fixups_) {
            const int32_t target = labelOffsets_[size_t(fixup.label)];
            const int32_t operandOffset = fixup.word * 4;
            // A relative count starts at the word after the operand. For an operand in word 3
            // (offset 12) and a target at 32, it is 32 - 16 = 16; an absolute jump would store 32.
            code_[size_t(fixup.word)] = fixup.relative ? target - (operandOffset + 4) : target;
        }
        std::vector<ZELnamerecord> labels;
        for (const LabelRow& row : labelRows_) {
            ZELnamerecord record = row.record;
            record.offset = labelOffsets_[size_t(row.label)];
            labels.push_back(record);
        }
        std::vector<ZELscoperecord> scopes = scopes_;
        // Without scopes of its own, an image gets scope 1 with parent 0, the scope that AddLabel
        // uses by default.
        if (scopes.empty()) scopes.push_back({1, 0});

        ZELimagewriter writer(image);
        writer.BeginPart(ZELimagepart::FileTable);
        AppendTable(image, files_);
        writer.BeginPart(ZELimagepart::ScopeTable);
        AppendTable(image, scopes);
        writer.BeginPart(ZELimagepart::LabelTable);
        AppendTable(image, labels);
        writer.BeginPart(ZELimagepart::LineTable);
        AppendTable(image, lines_);
        writer.BeginPart(ZELimagepart::VariableTable);
        AppendTable(image, variables_);
        writer.BeginPart(ZELimagepart::Code);
        for (int32_t word : code_) {
            // Each word is written in little-endian order, whatever the byte order of the machine
            // that runs the test.
            unsigned char bytes[4];
            platform::WriteInt32LE(bytes, word);
            image.write(bytes, 4);
        }
        writer.BeginPart(ZELimagepart::Data);
        if (!data_.empty()) image.write(data_.data(), int32_t(data_.size()));
        writer.Finish();
    }
    // Builds the image and saves it; the path.
    std::string Save(const std::string& path) {
        memblock image;
        Build(image);
        image.savefile(path.c_str());
        return path;
    }

private:
    struct Fixup {
        // An index into code_, not a byte offset; Build multiplies it by 4.
        int32_t word;
        int32_t label;
        bool relative;
    };
    struct LabelRow {
        ZELnamerecord record;
        int32_t label;
    };

    static ZELfilerecord File(int32_t fileId, const std::string& path, const std::string& library) {
        ZELfilerecord row{};
        row.fileId = fileId;
        row.path = path.c_str();
        row.libraryName = library.c_str();
        return row;
    }
    static ZELnamerecord Name(const std::string& name, char kind, int32_t fileId, int32_t scopeOrLine,
                              int32_t offset) {
        ZELnamerecord row{};
        // Names are stored in upper case, so rows must be added in the order of their upper-case
        // names.
        row.SetName(ZELstring(name.c_str()).Upper());
        row.kind = kind;
        row.fileId = fileId;
        row.scopeOrLine = scopeOrLine;
        row.offset = offset;
        return row;
    }
    // Items are packed end to end without alignment, and the new bytes are zero. An integer first
    // in the data lies at 0 and the next item at 4.
    int32_t Reserve(int32_t n) {
        const int32_t at = int32_t(data_.size());
        data_.resize(data_.size() + size_t(n), 0);
        return at;
    }

    std::vector<int32_t> code_;
    std::vector<unsigned char> data_;
    std::vector<int32_t> labelOffsets_;
    std::vector<Fixup> fixups_;
    std::vector<ZELfilerecord> files_;
    std::vector<ZELscoperecord> scopes_;
    std::vector<LabelRow> labelRows_;
    std::vector<ZELlinerow> lines_;
    std::vector<ZELnamerecord> variables_;
};
