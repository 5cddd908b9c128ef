// File keywords: the data files in the engine's table of 20 (opened by name,
// found again by exactly that name), the line-by-line read file, the one-shot
// WRITE, the folder and disk keywords, and the four that hand a file to the
// operator through the host. Names written for a case-blind file system with
// backslashes are resolved by the table and the file helpers (Zelfiles).
//
// A failure sets its code and raises the error flags; the script tests them.
// A function that fails still gives its result ("-1" or the empty text).
#include "Kairteng.h"

#include "PathNames.h"
#include "Zelenginehost.h"
#include "zel_codes.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstring>

namespace {

constexpr int32_t ClassTerminal = ZELgroup::Terminal;
constexpr int32_t SeverityOfFaults = KAIseverity::Keyword;
constexpr int32_t FromStart = 0;
constexpr int32_t FromEnd = 1;
constexpr char LineEnd[] = "\r\n";
constexpr int32_t LineEndLength = 2;
// Where SAVEDIR finds the session folder among the host's strings.
constexpr size_t SessionFolderString = 2;
// Searches of FILESCANCH and FILESCANLN: plain text, letter case counts.
constexpr int32_t PlainText = 0;

ZELstring Decimal(int32_t value) {
    ZELstring text;
    text.SetInteger(value);
    return text;
}

bool WriteWhole(kafile& file, const ZELstring& text) {
    return file.Write(text.Data(), text.Length()) == text.Length();
}

ZELstring CurrentFolder() {
    char path[PATH_MAX + 1] = {};
    ZELstring text;
    if (::getcwd(path, sizeof path) != nullptr) text.SetBytes(path, int32_t(strnlen(path, ZELstring::MaxLength)));
    return text;
}

}  // namespace

kafile* KAIrteng::DataFileNamed(const ZELstring& name) {
    kafile* file = nullptr;
    if (dataFiles.Find(name.c_str(), file)) return file;
    SetError(ZELerror::FileNotOpen);
    return nullptr;
}

// ---------------------------------------------------------------- opening and closing

bool KAIrteng::mci_FILEOPEN(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> values;
    if (!TakeOwnList(line, position, 1, 2, {"Error processing @FILEOPEN parameter/s"}, values)) return false;
    const ZELstring mode = values.size() > 1 ? values[1] : ZELstring("R");
    if (dataFiles.Open(values[0].c_str(), mode.c_str()) == nullptr) SetError(ZELerror::FileOperationFailed);
    return false;
}

bool KAIrteng::mci_FILECLOSE(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> values;
    if (!TakeOwnList(line, position, 1, 1, {"Error processing @FILECLOSE parameter"}, values)) return false;
    dataFiles.Close(values[0].c_str());
    return false;
}

// ---------------------------------------------------------------- moving about

namespace {
// The keywords that take only the file's name and move it once.
enum class Move { Start, End, LineStart };

bool MoveFile(KAIrteng& engine, ZELstring* line, int32_t& position, const char* countText, Move move) {
    std::vector<ZELstring> values;
    if (!engine.TakeOwnList(line, position, 1, 1, {countText}, values)) return false;
    kafile* file = engine.DataFileNamed(values[0]);
    if (file == nullptr) return false;
    const int32_t at = move == Move::Start ? file->Seek(0, FromStart)
                       : move == Move::End ? file->Seek(0, FromEnd)
                                           : file->LineStart();
    if (at < 0) engine.SetError(ZELerror::SeekFailed);
    return false;
}
}  // namespace

bool KAIrteng::mci_FILESTART(ZELstring* line, int32_t& position, bool) {
    return MoveFile(*this, line, position, "Error processing @FILESTART parameter", Move::Start);
}

bool KAIrteng::mci_FILEEND(ZELstring* line, int32_t& position, bool) {
    return MoveFile(*this, line, position, "Error processing @FILEEND parameter", Move::End);
}

bool KAIrteng::mci_FILELNSTART(ZELstring* line, int32_t& position, bool) {
    return MoveFile(*this, line, position, "Error processing @FILELNSTART parameter", Move::LineStart);
}

// FILESEEKCH (name, offset): a move that hits the start or the end leaves the
// file there with 603.
bool KAIrteng::mci_FILESEEKCH(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> values;
    if (!TakeOwnList(line, position, 2, 2, {"Error processing @FILESEEKCH parameter/s"}, values)) return false;
    kafile* file = DataFileNamed(values[0]);
    if (file != nullptr && file->SeekRelative(values[1].ToInteger()) < 0) SetError(ZELerror::SeekFailed);
    return false;
}

