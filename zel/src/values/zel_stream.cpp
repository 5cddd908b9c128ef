/*
 * Every transfer and control call of the base refuses with -1; what derived streams share is the
 * name and the waker that dataarrived calls.
 */
#include "zel_stream.h"

#include <cstring>

ZELbasestream::ZELbasestream() { name_[0] = 0; }

ZELbasestream::~ZELbasestream() = default;

int32_t ZELbasestream::getch(int32_t*) { return -1; }
int32_t ZELbasestream::putch(int32_t) { return -1; }
int32_t ZELbasestream::read(void*, int32_t) { return -1; }
int32_t ZELbasestream::write(const void*, int32_t) { return -1; }
int32_t ZELbasestream::sendbreak() { return -1; }
int32_t ZELbasestream::flushin() { return -1; }
int32_t ZELbasestream::flushout() { return -1; }
int32_t ZELbasestream::available() { return -1; }
int32_t ZELbasestream::setlog(const char*) { return -1; }
int32_t ZELbasestream::control(int32_t, const ZELstring&) { return -1; }
int32_t ZELbasestream::setparam(const char*, const char*) { return -1; }
int32_t ZELbasestream::getparam(const char*, char*, int32_t) { return -1; }

void ZELbasestream::setdatawaker(std::function<void()> wake) {
    std::lock_guard guard(wakerLock_);
    waker_ = std::move(wake);
}

void ZELbasestream::dataarrived() {
    std::lock_guard guard(wakerLock_);
    // The lock is held during the call, so once setdatawaker returns the old waker is neither
    // running nor called again. A waker must not call setdatawaker on this stream: it would block
    // on this lock.
    if (waker_) waker_();
}

void ZELbasestream::setname(const char* name) {
    if (name == nullptr) name = "";
    std::strncpy(name_, name, NameSize - 1);
    // strncpy writes no NUL when the name has 255 characters or more; one of 300 keeps its first
    // 255.
    name_[NameSize - 1] = 0;
}
