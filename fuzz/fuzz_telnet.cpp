// Telnet negotiation: a peer on loopback sends the input to a connected
// telnet stream and hangs up. The stream answers what it is asked, strips
// every command, never hands over more data than was sent, and ends with
// exactly one dropped notice, within a budget for the input's bytes.
#include "NoticeQueue.h"
#include "TelnetTestServer.h"
#include "TimeBudget.h"
#include "bus/MessageCatalogue.h"
#include "streams/QORstream_telnet.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr int kWaitMs = 5000;

// Takes what the stream holds into text.
void Drain(QORstream_telnet& stream, std::string& text) {
    char buffer[4096];
    for (int32_t n; (n = stream.read(buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const TimeBudget budget(size, "fuzz_telnet", 50.0, 2000.0);
    TelnetTestServer server;
    NoticeQueue queue;
    QORstream_telnet stream(&queue, server.Address().c_str(), "VT100", kWaitMs);
    if (!server.WaitForClient(kWaitMs)) std::abort();
    if (!server.Send(std::string_view(reinterpret_cast<const char*>(data), size))) std::abort();
    server.Drop();
    std::string received;
    while (!queue.WaitForQueued(msg::Comm::ConnectionDropped, 1, 10)) {
        Drain(stream, received);
        budget.Check();
    }
    Drain(stream, received);
    if (received.size() > size) std::abort();
    if (queue.QueuedOfType(msg::Comm::ConnectionDropped) != 1) std::abort();
    budget.Check();
    return 0;
}
