#include "MessageBuilder.h"

#include <locale>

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

struct ThreadBuilderOwner {
    ThreadBuilderOwner() = default;
    ThreadBuilderOwner(const ThreadBuilderOwner&) = delete;
    ThreadBuilderOwner& operator=(const ThreadBuilderOwner&) = delete;
    ~ThreadBuilderOwner() {
        delete t_slot.builder;
        t_slot.builder = nullptr;
        t_slot.gone = true;
    }
};

}  // namespace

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
        thread_local ThreadBuilderOwner owner;  // frees the builder when the thread ends
        slot.builder = new MessageBuilder;
    }
    slot.busy = true;
    return slot.builder;
}

void release_thread_builder(MessageBuilder* builder) {
    builder->reset();
    t_slot.busy = false;
}

}  // namespace logger::detail
