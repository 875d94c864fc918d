#pragma once
// The one serialisation every telemetry message uses: compact (no spaces or line breaks),
// members in ascending byte order of their keys (the JSON library's default object type),
// non-ASCII text as raw UTF-8, and strict UTF-8 checking: a string that is not valid UTF-8
// throws nlohmann::json::type_error.
#include <string>

#include <nlohmann/json.hpp>

namespace PostHog {

inline std::string serializeMessage(const nlohmann::json& message) {
    return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

// The longest prefix of `text` of at most `maxBytes` bytes that does not end inside a UTF-8
// multi-byte sequence (bytes before the cut are kept as they are, valid or not).
std::string truncateUtf8(const std::string& text, std::size_t maxBytes);

}  // namespace PostHog
