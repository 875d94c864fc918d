// The analytics facade with a real client sending to the loopback server. Every test case
// runs in its own process, so the facade's process-wide state starts fresh each time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Analytics.h"
#include "HostOutput.h"
#include "Logger.h"
#include "LoopbackHttpServer.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Fixture that joins the facade to a loopback server. config() points the client at server_, the
// facade's calls queue events, and events() and onlyEvent() read back what arrived. The tests call
// shutdown() before they read, because the readers don't wait for requests still on their way.
class Facade : public ::testing::Test {
protected:
    // Leaves the build commit, dirty flag and timestamp at their defaults, so a test that wants
    // build metadata sets them on the returned copy. An empty key is the way to ask for a disabled
    // facade.
    analytics::Config config(const std::string& key = "phc_test") const {
        analytics::Config c;
        c.apiKey = key;
        c.pluginName = "Fringelux";
        c.pluginVersion = "1.3.6";
        c.host = server_.baseUrl();
        return c;
    }

    // Reads the file again on each call, so a test takes the text after the last action it wants
    // to see logged.
    static std::string logText() { return testsupport::readFile(logger::detail::log_path()); }

    static std::size_t count(const std::string& text, const std::string& what) {
        return testsupport::occurrences(text, what);
    }

    // Bodies of the requests received so far whose event is `event`.
    std::vector<json> events(const std::string& event) const {
        // Keeps the order in which the server lists its requests, which lets tests match the n-th
        // event to the n-th call. A body that is not JSON throws from json::parse and fails the
        // test. A JSON object without an "event" entry compares as null and is passed over.
        std::vector<json> found;
        for (const auto& r : server_.requests()) {
            json body = json::parse(r.body);
            if (body["event"] == event) {
                found.push_back(std::move(body));
            }
        }
        return found;
    }

    // Body of the one request whose event is `event`; a failure, and an empty object, when
    // there is not exactly one.
    json onlyEvent(const std::string& event) const {
        std::vector<json> found = events(event);
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
        // With the empty object, lookups such as ["properties"]["x"] give null, so the caller's
        // comparisons fail instead of indexing an empty vector.
        EXPECT_EQ(found.size(), 1U) << event;
        return found.size() == 1 ? std::move(found[0]) : json::object();
    }

    // A member, so each test has its own server and request list, and it stays up until the test
    // body has shut the client down.
    testsupport::LoopbackHttpServer server_;
};

TEST_F(Facade, starts_sends_its_events_and_shuts_down) {
    ASSERT_TRUE(analytics::initialize(config()));
    EXPECT_TRUE(analytics::isEnabled());
    EXPECT_FALSE(analytics::getDistinctId().empty());
    // Set before the start event, because the properties checked below are expected to carry both
    // halves of this text.
    analytics::setGPUInfo("SwiftShader Device (Subzero) [Vulkan]");
    analytics::trackPluginStarted("After Effects", "24.1");
    analytics::track("browse_btn_clicked", {{"url", "https://example.invalid"}, {"plugin_name", "caller"}});
    // The checks below read the server at once, so they depend on shutdown having delivered what
    // was queued.
    analytics::shutdown();
    EXPECT_FALSE(analytics::isEnabled());
    EXPECT_EQ(analytics::getDistinctId(), "");

    json p = onlyEvent("plugin_started")["properties"];
    EXPECT_EQ(p["host_app"], "After Effects");
    EXPECT_EQ(p["host_version"], "24.1");
    EXPECT_EQ(p["plugin_name"], "Fringelux");
    EXPECT_EQ(p["plugin_version"], "1.3.6");
    EXPECT_EQ(p["is_internal_user"], "false");
    // Only the square brackets split the text; the parentheses stay part of the name.
    EXPECT_EQ(p["gpu_name"], "SwiftShader Device (Subzero)");
    EXPECT_EQ(p["gpu_backend"], "Vulkan");
    // config() sets no commit and no dirty flag, and such values are expected to be left out
    // rather than sent as empty or "false".
    EXPECT_FALSE(p.contains("build_commit"));
    EXPECT_FALSE(p.contains("build_dirty"));

    // Compares the whole object, so an extra property, for example host_app, fails the test just
    // as a missing one does.
    EXPECT_EQ(onlyEvent("$set")["properties"]["$set"], json({{"plugin_name", "Fringelux"},
                                                             {"plugin_version", "1.3.6"},
                                                             {"is_internal_user", "false"},
                                                             {"gpu_name", "SwiftShader Device (Subzero)"},
                                                             {"gpu_backend", "Vulkan"}}));

    json clicked = onlyEvent("browse_btn_clicked")["properties"];
    EXPECT_EQ(clicked["plugin_name"], "Fringelux");  // the caller's entry is replaced
    EXPECT_EQ(clicked["url"], "https://example.invalid");
    EXPECT_FALSE(clicked.contains("is_internal_user"));  // only the two keys are added

    // The test never tracks this event itself; the facade adds it to the run, and it still carries
    // the GPU values at the end.
    EXPECT_EQ(onlyEvent("plugin_finished")["properties"]["gpu_backend"], "Vulkan");

    const std::string log = logText();
    // The newline right after the version is part of the check: with a build commit, text such as
    // "(abc123-dirty)" would stand between them.
    EXPECT_NE(log.find("Analytics initialized for Fringelux v1.3.6\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Analytics shutting down..."), std::string::npos);
}

