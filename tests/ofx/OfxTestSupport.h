#pragma once
// Shared fixture of the OpenFX host tests: a loopback analytics server, the test host with the
// test build of the bundle loaded (its analytics pointed at the server), and readers for the
// plug-in's log file and the events the server received. Every test case runs in its own
// process, so the plug-in's process-wide state starts fresh each time.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Host.h"
#include "LoopbackHttpServer.h"

namespace ofxtest {

inline constexpr const char* kFilter = kOfxImageEffectContextFilter;
inline constexpr const char* kGeneral = kOfxImageEffectContextGeneral;

class OfxHostTest : public ::testing::Test {
protected:
    void SetUp() override;

    // load, describe and describe-in-context for `context`; each must succeed.
    void startPlugin(const std::string& context = kFilter);
    // A new instance (must succeed).
    ofxhost::Effect& newInstance(const std::string& context = kFilter);

    // The plug-in's log file ("com.qov.fringelux_Resolve" in "Quorvane") and its lines.
    static std::filesystem::path logFile();
    static std::string logText();
    static std::size_t count(const std::string& text, const std::string& what);

    // Bodies of the requests received so far whose event is `event`.
    std::vector<nlohmann::json> events(const std::string& event) const;

    testsupport::LoopbackHttpServer server_;
    ofxhost::Host host_;
};

}  // namespace ofxtest
