// JSON forms of the log model, serialised as every message is.
#include <gtest/gtest.h>

#include <limits>

#include "JsonText.h"
#include "LogModel.h"

namespace {

using PostHog::AnyValue;
using PostHog::KeyValue;
using PostHog::LogLevel;
using PostHog::LogRecord;

// Goes through the same serialiser as real messages, so the expected texts rely on its sorted
// keys, compact form and refusal of invalid UTF-8.
std::string text(const nlohmann::json& json) { return PostHog::serializeMessage(json); }

// KeyValue holds its value through a shared pointer, since an AnyValue can itself contain a list
// of KeyValue entries.
std::shared_ptr<AnyValue> value(AnyValue v) { return std::make_shared<AnyValue>(std::move(v)); }

TEST(LogJsonTest, AnyValueFormsByKind) {
    struct Case {
        AnyValue value;
        std::string expected;
    };
    // A default AnyValue is an empty string. Integers are written as decimal strings, because many
    // JSON readers keep numbers as doubles and lose digits above 2^53; the int64 minimum shows
    // that the full range survives. Doubles and booleans stay plain JSON values, and an empty
    // array still writes its "values" key.
    const std::vector<Case> cases = {
        {AnyValue{}, R"({"stringValue":""})"},
        {AnyValue{std::string("h\xc3\xa9")}, "{\"stringValue\":\"h\xc3\xa9\"}"},
        {AnyValue{true}, R"({"boolValue":true})"},
        {AnyValue{false}, R"({"boolValue":false})"},
        {AnyValue{std::int64_t{-5}}, R"({"intValue":"-5"})"},
        {AnyValue{std::numeric_limits<std::int64_t>::min()}, R"({"intValue":"-9223372036854775808"})"},
        {AnyValue{2.5}, R"({"doubleValue":2.5})"},
        {AnyValue{AnyValue::Array{AnyValue{std::int64_t{1}}, AnyValue{std::string("x")}}},
         R"({"arrayValue":{"values":[{"intValue":"1"},{"stringValue":"x"}]}})"},
        {AnyValue{AnyValue::Array{}}, R"({"arrayValue":{"values":[]}})"},
        {AnyValue{AnyValue::KvList{KeyValue{"k", value(AnyValue{true})}}},
         R"({"kvlistValue":{"values":[{"key":"k","value":{"boolValue":true}}]}})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(PostHog::toJson(c.value)), c.expected);
    }
}

// A null value pointer must not be dereferenced; the "value" key stays, with an empty object.
TEST(LogJsonTest, KeyValueWithoutValueHasAnEmptyObject) {
    EXPECT_EQ(text(PostHog::toJson(KeyValue{"k", nullptr})), R"({"key":"k","value":{}})");
}

// Time, trace and span ids, flags and attributes are left out completely when unset, not written
// as null or empty.
TEST(LogJsonTest, FactoryRecordsHaveNoOptionalMembers) {
    EXPECT_EQ(text(PostHog::toJson(LogRecord::info("hello"))),
              R"({"body":{"stringValue":"hello"},"severityNumber":9,"severityText":"INFO"})");
    EXPECT_EQ(text(PostHog::toJson(LogRecord::withLevel(LogLevel::TRACE, "t"))),
              R"({"body":{"stringValue":"t"},"severityNumber":1,"severityText":"TRACE"})");
}

TEST(LogJsonTest, SeverityByLevel) {
    // Severity numbers rise by four per level: level n gives 4n + 1, so 3 (WARN) gives 13. Values
    // outside 0 to 5, here 7 and -1, fall back to INFO.
    const std::vector<std::pair<int, std::string>> table = {{0, "1 TRACE"}, {1, "5 DEBUG"}, {2, "9 INFO"},
                                                            {3, "13 WARN"}, {4, "17 ERROR"}, {5, "21 FATAL"},
                                                            {7, "9 INFO"},  {-1, "9 INFO"}};
    for (const auto& [level, expected] : table) {
        auto record = LogRecord::withLevel(static_cast<LogLevel>(level), "m");
        const auto json = PostHog::toJson(record);
        EXPECT_EQ(std::to_string(json["severityNumber"].get<int>()) + " " + json["severityText"].get<std::string>(),
                  expected)
            << "level " << level;
    }
}

TEST(LogJsonTest, RecordWithEveryMember) {
    LogRecord record = LogRecord::withLevel(LogLevel::WARN, "m", {KeyValue{"d", value(AnyValue{0.25})}});
    // A text set by hand replaces "WARN" in the output while severityNumber stays 13, so the two
    // are independent once the record exists.
    record.severityText = "Careful";
    // Nanosecond times exceed 2^53, so they are written as a string like the integers above;
    // traceFlags stays a number.
    record.timeUnixNano = 1700000000123456789ULL;
    record.traceId = "0af7651916cd43dd8448eb211c80319c";
    record.spanId = "b7ad6b7169203331";
    record.traceFlags = 1;
    EXPECT_EQ(text(PostHog::toJson(record)),
              R"({"attributes":[{"key":"d","value":{"doubleValue":0.25}}],"body":{"stringValue":"m"},)"
              R"("severityNumber":13,"severityText":"Careful","spanId":"b7ad6b7169203331",)"
              R"("timeUnixNano":"1700000000123456789","traceFlags":1,"traceId":"0af7651916cd43dd8448eb211c80319c"})");
}

TEST(LogJsonTest, ScopeResourceAndRequest) {
    // The empty version is left out of the scope, whereas empty lists below are kept as [].
    PostHog::ScopeLogs scope{"svc", "", {LogRecord::info("a"), LogRecord::info("b"), LogRecord::info("c")}};
    const auto scopeJson = PostHog::toJson(scope);
    EXPECT_EQ(text(scopeJson["scope"]), R"({"name":"svc"})");
    ASSERT_EQ(scopeJson["logRecords"].size(), 3U);
    EXPECT_EQ(scopeJson["logRecords"][2]["body"]["stringValue"], "c");

    // With no attributes the "resource" key disappears altogether.
    PostHog::ResourceLogs bare;
    EXPECT_EQ(text(PostHog::toJson(bare)), R"({"scopeLogs":[]})");
    EXPECT_EQ(text(PostHog::toJson(PostHog::ExportLogsServiceRequest{})), R"({"resourceLogs":[]})");
}

TEST(LogJsonTest, InvalidUtf8FailsSerialisation) {
    // These are the first two bytes of a three-byte character. The check covers conversion and
    // serialisation together, and the error is the one nlohmann's dump raises.
    EXPECT_THROW(text(PostHog::toJson(LogRecord::info("\xe2\x82"))), nlohmann::json::type_error);
}

TEST(Utf8CutTest, KeepsWholeCharacters) {
    struct Case {
        std::string input;
        std::size_t limit;
        std::string expected;
    };
    // The limit counts bytes, not characters. In "a\xe2\x82\xac" with limit 3 the cut would fall
    // before the last byte of the character that starts at byte 1, so the whole character goes and
    // "a" remains. Stepping back can leave nothing, as the four-byte case shows, but stray
    // continuation bytes with no lead byte do not make it step back.
    const std::vector<Case> cases = {
        {"abcdef", 4, "abcd"},
        {"abc", 4, "abc"},
        {"ab\xc3\xa9", 3, "ab"},              // two-byte character cut after its lead
        {"ab\xc3\xa9z", 4, "ab\xc3\xa9"},     // ends exactly after it
        {"a\xe2\x82\xac", 3, "a"},            // three-byte character cut inside
        {"\xf0\x9f\x98\x80!", 3, ""},         // four-byte character at the start
        {"ab\x80\x80\x80\x80", 3, "ab\x80"},  // stray continuation bytes are kept as they are
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PostHog::truncateUtf8(c.input, c.limit), c.expected) << c.input;
    }
}

}  // namespace
