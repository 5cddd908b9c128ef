#include "TVelmundIniFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "RecursiveLock.h"
#include "RegularFile.h"
#include "SafeFiles.h"

namespace platform {
namespace {

const char* const kBlanks = " \t\r\n";

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return text;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A name as the index holds it: case folded as SameName compares.
std::string Folded(std::string name) {
    for (char& c : name) c = Lower(c);
    return name;
}

// The index's name of a key in a section. Neither name of a line read or
// written holds a line break, so none can be mistaken for another.
std::string KeyId(const std::string& section, const std::string& key) { return Folded(section) + '\n' + Folded(key); }

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

enum class LineKind { Section, Key, Other };

// What a line of a settings file is: a section header (its name in `name`),
// a key line (key and value, both trimmed) or anything else (a comment, a
// blank line, text without "=").
LineKind Classify(const std::string& text, std::string& name, std::string& value) {
    const std::string trimmed = Trim(text);
    if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
        name = Trim(trimmed.substr(1, trimmed.size() - 2));
        return LineKind::Section;
    }
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') return LineKind::Other;
    const size_t equals = trimmed.find('=');
    if (equals == std::string::npos || equals == 0) return LineKind::Other;
    name = Trim(trimmed.substr(0, equals));
    value = Trim(trimmed.substr(equals + 1));
    return LineKind::Key;
}

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// The integer a settings value spells, or false for anything else.
bool ParseInteger(const std::string& text, int32_t& result) {
    const std::string value = Trim(text);
    size_t at = 0;
    bool negative = false;
    if (at < value.size() && (value[at] == '+' || value[at] == '-')) negative = value[at++] == '-';
    int base = 10;
    if (at < value.size() && value[at] == '$') {
        base = 16;
        ++at;
    } else if (at + 1 < value.size() && value[at] == '0' && (value[at + 1] == 'x' || value[at + 1] == 'X')) {
        base = 16;
        at += 2;
    }
    if (at >= value.size()) return false;
    int64_t magnitude = 0;
    for (; at < value.size(); ++at) {
        const char c = Lower(value[at]);
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            return false;
        }
        magnitude = magnitude * base + digit;
        if (magnitude > int64_t{INT32_MAX} + 1) return false;
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT32_MAX || signedValue < INT32_MIN) return false;
    result = static_cast<int32_t>(signedValue);
    return true;
}

// One lock per settings file within the process, and an flock on the file's
// folder across processes. The folder is locked, not the file, so that taking
// the lock never creates the file: a write that then fails (a full disk)
// leaves no empty settings file behind. The flock is taken by the outermost
// holder only, because a second descriptor of the same thread would wait for
// the first.
//
// Lock order: the registry's mutex (only while looking the entry up), then
// the file's lock, then its flock. A change function passed to Update must
// not save another settings file.
class FileLock {
public:
    explicit FileLock(const std::string& fileName) : entry_(EntryFor(fileName)) {
        entry_->lock.Lock();
        if (entry_->depth++ == 0) entry_->fd = LockFolder(fileName);
    }
    ~FileLock() {
        if (--entry_->depth == 0 && entry_->fd >= 0) {
            ::close(entry_->fd);  // releases the flock
            entry_->fd = -1;
        }
        entry_->lock.Unlock();
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Held() const { return entry_->fd >= 0; }

private:
    struct Entry {
        RecursiveLock lock;
        int depth = 0;
        int fd = -1;
    };

    static std::shared_ptr<Entry> EntryFor(const std::string& fileName) {
        static std::mutex registryMutex;
        static std::map<std::string, std::shared_ptr<Entry>> registry;
        std::error_code error;
        std::string key = std::filesystem::weakly_canonical(std::filesystem::absolute(fileName, error), error).string();
        if (key.empty()) key = fileName;
        std::lock_guard<std::mutex> guard(registryMutex);
        auto& entry = registry[key];
        if (!entry) entry = std::make_shared<Entry>();
        return entry;
    }

    static int LockFolder(const std::string& fileName) {
        const size_t slash = fileName.find_last_of('/');
        const std::string folder =
            slash == std::string::npos ? "." : (slash == 0 ? "/" : fileName.substr(0, slash));
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return -1;
        int result;
        do {
            result = ::flock(fd, LOCK_EX);
        } while (result != 0 && errno == EINTR);
        if (result == 0) return fd;
        const int savedErrno = errno;
        ::close(fd);
        errno = savedErrno;
        return -1;
    }

    std::shared_ptr<Entry> entry_;
};

// Reads the file's text, leaving out every line longer than kMaxLineBytes
// (with a log line): no setting is that long, and such a line would cost its
// whole length in memory and time at every start. Memory stays within the
// kept text and one line. Only a regular file of at most kMaxFileBytes is
// read (a FIFO or a device would hold the program up or never end): such a
// refusal is told on stderr. None when read, CannotOpen when the file cannot
// be opened (a missing file), or the refusal.
platform::FileRefusal ReadSettingsText(const std::string& fileName, std::string& text) {
    platform::FileRefusal refusal;
    const int fd = platform::OpenRegularFile(fileName, O_RDONLY, TVelmundIniFile::kMaxFileBytes, refusal);
    if (fd < 0) {
        if (refusal != platform::FileRefusal::CannotOpen)
            std::fprintf(stderr, "qorvane: %s %s: not read\n", fileName.c_str(),
                         platform::RefusalText(refusal, TVelmundIniFile::kMaxFileBytes).c_str());
        return refusal;
    }
    size_t lineStart = 0;    // where the line being read begins in text
    size_t lineNumber = 1;
    bool skipping = false;   // inside an over-long line, up to its line end
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (const char* at = buffer; at < buffer + got;) {
            const char* end = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(buffer + got - at)));
            const char* stop = end != nullptr ? end + 1 : buffer + got;
            if (!skipping) {
                text.append(at, static_cast<size_t>(stop - at));
                const size_t length = text.size() - lineStart - (end != nullptr ? 1 : 0);
                if (length > TVelmundIniFile::kMaxLineBytes) {
                    text.resize(lineStart);
                    skipping = end == nullptr;
                    std::fprintf(stderr, "qorvane: %s line %zu is longer than %zu bytes: skipped\n", fileName.c_str(),
                                 lineNumber, TVelmundIniFile::kMaxLineBytes);
                }
            } else if (end != nullptr) {
                skipping = false;
            }
            if (end != nullptr) {
                lineStart = text.size();
                ++lineNumber;
            }
            at = stop;
        }
    }
    ::close(fd);
    return platform::FileRefusal::None;
}

}  // namespace

