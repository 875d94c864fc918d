// Stack capture with the system's backtrace, dynamic-symbol lookup and C++ demangling.
// Symbols come from the images' dynamic symbol tables only, so functions that are not
// exported show as "(unknown)" with their image's path. No line numbers.
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Stacktrace.h"

namespace PostHog::Stacktrace {
namespace {

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};

// The demangled name, or the raw one when it is not a mangled C++ name.
std::string demangled(const char* name) {
    int status = -1;
    std::unique_ptr<char, FreeDeleter> result(abi::__cxa_demangle(name, nullptr, nullptr, &status));
    if (status == 0 && result) {
        return result.get();
    }
    return name;
}

std::string hexAddress(const void* address) {
    char text[2 + 2 * sizeof(void*) + 1];
    std::snprintf(text, sizeof text, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
    return text;
}

// Fills `addresses` (maxFrames + skip entries) from the calling thread's stack; the count.
// Inlined so the first address stays inside the public capture function.
[[gnu::always_inline]] inline int fillAddresses(std::vector<void*>& addresses) {
    if (addresses.empty()) {
        return 0;
    }
    const int capacity = static_cast<int>(std::min<std::size_t>(addresses.size(), 0x7fffffff));
    return ::backtrace(addresses.data(), capacity);
}

std::vector<void*> addressArray(int maxFrames, int skip) {
    const long long total = static_cast<long long>(maxFrames) + skip;
    if (total < 0) {
        throw std::length_error("stack capture: maxFrames + skip is negative");
    }
    return std::vector<void*>(static_cast<std::size_t>(total), nullptr);
}

}  // namespace

namespace detail {

Frame resolveFrame(const void* address, const std::string& inAppHint) {
    Frame frame;
    Dl_info info{};
    if (::dladdr(address, &info) == 0) {
        frame.function = hexAddress(address);
        return frame;
    }
    frame.function = info.dli_sname != nullptr ? demangled(info.dli_sname) : std::string("(unknown)");
    if (info.dli_fname != nullptr) {
        frame.filename = info.dli_fname;
        const auto slash = frame.filename.rfind('/');
        if (slash != std::string::npos) {
            frame.module = frame.filename.substr(slash + 1);
        }
    }
    if (!inAppHint.empty()) {
        frame.in_app = frame.module.find(inAppHint) != std::string::npos ||
                       frame.function.find(inAppHint) != std::string::npos;
    }
    return frame;
}

}  // namespace detail

[[gnu::noinline]] std::vector<Frame> captureStructured(int maxFrames, int skip, const std::string& inAppHint) {
    std::vector<void*> addresses = addressArray(maxFrames, skip);
    skip = std::max(skip, 0);  // a negative skip would read before the array
    const int count = fillAddresses(addresses);
    std::vector<Frame> frames;
    if (count <= skip || maxFrames <= 0) {
        return frames;
    }
    const int end = std::min(count, maxFrames + skip);
    frames.reserve(static_cast<std::size_t>(end - skip));
    for (int i = skip; i < end; ++i) {
        frames.push_back(detail::resolveFrame(addresses[static_cast<std::size_t>(i)], inAppHint));
    }
    return frames;
}

[[gnu::noinline]] std::string capture(int maxFrames, int skip) {
    std::vector<void*> addresses = addressArray(maxFrames, skip);
    skip = std::max(skip, 0);  // a negative skip would read before the array
    const int count = fillAddresses(addresses);
    if (count <= skip) {
        return "(no stack trace available)";
    }
    std::unique_ptr<char*, FreeDeleter> symbols(::backtrace_symbols(addresses.data(), count));
    if (!symbols) {
        return "(failed to resolve symbols)";
    }
    std::string text;
    const int lines = std::min(maxFrames, count - skip);
    for (int i = 0; i < lines; ++i) {
        void* const address = addresses[static_cast<std::size_t>(skip + i)];
        std::string symbol;
        Dl_info info{};
        if (::dladdr(address, &info) != 0 && info.dli_sname != nullptr) {
            symbol = demangled(info.dli_sname);
            if (info.dli_saddr != nullptr) {
                const auto offset = reinterpret_cast<std::uintptr_t>(address) -
                                    reinterpret_cast<std::uintptr_t>(info.dli_saddr);
                symbol += " + " + std::to_string(offset);
            }
        } else {
            symbol = symbols.get()[skip + i];
        }
        text += "#" + std::to_string(i) + "  " + symbol + "\n";
    }
    return text;
}

}  // namespace PostHog::Stacktrace
