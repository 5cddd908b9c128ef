// Data-file keywords (files opened by name in the engine's 20 slots) and the
// file-system keywords beside them. Every keyword takes exactly its arguments
// off the value stack and pushes its result also when it fails.
//
// The working folder that CHDIR sets belongs to the process: every relative
// name, of this engine and of any other thread, is resolved against it.
#include "Zelmci.h"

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


constexpr char LineEnd[] = "\r\n";
constexpr int32_t LineEndLength = 2;
constexpr int32_t FromStart = 0;
constexpr int32_t FromEnd = 1;

bool WriteWhole(kafile& file, const char* bytes, int32_t n) { return file.Write(bytes, n) == n; }


// The open file of that name, or null with 602.
kafile* FileArgument(ZELmci& vm, const ZELstring& name) {
    kafile* file = nullptr;
    if (vm.DataFiles().Find(name.c_str(), file)) return file;
    vm.SetError(ZELerror::FileNotOpen);
    return nullptr;
}

// ---------------------------------------------------------------- opening and closing

// Opens a data file; a refusal by the system is reported through the host
// with the file's name and the reason.
kafile* OpenDataFile(ZELmci& vm, const ZELstring& name, const char* mode) {
    int systemError = 0;
    kafile* file = vm.DataFiles().Open(name.c_str(), mode, &systemError);
    if (file == nullptr && systemError != 0)
        vm.Debug0("Error opening file %s: %s", name.c_str(), std::strerror(systemError));
    return file;
}

void mci_FOPEN(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const ZELstring name = vm.PopString();
    const ZELstring mode = count > 1 ? vm.PopString() : ZELstring("R");
    if (OpenDataFile(vm, name, mode.c_str()) == nullptr) vm.SetError(ZELerror::FileOperationFailed);
}

void mci_FCLOSE(ZELmci& vm) { vm.DataFiles().Close(vm.PopString().c_str()); }

// A file that is not there is no failure; any other refusal is.
void mci_FDEL(ZELmci& vm) {
    int errorNumber = 0;
    if (!vm.DataFiles().Erase(vm.PopString().c_str(), &errorNumber) && errorNumber != ENOENT) vm.SetError(ZELerror::FileOperationFailed);
}

void mci_OPENREAD(ZELmci& vm) {
    const ZELstring name = vm.PopString();
    if (!vm.OpenReadName().IsEmpty()) vm.DataFiles().Close(vm.OpenReadName().c_str());
    vm.OpenReadName() = name;
    if (name.IsEmpty()) {
        vm.SetError(ZELerror::FileNameEmpty);
        return;
    }
    if (OpenDataFile(vm, name, "R") == nullptr) {
        vm.OpenReadName().Clear();
        vm.SetError(ZELerror::FileOperationFailed);
    }
}

void mci_READ(ZELmci& vm) {
    const int32_t variable = vm.Pop();
    vm.StoreString(variable, ZELstring());
    kafile* file = nullptr;
    if (vm.OpenReadName().IsEmpty() || !vm.DataFiles().Find(vm.OpenReadName().c_str(), file)) {
        vm.OpenReadName().Clear();
        vm.SetError(ZELerror::FileNotOpen);
        return;
    }
    char line[ZELstring::MaxLength + 1];
    const int32_t n = file->ReadLine(line, ZELstring::MaxLength);
    if (n < 0) {
        vm.SetError(ZELerror::FileOperationFailed);
        return;
    }
    ZELstring text;
    text.SetBytes(line, n);
    vm.StoreString(variable, text);
}

// Opens, appends the texts and a line end, and closes within the one
// instruction; a file already open by that name is refused.
void mci_WRITE(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const ZELstring name = vm.PopString();
    const int32_t expressions = std::max(count - 1, int32_t(0)) / 2;
    kafile* file = OpenDataFile(vm, name, "RW");
    if (file == nullptr) {
        vm.Stack().discard(expressions * 2);
        vm.SetError(ZELerror::FileOperationFailed);
        return;
    }
    file->Seek(0, FromEnd);
    for (int32_t i = 0; i < expressions; ++i) {
        ZELstring piece;
        vm.PopAsText(piece);
        if (!WriteWhole(*file, piece.Data(), piece.Length())) vm.SetError(ZELerror::FileOperationFailed);
    }
    if (!WriteWhole(*file, LineEnd, LineEndLength)) vm.SetError(ZELerror::FileOperationFailed);
    vm.DataFiles().Close(name.c_str());
}

