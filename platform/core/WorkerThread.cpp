/*
 * Runs a caller's function on one POSIX thread and lets the owner ask it to stop, wait for it or
 * let it go. The body, flag, event and stored exception sit in a block that owner and thread each
 * hold by shared pointer, so it lives until the last one drops it.
 */
#include "WorkerThread.h"

#include <pthread.h>

#include <memory>

namespace platform {

WorkerThread::WorkerThread(std::string name, Body body)
    : name_(name.substr(0, kMaxNameLength)), shared_(std::make_shared<Shared>()) {
    shared_->body = std::move(body);
    shared_->name = name_;
}

WorkerThread::~WorkerThread() {
    RequestTerminate();
    if (!Join(kDestructorJoinMs)) Detach();
}

bool WorkerThread::Start() {
    if (started_) return false;
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) return false;
    // The thread gets its own reference to the block through the void pointer. Entry frees it, or
    // the branch below does when no thread was created.
    auto* handedOver = new std::shared_ptr<Shared>(shared_);
    const bool created = ::pthread_attr_setstacksize(&attributes, kStackBytes) == 0 &&
                         ::pthread_create(&thread_, &attributes, &WorkerThread::Entry, handedOver) == 0;
    ::pthread_attr_destroy(&attributes);
    if (!created) {
        delete handedOver;
        return false;
    }
    started_ = joinable_ = true;
    return true;
}

void* WorkerThread::Entry(void* shared) {
    const std::unique_ptr<std::shared_ptr<Shared>> own(static_cast<std::shared_ptr<Shared>*>(shared));
    Run(*own);
    return nullptr;
}

void WorkerThread::Run(std::shared_ptr<Shared> shared) {
    ::pthread_setname_np(::pthread_self(), shared->name.c_str());
    try {
        shared->body(shared->terminate);
    } catch (...) {
        shared->failure = std::current_exception();
    }
    // Set last, after a caught exception is stored, because Join and Failure take this event as
    // the end of the body.
    shared->finished.Set();
}

void WorkerThread::RequestTerminate() {
    shared_->terminate.store(true);
}

bool WorkerThread::TerminateRequested() const {
    return shared_->terminate.load();
}

bool WorkerThread::Join(int32_t timeoutMs) {
    if (!started_) return true;
    if (!shared_->finished.Wait(timeoutMs)) return false;
    // A later Join sees joinable_ false and skips this, since a thread may be joined only once.
    if (joinable_) ::pthread_join(thread_, nullptr);
    joinable_ = false;
    return true;
}

void WorkerThread::Detach() {
    if (joinable_) ::pthread_detach(thread_);
    joinable_ = false;
}

std::exception_ptr WorkerThread::Failure() const {
    // The finished event orders the body's write before this read.
    return started_ && shared_->finished.Wait(0) ? shared_->failure : nullptr;
}

}  // namespace platform
