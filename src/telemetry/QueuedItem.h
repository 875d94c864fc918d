#pragma once
// One outgoing item of the client as the sender handles it: a ready request (type 0: `url`,
// `headers` and `body` set) or a log record waiting to be exported (type 1: `logRecord` set).
// A plain value, copied and moved member by member.
//
// A ready request may carry a completion, which the sender calls exactly once it is done with
// the item: true when the service answered with a success status (2xx), false when the
// transfer failed, was answered otherwise, or was cut off or dropped at shutdown.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "LogModel.h"

namespace PostHog {

struct QueuedItem {
    static constexpr std::int32_t kReadyRequest = 0;
    static constexpr std::int32_t kLogRecord = 1;

    std::int32_t type = kReadyRequest;
    std::string url;
    std::map<std::string, std::string> headers;
    std::string body;
    LogRecord logRecord;
    std::function<void(bool delivered)> completion;
};

}  // namespace PostHog