// ---------------------------------------------------------------- moving about

void mci_FSTART(ZELmci& vm) {
    kafile* file = FileArgument(vm, vm.PopString());
    if (file != nullptr && file->Seek(0, FromStart) < 0) vm.SetError(ZELerror::SeekFailed);
}

void mci_FEND(ZELmci& vm) {
    kafile* file = FileArgument(vm, vm.PopString());
    if (file != nullptr && file->Seek(0, FromEnd) < 0) vm.SetError(ZELerror::SeekFailed);
}

void mci_FSEEKCH(ZELmci& vm) {
    kafile* file = FileArgument(vm, vm.PopString());
    const int32_t offset = vm.Pop();
    if (file != nullptr && file->SeekRelative(offset) < 0) vm.SetError(ZELerror::SeekFailed);
}

void mci_FLNSTART(ZELmci& vm) {
    kafile* file = FileArgument(vm, vm.PopString());
    if (file != nullptr && file->LineStart() < 0) vm.SetError(ZELerror::SeekFailed);
}

void mci_FSEEKLN(ZELmci& vm) {
    kafile* file = FileArgument(vm, vm.PopString());
    const int32_t lines = vm.Pop();
    if (file != nullptr && file->MoveLines(lines) < 0) vm.SetError(ZELerror::SeekFailed);
}

void mci_FCHPOS(ZELmci& vm) {
    kafile* file = FileArgument(vm, vm.PopString());
    vm.Push(file != nullptr ? file->Tell() : -1);
}

void mci_FLNPOS(ZELmci& vm) {
    kafile* file = FileArgument(vm, vm.PopString());
    vm.Push(file != nullptr ? file->LineNumber() : -1);
}

// The match's line: the file stands at the start of that line afterwards.
void mci_FSCANLN(ZELmci& vm) {
    kafile* file = FileArgument(vm, vm.PopString());
    const ZELstring text = vm.PopString();
    if (file == nullptr) return;
    const int32_t before = file->Tell();
    if (file->Scan(vm.PatternLevel(), vm.PatternCaseFlag() != 0, text) < 0) {
        file->Seek(before, FromStart);
        vm.SetError(ZELerror::NoMatch);
        return;
    }
    file->LineStart();
}

// The occurrence-th match from here: the file stands at its first byte, or
// where it stood when there are fewer matches.
void mci_FSCANCH(ZELmci& vm) {
    const int32_t count = vm.Pop();
    kafile* file = FileArgument(vm, vm.PopString());
    const ZELstring text = vm.PopString();
    const int32_t occurrence = count > 2 ? vm.Pop() : 1;
    if (file == nullptr) return;
    const int32_t before = file->Tell();
    for (int32_t found = 0; found < occurrence; ++found) {
        if (found > 0) file->SeekRelative(1);
        if (file->Scan(vm.PatternLevel(), vm.PatternCaseFlag() != 0, text) < 0) {
            file->Seek(before, FromStart);
            vm.SetError(ZELerror::NoMatch);
            return;
        }
    }
}

// ---------------------------------------------------------------- reading and writing

void mci_FRBYTE(ZELmci& vm) {
    kafile* file = FileArgument(vm, vm.PopString());
    if (file == nullptr) {
        vm.Push(-1);
        return;
    }
    const int32_t byte = file->ReadChar();
    if (byte < 0) vm.SetError(ZELerror::FileOperationFailed);
    vm.Push(byte < 0 ? -1 : byte);
}

void mci_FWBYTE(ZELmci& vm) {
    kafile* file = FileArgument(vm, vm.PopString());
    const int32_t value = vm.Pop();
    if (file != nullptr && file->WriteChar(value) < 0) vm.SetError(ZELerror::FileOperationFailed);
}