TVelmundIniFile::TVelmundIniFile(std::string fileName) : fileName_(std::move(fileName)) {
    std::string text;
    if (ReadSettingsText(fileName_, text) == platform::FileRefusal::None) Parse(text);
}

// The index points into the lines, so a copy builds its own.
TVelmundIniFile::TVelmundIniFile(const TVelmundIniFile& other)
    : fileName_(other.fileName_), lines_(other.lines_), changes_(other.changes_), crlf_(other.crlf_) {
    RebuildIndex();
}

TVelmundIniFile& TVelmundIniFile::operator=(const TVelmundIniFile& other) {
    if (this != &other) *this = TVelmundIniFile(other);
    return *this;
}

void TVelmundIniFile::RebuildIndex() {
    keyIndex_.clear();
    sectionIndex_.clear();
    SectionPlace* firstBlock = nullptr;  // the place of the section whose first block this is
    for (auto line = lines_.begin(); line != lines_.end(); ++line) {
        if (line->isSection) {
            const auto [place, added] = sectionIndex_.try_emplace(Folded(line->section), SectionPlace{line, line});
            firstBlock = added ? &place->second : nullptr;
            continue;
        }
        if (!line->key.empty()) keyIndex_[KeyId(line->section, line->key)].push_back(line);
        if (firstBlock != nullptr && !Trim(line->text).empty()) firstBlock->lastFilled = line;
    }
}

void TVelmundIniFile::Parse(const std::string& text) {
    lines_.clear();
    crlf_ = false;
    std::string section;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        Line line;
        line.text = text.substr(start, end - start);
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            if (lines_.empty()) crlf_ = true;
        }
        start = end + 1;

        const LineKind kind = Classify(line.text, line.key, line.value);
        if (kind == LineKind::Section) {
            section = line.key;
            line.key.clear();
            line.isSection = true;
        }
        line.section = section;
        lines_.push_back(std::move(line));
    }
    RebuildIndex();
}

std::string TVelmundIniFile::Text() const {
    const char* end = crlf_ ? "\r\n" : "\n";
    std::string text;
    for (const Line& line : lines_) {
        text += line.text;
        text += end;
    }
    return text;
}

const TVelmundIniFile::Line* TVelmundIniFile::FindKey(const std::string& section, const std::string& key) const {
    const auto found = keyIndex_.find(KeyId(section, key));
    return found == keyIndex_.end() || found->second.empty() ? nullptr : &*found->second.front();
}

TVelmundIniFile::Line* TVelmundIniFile::FindKey(const std::string& section, const std::string& key) {
    return const_cast<Line*>(static_cast<const TVelmundIniFile*>(this)->FindKey(section, key));
}

std::string TVelmundIniFile::LineText(const std::string& key, const std::string& value) { return key + "=" + value; }

std::string TVelmundIniFile::ReadString(const std::string& section, const std::string& key,
                                        const std::string& defaultValue) const {
    const Line* line = FindKey(section, key);
    if (line == nullptr || line->value.empty()) return defaultValue;
    return line->value;
}

int32_t TVelmundIniFile::ReadInteger(const std::string& section, const std::string& key, int32_t defaultValue) const {
    int32_t value;
    return ParseInteger(ReadString(section, key, ""), value) ? value : defaultValue;
}

bool TVelmundIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TVelmundIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    Change change{Change::Write, Trim(section), Trim(key), Trim(OneLine(value))};
    if (!Writable(change.section, change.key, change.value)) {
        errno = EINVAL;
        return false;
    }
    // The reader leaves out a line longer than kMaxLineBytes: one byte is
    // kept free for the CR of a file with CR LF line ends.
    if (LineText(change.key, change.value).size() + 1 > kMaxLineBytes || change.section.size() + 3 > kMaxLineBytes) {
        errno = EOVERFLOW;
        return false;
    }
    Apply(change);
    changes_.push_back(std::move(change));
    return true;
}

