// FTP sessions for the FTP keywords, over the ftplib client library loaded by
// name at run time (Debian's libftp4). ZELFTPLibFunctions is the one binding
// of the process; ZELFTPFactory the process-wide list of sessions, whose
// positions (from 0) are the scripts' handles. Removing a session moves every
// later one down a place; the list holds sessions by pointer, so moving them
// never touches their connections.
//
// Sessions outlive script runs and are shared by every engine of the
// process: the list has a lock, and each session one that a call holds for
// its whole exchange with the server.
#pragma once

#include "DynamicLibrary.h"
#include "Zelcomon_string.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct ZELFTPLibFunctions {
    // The library's connection handle.
    using Connection = void*;

    static constexpr const char* LibraryName = "libftp.so.4";

    // The process's binding, made on first use; its entries are null when
    // the library is missing.
    static const ZELFTPLibFunctions& Instance();

    std::unique_ptr<platform::DynamicLibrary> library;
    int (*FtpConnect)(const char* host, Connection* connection) = nullptr;
    int (*FtpOptions)(int option, long value, Connection connection) = nullptr;
    void (*FtpQuit)(Connection connection) = nullptr;
    int (*FtpLogin)(const char* user, const char* password, Connection connection) = nullptr;
    int (*FtpChdir)(const char* path, Connection connection) = nullptr;
    int (*FtpPwd)(char* path, int max, Connection connection) = nullptr;
    int (*FtpGet)(const char* local, const char* remote, char mode, Connection connection) = nullptr;
    int (*FtpPut)(const char* local, const char* remote, char mode, Connection connection) = nullptr;
    int (*FtpSize)(const char* path, unsigned int* size, char mode, Connection connection) = nullptr;
    int (*FtpDelete)(const char* path, Connection connection) = nullptr;
    int (*FtpRename)(const char* from, const char* to, Connection connection) = nullptr;
    int (*FtpMkdir)(const char* path, Connection connection) = nullptr;
    int (*FtpRmdir)(const char* path, Connection connection) = nullptr;
    int (*FtpDir)(const char* output, const char* path, Connection connection) = nullptr;
    // The library's debug level: above 0 it writes the commands it sends,
    // the password among them, to the standard error stream.
    int* debugLevel = nullptr;

private:
    ZELFTPLibFunctions();
};

class ZELFTP {
public:
    static constexpr char Ascii = 'A';
    static constexpr char Binary = 'I';
    static constexpr int32_t MaxHost = 256;

    explicit ZELFTP(const ZELFTPLibFunctions& library) : library_(library) {}
    ~ZELFTP() { Disconnect(); }
    ZELFTP(const ZELFTP&) = delete;
    ZELFTP& operator=(const ZELFTP&) = delete;

    // Connects to "host" or "host:port" in passive mode.
    bool Connect(const std::string& host);
    void Disconnect();
    bool Login(const std::string& user, const std::string& password);
    void SetMode(bool binary);
    char Mode() const { return mode_; }
    bool Chdir(const std::string& path);
    std::string Pwd();
    // Without a mode the session's decides: ASCII only when set so.
    bool Get(const std::string& local, const std::string& remote, int binary = -1);
    bool Put(const std::string& local, const std::string& remote, int binary = -1);
    // The size, or -1.
    int32_t Size(const std::string& path);
    bool Delete(const std::string& path);
    bool Rename(const std::string& from, const std::string& to);
    bool Mkdir(const std::string& path);
    bool Rmdir(const std::string& path);
    // The listing of the remote path into the local file.
    bool Dir(const std::string& local, const std::string& remote);
    bool Connected() const { return connected_; }
    bool LoggedIn() const { return loggedIn_; }

private:
    char TransferMode(int binary) const;

    const ZELFTPLibFunctions& library_;
    std::recursive_mutex lock_;
    ZELFTPLibFunctions::Connection connection_ = nullptr;
    char mode_ = 0;
    std::string host_;
    bool loggedIn_ = false;
    bool connected_ = false;
};

class ZELFTPFactory {
public:
    static ZELFTPFactory& Instance();

    // Appends a new session; its handle is the new last position.
    int32_t Create(std::shared_ptr<ZELFTP>& session);
    // The session of a handle, or null for a handle outside the list.
    std::shared_ptr<ZELFTP> Get(int32_t handle);
    // Disconnects and removes the session; nothing for a handle outside.
    void Remove(int32_t handle);
    // Removes that session wherever it now stands.
    void Remove(const std::shared_ptr<ZELFTP>& session);
    int32_t Count();

private:
    ZELFTPFactory() = default;

    std::mutex lock_;
    std::vector<std::shared_ptr<ZELFTP>> sessions_;
};