// FILESEEKLN (name, offset): 603 unless the line number changed by exactly
// the offset.
bool KAIrteng::mci_FILESEEKLN(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> values;
    if (!TakeOwnList(line, position, 2, 2, {"Error processing @FILESEEKLN parameter/s"}, values)) return false;
    kafile* file = DataFileNamed(values[0]);
    if (file != nullptr && file->MoveLines(values[1].ToInteger()) < 0) SetError(ZELerror::SeekFailed);
    return false;
}

// FILESCANCH (name, text [, occurrence]): the file stands at the first byte
// of that occurrence, or where it started with 654. Each search after the
// first starts one byte into the previous match, so overlapping occurrences
// count.
bool KAIrteng::mci_FILESCANCH(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> values;
    if (!TakeOwnList(line, position, 2, 3, {"Error processing @FILESCANCH parameter/s"}, values)) return false;
    kafile* file = DataFileNamed(values[0]);
    if (file == nullptr) return false;
    const ZELstring& text = values[1];
    const int32_t occurrence = values.size() > 2 ? values[2].ToInteger() : 1;
    const int32_t start = file->Tell();
    for (int32_t found = 1; found <= occurrence; ++found) {
        if (text.IsEmpty() || file->Scan(PlainText, true, text) < 0) {
            file->Seek(start, FromStart);
            SetError(ZELerror::NoMatch);
            return false;
        }
        if (found < occurrence) file->SeekRelative(1);
    }
    return false;
}

// FILESCANLN (name, text): the start of the line that holds the next match.
bool KAIrteng::mci_FILESCANLN(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> values;
    if (!TakeOwnList(line, position, 2, 2, {"Error processing @FILESCANLN parameter/s"}, values)) return false;
    kafile* file = DataFileNamed(values[0]);
    if (file == nullptr) return false;
    const int32_t start = file->Tell();
    if (values[1].IsEmpty() || file->Scan(PlainText, true, values[1]) < 0) {
        file->Seek(start, FromStart);
        SetError(ZELerror::NoMatch);
        return false;
    }
    file->LineStart();
    return false;
}

bool KAIrteng::mci_FILECHPOS(ZELstring*, int32_t&, bool) {
    kafile* file = DataFileNamed(PopValues(1)[0]);
    return PushText(Decimal(file != nullptr ? file->Tell() : -1));
}

bool KAIrteng::mci_FILELNPOS(ZELstring*, int32_t&, bool) {
    kafile* file = DataFileNamed(PopValues(1)[0]);
    return PushText(Decimal(file != nullptr ? file->LineNumber() : -1));
}

// ---------------------------------------------------------------- reading and writing

// FILEREADCH (name [, count]): the next bytes, fewer at the end of the file.
bool KAIrteng::mci_FILEREADCH(ZELstring*, int32_t&, bool) {
    const std::vector<ZELstring> values = PopValues(PopCount());
    kafile* file = DataFileNamed(values[0]);
    if (file == nullptr) return PushText(ZELstring());
    const int32_t wanted = values.size() > 1 ? values[1].ToInteger() : 1;
    if (wanted < 1 || wanted > ZELstring::MaxLength) {
        SetError(ZELerror::BadBufferSize);
        return PushText(ZELstring());
    }
    char bytes[ZELstring::MaxLength];
    const int32_t got = file->Read(bytes, wanted);
    ZELstring text;
    if (got <= 0)
        SetError(ZELerror::FileOperationFailed);
    else
        text.SetBytes(bytes, got);
    return PushText(text);
}

bool KAIrteng::mci_FILEREADLN(ZELstring*, int32_t&, bool) {
    kafile* file = DataFileNamed(PopValues(1)[0]);
    ZELstring text;
    if (file != nullptr) {
        char bytes[ZELstring::MaxLength + 1];
        const int32_t n = file->ReadLine(bytes, ZELstring::MaxLength);
        if (n < 0)
            SetError(ZELerror::FileOperationFailed);
        else
            text.SetBytes(bytes, n);
    }
    return PushText(text);
}

namespace {
// Every text is tried even after one fell short; each short write is 601.
void WriteTexts(KAIrteng& engine, const std::vector<ZELstring>& values, bool lineEnd) {
    kafile* file = engine.DataFileNamed(values[0]);
    if (file == nullptr) return;
    for (size_t i = 1; i < values.size(); ++i)
        if (!WriteWhole(*file, values[i])) engine.SetError(ZELerror::FileOperationFailed);
    if (lineEnd && file->Write(LineEnd, LineEndLength) != LineEndLength)
        engine.SetError(ZELerror::FileOperationFailed);
}
}  // namespace

bool KAIrteng::mci_FILEWRITECH(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> values;
    if (!TakeOwnList(line, position, 2, INT32_MAX, {"Error processing @FILEWRITECH parameter/s"}, values))
        return false;
    WriteTexts(*this, values, false);
    return false;
}

