// Capture messages as they reach the server, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "ClientFixture.h"
#include "ClientImpl.h"
#include "JsonText.h"
#include "OutputCapture.h"
#include "PostHogBuildSettings.h"
#include "StackProbe.h"

namespace {

using telemetrytest::configFor;
using telemetrytest::expectedOsText;
using testsupport::LoopbackHttpServer;

// The server and the output capture are members, so they exist before a test's client starts and
// outlive it.
class MessageBodyTest : public ::testing::Test {
protected:
    // Runs `send` on a started client, shuts it down (which posts everything) and returns
    // what the server received.
    template <typename Send>
    std::vector<LoopbackHttpServer::Request> sent(Send send, PostHog::Config config) {
        // The client lives only inside this call. The requests are read after shutdown() returns,
        // so tests need no waiting or polling and can index the result directly.
        PostHog::Client client(std::move(config));
        client.initialize();
        send(client);
        client.shutdown();
        return server.requests();
    }
    template <typename Send>
    std::vector<LoopbackHttpServer::Request> sent(Send send) {
        // Uses the fixture's standard configuration; tests that change the host or application
        // name pass their own.
        return sent(send, configFor(server));
    }

    // A fragment without braces, to be spliced into a larger literal. It can stand first because
    // "$" sorts before letters, so the keys the tests add mostly follow it. The system text goes
    // in unescaped, which holds as long as it has no quotes or backslashes.
    std::string baseProperties() const {
        return R"("$lib":"Fringelux","$lib_version":"1.3.6","$os":")" + expectedOsText() + R"(")";
    }

    LoopbackHttpServer server;
    telemetrytest::OutputCapture output;
};

TEST_F(MessageBodyTest, EventIsPostedCompactWithSortedKeys) {
    const auto requests = sent([](PostHog::Client& c) {
        // The members are given out of order on purpose. In the body "alpha" comes first, then the
        // client's own "client_version", then "nested" and "zeta"; the nested object is sorted
        // too, and its null member is kept.
        c.track("plugin_started",
                nlohmann::json{{"zeta", "z"}, {"alpha", 1}, {"nested", {{"b", true}, {"a", nullptr}}}});
    });
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/i/v0/e/");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].body,
              R"({"api_key":"phc_test","distinct_id":"tester-1","event":"plugin_started","properties":{)" +
                  baseProperties() +
                  R"(,"alpha":1,"client_version":"1.7.1","nested":{"a":null,"b":true},"zeta":"z"}})");
    EXPECT_NE(output.out().find("[PostHog] Queued event: plugin_started\n"), std::string::npos);
}

TEST_F(MessageBodyTest, NonObjectPropertiesAddNothing) {
    // Null, an array, a string and a number: none has members to merge, so the event goes out with
    // the client's own properties instead of being refused.
    for (const auto& properties :
         {nlohmann::json(), nlohmann::json::array({1, 2}), nlohmann::json("text"), nlohmann::json(5)}) {
        SCOPED_TRACE(properties.dump());
        // A server of its own for each case, so that one request is expected each time instead of
        // a growing list.
        LoopbackHttpServer local;
        PostHog::Client client(configFor(local));
        // There is no initialize() here: the first track() on a fresh client is enough for the
        // event to be delivered.
        client.track("e", properties);
        client.shutdown();
        const auto requests = local.requests();
        ASSERT_EQ(requests.size(), 1U);
        EXPECT_EQ(requests[0].body,
                  R"({"api_key":"phc_test","distinct_id":"tester-1","event":"e","properties":{)" +
                      baseProperties() + R"(,"client_version":"1.7.1"}})");
    }
}

TEST_F(MessageBodyTest, CallerMembersReplaceTheClientsAndKeepTheirTypes) {
    const auto requests = sent([](PostHog::Client& c) {
        // The caller wins over the client for "$os" and "client_version", and the number and the
        // boolean are not turned into strings. "list" is an array because its first element is not
        // a string key.
        c.track("e", nlohmann::json{{"$os", 42}, {"client_version", false}, {"list", {1, "two"}}});
    });
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(
        requests[0].body,
        R"({"api_key":"phc_test","distinct_id":"tester-1","event":"e","properties":{"$lib":"Fringelux","$lib_version":"1.3.6","$os":42,"client_version":false,"list":[1,"two"]}})");
}

TEST_F(MessageBodyTest, NonAsciiTextIsRawUtf8) {
    const auto requests = sent([](PostHog::Client& c) {
        c.track("caf\xc3\xa9", nlohmann::json{{"k", "\xe2\x82\xac"}});
    });
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_NE(requests[0].body.find("\"event\":\"caf\xc3\xa9\""), std::string::npos);
    EXPECT_NE(requests[0].body.find("\"k\":\"\xe2\x82\xac\""), std::string::npos);
}

