#pragma once
// The text of one log statement, built from its streamed values.
//
// Contract: `append(builder, value)` adds the value's text exactly as a standard output text
// stream with default formatting prints it (decimal numbers, "%g" with six significant digits
// for floating-point values, strings as they are, a null C string prints nothing and stops the
// statement's further output). Strings, characters, integers and floating-point values are
// written straight into `text` while the stream's formatting is the default one and its locale
// the classic one; every other value, and every value after a manipulator changed the
// formatting, goes through `stream`, which keeps that formatting for the rest of the statement.
// Each thread has one builder that its statements reuse (`acquire_thread_builder`), so a
// statement allocates nothing once the thread's buffers have grown.
#include <charconv>
#include <ios>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace logger::detail {

struct MessageBuilder {
    MessageBuilder();

    std::string text;
    std::ostringstream stream;
    bool classic_locale;
    bool stream_used = false;  // a value or a manipulator went through the stream

    // Formatting of a fresh stream: the fast paths apply only while the stream still has it.
    // Only a value or manipulator that went through the stream can have changed it.
    bool plain() const {
        return !stream_used || (stream.flags() == (std::ios_base::skipws | std::ios_base::dec) &&
                                stream.width() == 0 && stream.good());
    }
    // Moves what the stream printed to the end of `text`; its formatting stays.
    void take_stream_text();
    // Empties the builder for the next statement and gives the stream its default formatting.
    void reset();
};

// Appends `value` as "%.6g" prints it when that text is a plain decimal of at most six
// significant digits (12.5, 0.25, 1920, -0.001); false, nothing appended, for every other value.
bool append_short_decimal(std::string& out, double value);

// The calling thread's builder, empty, or null while it is in use (a value whose formatting
// logs) or after the thread's storage was torn down.
MessageBuilder* acquire_thread_builder();
void release_thread_builder(MessageBuilder* builder);

template <typename T>
inline constexpr bool kIsCharacter =
    std::is_same_v<T, char> || std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char>;

template <typename T>
void append(MessageBuilder& b, const T& value) {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>) {
        if (b.plain()) {
            b.text.append(value);
            return;
        }
    } else if constexpr (std::is_array_v<U> && kIsCharacter<std::remove_cv_t<std::remove_extent_t<U>>>) {
        if (b.plain() && std::is_same_v<std::remove_cv_t<std::remove_extent_t<U>>, char>) {
            b.text.append(static_cast<const char*>(value));  // printed up to its first NUL
            return;
        }
    } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
        if (b.plain() && value != nullptr) {
            b.text.append(value);
            return;
        }
    } else if constexpr (kIsCharacter<U>) {
        if (b.plain()) {
            b.text.push_back(static_cast<char>(value));
            return;
        }
    } else if constexpr (std::is_same_v<U, bool>) {
        if (b.plain() && b.classic_locale) {
            b.text.push_back(value ? '1' : '0');
            return;
        }
    } else if constexpr (std::is_integral_v<U>) {
        if (b.plain() && b.classic_locale) {
            char digits[40];
            const auto result = std::to_chars(digits, digits + sizeof digits, value);
            b.text.append(digits, result.ptr);
            return;
        }
    } else if constexpr (std::is_floating_point_v<U>) {
        if (b.plain() && b.classic_locale && (!b.stream_used || b.stream.precision() == 6)) {
            // Specified as the printf conversion the stream itself uses ("%.6g").
            using Wide = std::conditional_t<std::is_same_v<U, long double>, long double, double>;
            if constexpr (!std::is_same_v<U, long double>) {
                if (append_short_decimal(b.text, static_cast<double>(value))) {
                    return;
                }
            }
            char digits[64];
            const auto result = std::to_chars(digits, digits + sizeof digits, static_cast<Wide>(value),
                                              std::chars_format::general, 6);
            if (result.ec == std::errc()) {
                b.text.append(digits, result.ptr);
                return;
            }
        }
    }
    b.stream_used = true;
    b.stream << value;
    b.take_stream_text();
}

}  // namespace logger::detail
