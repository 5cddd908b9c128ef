#include "hosts/thread_qorauto.h"

#include "bus/MessageCatalogue.h"
#include "bus/MessageQueue.h"

thread_qorauto::thread_qorauto(platform::Event& startEvent, MessageQueue& autoQueue)
    : start_(startEvent),
      auto_(autoQueue),
      thread_("qorauto", [this](const std::atomic<bool>& terminate) { Execute(terminate); }) {}

thread_qorauto::~thread_qorauto() {
    thread_.RequestTerminate();
    if (!thread_.Join(platform::WorkerThread::kDestructorJoinMs)) thread_.Detach();
}

bool thread_qorauto::Stopping(const std::atomic<bool>& terminate) const {
    return terminate || auto_.Terminated();
}

// Any failure ends the thread: automation requests then stay in AUTO.
void thread_qorauto::Execute(const std::atomic<bool>& terminate) {
    while (!Stopping(terminate) && !start_.Wait(kStartPollMs)) {
    }
    while (!Stopping(terminate)) {
        if (auto_.Wait(kWaitSliceMs)) ForwardNext();
    }
}

void thread_qorauto::ForwardNext() {
    section_.Lock();
    ZELmessage* request = nullptr;
    if (!auto_.Pop(request)) {
        section_.Unlock();
        return;
    }
    // Releases the section once the request is posted; a request that could
    // not be posted is still ours and goes back to the pool.
    auto_.SendAndWaitReleasing(request, msg::MainQueue, section_);
    auto_.ReleaseMessage(request);
}
