#include "Zelftp.h"

#include "Process.h"
#include "RegularFile.h"
#include "SafeFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace {

// ftplib's option numbers.
constexpr int OptionConnectionMode = 1;
constexpr long ModePassive = 1;
constexpr int PwdBufferSize = 256;

// The library opens the local file by name. It is given the name of a
// descriptor we opened and checked, so it reads or writes that very file.
std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Has `transfer` write the local file `local` through the one writer of whole
// files; `transfer` gets the name to give the library.
template <typename Transfer>
bool DownloadInto(const std::string& local, Transfer transfer) {
    return platform::WriteFileReplacingWith(
        local, [&](int fd) { return transfer(DescriptorPath(fd).c_str()); }, true, platform::kDocumentFile);
}

}  // namespace

ZELFTPLibFunctions::ZELFTPLibFunctions() {
    // A server that drops the connection must fail the call, not end the
    // process on the next write.
    platform::IgnoreBrokenPipeSignal();
    library = platform::DynamicLibrary::Open(LibraryName);
    if (!library) return;
    const auto bind = [&](auto& entry, const char* name) {
        entry = library->Lookup<std::remove_reference_t<decltype(entry)>>(name);
    };
    bind(FtpConnect, "FtpConnect");
    bind(FtpOptions, "FtpOptions");
    bind(FtpQuit, "FtpQuit");
    bind(FtpLogin, "FtpLogin");
    bind(FtpChdir, "FtpChdir");
    bind(FtpPwd, "FtpPwd");
    bind(FtpGet, "FtpGet");
    bind(FtpPut, "FtpPut");
    bind(FtpSize, "FtpSize");
    bind(FtpDelete, "FtpDelete");
    bind(FtpRename, "FtpRename");
    bind(FtpMkdir, "FtpMkdir");
    bind(FtpRmdir, "FtpRmdir");
    bind(FtpDir, "FtpDir");
    debugLevel = static_cast<int*>(library->Symbol("ftplib_debug"));
}

const ZELFTPLibFunctions& ZELFTPLibFunctions::Instance() {
    static const ZELFTPLibFunctions instance;
    return instance;
}

// ---------------------------------------------------------------- a session

bool ZELFTP::Connect(const std::string& host) {
    std::lock_guard guard(lock_);
    Disconnect();
    host_ = host.substr(0, MaxHost - 1);
    if (library_.FtpConnect == nullptr || host_.empty()) return false;
    connected_ = library_.FtpConnect(host_.c_str(), &connection_) != 0;
    if (!connected_) {
        connection_ = nullptr;
        host_.clear();
        return false;
    }
    if (library_.FtpOptions != nullptr) library_.FtpOptions(OptionConnectionMode, ModePassive, connection_);
    return true;
}

void ZELFTP::Disconnect() {
    std::lock_guard guard(lock_);
    if (connection_ != nullptr && library_.FtpQuit != nullptr) library_.FtpQuit(connection_);
    connection_ = nullptr;
    host_.clear();
    loggedIn_ = connected_ = false;
}

bool ZELFTP::Login(const std::string& user, const std::string& password) {
    std::lock_guard guard(lock_);
    // Whoever turned the library's debug output on, it never echoes a password.
    if (library_.debugLevel != nullptr) *library_.debugLevel = 0;
    loggedIn_ = connection_ != nullptr && library_.FtpLogin != nullptr &&
                library_.FtpLogin(user.c_str(), password.c_str(), connection_) != 0;
    return loggedIn_;
}

void ZELFTP::SetMode(bool binary) {
    std::lock_guard guard(lock_);
    mode_ = binary ? Binary : Ascii;
}

char ZELFTP::TransferMode(int binary) const {
    if (binary < 0) return mode_ == Ascii ? Ascii : Binary;
    return binary != 0 ? Binary : Ascii;
}

bool ZELFTP::Chdir(const std::string& path) {
    std::lock_guard guard(lock_);
    return connection_ != nullptr && library_.FtpChdir != nullptr && library_.FtpChdir(path.c_str(), connection_) != 0;
}

std::string ZELFTP::Pwd() {
    std::lock_guard guard(lock_);
    char path[PwdBufferSize] = {};
    if (connection_ == nullptr || library_.FtpPwd == nullptr || library_.FtpPwd(path, sizeof path, connection_) == 0)
        return {};
    path[sizeof path - 1] = '\0';
    return path;
}