// True when the key line and, for a new section, the header line read back
// as this section, key and value. A line break in a name would cut the line
// in two, a key with "=" would read back shorter, one that starts with ";" or
// "#" as a comment, and "[" with a value that ends in "]" as a section header.
bool TVelmundIniFile::Writable(const std::string& section, const std::string& key, const std::string& value) {
    if (HasLineBreak(section) || HasLineBreak(key)) return false;
    std::string readKey, readValue;
    return Classify(LineText(key, value), readKey, readValue) == LineKind::Key && readKey == key && readValue == value;
}

bool TVelmundIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
    return WriteString(section, key, std::to_string(value));
}

bool TVelmundIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

void TVelmundIniFile::DeleteKey(const std::string& section, const std::string& key) {
    Change change{Change::DeleteKey, section, key, {}};
    Apply(change);
    changes_.push_back(std::move(change));
}

void TVelmundIniFile::EraseSection(const std::string& section) {
    Change change{Change::EraseSection, section, {}, {}};
    Apply(change);
    changes_.push_back(std::move(change));
}

void TVelmundIniFile::Apply(const Change& change) {
    switch (change.kind) {
        case Change::Write:
            if (Line* line = FindKey(change.section, change.key)) {
                line->value = change.value;
                line->text = LineText(line->key, change.value);
            } else {
                AddKeyLine(change);
            }
            return;
        case Change::DeleteKey: {
            const auto found = keyIndex_.find(KeyId(change.section, change.key));
            if (found == keyIndex_.end()) return;
            for (const auto line : found->second) lines_.erase(line);
            RebuildIndex();
            return;
        }
        case Change::EraseSection: {
            // Lines before the first section belong to no section and stay.
            bool erasing = false;
            for (auto line = lines_.begin(); line != lines_.end();) {
                if (line->isSection) erasing = SameName(line->section, change.section);
                line = erasing ? lines_.erase(line) : std::next(line);
            }
            RebuildIndex();
            return;
        }
    }
}

// A new key goes after the last line that is not blank in its section's
// first block; a new section goes at the end, after a blank line.
void TVelmundIniFile::AddKeyLine(const Change& change) {
    auto place = sectionIndex_.find(Folded(change.section));
    if (place == sectionIndex_.end()) {
        if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.push_back(Line{});
        Line header;
        header.text = "[" + change.section + "]";
        header.section = change.section;
        header.isSection = true;
        const auto headerLine = lines_.insert(lines_.end(), std::move(header));
        place = sectionIndex_.emplace(Folded(change.section), SectionPlace{headerLine, headerLine}).first;
    }
    Line keyLine;
    keyLine.key = change.key;
    keyLine.value = change.value;
    keyLine.text = LineText(change.key, change.value);
    keyLine.section = place->second.header->section;
    const auto added = lines_.insert(std::next(place->second.lastFilled), std::move(keyLine));
    place->second.lastFilled = added;
    keyIndex_[KeyId(added->section, added->key)].push_back(added);
}

bool TVelmundIniFile::SectionExists(const std::string& section) const {
    return sectionIndex_.count(Folded(section)) != 0;
}

bool TVelmundIniFile::ValueExists(const std::string& section, const std::string& key) const {
    return FindKey(section, key) != nullptr;
}

std::vector<std::string> TVelmundIniFile::ReadSections() const {
    std::vector<std::string> names;
    for (auto line = lines_.begin(); line != lines_.end(); ++line) {
        if (line->isSection && sectionIndex_.at(Folded(line->section)).header == line) names.push_back(line->section);
    }
    return names;
}

std::vector<std::string> TVelmundIniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> keys;
    for (const Line& line : lines_) {
        if (!line.key.empty() && SameName(line.section, section)) keys.push_back(line.key);
    }
    return keys;
}

bool TVelmundIniFile::UpdateFile() {
    FileLock lock(fileName_);
    if (!lock.Held()) return false;
    std::string current;
    // A file that was refused is no settings file to replace: it stays.
    if (const platform::FileRefusal refusal = ReadSettingsText(fileName_, current);
        refusal != platform::FileRefusal::None && refusal != platform::FileRefusal::CannotOpen)
        return false;
    TVelmundIniFile onDisk(*this);
    onDisk.Parse(current);
    if (current.empty()) onDisk.crlf_ = crlf_;
    for (const Change& change : changes_) onDisk.Apply(change);
    if (!WriteFileReplacing(fileName_, onDisk.Text())) return false;
    *this = std::move(onDisk);
    changes_.clear();
    return true;
}

bool TVelmundIniFile::Update(const std::string& fileName, const std::function<void(TVelmundIniFile&)>& change) {
    FileLock lock(fileName);
    if (!lock.Held()) return false;
    TVelmundIniFile file(fileName);
    change(file);
    return file.UpdateFile();
}

}  // namespace platform