TEST_F(Facade, a_second_initialize_keeps_the_first_configuration_and_client) {
    ASSERT_TRUE(analytics::initialize(config()));
    const std::string id = analytics::getDistinctId();
    analytics::Config other = config("phc_other");
    other.pluginName = "Other";
    // Returns true although the new configuration is ignored, so the result means that analytics
    // is initialized, not that this configuration was taken.
    EXPECT_TRUE(analytics::initialize(other));
    EXPECT_EQ(analytics::getDistinctId(), id);
    analytics::track("ping");
    analytics::shutdown();

    EXPECT_EQ(count(logText(), "Analytics already initialized"), 1U);
    json ping = onlyEvent("ping");
    // The key and the plug-in name are both checked against the first configuration, so a partial
    // takeover of the second one would show.
    EXPECT_EQ(ping["api_key"], "phc_test");
    EXPECT_EQ(ping["properties"]["plugin_name"], "Fringelux");
}

TEST_F(Facade, an_empty_key_leaves_everything_idle_and_silent) {
    EXPECT_FALSE(analytics::initialize(config("")));
    // Not created here: its absence after installCrashHandler shows that the call did nothing.
    const auto folder = fs::path(testsupport::testHome()) / "reports";
    analytics::track("ping");
    analytics::trackError("E", "m", "c");
    analytics::trackPluginStarted("AE", "1");
    analytics::installCrashHandler(folder.string());
    analytics::flush(10);
    analytics::shutdown();
    EXPECT_FALSE(analytics::isEnabled());
    EXPECT_EQ(analytics::getDistinctId(), "");
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(server_.requestCount(), 0U);

    const std::string log = logText();
    // One newline means one log line, the one from initialize; none of the later calls may add
    // another.
    EXPECT_EQ(count(log, "\n"), 1U) << log;
    EXPECT_NE(log.find("Analytics: API key is empty, disabled"), std::string::npos);
}

