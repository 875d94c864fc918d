#pragma once
// The one serialisation every telemetry message uses: compact (no spaces or line breaks),
// members in ascending byte order of their keys (the JSON library's default object type),
// non-ASCII text as raw UTF-8, and strict UTF-8 checking: a string that is not valid UTF-8
// throws nlohmann::json::type_error.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace PostHog {

inline std::string serializeMessage(const nlohmann::json& message) {
    return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

// Writes a message in that same serialisation piece by piece, without building its JSON value
// first: the caller writes the punctuation and the members in ascending byte order of their
// keys, and the writer the texts and values exactly as `serializeMessage` would (the same
// serializer, the same settings, the same exception for a text that is not valid UTF-8).
class CompactJsonWriter {
public:
    explicit CompactJsonWriter(std::string& out) : out_(out) {}
    void raw(std::string_view text) { out_.append(text); }
    void text(std::string_view value) {
        if (isVerbatim(value)) {
            out_.push_back('"');
            out_.append(value);
            out_.push_back('"');
            return;
        }
        serializer().dump(nlohmann::json(std::string(value)), false, false, 0);
    }
    void value(const nlohmann::json& value) {
        if (value.is_string()) {
            text(value.get_ref<const std::string&>());
            return;
        }
        serializer().dump(value, false, false, 0);
    }
    // ,"key": (the comma unless it is the first member of its object)
    void key(std::string_view name, bool first) {
        if (!first) {
            out_.push_back(',');
        }
        text(name);
        out_.push_back(':');
    }

private:
    using Serializer = nlohmann::detail::serializer<nlohmann::json>;

    // Printable ASCII other than the quote and the backslash is written as it is by the
    // serializer too (and is valid UTF-8): no need to run it through the escaping.
    static bool isVerbatim(std::string_view value) {
        bool verbatim = true;
        for (const char c : value) {
            const auto b = static_cast<unsigned char>(c);
            verbatim &= b >= 0x20 && b <= 0x7F && b != '"' && b != '\\';
        }
        return verbatim;
    }
    Serializer& serializer() {
        if (!serializer_) {
            serializer_.emplace(nlohmann::detail::output_adapter<char>(out_), ' ',
                                nlohmann::json::error_handler_t::strict);
        }
        return *serializer_;
    }

    std::string& out_;
    std::optional<Serializer> serializer_;
};

// The longest prefix of `text` of at most `maxBytes` bytes that does not end inside a UTF-8
// multi-byte sequence (bytes before the cut are kept as they are, valid or not).
std::string truncateUtf8(const std::string& text, std::size_t maxBytes);

}  // namespace PostHog