TEST_F(MessageBodyTest, InvalidUtf8DropsOnlyThatMessage) {
    const auto requests = sent([](PostHog::Client& c) {
        // The invalid text sits in a different place each time: the event name, a property value,
        // the exception message and a person property. Each call must lose its own message only,
        // without throwing into the caller, and "after" proves that the client still works.
        c.track("bad\xff", nlohmann::json::object());
        c.track("good", nlohmann::json{{"bad", "\xc3"}});
        c.trackException("T", "msg\xfe", "", {});
        c.setPersonProperties({{"k", "\x80"}}, false);
        c.track("after", nlohmann::json::object());
    });
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_NE(requests[0].body.find("\"event\":\"after\""), std::string::npos);
    // One line for each of the four lost messages.
    EXPECT_EQ(telemetrytest::countOf(output.err(), "[PostHog] Dropped "), 4U);
}

TEST_F(MessageBodyTest, HostWithTrailingSlashIsNotNormalised) {
    auto config = configFor(server);
    config.host += "/";
    const auto requests = sent([](PostHog::Client& c) { c.track("e", nlohmann::json::object()); }, config);
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].path, "//i/v0/e/");
}

TEST_F(MessageBodyTest, ExceptionEventCarriesCutMessageAndFrames) {
    // 600 one-byte characters, 100 over the limit, so exactly 500 must remain.
    const std::string message(600, 'm');
    const auto requests = sent([&](PostHog::Client& c) {
        c.trackException(
            "std::runtime_error", message, "render",
            {{"$exception_list", "caller"}, {"component", "caller"}, {"plugin_name", "Fringelux"}});
    });
    ASSERT_EQ(requests.size(), 1U);
    const auto body = nlohmann::json::parse(requests[0].body);
    EXPECT_EQ(body["event"], "$exception");
    EXPECT_EQ(body["distinct_id"], "tester-1");
    const auto& properties = body["properties"];
    EXPECT_EQ(properties["component"], "caller");  // the caller's entry replaces the argument
    EXPECT_EQ(properties["plugin_name"], "Fringelux");
    EXPECT_EQ(properties["client_version"], "1.7.1");
    ASSERT_TRUE(properties["$exception_list"].is_array());  // built last, over the caller's entry
    ASSERT_EQ(properties["$exception_list"].size(), 1U);
    const auto& exception = properties["$exception_list"][0];
    EXPECT_EQ(exception["type"], "std::runtime_error");
    EXPECT_EQ(exception["value"].get<std::string>(), std::string(500, 'm'));
    // The exception was reported by a call, not caught by a crash handler, and so counts as
    // handled.
    EXPECT_EQ(exception["mechanism"], (nlohmann::json{{"handled", true}, {"synthetic", false}}));
    EXPECT_EQ(exception["stacktrace"]["type"], "raw");
    const auto& frames = exception["stacktrace"]["frames"];
    ASSERT_TRUE(frames.is_array());
    ASSERT_FALSE(frames.empty());
    // The number of frames depends on the build and the platform, so only the limits are checked:
    // at least one and at most 15.
    EXPECT_LE(frames.size(), 15U);
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.dump());
        EXPECT_EQ(frame["platform"], "custom");
        EXPECT_EQ(frame["lang"], PostHog::build::kLanguageTag);
        EXPECT_TRUE(frame["function"].is_string());
        EXPECT_TRUE(frame["in_app"].is_boolean());
        EXPECT_EQ(frame["resolved"], true);
        // Empty texts and line 0 leave their keys out.
        EXPECT_FALSE(frame.contains("lineno"));
        for (const char* key : {"filename", "module"}) {
            // The stack is a real one, so a frame may lack either key. If a key is there, its text
            // must not be empty.
            if (frame.contains(key)) {
                EXPECT_FALSE(frame[key].get<std::string>().empty());
            }
        }
    }
    // Keys of every object are sorted in the body text.
    EXPECT_EQ(requests[0].body, body.dump());
    EXPECT_NE(output.out().find("[PostHog] Queued exception: std::runtime_error\n"), std::string::npos);
}

