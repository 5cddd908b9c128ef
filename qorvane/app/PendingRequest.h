// A request handed to the communications program that waits for its
// completion: the completion's message number and the identity the request
// was stamped with. Identity 0 means nothing was forwarded (WAITREPLY), so
// any completion of the number answers it.
#pragma once

#include "app/RequestIdentity.h"

#include <cstdint>

class MessageController;

class PendingRequest {
public:
    void Await(int32_t completion, int32_t identity) {
        completion_ = completion;
        identity_ = identity;
    }
    void Clear() { Await(0, 0); }

    bool Waiting() const { return completion_ != 0; }
    int32_t Completion() const { return completion_; }
    int32_t Identity() const { return identity_; }
    // The completion carries the number waited for (of this or an earlier,
    // given-up request).
    bool AwaitsNumber(int32_t type) const { return completion_ != 0 && type == completion_; }
    // The completion is this request's own answer.
    bool AnsweredBy(int32_t type, int32_t identity) const {
        return AwaitsNumber(type) && (identity_ == 0 || identity == identity_);
    }

    // Nobody waits for it any more: it is given up at the communications
    // program (msg::CancelCommsRequest) and its late completion answers
    // nothing. True when a request was waiting.
    bool GiveUp(MessageController& bus);

private:
    int32_t completion_ = 0;
    int32_t identity_ = 0;
};
