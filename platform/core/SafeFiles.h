// Files and folders the programs create for the user: settings files, the
// bus's service file and the folders that hold them. A name in such a file
// decides what the programs load and run, so none of them may be writable by
// other users whatever the umask, and a failed write (a full disk, a kill)
// must never leave an empty or half-written file where a good one was.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace platform {

// Mode of a file the programs create: owner only.
constexpr mode_t kOwnerOnlyFile = 0600;
// Mode of a folder the programs create: no one but the owner writes in it.
constexpr mode_t kPrivateFolder = 0755;

// The fixed name of the temporary file that WriteFileReplacing writes beside
// `path`. Fixed, so that a leftover of a writer that was killed is taken over
// by the next write instead of piling up.
std::string TemporaryFileFor(const std::string& path);

// Writes `bytes` to the temporary file, checks every write and the flush to
// the disk, and only then renames it to `path`. A file that is replaced keeps
// its permissions; a new one gets `newMode`. With replace false an
// existing `path` is left alone and the answer is false with errno EEXIST.
// On any failure `path` is as it was, the temporary file is gone and errno
// tells why.
bool WriteFileReplacing(const std::string& path, const std::string& bytes, bool replace = true,
                        mode_t newMode = kOwnerOnlyFile);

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