void mci_FRBUFF(ZELmci& vm) {
    const int32_t count = vm.Pop();
    kafile* file = FileArgument(vm, vm.PopString());
    const int32_t wanted = count > 1 ? vm.Pop() : 1;
    ZELstring text;
    if (file != nullptr) {
        if (wanted < 1 || wanted > ZELstring::MaxLength) {
            vm.SetError(ZELerror::BadBufferSize);
        } else {
            char bytes[ZELstring::MaxLength];
            const int32_t got = file->Read(bytes, wanted);
            if (got <= 0)
                vm.SetError(ZELerror::FileOperationFailed);
            else
                text.SetBytes(bytes, got);
        }
    }
    vm.PushString(text);
}

void mci_FRLINE(ZELmci& vm) {
    kafile* file = FileArgument(vm, vm.PopString());
    ZELstring text;
    if (file != nullptr) {
        char line[ZELstring::MaxLength + 1];
        const int32_t n = file->ReadLine(line, ZELstring::MaxLength);
        if (n < 0)
            vm.SetError(ZELerror::FileOperationFailed);
        else
            text.SetBytes(line, n);
    }
    vm.PushString(text);
}

// FILEWRITECH and FILEWRITELN: the texts in order, each not written whole
// raising 601; a missing file drops them with 602.
void WriteTexts(ZELmci& vm, int32_t count, bool lineEnd) {
    kafile* file = FileArgument(vm, vm.PopString());
    const int32_t texts = std::max(count - 1, int32_t(0));
    if (file == nullptr) {
        vm.Stack().discard(texts);
        return;
    }
    for (int32_t i = 0; i < texts; ++i) {
        const ZELstring text = vm.PopString();
        if (!WriteWhole(*file, text.Data(), text.Length())) vm.SetError(ZELerror::FileOperationFailed);
    }
    if (lineEnd && !WriteWhole(*file, LineEnd, LineEndLength)) vm.SetError(ZELerror::FileOperationFailed);
}

void mci_FWBUFF(ZELmci& vm) { WriteTexts(vm, vm.Pop(), false); }
void mci_FWLINE(ZELmci& vm) { WriteTexts(vm, vm.Pop(), true); }

// Reads as much as the array's text has room for and appends it.
void mci_FRARRAY(ZELmci& vm) {
    kafile* file = FileArgument(vm, vm.PopString());
    ZELarray array = vm.ArrayAt(vm.Pop());
    if (file == nullptr) {
        vm.Push(0);
        return;
    }
    std::vector<char> bytes(size_t(std::max(array.TextCapacity() - array.TextLength(), int32_t(0))));
    const int32_t got = bytes.empty() ? 0 : std::max(file->Read(bytes.data(), int32_t(bytes.size())), 0);
    array.AppendText(bytes.data(), got);
    vm.Push(got);
}

// Every element of the first dimension in index order, each with its own
// length; whatever the bounds, no element outside them is read.
void mci_FWARRAY(ZELmci& vm) {
    kafile* file = FileArgument(vm, vm.PopString());
    const ZELarray array = vm.ArrayAt(vm.Pop());
    if (file == nullptr || !array.IsStringArray() || array.Dimensions() != 1) return;
    for (int32_t index = array.LowerBound(0); index <= array.UpperBound(0); ++index) {
        const char* element = array.ElementAt(std::span<const int32_t>(&index, 1));
        ZELstring text;
        std::memcpy(&text, element, sizeof text);
        const int32_t length = std::clamp(text.Length(), int32_t(0), ZELstring::MaxLength);
        if (length > 0 && !WriteWhole(*file, text.Data(), length)) vm.SetError(ZELerror::FileOperationFailed);
        if (index == INT32_MAX) break;
    }
}

// ---------------------------------------------------------------- the file system

void mci_FRENAME(ZELmci& vm) {
    const ZELstring from = vm.PopString();
    const ZELstring to = vm.PopString();
    if (!ZELfiles::Rename(from.c_str(), to.c_str())) vm.SetError(ZELerror::FileOperationFailed);
}

