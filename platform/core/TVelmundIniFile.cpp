#include "TVelmundIniFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "RecursiveLock.h"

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

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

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

// One lock per settings file within the process, and an flock on the file
// across processes. The flock is taken by the outermost holder only, because
// a second descriptor of the same thread would wait for the first.
//
// Lock order: the registry's mutex (only while looking the entry up), then
// the file's lock, then its flock. A change function passed to Update must
// not save another settings file.
class FileLock {
public:
    explicit FileLock(const std::string& fileName) : entry_(EntryFor(fileName)) {
        entry_->lock.Lock();
        if (entry_->depth++ == 0) entry_->fd = LockOnDisk(fileName);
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

    // Opens (creating when missing) and flocks the file. A writer that held
    // the lock before us may have replaced the file by a new one; then the
    // lock we got is on the old file, and we lock the new one instead.
    static int LockOnDisk(const std::string& fileName) {
        for (;;) {
            const int fd = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0) return -1;
            int result;
            do {
                result = ::flock(fd, LOCK_EX);
            } while (result != 0 && errno == EINTR);
            struct stat locked {}, current {};
            if (result == 0 && ::fstat(fd, &locked) == 0 && ::stat(fileName.c_str(), &current) == 0 &&
                locked.st_dev == current.st_dev && locked.st_ino == current.st_ino) {
                return fd;
            }
            const int savedErrno = errno;
            ::close(fd);
            if (result != 0) {
                errno = savedErrno;
                return -1;
            }
        }
    }

    std::shared_ptr<Entry> entry_;
};

bool ReadWholeFile(const std::string& fileName, std::string& text) {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return true;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// Writes a temporary file beside the target and renames it over the target,
// keeping the target's permissions.
bool ReplaceFile(const std::string& fileName, const std::string& text) {
    std::string temporary = fileName + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    struct stat old {};
    const mode_t mode = ::stat(fileName.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
    int savedErrno = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temporary.c_str(), fileName.c_str()) == 0) return true;
    if (ok) savedErrno = errno;
    ::unlink(temporary.c_str());
    errno = savedErrno;
    return false;
}

}  // namespace

TVelmundIniFile::TVelmundIniFile(std::string fileName) : fileName_(std::move(fileName)) {
    std::string text;
    if (ReadWholeFile(fileName_, text)) Parse(text);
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

        const std::string trimmed = Trim(line.text);
        if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
            section = Trim(trimmed.substr(1, trimmed.size() - 2));
            line.isSection = true;
        } else if (!trimmed.empty() && trimmed[0] != ';' && trimmed[0] != '#') {
            const size_t equals = trimmed.find('=');
            if (equals != std::string::npos && equals > 0) {
                line.key = Trim(trimmed.substr(0, equals));
                line.value = Trim(trimmed.substr(equals + 1));
            }
        }
        line.section = section;
        lines_.push_back(std::move(line));
    }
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
    for (const Line& line : lines_) {
        if (!line.key.empty() && SameName(line.section, section) && SameName(line.key, key)) return &line;
    }
    return nullptr;
}

TVelmundIniFile::Line* TVelmundIniFile::FindKey(const std::string& section, const std::string& key) {
    return const_cast<Line*>(static_cast<const TVelmundIniFile*>(this)->FindKey(section, key));
}

std::string TVelmundIniFile::LineText(const std::string& key, const std::string& value) const {
    return key + "=" + value;
}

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

void TVelmundIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    // A line break would end the line early and make the rest a line of its own.
    Change change{Change::Write, Trim(OneLine(section)), Trim(OneLine(key)), Trim(OneLine(value))};
    Apply(change);
    changes_.push_back(std::move(change));
}

void TVelmundIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TVelmundIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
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
        case Change::Write: {
            if (Line* line = FindKey(change.section, change.key)) {
                line->value = change.value;
                line->text = LineText(line->key, change.value);
                return;
            }
            Line keyLine;
            keyLine.key = change.key;
            keyLine.value = change.value;
            keyLine.text = LineText(change.key, change.value);
            // After the last line that is not blank in the section's first block.
            size_t insertAt = lines_.size();
            bool inSection = false;
            for (size_t i = 0; i < lines_.size(); ++i) {
                const Line& line = lines_[i];
                if (line.isSection) {
                    if (inSection) break;
                    inSection = SameName(line.section, change.section);
                    if (inSection) insertAt = i + 1;
                } else if (inSection && !Trim(line.text).empty()) {
                    insertAt = i + 1;
                }
            }
            if (!inSection) {
                if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.push_back(Line{});
                Line header;
                header.text = "[" + change.section + "]";
                header.section = change.section;
                header.isSection = true;
                lines_.push_back(std::move(header));
                insertAt = lines_.size();
            }
            keyLine.section = lines_[insertAt - 1].section;
            lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(keyLine));
            return;
        }
        case Change::DeleteKey:
            std::erase_if(lines_, [&](const Line& line) {
                return !line.key.empty() && SameName(line.section, change.section) && SameName(line.key, change.key);
            });
            return;
        case Change::EraseSection: {
            // Lines before the first section belong to no section and stay.
            std::vector<Line> kept;
            bool erasing = false;
            for (Line& line : lines_) {
                if (line.isSection) erasing = SameName(line.section, change.section);
                if (!erasing) kept.push_back(std::move(line));
            }
            lines_ = std::move(kept);
            return;
        }
    }
}

bool TVelmundIniFile::SectionExists(const std::string& section) const {
    for (const Line& line : lines_) {
        if (line.isSection && SameName(line.section, section)) return true;
    }
    return false;
}

bool TVelmundIniFile::ValueExists(const std::string& section, const std::string& key) const {
    return FindKey(section, key) != nullptr;
}

std::vector<std::string> TVelmundIniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const Line& line : lines_) {
        if (!line.isSection) continue;
        bool known = false;
        for (const std::string& name : names) known = known || SameName(name, line.section);
        if (!known) names.push_back(line.section);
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
    ReadWholeFile(fileName_, current);
    TVelmundIniFile onDisk(*this);
    onDisk.Parse(current);
    if (current.empty()) onDisk.crlf_ = crlf_;
    for (const Change& change : changes_) onDisk.Apply(change);
    if (!ReplaceFile(fileName_, onDisk.Text())) return false;
    lines_ = std::move(onDisk.lines_);
    crlf_ = onDisk.crlf_;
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
