// Data-file keywords (files opened by name in the engine's 20 slots) and the
// file-system keywords beside them. Every keyword takes exactly its arguments
// off the value stack and pushes its result also when it fails.
//
// The working folder that CHDIR sets belongs to the process: every relative
// name, of this engine and of any other thread, is resolved against it.
#include "zel_codes.h"
#include "Zelrteng.h"

#include "PathNames.h"
#include "Zelfiles.h"
#include "Zelmagic_opcodes.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <span>
#include <vector>

namespace {

const ZELrteng::HandlerRow kFileHandlers[] = {
    {OP_FOPEN, &ZELrteng::mci_FOPEN},
    {OP_FCLOSE, &ZELrteng::mci_FCLOSE},
    {OP_FDEL, &ZELrteng::mci_FDEL},
    {OP_FSTART, &ZELrteng::mci_FSTART},
    {OP_FEND, &ZELrteng::mci_FEND},
    {OP_FSEEKCH, &ZELrteng::mci_FSEEKCH},
    {OP_FCHPOS, &ZELrteng::mci_FCHPOS},
    {OP_FLNPOS, &ZELrteng::mci_FLNPOS},
    {OP_FRBYTE, &ZELrteng::mci_FRBYTE},
    {OP_FWBYTE, &ZELrteng::mci_FWBYTE},
    {OP_FRBUFF, &ZELrteng::mci_FRBUFF},
    {OP_FWBUFF, &ZELrteng::mci_FWBUFF},
    {OP_FWLINE, &ZELrteng::mci_FWLINE},
    {OP_FRLINE, &ZELrteng::mci_FRLINE},
    {OP_FLNSTART, &ZELrteng::mci_FLNSTART},
    {OP_FSEEKLN, &ZELrteng::mci_FSEEKLN},
    {OP_FSCANLN, &ZELrteng::mci_FSCANLN},
    {OP_FSCANCH, &ZELrteng::mci_FSCANCH},
    {OP_FRARRAY, &ZELrteng::mci_FRARRAY},
    {OP_FWARRAY, &ZELrteng::mci_FWARRAY},
    {OP_OPENREAD, &ZELrteng::mci_OPENREAD},
    {OP_READ, &ZELrteng::mci_READ},
    {OP_WRITE, &ZELrteng::mci_WRITE},
    {OP_FRENAME, &ZELrteng::mci_FRENAME},
    {OP_FCOPY, &ZELrteng::mci_FCOPY},
    {OP_FSIZE, &ZELrteng::mci_FSIZE},
    {OP_CHDIR, &ZELrteng::mci_CHDIR},
    {OP_MKDIR, &ZELrteng::mci_MKDIR},
    {OP_RMDIR, &ZELrteng::mci_RMDIR},
    {OP_GETDIR, &ZELrteng::mci_GETDIR},
    {OP_DISKFREE, &ZELrteng::mci_DISKFREE},
};

constexpr char LineEnd[] = "\r\n";
constexpr int32_t LineEndLength = 2;
constexpr int32_t FromStart = 0;
constexpr int32_t FromEnd = 1;

bool WriteWhole(kafile& file, const char* bytes, int32_t n) { return file.Write(bytes, n) == n; }

}  // namespace

std::span<const ZELrteng::HandlerRow> ZELrteng::FileHandlers() { return kFileHandlers; }

// The open file of that name, or null with 602.
kafile* ZELrteng::FileArgument(const ZELstring& name) {
    kafile* file = nullptr;
    if (dataFiles.Find(name.c_str(), file)) return file;
    SetError(ZELerror::FileNotOpen);
    return nullptr;
}

// ---------------------------------------------------------------- opening and closing

kafile* ZELrteng::OpenDataFile(const ZELstring& name, const char* mode) {
    int systemError = 0;
    kafile* file = dataFiles.Open(name.c_str(), mode, &systemError);
    if (file == nullptr && systemError != 0)
        Debug0("Error opening file %s: %s", name.c_str(), std::strerror(systemError));
    return file;
}