// The bracket counts only as " [" before a final "]". "Radeon [Pro] W6800 [Metal]" splits at the
// last one into "Radeon [Pro] W6800" and "Metal". A trailing space or a missing space before the
// bracket leaves the whole text as the name, and an empty half is omitted, so "GPU []" gives a
// name and no backend.
TEST_F(Facade, set_gpu_info_splits_at_the_last_bracket) {
    struct Case {
        const char* text;
        const char* name;     // nullptr: no "gpu_name"
        const char* backend;  // nullptr: no "gpu_backend"
    };
    const std::vector<Case> cases = {
        {"SwiftShader Device (Subzero) [Vulkan]", "SwiftShader Device (Subzero)", "Vulkan"},
        {"Radeon [Pro] W6800 [Metal]", "Radeon [Pro] W6800", "Metal"},
        {"Apple M2", "Apple M2", nullptr},
        {"Apple M2 [Metal] ", "Apple M2 [Metal] ", nullptr},
        {"Apple M2[Metal]", "Apple M2[Metal]", nullptr},
        {" [D3D12]", nullptr, "D3D12"},
        {"GPU []", "GPU", nullptr},
        {"", nullptr, nullptr},
    };
    ASSERT_TRUE(analytics::initialize(config()));
    // All cases share one client, so each setGPUInfo must also clear what the previous one left:
    // "Apple M2" follows a Metal case and must not inherit its backend. The error sent after each
    // call captures the state at that moment, with the input as its message.
    for (const auto& c : cases) {
        analytics::setGPUInfo(c.text);
        analytics::trackError("GpuProbe", c.text, "engine");
    }
    analytics::shutdown();

    const auto errors = events("$exception");
    // ASSERT, because the loop below indexes errors by the case number.
    ASSERT_EQ(errors.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].text);
        const json& p = errors[i]["properties"];
        // Confirms that the i-th error belongs to the i-th case before its GPU properties are
        // judged.
        EXPECT_EQ(p["$exception_list"][0]["value"], cases[i].text);
        if (cases[i].name != nullptr) {
            EXPECT_EQ(p["gpu_name"], cases[i].name);
        } else {
            EXPECT_FALSE(p.contains("gpu_name"));
        }
        if (cases[i].backend != nullptr) {
            EXPECT_EQ(p["gpu_backend"], cases[i].backend);
        } else {
            EXPECT_FALSE(p.contains("gpu_backend"));
        }
    }
}

TEST_F(Facade, build_settings_reach_the_metadata_and_the_start_line) {
    analytics::Config dirtyOnly = config();
    dirtyOnly.buildDirty = true;
    dirtyOnly.buildTimestamp = "2026-12-21T10:00:00Z";
    ASSERT_TRUE(analytics::initialize(dirtyOnly));
    // Empty host name and version: the checks below expect both keys to be absent, not empty.
    analytics::trackPluginStarted("", "");
    analytics::shutdown();

    analytics::Config withCommit = config();
    withCommit.buildCommit = "abc123";
    withCommit.buildDirty = true;
    ASSERT_TRUE(analytics::initialize(withCommit));  // a fresh start after shutdown
    analytics::trackPluginStarted("", "");
    analytics::shutdown();

    const auto started = events("plugin_started");
    // Both runs report to the same server, so entry 0 is the dirty build without a commit and
    // entry 1 the one with it.
    ASSERT_EQ(started.size(), 2U);
    EXPECT_EQ(started[0]["properties"]["build_dirty"], "true");
    EXPECT_EQ(started[0]["properties"]["build_timestamp"], "2026-12-21T10:00:00Z");
    EXPECT_FALSE(started[0]["properties"].contains("build_commit"));
    EXPECT_FALSE(started[0]["properties"].contains("host_app"));
    EXPECT_FALSE(started[0]["properties"].contains("host_version"));
    EXPECT_EQ(started[1]["properties"]["build_commit"], "abc123");
    // One for each initialize and shutdown pair.
    EXPECT_EQ(events("plugin_finished").size(), 2U);

    const std::string log = logText();
    // A dirty flag without a commit reaches the metadata but adds nothing to this line; the suffix
    // appears only in the second run, as "(abc123-dirty)".
    EXPECT_NE(log.find("Analytics initialized for Fringelux v1.3.6\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Analytics initialized for Fringelux v1.3.6 (abc123-dirty)\n"), std::string::npos)
        << log;
    EXPECT_EQ(count(log, "Analytics initialized for"), 2U);
}

