// The settings-file reader and writer every program of the system uses.
//
// The whole file is read when the object is made; section and key names
// compare without regard to case; values are kept as written (no quotes
// removed, no escapes); reading a value whose text is empty yields the
// default, as a missing key does, and so do integers and booleans that are
// empty or not numbers. Booleans are stored as 0 and 1. Lines the program
// does not change (comments, blank lines, other keys) stay as they were and
// in their order. Look-ups and writes go through an index of the keys and
// sections, so a file of many thousand keys costs no more per key than a
// small one.
//
// Saving is a read-modify-write of the file on disk under one lock per file
// (a lock within the process and an flock on the file's folder across
// processes): only the changes made through this object are applied to what
// the file holds at that moment, so two writers of one file never lose each
// other's update. The new text replaces the file through a temporary file
// (WriteFileReplacing), so a reader never sees half a file, a failed write
// keeps the old one, and a new file is its owner's only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

class TVelmundIniFile {
public:
    // Reads the file when it exists; a missing or unreadable file reads as
    // empty. Reading never creates the file.
    explicit TVelmundIniFile(std::string fileName);
    TVelmundIniFile(const TVelmundIniFile& other);
    TVelmundIniFile& operator=(const TVelmundIniFile& other);
    TVelmundIniFile(TVelmundIniFile&&) = default;
    TVelmundIniFile& operator=(TVelmundIniFile&&) = default;

    // A longer line is left out when a file is read (with a line on stderr),
    // so it is gone after the next save.
    static constexpr size_t kMaxLineBytes = 64 * 1024;
    // A larger file, or anything but a regular file, is not read (with a
    // line on stderr) and not replaced by a save.
    static constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
    // Decimal, or hexadecimal after "$" or "0x", with an optional sign, within
    // the 32-bit range; anything else gives the default.
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t defaultValue) const;
    // Any integer but 0 is true.
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

    // Names and the value are trimmed and a line break in the value becomes a
    // blank. A section or key that could not be read back as written (a line
    // break in either, a key that is empty, holds "=" or starts with ";" or
    // "#", a key line that would read as a section header) is refused: the
    // answer is false (errno EINVAL) and nothing changes. So is a line the
    // reader would leave out as longer than kMaxLineBytes (errno EOVERFLOW).
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInteger(const std::string& section, const std::string& key, int32_t value);
    bool WriteBool(const std::string& section, const std::string& key, bool value);

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    // Section names in file order, each once, spelt as first written.
    std::vector<std::string> ReadSections() const;
    // Key names of the section in file order.
    std::vector<std::string> ReadSection(const std::string& section) const;

    void DeleteKey(const std::string& section, const std::string& key);
    void EraseSection(const std::string& section);

    // Applies this object's changes since it was read (or last saved) to the
    // file on disk and writes it, creating it when missing. Afterwards the
    // object holds the file as written. False (with errno set) when the file
    // could not be written; the changes are then kept for another try.
    bool UpdateFile();

    // One read-modify-write under the file's lock: reads the file as it is
    // now, lets change edit it, and saves it.
    static bool Update(const std::string& fileName, const std::function<void(TVelmundIniFile&)>& change);

    // The whole text as it would be written.
    std::string Text() const;

private:
    struct Line {
        std::string text;     // as read, or as written for a changed key
        std::string section;  // the section this line belongs to ("" before the first)
        std::string key;      // for key lines; "" for sections, comments and blanks
        std::string value;    // for key lines, trimmed
        bool isSection = false;
    };

    // A change remembered for UpdateFile, replayed on the file's current text.
    struct Change {
        enum Kind { Write, DeleteKey, EraseSection } kind;
        std::string section;
        std::string key;
        std::string value;
    };

    using Lines = std::list<Line>;

    // Where a section's new keys go: after the last line that is not blank
    // in the section's first block (its header when there is none).
    struct SectionPlace {
        Lines::iterator header;
        Lines::iterator lastFilled;
    };

    void Parse(const std::string& text);
    void Apply(const Change& change);
    void AddKeyLine(const Change& change);
    void RebuildIndex();
    const Line* FindKey(const std::string& section, const std::string& key) const;
    Line* FindKey(const std::string& section, const std::string& key);
    static std::string LineText(const std::string& key, const std::string& value);
    static bool Writable(const std::string& section, const std::string& key, const std::string& value);

    std::string fileName_;
    Lines lines_;
    // Key lines by section and key without regard to case, in file order
    // (the first one is the one read), and the sections' places by name.
    std::unordered_map<std::string, std::vector<Lines::iterator>> keyIndex_;
    std::unordered_map<std::string, SectionPlace> sectionIndex_;
    std::vector<Change> changes_;
    bool crlf_ = false;  // the file ended its lines with CR LF, so new lines do too
};

}  // namespace platform
