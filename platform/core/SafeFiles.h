// Files and folders the programs create for the user: settings files, the
// bus's service file, histories, the events file, logs and the folders that
// hold them. A name in such a file decides what the programs load and run, so
// none of them may be writable by other users whatever the umask, and a
// failed write (a full disk, a kill) must never leave an empty or
// half-written file where a good one was.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// Mode of a file the programs create: owner only.
constexpr mode_t kOwnerOnlyFile = 0600;
// Mode of a new document the user names (a script saved from an editor):
// the umask decides who else may read it.
constexpr mode_t kDocumentFile = 0666;
// Mode of a folder the programs create: no one but the owner writes in it.
constexpr mode_t kPrivateFolder = 0755;

// The fixed name of the temporary file that WriteFileReplacing writes beside
// `path`. Fixed, so that a leftover of a writer that was killed is taken over
// by the next write instead of piling up.
std::string TemporaryFileFor(const std::string& path);

// The errno of a write refused because the name is a device, a FIFO or a
// socket (a folder is refused with EISDIR).
constexpr int kNotRegularFileError = ENOTSUP;

// The reason of a failed WriteFileReplacing for a message: strerror, but
// "Not a regular file" for kNotRegularFileError.
std::string WriteErrorText(int error);

// The one writer of whole files. Writes `bytes` to the temporary file beside
// the target, checks every write and the flush to the disk, renames it to the
// target and flushes the folder. Only a regular file is ever replaced: a
// link is followed, and then the file it points to is the target, only when
// that is a regular file; a folder, device, FIFO or socket is refused and
// left alone. A file that is replaced keeps its permissions; a new one gets
// `newMode` less the umask. With replace false an existing `path` is left alone and the
// answer is false with errno EEXIST. On any failure the target is as it was,
// the temporary file is gone and errno tells why.
bool WriteFileReplacing(const std::string& path, const std::string& bytes, bool replace = true,
                        mode_t newMode = kOwnerOnlyFile);

// WriteFileReplacing for contents too large to hold at once: `writeContents`
// writes them to the descriptor of the temporary file (false with errno when
// it cannot), and the rest is as above.
bool WriteFileReplacingWith(const std::string& path, const std::function<bool(int fd)>& writeContents,
                            bool replace = true, mode_t newMode = kOwnerOnlyFile);

// Copies the rest of the open file `source` to `target` through
// WriteFileReplacingWith (`replace` and `newMode` as there), a block at a
// time. False with errno set, the target as it was.
bool CopyIntoFile(int source, const std::string& target, bool replace, mode_t newMode);

// Writes all `count` bytes to `fd`, again after an interruption. False with
// errno when a write fails (ENOSPC for one that writes nothing).
bool WriteAllBytes(int fd, const void* bytes, size_t count);

// Removes what a writer killed during a save left of `path`: its temporary
// file. Only for a file no other process saves at the same time (that save
// would lose its temporary file).
void RemoveLeftoverTemporary(const std::string& path);

// Opens a log or other file that is written in place (`mode` as for fopen,
// "a" or "w"); a new one is created owner-only whatever the umask. Null with
// errno set.
std::FILE* OpenOwnerOnly(const std::string& path, const char* mode);

// Copies `source` to a `target` that does not exist yet, through
// WriteFileReplacing (never over an existing file). The copy gets `mode`, or
// without one the source's permissions less anyone's but the owner's write.
// False with errno set.
bool CopyFileSafely(const std::string& source, const std::string& target, std::optional<mode_t> mode = {});

// Makes the folder and its missing parents, each new one with kPrivateFolder
// (a umask of 000 leaves them writable by their owner only). True when the
// folder exists afterwards.
bool MakeFolders(const std::string& path);

}  // namespace platform