// The download goes to a temporary file beside `local` that replaces it once
// complete: a failed transfer leaves the old file, and a device, FIFO or
// folder under the name is refused, not opened (a FIFO would hold the script
// up for ever).
bool ZELFTP::Get(const std::string& local, const std::string& remote, int binary) {
    std::lock_guard guard(lock_);
    if (connection_ == nullptr || library_.FtpGet == nullptr) return false;
    return DownloadInto(local, [&](const char* into) {
        return library_.FtpGet(into, remote.c_str(), TransferMode(binary), connection_) != 0;
    });
}

// Only a regular file is sent: a FIFO would hold the script up, a device
// never ends.
bool ZELFTP::Put(const std::string& local, const std::string& remote, int binary) {
    std::lock_guard guard(lock_);
    if (connection_ == nullptr || library_.FtpPut == nullptr) return false;
    platform::FileRefusal refusal;
    const int fd = platform::OpenRegularFile(local, O_RDONLY, platform::kAnyFileSize, refusal);
    if (fd < 0) return false;
    const bool sent = library_.FtpPut(DescriptorPath(fd).c_str(), remote.c_str(), TransferMode(binary), connection_) != 0;
    ::close(fd);
    return sent;
}

int32_t ZELFTP::Size(const std::string& path) {
    std::lock_guard guard(lock_);
    unsigned int size = 0;
    if (connection_ == nullptr || library_.FtpSize == nullptr ||
        library_.FtpSize(path.c_str(), &size, TransferMode(-1), connection_) == 0)
        return -1;
    return int32_t(size);
}

bool ZELFTP::Delete(const std::string& path) {
    std::lock_guard guard(lock_);
    return connection_ != nullptr && library_.FtpDelete != nullptr &&
           library_.FtpDelete(path.c_str(), connection_) != 0;
}

bool ZELFTP::Rename(const std::string& from, const std::string& to) {
    std::lock_guard guard(lock_);
    return connection_ != nullptr && library_.FtpRename != nullptr &&
           library_.FtpRename(from.c_str(), to.c_str(), connection_) != 0;
}

bool ZELFTP::Mkdir(const std::string& path) {
    std::lock_guard guard(lock_);
    return connection_ != nullptr && library_.FtpMkdir != nullptr && library_.FtpMkdir(path.c_str(), connection_) != 0;
}

bool ZELFTP::Rmdir(const std::string& path) {
    std::lock_guard guard(lock_);
    return connection_ != nullptr && library_.FtpRmdir != nullptr && library_.FtpRmdir(path.c_str(), connection_) != 0;
}

// The listing is written as a download is.
bool ZELFTP::Dir(const std::string& local, const std::string& remote) {
    std::lock_guard guard(lock_);
    if (connection_ == nullptr || library_.FtpDir == nullptr) return false;
    return DownloadInto(local, [&](const char* into) {
        return library_.FtpDir(into, remote.empty() ? nullptr : remote.c_str(), connection_) != 0;
    });
}

// ---------------------------------------------------------------- the list

ZELFTPFactory& ZELFTPFactory::Instance() {
    static ZELFTPFactory instance;
    return instance;
}

int32_t ZELFTPFactory::Create(std::shared_ptr<ZELFTP>& session) {
    session = std::make_shared<ZELFTP>(ZELFTPLibFunctions::Instance());
    std::lock_guard guard(lock_);
    sessions_.push_back(session);
    return int32_t(sessions_.size()) - 1;
}

std::shared_ptr<ZELFTP> ZELFTPFactory::Get(int32_t handle) {
    std::lock_guard guard(lock_);
    if (handle < 0 || size_t(handle) >= sessions_.size()) return nullptr;
    return sessions_[size_t(handle)];
}

void ZELFTPFactory::Remove(int32_t handle) {
    std::shared_ptr<ZELFTP> session;
    {
        std::lock_guard guard(lock_);
        if (handle < 0 || size_t(handle) >= sessions_.size()) return;
        session = sessions_[size_t(handle)];
        sessions_.erase(sessions_.begin() + handle);
    }
    // Quit outside the list's lock: the server's answer may take a while.
    session->Disconnect();
}

void ZELFTPFactory::Remove(const std::shared_ptr<ZELFTP>& session) {
    {
        std::lock_guard guard(lock_);
        std::erase(sessions_, session);
    }
    session->Disconnect();
}

int32_t ZELFTPFactory::Count() {
    std::lock_guard guard(lock_);
    return int32_t(sessions_.size());
}
