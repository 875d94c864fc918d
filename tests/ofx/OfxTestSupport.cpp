/*
 * Each test gets a host with the bundle loaded and analytics sent to its own loopback server. A
 * test then starts the plug-in, makes instances, and checks the results through the log text and
 * the events parsed from the server's requests.
 */
#include "OfxTestSupport.h"

#include <cstdlib>

#include "HostOutput.h"
#include "Logger.h"
#include "TempDir.h"
#include "TestAnalyticsDestination.h"

namespace ofxtest {

void OfxHostTest::SetUp() {
    // Set before the bundle loads, so no plug-in code can run with another destination.
    testsupport::pointAnalyticsAt("phc_ofx_test_key", server_.baseUrl());
    std::string error;
    ASSERT_TRUE(host_.loadBundle(FRINGELUX_OFX_TEST_BUNDLE_DIR, error)) << error;
}

void OfxHostTest::startPlugin(const std::string& context) {
    ASSERT_EQ(host_.load(), kOfxStatOK);
    ASSERT_EQ(host_.describe(), kOfxStatOK);
    ASSERT_EQ(host_.describeInContext(context), kOfxStatOK);
}

ofxhost::Effect& OfxHostTest::newInstance(const std::string& context) {
    OfxStatus status = kOfxStatFailed;
    ofxhost::Effect* instance = host_.createInstance(context, &status);
    EXPECT_EQ(status, kOfxStatOK);
    // EXPECT_EQ doesn't stop the test, and a reference can't be null, so a refused instance has to
    // leave by an exception.
    if (instance == nullptr) {
        throw std::runtime_error("instance refused");
    }
    return *instance;
}

std::filesystem::path OfxHostTest::logFile() {
    // The per-user base folder as the plug-in's logger finds it (XDG_DATA_HOME, APPDATA, ...).
    return logger::detail::roaming_base() / "Quorvane" / "com.qov.fringelux_Resolve.log";
}

std::string OfxHostTest::logText() {
    return testsupport::readFile(logFile());
}

std::size_t OfxHostTest::count(const std::string& text, const std::string& what) {
    return testsupport::occurrences(text, what);
}

std::vector<nlohmann::json> OfxHostTest::events(const std::string& event) const {
    std::vector<nlohmann::json> found;
    for (const auto& request : server_.requests()) {
        // With exceptions off, a body that isn't JSON becomes a discarded value, which is_object()
        // then filters out.
        nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
        if (body.is_object() && body.value("event", "") == event) {
            found.push_back(std::move(body));
        }
    }
    return found;
}

}  // namespace ofxtest
