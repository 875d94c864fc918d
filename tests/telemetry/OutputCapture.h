#pragma once
// Redirects the process's standard output and standard error (file descriptors 1 and 2, so
// every thread's writes) into files for the lifetime of the object. Readable at any time,
// which lets a test wait for a line that the sender thread prints. When the test has failed,
// the captured text is replayed to the real streams on destruction.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "TempDir.h"

namespace telemetrytest {

class OutputCapture {
public:
    OutputCapture() {
        std::fflush(stdout);
        std::fflush(stderr);
        savedOut_ = ::dup(1);
        savedErr_ = ::dup(2);
        redirect(1, outPath());
        redirect(2, errPath());
    }
    ~OutputCapture() {
        restore();
        if (::testing::Test::HasFailure()) {
            std::fprintf(stdout, "--- captured stdout ---\n%s", testsupport::readFile(outPath()).c_str());
            std::fprintf(stdout, "--- captured stderr ---\n%s", testsupport::readFile(errPath()).c_str());
        }
    }
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    std::string out() const {
        std::fflush(stdout);
        return asWritten(testsupport::readFile(outPath()));
    }
    std::string err() const {
        std::fflush(stderr);
        return asWritten(testsupport::readFile(errPath()));
    }
    // Waits until standard error holds `text`; false on time-out.
    bool waitForErr(const std::string& text, std::chrono::milliseconds timeout) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (err().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    void restore() {
        if (savedOut_ < 0) {
            return;
        }
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(savedOut_, 1);
        ::dup2(savedErr_, 2);
        ::close(savedOut_);
        ::close(savedErr_);
        savedOut_ = savedErr_ = -1;
    }

private:
    std::string outPath() const { return (dir_.path() / "stdout").string(); }
    std::string errPath() const { return (dir_.path() / "stderr").string(); }
#if defined(_WIN32)
    static constexpr int kNotInherited = O_NOINHERIT;
    // Standard output is in text mode on Windows: the C library wrote each "\n" as CR LF.
    static std::string asWritten(std::string text) {
        std::string lines;
        lines.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\r' || i + 1 >= text.size() || text[i + 1] != '\n') {
                lines.push_back(text[i]);
            }
        }
        return lines;
    }
#else
    static constexpr int kNotInherited = O_CLOEXEC;
    static std::string asWritten(std::string text) {
        return text;
    }
#endif
    static void redirect(int target, const std::string& path) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | kNotInherited, 0600);
        ::dup2(fd, target);
        ::close(fd);
    }

    testsupport::TempDir dir_{"fringelux-capture"};
    int savedOut_ = -1;
    int savedErr_ = -1;
};

// Number of non-overlapping occurrences of `needle` in `text`.
inline std::size_t countOf(const std::string& text, const std::string& needle) {
    std::size_t count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

}  // namespace telemetrytest