// Real stacks cannot be relied on to show each combination, so the frames here are made by hand.
TEST(ExceptionFrameTest, EmptyTextsAndLineZeroLeaveTheirKeysOut) {
    struct Case {
        PostHog::Stacktrace::Frame frame;
        std::string expected;
    };
    const std::string lang = PostHog::build::kLanguageTag;
    // A line number is written only when it is positive: 12 and 1 appear, 0 and -3 do not. An
    // empty function name is different from an empty file or module name: its key stays, with an
    // empty text.
    const std::vector<Case> cases = {
        {{"f", "", "", 0, true},
         R"({"function":"f","in_app":true,"lang":")" + lang + R"(","platform":"custom","resolved":true})"},
        {{"f", "/a/b.so", "b.so", 12, false},
         R"({"filename":"/a/b.so","function":"f","in_app":false,"lang":")" + lang +
             R"(","lineno":12,"module":"b.so","platform":"custom","resolved":true})"},
        {{"", "x.cpp", "", -3, true},
         R"({"filename":"x.cpp","function":"","in_app":true,"lang":")" + lang +
             R"(","platform":"custom","resolved":true})"},
        {{"f", "", "m", 1, true},
         R"({"function":"f","in_app":true,"lang":")" + lang +
             R"(","lineno":1,"module":"m","platform":"custom","resolved":true})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PostHog::serializeMessage(PostHog::detail::exceptionFrameJson(c.frame)), c.expected);
    }
}

TEST_F(MessageBodyTest, ExceptionWithEmptyComponentHasNoComponentKey) {
    // The empty component is skipped rather than sent as "", and a message below the limit arrives
    // unchanged.
    const auto requests = sent([](PostHog::Client& c) { c.trackException("T", "short", "", {}); });
    ASSERT_EQ(requests.size(), 1U);
    const auto body = nlohmann::json::parse(requests[0].body);
    EXPECT_FALSE(body["properties"].contains("component"));
    EXPECT_EQ(body["properties"]["$exception_list"][0]["value"], "short");
}

TEST_F(MessageBodyTest, ExceptionMessageIsCutAtACharacterBoundary) {
    // A two-byte character straddles the 500-byte limit: the cut keeps whole characters.
    const std::string message = std::string(499, 'a') + "\xc3\xa9" + "tail";
    // The character takes bytes 499 and 500 counted from zero, so a cut after 500 bytes would keep
    // only its first half. That half would make the text invalid UTF-8 and lose the whole message,
    // so the cut moves back to 499 bytes.
    const auto requests = sent([&](PostHog::Client& c) { c.trackException("T", message, "", {}); });
    ASSERT_EQ(requests.size(), 1U);
    const auto body = nlohmann::json::parse(requests[0].body);
    EXPECT_EQ(body["properties"]["$exception_list"][0]["value"].get<std::string>(), std::string(499, 'a'));
}

TEST_F(MessageBodyTest, ExceptionFramesAreMarkedInAppByTheApplicationName) {
#if defined(_WIN32)
    GTEST_SKIP() << "frames are not named by module yet in the Windows stack capture";
#endif
    auto config = configFor(server);
    // Frames are matched against the application name, so it has to equal the name of this
    // executable. Renaming the test program means changing this text as well.
    config.appName = "telemetry_tests";  // the test program's own image name
    const auto requests = sent(
        [](PostHog::Client& c) {
            // Reported from inside another image, so the stack holds frames of both kinds.
            fringelux_probe_call(
                [](void* client) { static_cast<PostHog::Client*>(client)->trackException("T", "m", "", {}); },
                &c);
        },
        config);
    ASSERT_EQ(requests.size(), 1U);
    const auto frames =
        nlohmann::json::parse(requests[0].body)["properties"]["$exception_list"][0]["stacktrace"]["frames"];
    bool anyInApp = false;
    bool anyOutside = false;
    // The condition selects which of the two flags is set, so one pass over the frames finds both
    // kinds, whatever their order.
    for (const auto& frame : frames) {
        (frame["in_app"].get<bool>() ? anyInApp : anyOutside) = true;
    }
    EXPECT_TRUE(anyInApp);
    EXPECT_TRUE(anyOutside);  // the probe library's frame
}

TEST_F(MessageBodyTest, PersonPropertiesUseSetOrSetOnce) {
    const auto requests = sent([](PostHog::Client& c) {
        c.setPersonProperties({{"plugin_name", "Fringelux"}, {"gpu_name", "SwiftShader"}}, false);
        c.setPersonProperties({{"first_seen", "today"}}, true);
        // An empty property object sends nothing, so three calls make two requests, and no third
        // line is printed below.
        c.setPersonProperties({}, true);
    });
    ASSERT_EQ(requests.size(), 2U);
    const std::string prefix =
        R"({"api_key":"phc_test","distinct_id":"tester-1","event":"$set","properties":{)";
    // The flag chooses the key, "$set" for false and "$set_once" for true, while the event name
    // stays "$set" in both cases. The key sorts after "$os" and before "client_version".
    EXPECT_EQ(
        requests[0].body,
        prefix + baseProperties() +
            R"(,"$set":{"gpu_name":"SwiftShader","plugin_name":"Fringelux"},"client_version":"1.7.1"}})");
    EXPECT_EQ(requests[1].body, prefix + baseProperties() +
                                    R"(,"$set_once":{"first_seen":"today"},"client_version":"1.7.1"}})");
    // The output is read once so that both counts look at the same text.
    const std::string out = output.out();
    EXPECT_EQ(telemetrytest::countOf(out, "[PostHog] Queued person properties ($set)\n"), 1U);
    EXPECT_EQ(telemetrytest::countOf(out, "[PostHog] Queued person properties ($set_once)\n"), 1U);
}

