// The compiler driver: one compilation from the source to the sealed image,
// the program loop over the main source and its libraries, and the save.
#include "Zelbuild.h"

#include "PathNames.h"
#include "SafeFiles.h"
#include "Zelbuild_parser.h"
#include "Zelcomon_image.h"
#include "Zelcomon_imagefile.h"
#include "Zelmagic_opcodes.h"
#include "Zelsegs.h"
#include "Zelsyms.h"
#include "Zeltoks.h"

#include <string>

namespace {

// The stored size of an image table of `rows` rows: its count, then the rows.
template <class Record>
int64_t TableSize(size_t rows) {
    return int64_t(sizeof(int32_t)) + int64_t(rows) * Record::StoredSize;
}

}  // namespace

bool ZELc::Compile(memblock* image, const ZELstring& sourceName, const ZELstring& outputName) {
    FreeCompilation();
    errorCount = 0;
    warningCount = 0;
    abortReported_ = false;
    nesting_ = 0;
    abandoned_ = false;
    functionBodies_.clear();

    files = std::make_unique<ZELctfiles>();
    scopes = std::make_unique<ZELctscopes>();
    labels = std::make_unique<ZELctlabels>();
    lines = std::make_unique<ZELctlines>();
    variables = std::make_unique<ZELctvars>(*this);
    auto code = std::make_unique<ZELcodesegment>(*this);
    data = std::make_unique<ZELdatasegment>(*this);
    auto root = std::make_unique<symboltree>(*this);
    auto program = std::make_unique<symboltree>(*root);
    tokens = std::make_unique<tokenfile>(*this);
    const int32_t mainFile = tokens->fileNumber();

    if (tokens->open(sourceName)) {
        files->Add(ZELfilerecord{mainFile, sourceName, ZELstring()});
        reports.CompileStarted(mainFile, sourceName);
    } else {
        ReportError(0, 0, zelbuildmsg::FileNotLoaded, " - '%s'%s", sourceName.c_str(),
                    RefusalNote(tokens->refusal()).c_str());
    }
    ParseProgram(*code, program.get());
    code->emit(true, OP_EOF);

    program->ResolveReferences();
    program->WriteXReferences(*code, *data);

    // The sources are read: their text is not needed any more.
    tokens.reset();
    if (errorCount == 0 && image != nullptr) {
        bool laidOut = WriteImage(*image, *code);
        if (!outputName.IsEmpty() &&
            (!laidOut || !SaveImage(*image, outputName)))
            ReportError(0, 0, zelbuildmsg::FileNotWritten, " - '%s'", outputName.c_str());
    } else if (errorCount == 0 && !outputName.IsEmpty()) {
        if (!SaveImageParts(*code, outputName))
            ReportError(0, 0, zelbuildmsg::FileNotWritten, " - '%s'", outputName.c_str());
    }

    // The scopes go first: closing them resolves what is left and warns of
    // what was never used.
    program.reset();
    root.reset();
    code.reset();
    FreeCompilation();

    reports.CompileFinished(mainFile, sourceName, errorCount, warningCount);
    return errorCount == 0;
}

void ZELc::FreeCompilation() {
    data.reset();
    variables.reset();
    lines.reset();
    labels.reset();
    scopes.reset();
    files.reset();
    tokens.reset();
}

void ZELc::WriteTables(memblock& image, const std::function<void(ZELimagepart)>& beginPart) {
    beginPart(ZELimagepart::FileTable);
    files->Write(image);
    beginPart(ZELimagepart::ScopeTable);
    scopes->Write(image);
    beginPart(ZELimagepart::LabelTable);
    labels->Write(image);
    beginPart(ZELimagepart::LineTable);
    lines->Write(image);
    beginPart(ZELimagepart::VariableTable);
    variables->Write(image);
}

bool ZELc::WriteImage(memblock& image, ZELcodesegment& code) {
    ZELimagewriter writer(image);
    WriteTables(image, [&writer](ZELimagepart part) { writer.BeginPart(part); });
    writer.BeginPart(ZELimagepart::Code);
    bool complete = image.write(code.data(), code.size()) == code.size();
    writer.BeginPart(ZELimagepart::Data);
    complete = image.write(data->data(), data->size()) == data->size() && complete;
    return writer.Finish() && complete;
}

