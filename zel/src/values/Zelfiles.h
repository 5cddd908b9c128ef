// Script data files: the ordinary disk files that scripts open by name, read,
// write, move about in and search, and the file-system operations beside them.
//
// kafile is one open file; ZELfiles is the table of the 20 files one engine
// may hold open at a time, found by the name exactly as the script gave it.
// Names come from scripts written for a case-blind file system with
// backslashes: every operation resolves them with platform::ResolvePath.
//
// Lines end at LF, VT or FF; a CR is dropped when lines are read. Positions
// are byte offsets from the start of the file.
#pragma once

#include "Zelcomon_string.h"

#include <cstdint>

class kafile {
public:
    static constexpr int32_t NameCapacity = 259;  // with the terminating NUL
    static constexpr int32_t ModeRead = 0;
    static constexpr int32_t ModeReadWrite = 1;

    kafile() = default;
    ~kafile();
    kafile(const kafile&) = delete;
    kafile& operator=(const kafile&) = delete;

    // Mode 0 opens an existing file for reading; mode 1 for reading and
    // writing, created when missing and never truncated. Closes the slot
    // first. 1 on success, positioned at byte 0; -1 otherwise, with errno
    // saying why when the system refused.
    int32_t Open(const char* name, int32_t mode);
    void Close();

    bool IsOpen() const { return open_; }
    const char* Name() const { return name_; }
    int32_t Mode() const { return mode_; }

    // Every operation below answers -1 on a closed slot and does nothing.

    // Up to n bytes; the count read, 0 at end of file.
    int32_t Read(char* buffer, int32_t n);
    // The next byte as 0..255; -1 at end of file.
    int32_t ReadChar();
    // One byte; -1 when value is outside 0..255 or the system refuses (a file
    // opened for reading); else 1.
    int32_t WriteChar(int32_t value);
    // The next line without its terminator into buffer (max + 1 bytes, NUL
    // terminated); a line longer than max is cut and its rest skipped. The
    // count stored, 0 for an empty line, -1 at end of file.
    int32_t ReadLine(char* buffer, int32_t max);
    // n bytes, only in mode 1; the count written.
    int32_t Write(const char* bytes, int32_t n);
    // Past the next line terminator or to the end; the new position.
    int32_t SkipLine();
    // Back to the first byte of the current line; the new position.
    int32_t LineStart();
    // whence 0 from the start, 1 from the end, 2 relative (SeekRelative);
    // see the definition for the clamping. The new position or -1.
    int32_t Seek(int32_t position, int32_t whence);
    // n bytes on (or back), clamped to the start and the end; the new
    // position, or -1 when it did not move exactly n.
    int32_t SeekRelative(int32_t n);
    int32_t Tell();
    // 1-based line number of the current position, which stays.
    int32_t LineNumber();
    // n lines on (n > 0) or back; the new line number, or -1 when it did not
    // move exactly n lines.
    int32_t MoveLines(int32_t n);
    // Searches forward from the current position for text as a pattern of
    // the given level. On a match the file stands at its first byte and that
    // position is returned; otherwise -1 at the end of the file, or unmoved
    // when the text does not compile.
    int32_t Scan(int32_t level, bool caseSensitive, const ZELstring& text);

private:
    int64_t Where() const;
    int64_t End() const;
    bool MoveTo(int64_t position);

    bool open_ = false;
    char name_[NameCapacity] = {};
    int handle_ = -1;
    int32_t mode_ = ModeRead;
};

class ZELfiles {
public:
    static constexpr int32_t Capacity = 20;

    ZELfiles() = default;
    ZELfiles(const ZELfiles&) = delete;
    ZELfiles& operator=(const ZELfiles&) = delete;

    // Opens name in the first free slot. The mode text's first two
    // characters, upper-cased, must be "R" or "RW". Null when that name is
    // already open, every slot is used, the mode is wrong or the open fails;
    // *systemError is then the system's error number when the system refused
    // the file, else 0.
    kafile* Open(const char* name, const char* mode, int* systemError = nullptr);
    // The open slot holding exactly that name (case-sensitive).
    bool Find(const char* name, kafile*& out);
    void Close(const char* name);
    void CloseAll();

    // Closes the file when open, then deletes it. On failure the C run-time
    // error number goes to errorNumber (when given) and the answer is false.
    bool Erase(const char* name, int* errorNumber);

    // Copies from onto to byte for byte, creating or truncating the target,
    // which ends up readable and writable. Refused for a missing or folder
    // source, a target that is the source itself, and a read-only target.
    // False also when any read or write falls short.
    static bool Copy(const char* from, const char* to);
    // Renames or moves a file or folder; refused when to already exists.
    static bool Rename(const char* from, const char* to);
    // Size in bytes, -1 when the file does not exist.
    static int32_t Size(const char* name);
    // Creates every missing folder along the path. The working directory is
    // never changed (other threads resolve relative names meanwhile).
    static bool CreatePath(const char* path);
    // Removes an empty folder.
    static bool RemoveDir(const char* path);
    // Kilobytes free to the caller on the volume of path (the working
    // directory when null or empty); -1 when the system cannot tell.
    static int64_t DiskFree(const char* path);

private:
    kafile slots_[Capacity];
};
