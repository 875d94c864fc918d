#include "MessageBuilder.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <locale>

#include "ThreadEnd.h"

namespace logger::detail {
namespace {

// A statement's text kept for reuse is cleared without giving its memory back, up to this size.
constexpr std::size_t kKeptCapacity = 4096;

// The calling thread's builder. The slot is trivially destructible, so a statement made while
// the thread's storage is torn down finds it marked gone (and builds in a builder of its own)
// instead of touching a destroyed object.
struct ThreadBuilderSlot {
    MessageBuilder* builder;
    bool busy;
    bool gone;
};
thread_local ThreadBuilderSlot t_slot{};

// Frees a thread's builder when the thread ends, or when the module ends first (then possibly
// on another thread, whose own slot is left alone).
void end_thread_builder(void* value) {
    auto* builder = static_cast<MessageBuilder*>(value);
    ThreadBuilderSlot& slot = t_slot;
    if (slot.builder == builder) {
        slot.builder = nullptr;
        slot.gone = true;
    }
    delete builder;
}

}  // namespace

bool append_short_decimal(std::string& out, double value) {
    // A value whose product with 10^k (k decimals) is a whole number below 10^6 reads as that
    // number with k decimals: the product's rounding error is far below half a unit of the
    // sixth digit, so "%.6g" rounds to exactly those digits. Below 10^-4 it switches to an
    // exponent, and values with more digits are left to the general conversion.
    static constexpr double kScales[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    static constexpr std::uint32_t kDivisors[] = {1,      10,      100,      1000,      10000,
                                                  100000, 1000000, 10000000, 100000000, 1000000000};
    constexpr double kLimit = 1e6;
    const bool negative = std::signbit(value);
    const double magnitude = negative ? -value : value;
    if (!(magnitude < kLimit)) {
        return false;  // also infinities and NaN
    }
    if (magnitude == 0.0) {
        out.append(negative ? "-0" : "0");
        return true;
    }
    if (magnitude < 1e-4) {
        return false;
    }
    for (std::size_t k = 0; k < std::size(kScales); ++k) {
        const double scaled = magnitude * kScales[k];
        if (scaled >= kLimit) {
            return false;
        }
        const auto digits = static_cast<std::uint32_t>(scaled);  // exact when `scaled` is whole
        if (static_cast<double>(digits) != scaled) {
            continue;
        }
        char text[24];
        char* end = text;
        if (negative) {
            *end++ = '-';
        }
        end = std::to_chars(end, text + sizeof text, digits / kDivisors[k]).ptr;
        std::uint32_t fraction = digits % kDivisors[k];
        if (fraction != 0) {
            std::size_t places = k;
            while (fraction % 10 == 0) {
                fraction /= 10;
                --places;
            }
            *end++ = '.';
            for (std::size_t i = places; i-- > 0;) {
                end[i] = static_cast<char>('0' + fraction % 10);
                fraction /= 10;
            }
            end += places;
        }
        out.append(text, end);
        return true;
    }
    return false;
}

MessageBuilder::MessageBuilder() : classic_locale(stream.getloc() == std::locale::classic()) {}

void MessageBuilder::take_stream_text() {
    static const std::string empty;
    text.append(stream.view());
    stream.str(empty);  // keeps the buffer and the formatting
}

void MessageBuilder::reset() {
    static const std::string empty;
    if (text.capacity() > kKeptCapacity) {
        std::string().swap(text);  // gives a long statement's memory back
    } else {
        text.clear();
    }
    if (!stream_used) {
        return;
    }
    stream_used = false;
    stream.str(empty);
    stream.clear();
    stream.flags(std::ios_base::skipws | std::ios_base::dec);
    stream.precision(6);
    stream.width(0);
    stream.fill(' ');
}

MessageBuilder* acquire_thread_builder() {
    ThreadBuilderSlot& slot = t_slot;
    if (slot.busy || slot.gone) {
        return nullptr;
    }
    if (slot.builder == nullptr) {
        auto* builder = new MessageBuilder;
        // Not a thread_local object with a destructor: that would keep a host's unload from
        // unloading the module (ThreadEnd.h).
        if (!at_thread_end(&end_thread_builder, builder)) {
            delete builder;
            return nullptr;
        }
        slot.builder = builder;
    }
    slot.busy = true;
    return slot.builder;
}

void release_thread_builder(MessageBuilder* builder) {
    builder->reset();
    t_slot.busy = false;
}

}  // namespace logger::detail