void ZELrteng::mci_FOPEN() {
    const int32_t count = Pop();
    const ZELstring name = PopString();
    const ZELstring mode = count > 1 ? PopString() : ZELstring("R");
    if (OpenDataFile(name, mode.c_str()) == nullptr) SetError(ZELerror::FileOperationFailed);
}

void ZELrteng::mci_FCLOSE() { dataFiles.Close(PopString().c_str()); }

// A file that is not there is no failure; any other refusal is.
void ZELrteng::mci_FDEL() {
    int errorNumber = 0;
    if (!dataFiles.Erase(PopString().c_str(), &errorNumber) && errorNumber != ENOENT) SetError(ZELerror::FileOperationFailed);
}

void ZELrteng::mci_OPENREAD() {
    const ZELstring name = PopString();
    if (!openReadName.IsEmpty()) dataFiles.Close(openReadName.c_str());
    openReadName = name;
    if (name.IsEmpty()) {
        SetError(ZELerror::FileNameEmpty);
        return;
    }
    if (OpenDataFile(name, "R") == nullptr) {
        openReadName.Clear();
        SetError(ZELerror::FileOperationFailed);
    }
}

void ZELrteng::mci_READ() {
    const int32_t variable = Pop();
    StoreString(variable, ZELstring());
    kafile* file = nullptr;
    if (openReadName.IsEmpty() || !dataFiles.Find(openReadName.c_str(), file)) {
        openReadName.Clear();
        SetError(ZELerror::FileNotOpen);
        return;
    }
    char line[ZELstring::MaxLength + 1];
    const int32_t n = file->ReadLine(line, ZELstring::MaxLength);
    if (n < 0) {
        SetError(ZELerror::FileOperationFailed);
        return;
    }
    ZELstring text;
    text.SetBytes(line, n);
    StoreString(variable, text);
}

// Opens, appends the texts and a line end, and closes within the one
// instruction; a file already open by that name is refused.
void ZELrteng::mci_WRITE() {
    const int32_t count = Pop();
    const ZELstring name = PopString();
    const int32_t expressions = std::max(count - 1, int32_t(0)) / 2;
    kafile* file = OpenDataFile(name, "RW");
    if (file == nullptr) {
        valueStack->discard(expressions * 2);
        SetError(ZELerror::FileOperationFailed);
        return;
    }
    file->Seek(0, FromEnd);
    for (int32_t i = 0; i < expressions; ++i) {
        ZELstring piece;
        PopAsText(piece);
        if (!WriteWhole(*file, piece.Data(), piece.Length())) SetError(ZELerror::FileOperationFailed);
    }
    if (!WriteWhole(*file, LineEnd, LineEndLength)) SetError(ZELerror::FileOperationFailed);
    dataFiles.Close(name.c_str());
}

// ---------------------------------------------------------------- moving about

void ZELrteng::mci_FSTART() {
    kafile* file = FileArgument(PopString());
    if (file != nullptr && file->Seek(0, FromStart) < 0) SetError(ZELerror::SeekFailed);
}

void ZELrteng::mci_FEND() {
    kafile* file = FileArgument(PopString());
    if (file != nullptr && file->Seek(0, FromEnd) < 0) SetError(ZELerror::SeekFailed);
}

void ZELrteng::mci_FSEEKCH() {
    kafile* file = FileArgument(PopString());
    const int32_t offset = Pop();
    if (file != nullptr && file->SeekRelative(offset) < 0) SetError(ZELerror::SeekFailed);
}

void ZELrteng::mci_FLNSTART() {
    kafile* file = FileArgument(PopString());
    if (file != nullptr && file->LineStart() < 0) SetError(ZELerror::SeekFailed);
}

void ZELrteng::mci_FSEEKLN() {
    kafile* file = FileArgument(PopString());
    const int32_t lines = Pop();
    if (file != nullptr && file->MoveLines(lines) < 0) SetError(ZELerror::SeekFailed);
}