// One combination of the environment variable and the marker file, with the expected verdict.
struct InternalCase {
    const char* env;  // nullptr: unset
    bool marker;
    bool internal;
};

// GoogleTest finds this overload by argument lookup and uses it to describe the parameter in its
// output, where it would otherwise have no readable form for the struct.
void PrintTo(const InternalCase& c, std::ostream* os) {
    *os << (c.env != nullptr ? c.env : "(unset)") << (c.marker ? " + marker" : "");
}

class InternalUser : public Facade, public ::testing::WithParamInterface<InternalCase> {};

TEST_P(InternalUser, is_decided_by_the_variable_or_the_marker_file) {
    const InternalCase& c = GetParam();
    // The variable is removed explicitly for a null entry, since the test process may have
    // inherited one from its environment.
    if (c.env != nullptr) {
        ::setenv("QOV_INTERNAL_USER", c.env, 1);
    } else {
        ::unsetenv("QOV_INTERNAL_USER");
    }
    if (c.marker) {
        // The file is empty: its existence decides, not its content.
        testsupport::writeFile(testsupport::testHome() / ".qov_internal", "");
    }
    ASSERT_TRUE(analytics::initialize(config()));
    // Once decided, neither the variable nor the file matters until the process restarts.
    ::setenv("QOV_INTERNAL_USER", c.internal ? "0" : "1", 1);
    // Together with the flipped variable above, this makes the environment say the opposite of the
    // expected verdict, so a second look at it during trackError would change the property.
    fs::remove(testsupport::testHome() / ".qov_internal");
    analytics::trackError("E", "m", "c");
    analytics::shutdown();

    EXPECT_EQ(onlyEvent("$exception")["properties"]["is_internal_user"], c.internal ? "true" : "false");
    // Compared in both directions: the log tag must be there for an internal user and missing for
    // others.
    EXPECT_EQ(logText().find("[internal user]") != std::string::npos, c.internal);
}

// Only the exact value "1" counts, so "true" and "1 " with a trailing space do not. The marker is
// enough by itself and is not overruled by "0".
INSTANTIATE_TEST_SUITE_P(Cases, InternalUser,
                         ::testing::Values(InternalCase{"1", false, true}, InternalCase{"true", false, false},
                                           InternalCase{"1 ", false, false}, InternalCase{"true", true, true},
                                           InternalCase{nullptr, true, true},
                                           InternalCase{nullptr, false, false},
                                           InternalCase{"0", true, true}));

TEST_F(Facade, an_empty_home_moves_the_folder_and_skips_the_marker) {
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("QOV_INTERNAL_USER");
    ::setenv("HOME", "", 1);
    // An empty HOME is still a set one, so it is used as the prefix and the path starts at the
    // root. Only an unset HOME, checked further down, leads to the /tmp folder. The call works
    // before initialize.
    EXPECT_EQ(analytics::getCrashReportsDir(), "/.local/share/Quorvane/CrashReports");
    ASSERT_TRUE(analytics::initialize(config()));
    analytics::trackError("E", "m", "c");
    analytics::shutdown();
    EXPECT_EQ(onlyEvent("$exception")["properties"]["is_internal_user"], "false");

    ::unsetenv("HOME");
    EXPECT_EQ(analytics::getCrashReportsDir(), "/tmp/Qov/CrashReports");
    ::setenv("XDG_DATA_HOME", "/data", 1);
    // HOME is still unset here, so XDG_DATA_HOME alone is enough to avoid the /tmp fallback.
    EXPECT_EQ(analytics::getCrashReportsDir(), "/data/Quorvane/CrashReports");
}

