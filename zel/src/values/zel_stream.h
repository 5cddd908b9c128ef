// ZELbasestream: the byte stream that scripts open to network elements. The
// application's telnet and serial streams derive from it; the engine never
// creates one itself but asks its host's stream factory. Every base operation
// answers -1 (not available).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

class ZELstring;

class ZELbasestream {
public:
    static constexpr int32_t NameSize = 256;

    ZELbasestream();
    virtual ~ZELbasestream() = 0;

    virtual int32_t getstatus() { return status_; }
    virtual int32_t setstatus(int32_t status) { return status_ = status; }
    // 1 with a byte in *out, 0 when no byte is waiting, below 0 on error.
    virtual int32_t getch(int32_t* out);
    // The count sent (1), below 0 on error.
    virtual int32_t putch(int32_t byte);
    virtual int32_t read(void* buffer, int32_t max);
    virtual int32_t write(const void* bytes, int32_t n);
    virtual int32_t sendbreak();
    virtual int32_t flushin();
    virtual int32_t flushout();
    virtual int32_t available();
    virtual int32_t setlog(const char* logFileName);
    // The argument is the script's data text as it stands (a window-size
    // report takes rows and columns from its first two characters).
    virtual int32_t control(int32_t code, const ZELstring& argument);
    virtual int32_t setparam(const char* name, const char* value);
    virtual int32_t getparam(const char* name, char* buffer, int32_t size);

    const char* name() const { return name_; }

    // The script stream that reads this stream is told through `wake` when
    // bytes arrive, so that its waits need not poll; empty to stop.
    void setdatawaker(std::function<void()> wake);
    // True for a stream that calls dataarrived whenever received bytes
    // become available: waits on it block until woken instead of looking
    // again every few milliseconds.
    virtual bool tellsarrivals() const { return false; }

protected:
    // Derived streams call it whenever received bytes have become available.
    void dataarrived();

    // Sets the name text reported as the source of the stream's messages.
    void setname(const char* name);

private:
    char name_[NameSize];
    int32_t status_ = -1;
    std::mutex wakerLock_;
    std::function<void()> waker_;
};
