/*
 * Runs a stream's body on a worker thread and posts that stream's notices to the owner queue.
 */
#include "streams/StreamEventThread.h"

#include "bus/MessageCatalogue.h"

StreamEventThread::StreamEventThread(std::string name, platform::WorkerThread::Body body)
    : thread_(std::move(name), std::move(body)) {}

StreamEventThread::~StreamEventThread() {
    thread_.RequestTerminate();
    // The request comes first: a body that was never asked to end could keep this loop going.
    while (!thread_.Join(1000)) {
    }
}

void StreamEventThread::DataArrived(MessageQueue* owner) {
    if (owner != nullptr) owner->PostNew(msg::Comm::DataArrived, false);
}

void StreamEventThread::ConnectionDropped(MessageQueue* owner) {
    if (owner != nullptr) owner->PostNew(msg::Comm::ConnectionDropped, true);
}