void mci_FCOPY(ZELmci& vm) {
    const ZELstring from = vm.PopString();
    const ZELstring to = vm.PopString();
    if (!ZELfiles::Copy(from.c_str(), to.c_str())) vm.SetError(ZELerror::FileOperationFailed);
}

// The size saturates at 2^31 - 1 for files beyond what a script integer holds.
void mci_FSIZE(ZELmci& vm) {
    const int32_t size = ZELfiles::Size(vm.PopString().c_str());
    if (size < 0) vm.SetError(ZELerror::FileOperationFailed);
    vm.Push(size < 0 ? -1 : size);
}

void mci_CHDIR(ZELmci& vm) {
    const ZELstring path = vm.PopString();
    if (path.IsEmpty() || ::chdir(platform::ResolvePath(path.c_str()).c_str()) != 0) vm.SetError(ZELerror::FileOperationFailed);
}

void mci_MKDIR(ZELmci& vm) {
    if (!ZELfiles::CreatePath(vm.PopString().c_str())) vm.SetError(ZELerror::FileOperationFailed);
}

void mci_RMDIR(ZELmci& vm) {
    if (!ZELfiles::RemoveDir(vm.PopString().c_str())) vm.SetError(ZELerror::FileOperationFailed);
}

void mci_GETDIR(ZELmci& vm) {
    const int32_t variable = vm.Pop();
    std::vector<char> path(PATH_MAX + 1, '\0');
    ZELstring text;
    if (::getcwd(path.data(), path.size()) != nullptr)
        text.SetBytes(path.data(), int32_t(strnlen(path.data(), ZELstring::MaxLength)));
    vm.StoreString(variable, text);
}

// Kilobytes free, saturating at 2^31 - 1; -1 with 601 when the system
// cannot tell.
void mci_DISKFREE(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const ZELstring path = count > 0 ? vm.PopString() : ZELstring();
    const int64_t free = ZELfiles::DiskFree(path.c_str());
    if (free < 0) vm.SetError(ZELerror::FileOperationFailed);
    vm.Push(free < 0 ? -1 : int32_t(std::min<int64_t>(free, INT32_MAX)));
}

}  // namespace

std::span<const ZELmcirow> zelmci::FileKeywords() {
    static const ZELmcirow rows[] = {
        {OP_FOPEN, mci_FOPEN},
        {OP_FCLOSE, mci_FCLOSE},
        {OP_FDEL, mci_FDEL},
        {OP_FSTART, mci_FSTART},
        {OP_FEND, mci_FEND},
        {OP_FSEEKCH, mci_FSEEKCH},
        {OP_FCHPOS, mci_FCHPOS},
        {OP_FLNPOS, mci_FLNPOS},
        {OP_FRBYTE, mci_FRBYTE},
        {OP_FWBYTE, mci_FWBYTE},
        {OP_FRBUFF, mci_FRBUFF},
        {OP_FWBUFF, mci_FWBUFF},
        {OP_FWLINE, mci_FWLINE},
        {OP_FRLINE, mci_FRLINE},
        {OP_FLNSTART, mci_FLNSTART},
        {OP_FSEEKLN, mci_FSEEKLN},
        {OP_FSCANLN, mci_FSCANLN},
        {OP_FSCANCH, mci_FSCANCH},
        {OP_FRARRAY, mci_FRARRAY},
        {OP_FWARRAY, mci_FWARRAY},
        {OP_OPENREAD, mci_OPENREAD},
        {OP_READ, mci_READ},
        {OP_WRITE, mci_WRITE},
        {OP_FRENAME, mci_FRENAME},
        {OP_FCOPY, mci_FCOPY},
        {OP_FSIZE, mci_FSIZE},
        {OP_CHDIR, mci_CHDIR},
        {OP_MKDIR, mci_MKDIR},
        {OP_RMDIR, mci_RMDIR},
        {OP_GETDIR, mci_GETDIR},
        {OP_DISKFREE, mci_DISKFREE},
    };
    return rows;
}
