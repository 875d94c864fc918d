// The About text keeps within the host's 256-byte message whatever the GPU text: the host's
// sprintf gets no size, so the text is cut before it is formatted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "AE_EffectSuites.h"
#include "AeHost.h"
#include "Commands.h"
#include "engine.h"

namespace {

std::size_t g_formattedLength = 0;

// A host sprintf that writes whatever it is given (into a buffer big enough for the test).
extern "C" __attribute__((format(printf, 2, 3))) int measuringSprintf(A_char* buffer, const A_char* format,
                                                                      ...) {
    char scratch[4096];
    std::va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(scratch, sizeof scratch, format, args);
    va_end(args);
    g_formattedLength = static_cast<std::size_t>(written);
    std::memcpy(buffer, scratch, std::min<std::size_t>(g_formattedLength + 1, PF_MAX_EFFECT_MSG_LEN + 1));
    return written;
}

TEST(AboutText, cuts_a_long_gpu_name_to_fit_the_message) {
    aehost::Host host;
    PF_ANSICallbacksSuite1 ansi;
    const PF_ANSICallbacks& callbacks = aehost::ansiCallbacks();
    std::memcpy(&ansi, &callbacks, sizeof(ansi));
    ansi.sprintf = measuringSprintf;
    host.suites().add(kPFANSISuite, kPFANSISuiteVersion1, &ansi);

    auto& engine = qv::gpu::Engine::GetInstance();
    engine.adapterName = std::string(300, 'x') + " [Vulkan]";
    engine.initialized = true;  // only the name is read
    ASSERT_EQ(fringelux::ae::About(&host.inData(), &host.outData()), PF_Err_NONE);
    engine.initialized = false;

    EXPECT_EQ(g_formattedLength, static_cast<std::size_t>(PF_MAX_EFFECT_MSG_LEN));
    const std::string message = host.outData().return_msg;
    EXPECT_EQ(message.size(), static_cast<std::size_t>(PF_MAX_EFFECT_MSG_LEN));
    EXPECT_EQ(message.substr(message.size() - 10), std::string(10, 'x'));
}

}  // namespace