// The event body is written piece by piece; it must read exactly as serialising the message
// value built from the envelope and the merged properties, for every kind of member, and fail
// with the same error for a text that is not valid UTF-8.
TEST(EventBody, ReadsAsTheSerialisedMessageValue) {
    PostHog::Config config;
    // The quote and the backslash must be escaped. Together with the non-ASCII application name
    // and the control character in distinctId, they check the envelope's fixed texts and not only
    // the caller's properties.
    config.apiKey = "phc_\"key\\";
    config.appName = "Fringe\u00e9lux";
    config.appVersion = "1.3.6";
    // Impl is built directly and not started, so distinctId and os are filled in by hand.
    PostHog::Client::Impl impl(config);
    impl.distinctId = "id-\x01-\u65e5";
    impl.os = "Linux x86_64 6.1";

    // The reference result: the base properties first, then the caller's members over them, then
    // the ordinary serialiser. Properties that are not an object add nothing, which is also what
    // eventBody must do.
    const auto expected = [&impl](const std::string& event, const nlohmann::json& properties) {
        nlohmann::json merged = impl.baseProperties();
        if (properties.is_object()) {
            for (const auto& [key, value] : properties.items()) {
                merged[key] = value;
            }
        }
        return PostHog::serializeMessage(impl.envelope(event, std::move(merged)));
    };
    // The larger key list surrounds the client's own keys in sort order. "!first", "#", "$" and
    // "$a" come before "$lib", "$os2" comes right after "$os", and "client_version_" and
    // "clientversion" come after "client_version". A writer that merges the two sets piece by
    // piece has to place each one correctly. The fourth object case checks number formats, such as
    // an integer above the int64 range, and the last one nesting and escapes.
    const nlohmann::json cases[] = {
        nlohmann::json(),
        nlohmann::json::object(),
        nlohmann::json::array({1, 2}),
        nlohmann::json("text"),
        {{"$os", 42}, {"$lib", nullptr}, {"client_version", false}, {"$lib_version", {1, "two"}}},
        {{"!first", 1},
         {"#", 2},
         {"$", 3},
         {"$a", 4},
         {"$os2", 5},
         {"a", 6},
         {"clientversion", 7},
         {"client_version_", 8},
         {"zzz", 9},
         {"\u00ff", 10}},
        {{"float", 0.1}, {"big", 18446744073709551615ULL}, {"neg", -5}, {"exp", 1e300}, {"zero", -0.0}},
        {{"nested", {{"b", {{"deep", {1, {{"x", "y"}}}}}}, {"a", nlohmann::json::array()}}},
         {"quote", "\"\\\n\t\u0007/"}},
    };
    for (const auto& properties : cases) {
        SCOPED_TRACE(properties.dump());
        EXPECT_EQ(impl.eventBody("render_frame", properties), expected("render_frame", properties));
        // An empty event name is not special and must give the same body as the reference.
        EXPECT_EQ(impl.eventBody("", properties), expected("", properties));
    }

    // Not valid UTF-8: in the event name, in a value, in a key, and in two places at once (the
    // first in key order is the one reported).
    const std::string bad = "a\xff";
    // The two bad texts end in different bytes, 0xff and 0xfe, which the error text names, so it
    // shows which one was met first. With "b" given before "a", the bad value under "a" must still
    // be reported, because keys are visited in sorted order.
    const std::pair<std::string, nlohmann::json> failing[] = {
        {bad, nlohmann::json::object()},     {"e", {{"k", bad}}}, {"e", {{bad, 1}}}, {bad, {{"k", "x\xfe"}}},
        {"e", {{"b", "x\xfe"}, {"a", bad}}},
    };
    for (const auto& [event, properties] : failing) {
        // Both start with a text that no exception has, so a call that fails to throw is visible
        // in the comparisons below.
        std::string fastError = "no error";
        std::string valueError = "no error";
        try {
            (void)impl.eventBody(event, properties);
        } catch (const nlohmann::json::exception& e) {
            fastError = e.what();
        }
        try {
            (void)expected(event, properties);
        } catch (const nlohmann::json::exception& e) {
            valueError = e.what();
        }
        // Equal texts alone would also pass if neither side threw, so the next check requires that
        // an error really occurred.
        EXPECT_EQ(fastError, valueError);
        EXPECT_NE(fastError, "no error");
    }
}

}  // namespace