void ZELrteng::mci_FCHPOS() {
    kafile* file = FileArgument(PopString());
    Push(file != nullptr ? file->Tell() : -1);
}

void ZELrteng::mci_FLNPOS() {
    kafile* file = FileArgument(PopString());
    Push(file != nullptr ? file->LineNumber() : -1);
}

// The match's line: the file stands at the start of that line afterwards.
void ZELrteng::mci_FSCANLN() {
    kafile* file = FileArgument(PopString());
    const ZELstring text = PopString();
    if (file == nullptr) return;
    const int32_t before = file->Tell();
    if (file->Scan(patternLevel, patternCaseFlag != 0, text) < 0) {
        file->Seek(before, FromStart);
        SetError(ZELerror::NoMatch);
        return;
    }
    file->LineStart();
}

// The occurrence-th match from here: the file stands at its first byte, or
// where it stood when there are fewer matches.
void ZELrteng::mci_FSCANCH() {
    const int32_t count = Pop();
    kafile* file = FileArgument(PopString());
    const ZELstring text = PopString();
    const int32_t occurrence = count > 2 ? Pop() : 1;
    if (file == nullptr) return;
    const int32_t before = file->Tell();
    for (int32_t found = 0; found < occurrence; ++found) {
        if (found > 0) file->SeekRelative(1);
        if (file->Scan(patternLevel, patternCaseFlag != 0, text) < 0) {
            file->Seek(before, FromStart);
            SetError(ZELerror::NoMatch);
            return;
        }
    }
}

// ---------------------------------------------------------------- reading and writing

void ZELrteng::mci_FRBYTE() {
    kafile* file = FileArgument(PopString());
    if (file == nullptr) {
        Push(-1);
        return;
    }
    const int32_t byte = file->ReadChar();
    if (byte < 0) SetError(ZELerror::FileOperationFailed);
    Push(byte < 0 ? -1 : byte);
}

void ZELrteng::mci_FWBYTE() {
    kafile* file = FileArgument(PopString());
    const int32_t value = Pop();
    if (file != nullptr && file->WriteChar(value) < 0) SetError(ZELerror::FileOperationFailed);
}

void ZELrteng::mci_FRBUFF() {
    const int32_t count = Pop();
    kafile* file = FileArgument(PopString());
    const int32_t wanted = count > 1 ? Pop() : 1;
    ZELstring text;
    if (file != nullptr) {
        if (wanted < 1 || wanted > ZELstring::MaxLength) {
            SetError(ZELerror::BadBufferSize);
        } else {
            char bytes[ZELstring::MaxLength];
            const int32_t got = file->Read(bytes, wanted);
            if (got <= 0)
                SetError(ZELerror::FileOperationFailed);
            else
                text.SetBytes(bytes, got);
        }
    }
    PushString(text);
}

void ZELrteng::mci_FRLINE() {
    kafile* file = FileArgument(PopString());
    ZELstring text;
    if (file != nullptr) {
        char line[ZELstring::MaxLength + 1];
        const int32_t n = file->ReadLine(line, ZELstring::MaxLength);
        if (n < 0)
            SetError(ZELerror::FileOperationFailed);
        else
            text.SetBytes(line, n);
    }
    PushString(text);
}

// FILEWRITECH and FILEWRITELN: the texts in order, each not written whole
// raising 601; a missing file drops them with 602.
void ZELrteng::WriteTexts(int32_t count, bool lineEnd) {
    kafile* file = FileArgument(PopString());
    const int32_t texts = std::max(count - 1, int32_t(0));
    if (file == nullptr) {
        valueStack->discard(texts);
        return;
    }
    for (int32_t i = 0; i < texts; ++i) {
        const ZELstring text = PopString();
        if (!WriteWhole(*file, text.Data(), text.Length())) SetError(ZELerror::FileOperationFailed);
    }
    if (lineEnd && !WriteWhole(*file, LineEnd, LineEndLength)) SetError(ZELerror::FileOperationFailed);
}

