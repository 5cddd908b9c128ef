// WAITREPLY waits until the reply to the script's last SEND is complete,
// which the communications program reports unasked (MAIN 116, with the
// SEND's identity). The report may come before the script asks, between
// the SEND's completion and the WAITREPLY: kept, it answers that WAITREPLY
// at once instead of leaving it to wait for a reply that has been.
#pragma once

#include <cstdint>
#include <optional>

class SendReplyWatch {
public:
    struct Report {
        int32_t result = 0;
        int32_t error = 0;
    };

    // A SEND of the script has gone to the communications program.
    void Sent(int32_t identity) {
        identity_ = identity;
        report_.reset();
    }
    // The identity a WAITREPLY waits for: the last SEND's, or 0 (any
    // report) when the run has sent nothing.
    int32_t Identity() const { return identity_; }
    // A report that no WAITREPLY waited for: kept when it is the reply to
    // the last SEND.
    void Reported(int32_t identity, int32_t result, int32_t error) {
        if (identity_ != 0 && identity == identity_) report_ = Report{result, error};
    }
    // The kept report, taken (each answers one WAITREPLY).
    std::optional<Report> Take() {
        std::optional<Report> taken = report_;
        report_.reset();
        return taken;
    }
    // A new run starts with no SEND.
    void Forget() {
        identity_ = 0;
        report_.reset();
    }

private:
    int32_t identity_ = 0;
    std::optional<Report> report_;
};