bool KAIrteng::mci_FILEWRITELN(ZELstring*, int32_t&, bool) {
    WriteTexts(*this, PopValues(PopCount()), true);
    return false;
}

// ---------------------------------------------------------------- the read file

bool KAIrteng::mci_OPENREAD(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> values;
    if (!TakeOwnList(line, position, 1, 1, {"Error processing @OPENREAD parameter"}, values)) return false;
    if (!openReadName.IsEmpty()) dataFiles.Close(openReadName.c_str());
    openReadName.Clear();
    if (values[0].IsEmpty()) return false;
    if (dataFiles.Open(values[0].c_str(), "R") == nullptr) {
        SetError(ZELerror::FileOperationFailed);
        return false;
    }
    openReadName = values[0];
    return false;
}

// READ [(variable)]: the next line of the read file into the variable, or
// read and dropped.
bool KAIrteng::mci_READ(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> raw;
    if (!TakeRawList(line, position, 0, 1, false, {"Error processing parameter/s for @READ"}, raw)) return false;
    ZEL_svariable* variable = nullptr;
    if (!raw.empty()) {
        variable = VariableNamed(raw[0]);
        if (variable == nullptr) {
            ReportError("Unable to obtain valid variable name from parameter 1 of @READ", ZELerror::KavaneParse,
                        SeverityOfFaults);
            return false;
        }
        variable->Value().Clear();
    }
    kafile* file = nullptr;
    if (openReadName.IsEmpty() || !dataFiles.Find(openReadName.c_str(), file)) {
        openReadName.Clear();
        SetError(ZELerror::FileNotOpen);
        return false;
    }
    char bytes[ZELstring::MaxLength + 1];
    const int32_t n = file->ReadLine(bytes, ZELstring::MaxLength);
    if (n < 0) {
        SetError(ZELerror::FileOperationFailed);
        return false;
    }
    if (variable != nullptr) variable->Value().SetBytes(bytes, n);
    return false;
}

// WRITE (name {, text}): one line appended, and the file closed again.
bool KAIrteng::mci_WRITE(ZELstring* line, int32_t& position, bool) {
    const KAIfaulttexts texts{"Error processing parameter/s for @WRITE", 0, "Unable to evaluate parameter %d of @WRITE"};
    std::vector<ZELstring> raw;
    if (!TakeRawList(line, position, 1, INT32_MAX, false, texts, raw) || !EvaluateRawList(raw, 0, texts))
        return false;
    const ZELstring& name = raw[0];
    kafile* file = dataFiles.Open(name.c_str(), "RW");
    if (file == nullptr) {
        ReportFormatted(ZELerror::FileNotOpen, SeverityOfFaults, "Unable to open file %s for @WRITE", name.c_str());
        return false;
    }
    file->Seek(0, FromEnd);
    for (size_t i = 1; i < raw.size(); ++i)
        if (!WriteWhole(*file, raw[i]))
            ReportFormatted(ZELerror::FileOperationFailed, SeverityOfFaults, "Unable to write to file %s", name.c_str());
    if (file->Write(LineEnd, LineEndLength) != LineEndLength)
        ReportFormatted(ZELerror::FileOperationFailed, SeverityOfFaults, "Unable to write EOL to file %s",
                        name.c_str());
    dataFiles.Close(name.c_str());
    return false;
}

// ---------------------------------------------------------------- files and folders

// ERASE (name): a file that is not there is no failure; only a refusal for
// lack of access is.
bool KAIrteng::mci_ERASE(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> values;
    if (!TakeOwnList(line, position, 1, 1, {"Error processing @ERASE parameter/s"}, values)) return false;
    int errorNumber = 0;
    if (!dataFiles.Erase(values[0].c_str(), &errorNumber) && (errorNumber == EACCES || errorNumber == EPERM))
        SetError(ZELerror::FileOperationFailed);
    return false;
}

bool KAIrteng::mci_RENAME(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> values;
    if (!TakeOwnList(line, position, 2, 2, {"Error processing @RENAME parameter/s"}, values)) return false;
    if (!ZELfiles::Rename(values[0].c_str(), values[1].c_str())) SetError(ZELerror::FileOperationFailed);
    return false;
}

bool KAIrteng::mci_MKDIR(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> values;
    if (!TakeOwnList(line, position, 1, 1, {"Error processing @MKDIR parameter/s"}, values)) return false;
    if (values[0].IsEmpty() || !ZELfiles::CreatePath(values[0].c_str())) SetError(ZELerror::FileOperationFailed);
    return false;
}