// The same bytes as WriteImage lays out: the header with the offsets of the
// parts, the tables, code, data and the CRC of all of them, low byte first.
// The offsets follow from the tables' row counts, so each table is laid out
// and written on its own.
bool ZELc::SaveImageParts(ZELcodesegment& code, const ZELstring& outputName) {
    const int64_t tableSizes[ZELimagetableCount] = {
        TableSize<ZELfilerecord>(files->Records().size()),
        TableSize<ZELscoperecord>(scopes->Records().size()),
        TableSize<ZELnamerecord>(labels->Records().size()),
        TableSize<ZELlinerow>(lines->RowCount()),
        TableSize<ZELnamerecord>(variables->Records().size()),
    };
    ZELfileheader header;
    header.Init();
    int64_t offset = ZELfileheader::StoredSize;
    for (int32_t part = 0; part < ZELimagetableCount; ++part) {
        header.SetOffset(ZELimagepart(part), int32_t(offset));
        offset += tableSizes[part];
        if (offset > INT32_MAX) return false;
    }
    header.SetOffset(ZELimagepart::Code, int32_t(offset));
    offset += code.size();
    header.SetOffset(ZELimagepart::Data, int32_t(offset));
    if (offset + data->size() + 2 > INT32_MAX) return false;

    // Saved through the one writer of whole files: a failed save leaves an
    // earlier image untouched, and a device or FIFO under the name is refused.
    return platform::WriteFileReplacingWith(
        platform::ResolvePath(outputName.c_str()),
        [&](int fd) {
            uint16_t crc = ZELimageCrcSeed;
            bool written = true;
            auto write = [&](const unsigned char* bytes, int32_t size) {
                crc = memblock::crc16(bytes, size, crc);
                written = written && platform::WriteAllBytes(fd, bytes, size_t(size));
            };
            unsigned char headerBytes[ZELfileheader::StoredSize];
            header.Encode(headerBytes);
            write(headerBytes, int32_t(sizeof headerBytes));
            memblock table;
            int64_t tablesEnd = ZELfileheader::StoredSize;
            WriteTables(table, [&](ZELimagepart) {
                write(table.data(), table.size());
                tablesEnd += table.size();
                table.clear();
            });
            write(table.data(), table.size());
            tablesEnd += table.size();
            // The rows written are the rows counted.
            if (tablesEnd != header.Offset(ZELimagepart::Code)) return false;
            write(code.data(), code.size());
            write(data->data(), data->size());
            const unsigned char crcBytes[2] = {uint8_t(crc & 0xFF), uint8_t(crc >> 8)};
            return written && platform::WriteAllBytes(fd, crcBytes, sizeof crcBytes);
        },
        true, platform::kDocumentFile);
}

bool ZELc::SaveImage(const memblock& image, const ZELstring& outputName) {
    return image.savefile(outputName.c_str()) >= 0;
}

// The statement loops go on until the end of the file or the end of a block;
// a statement parser that took no token at all would leave them where they
// are for ever, so its token is dropped.
bool ZELc::ParseStatement(ZELcodesegment& code, symboltree* scope) {
    const tokenfile* file = tokens.get();
    const int32_t before = tokens->taken();
    const bool closed = ParseCommand(code, scope);
    if (tokens.get() == file && tokens->taken() == before) {
        token stalled;
        tokens->gettoken(stalled, scope, true);
    }
    return closed;
}

std::string ZELc::RefusalNote(platform::FileRefusal refusal) const {
    if (refusal != platform::FileRefusal::NotRegular && refusal != platform::FileRefusal::TooLarge) return "";
    return " (" + platform::RefusalText(refusal, uint64_t(options.MaxScriptFileBytes())) + ")";
}

bool ZELc::ErrorLimitReached() const { return abandoned_ || errorCount >= options.MaxErrors; }

void ZELc::SkipLine(const token& at, symboltree* scope) {
    token next;
    if (tokens->peektoken(next, scope) != tokenid::EndOfFile && next.file == at.file && next.line > at.line)
        return;
    tokens->skipline();
}

void ZELc::ReportAbort() {
    if (abortReported_ || abandoned_) return;
    abortReported_ = true;
    reports.CompileError(0, 0, ZELstring("Too many errors - compilation aborted"));
}

void ZELc::ParseProgram(ZELcodesegment& code, symboltree* scope) {
    do {
        token next;
        while (!ErrorLimitReached() && tokens->peektoken(next, scope) != tokenid::EndOfFile)
            ParseStatement(code, scope);
    } while (PopTokenFile(code, scope));
    if (ErrorLimitReached()) ReportAbort();
}

bool ZELc::PopTokenFile(ZELcodesegment&, symboltree* scope) {
    if (tokens->parent() == nullptr || abandoned_) return false;
    tokens = tokens->releaseParent();
    // The token after the library statement was looked up before the
    // library declared its names.
    tokens->relookup(scope);
    reports.CompileStarted(tokens->fileNumber(), tokens->fileName());
    return true;
}
