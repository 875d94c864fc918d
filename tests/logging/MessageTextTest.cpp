// The text of a statement: every value reads as a default-formatted standard stream prints it,
// whether it takes the builder's direct path or goes through its stream, and a statement
// below the minimum level evaluates no formatting at all.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iomanip>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "LogTestSupport.h"
#include "Logger.h"

namespace {

using logger::lvl;

// The messages of the lines in the log file ("<unparsed>" for a line of another shape).
std::vector<std::string> messages(const std::filesystem::path& file) {
    std::vector<std::string> result;
    for (const auto& line : logtest::readLines(file)) {
        logtest::ParsedLine parsed;
        result.push_back(logtest::parseLine(line, parsed) ? parsed.message : "<unparsed>");
    }
    return result;
}

// The message of the only line in the log file.
std::string onlyMessage(const std::filesystem::path& file) {
    const auto all = messages(file);
    EXPECT_EQ(all.size(), 1u);
    return all.size() == 1 ? all[0] : "<no single line>";
}

// A value whose text comes from its own stream operator.
struct Tagged {
    int id;
};
std::ostream& operator<<(std::ostream& out, const Tagged& t) {
    return out << "tag#" << t.id;
}

// Counts how often it is formatted.
struct Counted {
    int* count;
};
std::ostream& operator<<(std::ostream& out, const Counted& c) {
    ++*c.count;
    return out << "counted";
}

// Logs from inside its own formatting: the inner statement must not disturb the outer one.
struct LogsWhileFormatted {};
std::ostream& operator<<(std::ostream& out, const LogsWhileFormatted&) {
    logger::log(lvl::info) << "inner " << 7;
    return out << "outer-part";
}

template <typename T>
std::string streamed(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

TEST(MessageText, NumbersReadAsTheDefaultStreamPrintsThem) {
    const double doubles[] = {12.5,
                              0.1,
                              1e6,
                              1234567.0,
                              123456.0,
                              1e-5,
                              0.0001,
                              -0.0,
                              3.14159265358979,
                              1e300,
                              5e-324,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(),
                              -std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::max()};
    const auto file = logtest::useLogFile();
    for (const double v : doubles) {
        logger::log(lvl::info) << v;
    }
    const auto lines = messages(file);
    ASSERT_EQ(lines.size(), std::size(doubles));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i], streamed(doubles[i])) << "double " << std::hexfloat << doubles[i];
    }
}

// The text a builder makes of one value (the path a log statement takes for it).
template <typename T>
std::string built(const T& value) {
    logger::detail::MessageBuilder builder;
    logger::detail::append(builder, value);
    return builder.text;
}

// Doubles and floats of every kind, compared with the stream's own text: short decimals (of
// every digit count and number of places, both signs), the edges where the stream switches to
// an exponent or rounds up to one more digit, neighbours of those edges, and random bit patterns.
TEST(MessageText, FloatingValuesOfEveryKindReadAsTheStreamPrintsThem) {
    std::vector<double> values = {1e-4,       9.9999949e-5, 9.9999950e-5, 0.000123456, 0.0001234565,
                                  999999.0,   999999.4,     999999.5,     999999.9999, 0.9999995,
                                  0.99999949, 123456.5,     100000.0,     1e5 + 0.5,   0.5,
                                  2.5e-4,     1.0 / 3.0,    2.0 / 3.0,    1e6 - 1e-9,  1e-4 - 1e-20};
    for (std::size_t i = 0, n = values.size(); i < n; ++i) {
        values.push_back(std::nextafter(values[i], 0.0));
        values.push_back(std::nextafter(values[i], 1e9));
    }
    std::mt19937_64 random(20260302);
    const double scales[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11};
    for (int i = 0; i < 100000; ++i) {
        const auto digits = static_cast<double>(random() % 1000000);
        values.push_back(digits / scales[random() % std::size(scales)]);
        values.push_back(std::bit_cast<double>(random()));
        values.push_back(static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(random()))));
        values.push_back(static_cast<double>(i) / 8.0 + static_cast<double>(random() % 4) * 1e-7);
    }
    for (std::size_t i = 0, n = values.size(); i < n; ++i) {
        values.push_back(-values[i]);
    }

    std::size_t mismatches = 0;
    for (const double v : values) {
        const std::string text = built(v);
        if (text != streamed(v) && ++mismatches <= 10) {
            ADD_FAILURE() << "double " << std::hexfloat << v << ": " << text << " instead of " << streamed(v);
        }
        const auto f = static_cast<float>(v);
        const std::string floatText = built(f);
        if (floatText != streamed(f) && ++mismatches <= 10) {
            ADD_FAILURE() << "float " << std::hexfloat << f << ": " << floatText << " instead of "
                          << streamed(f);
        }
    }
    EXPECT_EQ(mismatches, 0u) << "of " << values.size() << " values";
}