void ZELrteng::mci_FWBUFF() { WriteTexts(Pop(), false); }
void ZELrteng::mci_FWLINE() { WriteTexts(Pop(), true); }

// Reads as much as the array's text has room for and appends it.
void ZELrteng::mci_FRARRAY() {
    kafile* file = FileArgument(PopString());
    ZELarray array = ArrayAt(Pop());
    if (file == nullptr) {
        Push(0);
        return;
    }
    std::vector<char> bytes(size_t(std::max(array.TextCapacity() - array.TextLength(), int32_t(0))));
    const int32_t got = bytes.empty() ? 0 : std::max(file->Read(bytes.data(), int32_t(bytes.size())), 0);
    array.AppendText(bytes.data(), got);
    Push(got);
}

// Every element of the first dimension in index order, each with its own
// length; whatever the bounds, no element outside them is read.
void ZELrteng::mci_FWARRAY() {
    kafile* file = FileArgument(PopString());
    const ZELarray array = ArrayAt(Pop());
    if (file == nullptr || !array.IsStringArray() || array.Dimensions() != 1) return;
    for (int32_t index = array.LowerBound(0); index <= array.UpperBound(0); ++index) {
        const char* element = array.ElementAt(std::span<const int32_t>(&index, 1));
        ZELstring text;
        std::memcpy(&text, element, sizeof text);
        const int32_t length = std::clamp(text.Length(), int32_t(0), ZELstring::MaxLength);
        if (length > 0 && !WriteWhole(*file, text.Data(), length)) SetError(ZELerror::FileOperationFailed);
        if (index == INT32_MAX) break;
    }
}

// ---------------------------------------------------------------- the file system

void ZELrteng::mci_FRENAME() {
    const ZELstring from = PopString();
    const ZELstring to = PopString();
    if (!ZELfiles::Rename(from.c_str(), to.c_str())) SetError(ZELerror::FileOperationFailed);
}

void ZELrteng::mci_FCOPY() {
    const ZELstring from = PopString();
    const ZELstring to = PopString();
    if (!ZELfiles::Copy(from.c_str(), to.c_str())) SetError(ZELerror::FileOperationFailed);
}

// The size saturates at 2^31 - 1 for files beyond what a script integer holds.
void ZELrteng::mci_FSIZE() {
    const int32_t size = ZELfiles::Size(PopString().c_str());
    if (size < 0) SetError(ZELerror::FileOperationFailed);
    Push(size < 0 ? -1 : size);
}

void ZELrteng::mci_CHDIR() {
    const ZELstring path = PopString();
    if (path.IsEmpty() || ::chdir(platform::ResolvePath(path.c_str()).c_str()) != 0) SetError(ZELerror::FileOperationFailed);
}

void ZELrteng::mci_MKDIR() {
    if (!ZELfiles::CreatePath(PopString().c_str())) SetError(ZELerror::FileOperationFailed);
}

void ZELrteng::mci_RMDIR() {
    if (!ZELfiles::RemoveDir(PopString().c_str())) SetError(ZELerror::FileOperationFailed);
}

void ZELrteng::mci_GETDIR() {
    const int32_t variable = Pop();
    std::vector<char> path(PATH_MAX + 1, '\0');
    ZELstring text;
    if (::getcwd(path.data(), path.size()) != nullptr)
        text.SetBytes(path.data(), int32_t(strnlen(path.data(), ZELstring::MaxLength)));
    StoreString(variable, text);
}

// Kilobytes free, saturating at 2^31 - 1; -1 with 601 when the system
// cannot tell.
void ZELrteng::mci_DISKFREE() {
    const int32_t count = Pop();
    const ZELstring path = count > 0 ? PopString() : ZELstring();
    const int64_t free = ZELfiles::DiskFree(path.c_str());
    if (free < 0) SetError(ZELerror::FileOperationFailed);
    Push(free < 0 ? -1 : int32_t(std::min<int64_t>(free, INT32_MAX)));
}