bool KAIrteng::mci_RMDIR(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> values;
    if (!TakeOwnList(line, position, 1, 1, {"Error processing @RMDIR parameter/s"}, values)) return false;
    if (!ZELfiles::RemoveDir(values[0].c_str())) SetError(ZELerror::FileOperationFailed);
    return false;
}

// CHDIR (path): the folder every thread of the program resolves relative
// names against.
bool KAIrteng::mci_CHDIR(ZELstring*, int32_t&, bool) {
    const ZELstring path = PopValues(1)[0];
    if (path.IsEmpty() || ::chdir(platform::ResolvePath(path.c_str()).c_str()) != 0)
        SetError(ZELerror::FileOperationFailed);
    return false;
}

bool KAIrteng::GiveFolder(const char* keyword, const ZELstring& folder, bool wanted) {
    const std::vector<ZELstring> values = PopValues(PopCount());
    if (wanted) {
        if (!values.empty()) {
            ReportFormatted(ZELerror::KavaneParameterSyntax, SeverityOfFaults, "%s() does not take any parameters",
                            keyword);
            return false;
        }
        return PushText(folder);
    }
    ZEL_svariable* variable = values.size() == 1 ? ReferencedVariable(values[0]) : nullptr;
    if (variable == nullptr) {
        ReportFormatted(ZELerror::KavaneParameterSyntax, SeverityOfFaults, "One parameter required for @%s", keyword);
        return false;
    }
    variable->Value() = folder;
    return false;
}

bool KAIrteng::mci_GETDIR(ZELstring*, int32_t&, bool wanted) { return GiveFolder("GETDIR", CurrentFolder(), wanted); }

bool KAIrteng::mci_SAVEDIR(ZELstring*, int32_t&, bool wanted) {
    return GiveFolder("SAVEDIR", host->HostStrings[SessionFolderString], wanted);
}

// DISKFREE [(path)]: kilobytes free to this user, at most 2^31 - 1; "-1"
// with 601 when the system cannot tell.
bool KAIrteng::mci_DISKFREE(ZELstring*, int32_t&, bool) {
    const std::vector<ZELstring> values = PopValues(PopCount());
    const int64_t free = ZELfiles::DiskFree(values.empty() ? "" : values[0].c_str());
    if (free < 0) {
        SetError(ZELerror::FileOperationFailed);
        return PushText(Decimal(-1));
    }
    return PushText(Decimal(int32_t(std::min<int64_t>(free, INT32_MAX))));
}

// ---------------------------------------------------------------- handed to the operator

bool KAIrteng::mci_EDITFILE(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> values;
    if (!TakeOwnList(line, position, 1, 2, {"Error processing @EDITFILE parameters"}, values)) return false;
    Register(0) = values[0];
    Register(1).SetIntegerBytes(values.size() > 1 ? values[1].ToInteger() : 1);
    AskHost(ClassTerminal, ZELrequest::EditFile, 2);
    return false;
}

bool KAIrteng::mci_VIEWFILE(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> values;
    if (!TakeOwnList(line, position, 1, 1, {"Error processing @VIEWFILE parameter/s"}, values)) return false;
    Register(0) = values[0];
    Register(1).SetIntegerBytes(1);
    AskHost(ClassTerminal, ZELrequest::ViewFile, 2);
    return false;
}

// SELFILE (variable [, title]): the dialog starts from the variable's value;
// a cancelled dialog gives the variable that value back.
bool KAIrteng::mci_SELFILE(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> raw;
    if (!TakeRawList(line, position, 1, 2, false, {"Error processing parameter/s for @SELFILE"}, raw)) return false;
    ZEL_svariable* variable = VariableNamed(raw[0]);
    if (variable == nullptr) {
        ReportError("Unable to obtain valid variable name from parameter 1 of @SELFILE", ZELerror::KavaneParse,
                    SeverityOfFaults);
        return false;
    }
    ZELstring title;
    if (raw.size() > 1 && !EvaluateText(raw[1], title)) {
        ReportError("Unable to evaluate parameter 2 of @SELFILE", ZELerror::KavaneParse, SeverityOfFaults);
        return false;
    }
    const ZELstring starting = variable->Value();
    Register(0) = starting;
    Register(1) = title;
    variable->Value().Clear();
    // A refused request keeps the variable's value as well.
    variable->Value() = AskHost(ClassTerminal, ZELrequest::SelFile, 2) ? Register(0) : starting;
    return false;
}

bool KAIrteng::mci_CLOSE(ZELstring* line, int32_t& position, bool) {
    position = PastName(line, position);
    Register(0).Clear();
    AskHost(ClassTerminal, ZELrequest::Close, 1);
    return false;
}