TEST(MessageText, OtherNumberTypesReadAsTheDefaultStreamPrintsThem) {
    const auto file = logtest::useLogFile();
    const float f = 0.1f;
    const long double ld = 2.0L / 3.0L;
    const std::int64_t big = std::numeric_limits<std::int64_t>::min();
    const std::uint64_t ubig = std::numeric_limits<std::uint64_t>::max();
    const short s = -12;
    const unsigned char byte = 65;
    const bool yes = true;
    logger::log(lvl::info) << f << ' ' << ld << ' ' << big << ' ' << ubig << ' ' << s << ' ' << byte << ' '
                           << yes << ' ' << false << ' ' << 0;
    std::ostringstream expected;
    expected << f << ' ' << ld << ' ' << big << ' ' << ubig << ' ' << s << ' ' << byte << ' ' << yes << ' '
             << false << ' ' << 0;
    EXPECT_EQ(onlyMessage(file), expected.str());
}

TEST(MessageText, StringsCharactersAndOtherValuesKeepTheirOrder) {
    const auto file = logtest::useLogFile();
    const std::string text = "str";
    const std::string_view view = "view";
    char buffer[8] = "arr";
    const char* none = nullptr;
    logger::log(lvl::info) << "lit " << text << ' ' << view << ' ' << buffer << ' ' << Tagged{3} << ' '
                           << std::filesystem::path("a b") << " end" << none << " never shown";
    std::ostringstream expected;
    expected << "lit " << text << ' ' << view << ' ' << buffer << ' ' << Tagged{3} << ' '
             << std::filesystem::path("a b") << " end" << none << " never shown";
    EXPECT_EQ(onlyMessage(file), expected.str()) << "a null C string stops the statement's output";
}

TEST(MessageText, ManipulatorsLastForTheStatementOnly) {
    const auto file = logtest::useLogFile();
    logger::log(lvl::info) << "a " << std::hex << 255 << ' ' << std::setw(5) << 7 << ' ' << std::fixed
                           << std::setprecision(2) << 1.0 << ' ' << std::boolalpha << true;
    logger::log(lvl::info) << 255 << ' ' << 1.0 << ' ' << true;

    const auto lines = messages(file);
    ASSERT_EQ(lines.size(), 2u);
    std::ostringstream expected;
    expected << "a " << std::hex << 255 << ' ' << std::setw(5) << 7 << ' ' << std::fixed
             << std::setprecision(2) << 1.0 << ' ' << std::boolalpha << true;
    EXPECT_EQ(lines[0], expected.str());
    EXPECT_EQ(lines[1], "255 1 1") << "the next statement starts with the default formatting";
}

TEST(MessageText, FilteredStatementFormatsNothingAndWritesNothing) {
    const auto file = logtest::useLogFile();
    int formatted = 0;
    logger::log(lvl::debug) << Counted{&formatted} << 1.5;
    logger::log(lvl::trace) << Counted{&formatted};
    logger::log(lvl::off) << Counted{&formatted};
    EXPECT_EQ(formatted, 0);
    EXPECT_TRUE(logtest::readLines(file).empty());

    logger::log(lvl::info) << Counted{&formatted};
    EXPECT_EQ(formatted, 1);
    EXPECT_EQ(onlyMessage(file), "counted");
}

TEST(MessageText, StatementLoggingWhileFormattedKeepsBothLines) {
    const auto file = logtest::useLogFile();
    logger::log(lvl::info) << "before " << LogsWhileFormatted{} << " after";
    EXPECT_EQ(messages(file), (std::vector<std::string>{"inner 7", "before outer-part after"}));
}

}  // namespace
