#include "WorkerThread.h"

#include <pthread.h>

#include <system_error>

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
    try {
        thread_ = std::thread(&WorkerThread::Run, shared_);
    } catch (const std::system_error&) {
        return false;
    }
    started_ = true;
    return true;
}

void WorkerThread::Run(std::shared_ptr<Shared> shared) {
    ::pthread_setname_np(::pthread_self(), shared->name.c_str());
    try {
        shared->body(shared->terminate);
    } catch (...) {
        shared->failure = std::current_exception();
    }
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
    if (thread_.joinable()) thread_.join();
    return true;
}

void WorkerThread::Detach() {
    if (thread_.joinable()) thread_.detach();
}

std::exception_ptr WorkerThread::Failure() const {
    // The finished event orders the body's write before this read.
    return started_ && shared_->finished.Wait(0) ? shared_->failure : nullptr;
}

}  // namespace platform
