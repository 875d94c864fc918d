// The tests' analytics destination: a module in a test sends only where the test said, and
// nowhere when the test named no server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "AnalyticsDestination.h"
#include "TestAnalyticsDestination.h"

namespace {

struct DestinationCase {
    const char* name;
    const char* key;   // nullptr: unset
    const char* host;  // nullptr: unset
    // Two empty strings stand for analytics being off.
    std::string expectedKey;
    std::string expectedHost;
};

// Keeps "unset" and "set but empty" apart: nullptr removes the variable, while "" leaves it
// defined with no text. The table below has a row for each of the two.
void setOrUnset(const char* variable, const char* value) {
    if (value != nullptr) {
        ::setenv(variable, value, 1);
    } else {
        ::unsetenv(variable);
    }
}

TEST(TestAnalyticsDestination, takes_both_variables_or_leaves_analytics_off) {
    // Half a configuration counts as none: "phc_key" with the host unset or empty must give an
    // empty key too, not the key alone.
    const DestinationCase cases[] = {
        {"both", "phc_key", "http://127.0.0.1:4000", "phc_key", "http://127.0.0.1:4000"},
        {"key without a server", "phc_key", nullptr, "", ""},
        {"key with an empty server", "phc_key", "", "", ""},
        {"server without a key", nullptr, "http://127.0.0.1:4000", "", ""},
        {"neither", nullptr, nullptr, "", ""},
    };
    for (const DestinationCase& c : cases) {
        // Both variables are written for each row, so nothing carries over. The "server without a
        // key" row, for instance, has to remove the key set by the row before it.
        setOrUnset(testsupport::kAnalyticsKeyVariable, c.key);
        setOrUnset(testsupport::kAnalyticsHostVariable, c.host);
        const fringelux::AnalyticsDestination destination = fringelux::analyticsDestination();
        EXPECT_EQ(destination.apiKey, c.expectedKey) << c.name;
        EXPECT_EQ(destination.host, c.expectedHost) << c.name;
    }
}

// The destination is read once between the two changes, so an implementation that remembered its
// first answer would still return port 4001 at the end and fail.
TEST(TestAnalyticsDestination, follows_the_environment_at_each_call) {
    testsupport::pointAnalyticsAt("phc_first", "http://127.0.0.1:4001");
    EXPECT_EQ(fringelux::analyticsDestination().host, "http://127.0.0.1:4001");
    testsupport::pointAnalyticsAt("phc_second", "http://127.0.0.1:4002");
    const fringelux::AnalyticsDestination destination = fringelux::analyticsDestination();
    EXPECT_EQ(destination.apiKey, "phc_second");
    EXPECT_EQ(destination.host, "http://127.0.0.1:4002");
}

}  // namespace
