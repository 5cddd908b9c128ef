// The thread of a stream that watches its connection and tells the owner
// queue (COMM) about it: data arrived (at most one such notice waits) and
// connection gone. The body uses the stream, so the thread is joined for as
// long as it runs; the stream wakes every wait of the body before that.
#pragma once

#include "bus/MessageQueue.h"
#include "WorkerThread.h"

#include <cstdint>
#include <string>

class StreamEventThread {
public:
    StreamEventThread(std::string name, platform::WorkerThread::Body body);
    // Asks the body to end and joins it, however long it takes.
    ~StreamEventThread();
    StreamEventThread(const StreamEventThread&) = delete;
    StreamEventThread& operator=(const StreamEventThread&) = delete;

    // False when the system refused a thread.
    bool Start() { return thread_.Start(); }
    void Terminate() { thread_.RequestTerminate(); }
    bool WaitFor(int32_t ms) { return thread_.Join(ms); }

    // The notices; owner may be null (nobody listens).
    static void DataArrived(MessageQueue* owner);
    static void ConnectionDropped(MessageQueue* owner);

private:
    platform::WorkerThread thread_;
};