TEST_F(Facade, track_error_sends_the_recent_log_lines) {
    ASSERT_TRUE(analytics::initialize(config()));
    // Logged before trackError, which gathers the recent lines when it is called.
    logger::log(logger::lvl::info) << "[Engine] before the error";
    analytics::trackError("std::runtime_error", "device lost", "render",
                          {{"recent_logs", "caller text"}, {"frame", "12"}});
    analytics::shutdown();

    json p = onlyEvent("$exception")["properties"];
    EXPECT_EQ(p["component"], "render");
    EXPECT_EQ(p["frame"], "12");
    EXPECT_EQ(p["plugin_name"], "Fringelux");
    EXPECT_EQ(p["is_internal_user"], "false");
    // The caller passed its own "recent_logs", which must give way to the real log text, while its
    // "frame" entry is kept. A substring search is used because the log also holds the line from
    // initialize.
    const std::string recent = p["recent_logs"];
    EXPECT_NE(recent.find("[Engine] before the error"), std::string::npos) << recent;
    EXPECT_EQ(recent.find("caller text"), std::string::npos) << recent;
    EXPECT_EQ(p["$exception_list"][0]["type"], "std::runtime_error");
    EXPECT_EQ(p["$exception_list"][0]["value"], "device lost");
}

// Guards the edge where the log is shorter than the tail being asked for: the reader reaches the
// start of the file and must not drop the first line there.
TEST_F(Facade, recent_logs_of_a_short_log_start_with_its_first_line) {
    ASSERT_TRUE(analytics::initialize(config()));
    std::string tenLines;
    for (int i = 1; i <= 10; ++i) {
        tenLines += "[Engine] line " + std::to_string(i) + "\n";
    }
    // The literal is wrapped in std::string because both elements of the braced list need the same
    // type for the loop to deduce it.
    for (const std::string& content : {std::string("[Engine] the only line\n"), tenLines}) {
        // Replaces the whole log, including the line written by initialize, so that recent_logs
        // can be compared exactly.
        testsupport::writeFile(logger::detail::log_path(), content);
        analytics::trackError("E", "m", "c");
    }
    analytics::shutdown();

    const auto sent = events("$exception");
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[0]["properties"]["recent_logs"], "[Engine] the only line\n");
    EXPECT_EQ(sent[1]["properties"]["recent_logs"], tenLines);
}

TEST_F(Facade, with_reporting_off_plugin_started_still_saves_the_crash_metadata) {
    // Written before initialize, which still returns true with reporting off; only isEnabled tells
    // the two states apart.
    testsupport::writeFile(testsupport::testHome() / ".posthog_optout", "");
    const auto folder = testsupport::testHome() / "reports";
    ASSERT_TRUE(analytics::initialize(config()));
    EXPECT_FALSE(analytics::isEnabled());
    // Comes before trackPluginStarted so that the folder for the saved metadata is known by then.
    analytics::installCrashHandler(folder.string());
    ::testing::internal::CaptureStderr();
    analytics::trackPluginStarted("Premiere Pro", "25.0");
    analytics::track("ping");
    analytics::trackError("E", "m", "c");
    const std::string err = ::testing::internal::GetCapturedStderr();
    analytics::shutdown();

    // With nothing being sent, a wait for the queue would be pointless, and a timeout message
    // would reveal one.
    EXPECT_EQ(err.find("Flush timeout"), std::string::npos);
    EXPECT_EQ(server_.requestCount(), 0U);
    // Although no event leaves the process, the start properties are saved as key=value lines, for
    // the run that later reports a crash.
    const std::string metadata = testsupport::readFile(folder / "crash_metadata.txt");
    EXPECT_NE(metadata.find("host_app=Premiere Pro\n"), std::string::npos) << metadata;
    EXPECT_NE(metadata.find("plugin_name=Fringelux\n"), std::string::npos) << metadata;
    EXPECT_EQ(testsupport::readFile(folder / "crash_logfile.txt"),
              "path=" + logger::detail::log_path().string() + "\nmaxLines=50\n");
}

TEST_F(Facade, install_crash_handler_creates_every_level_in_order) {
    // Every parent keeps its trailing slash and the last level stays as given. A path that already
    // ends in a slash gains no extra level, a relative path has no "/" entry, and an empty one has
    // no levels.
    EXPECT_EQ(analytics::detail::folderLevels("/a/b/c"),
              (std::vector<std::string>{"/", "/a/", "/a/b/", "/a/b/c"}));
    EXPECT_EQ(analytics::detail::folderLevels("/a/b/c/"),
              (std::vector<std::string>{"/", "/a/", "/a/b/", "/a/b/c/"}));
    EXPECT_EQ(analytics::detail::folderLevels("rel/x"), (std::vector<std::string>{"rel/", "rel/x"}));
    EXPECT_EQ(analytics::detail::folderLevels(""), std::vector<std::string>{});

    // None of these three folders exists yet, so creating only the last one would fail.
    const auto folder = testsupport::testHome() / "one" / "two" / "three";
    ASSERT_TRUE(analytics::initialize(config()));
    analytics::installCrashHandler(folder.string());
    analytics::shutdown();
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_NE(logText().find("Crash handler installed, reports dir: " + folder.string() + "\n"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(folder / "crash_logfile.txt"));
}

TEST_F(Facade, install_crash_handler_defaults_to_the_per_user_folder) {
    ASSERT_TRUE(analytics::initialize(config()));
    analytics::installCrashHandler();
    analytics::shutdown();
    // Expects XDG_DATA_HOME to be unset or to name this same place, since getCrashReportsDir
    // honours that variable.
    const fs::path expected = testsupport::testHome() / ".local" / "share" / "Quorvane" / "CrashReports";
    EXPECT_EQ(analytics::getCrashReportsDir(), expected.string());
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_NE(logText().find("Crash handler installed, reports dir: " + expected.string()),
              std::string::npos);
}

TEST_F(Facade, sends_the_previous_runs_crash_with_the_saved_start_properties) {
    // Run N saved its start properties and log settings; its crash left a report.
    const auto folder = testsupport::testHome() / "reports";
    fs::create_directories(folder);
    // Both files must be in place before installCrashHandler, which picks up the earlier run's
    // report.
    testsupport::writeFile(folder / "crash_metadata.txt", "host_app=After Effects\nplugin_name=Fringelux\n");
    testsupport::writeFile(folder / "pending_crash.txt",
                           "SIGNAL: SIGSEGV\nCODE: 2\nFAULT_ADDR: 0x20\nTIME: 0\n");

    ASSERT_TRUE(analytics::initialize(config()));
    analytics::installCrashHandler(folder.string());
    analytics::shutdown();

    json p = onlyEvent("$exception")["properties"];
    // This run never calls trackPluginStarted, so the value can only come from the saved metadata.
    EXPECT_EQ(p["host_app"], "After Effects");
    // The report's "TIME: 0" read as seconds since the Unix epoch, in UTC.
    EXPECT_EQ(p["crash_timestamp"], "1970-01-01T00:00:00Z");
    // Built from three report lines: SIGSEGV gives the name, FAULT_ADDR the address, and CODE 2
    // the text about permissions.
    EXPECT_EQ(p["$exception_list"][0]["value"],
              "Segmentation Fault at address 0x20 (invalid permissions for mapped object)");
    // The report and its metadata are removed once used, so the next start doesn't send the same
    // crash again.
    EXPECT_FALSE(fs::exists(folder / "pending_crash.txt"));
    EXPECT_FALSE(fs::exists(folder / "crash_metadata.txt"));
    // This run's log settings are written after the old ones were consumed.
    EXPECT_TRUE(fs::exists(folder / "crash_logfile.txt"));
}

TEST_F(Facade, flush_waits_for_the_queue_under_the_lock) {
    ASSERT_TRUE(analytics::initialize(config()));
    analytics::track("ping");
    analytics::flush(5000);
    // Checked before shutdown, because shutdown delivers the queue too and would hide a flush that
    // had no effect.
    EXPECT_TRUE(server_.waitForRequests(1, std::chrono::seconds(5)));
    analytics::shutdown();
    analytics::shutdown();  // a second one finds no client and stays silent
    EXPECT_EQ(count(logText(), "Analytics shutting down..."), 1U);
}

}  // namespace
