// Posting one ready request with libcurl, on the sender thread.
//
// Each request gets its own easy handle and connection and a 10-second cap on the whole
// transfer. No redirects are followed; the response body is read and discarded (libcurl's
// default would write it to the host's standard output, which command-line hosts and render
// farms use for their own data). Nothing is retried here; the status only tells the caller
// whether the request was delivered (2xx), and is not reported.
// libcurl's global initialisation happens inside the first curl_easy_init, on this thread.
//
// The transfer runs on a multi handle of its own so that it can wait in curl_multi_poll,
// which `shutdown` can wake: once the drain's deadline has passed, a transfer that still
// waits for an answer is abandoned instead of holding the host's quit for its whole cap.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "ClientImpl.h"
#include "Diagnostics.h"

namespace PostHog {
namespace {

constexpr long kTransferTimeoutSeconds = 10;
// Longest single wait for socket activity while no deadline is set.
constexpr int kPollSliceMs = 1000;

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::size_t discardBody(char* /*data*/, std::size_t size, std::size_t count, void* /*user*/) {
    return size * count;
}

enum class Outcome { Finished, CutOff };

}  // namespace

Client::Impl::SendOutcome Client::Impl::sendRequest(const QueuedItem& item) {
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle) {
        diag::error("Failed to init curl");
        return SendOutcome::kFailed;
    }
    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    for (const auto& [name, value] : item.headers) {
        const std::string line = name + ": " + value;
        curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
        if (extended == nullptr) {
            diag::error("Failed to build request headers");
            return SendOutcome::kFailed;
        }
        (void)headers.release();
        headers.reset(extended);
    }
    CURL* easy = handle.get();
    curl_easy_setopt(easy, CURLOPT_URL, item.url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(item.body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, item.body.data());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discardBody);
    // Without this libcurl sets SIGPIPE to "ignore" process-wide around every transfer (and
    // may arm SIGALRM for name look-ups): the host's handlers are the host's. Its sockets
    // are written with MSG_NOSIGNAL, so no SIGPIPE reaches the host either way.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);

    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) {
        diag::error("Failed to init curl");
        return SendOutcome::kFailed;
    }
    {
        std::lock_guard lock(transferMutex);
        activeTransfer = multi.get();
    }

    CURLcode result = CURLE_OK;
    std::string failure;
    Outcome outcome = Outcome::Finished;
    for (;;) {
        int running = 0;
        const CURLMcode performed = curl_multi_perform(multi.get(), &running);
        if (performed != CURLM_OK) {
            failure = curl_multi_strerror(performed);
            break;
        }
        if (running == 0) {
            int left = 0;
            for (CURLMsg* message = curl_multi_info_read(multi.get(), &left); message != nullptr;
                 message = curl_multi_info_read(multi.get(), &left)) {
                if (message->msg == CURLMSG_DONE) {
                    result = message->data.result;
                }
            }
            break;
        }
        int waitMs = kPollSliceMs;
        if (const auto timeLeft = drainTimeLeft()) {
            if (timeLeft->count() <= 0) {
                outcome = Outcome::CutOff;
                break;
            }
            waitMs = static_cast<int>(std::min<long long>(waitMs, timeLeft->count()));
        }
        curl_multi_poll(multi.get(), nullptr, 0, waitMs, nullptr);
    }

    {
        std::lock_guard lock(transferMutex);
        activeTransfer = nullptr;
    }
    curl_multi_remove_handle(multi.get(), easy);
    if (outcome == Outcome::CutOff) {
        return SendOutcome::kCutOff;
    }
    if (failure.empty() && result != CURLE_OK) {
        failure = curl_easy_strerror(result);
    }
    if (!failure.empty()) {
        diag::error("Send failed: " + failure);
        return SendOutcome::kFailed;
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return status >= 200 && status < 300 ? SendOutcome::kDelivered : SendOutcome::kFailed;
}

void Client::Impl::wakeTransfer() {
    std::lock_guard lock(transferMutex);
    if (activeTransfer != nullptr) {
        curl_multi_wakeup(static_cast<CURLM*>(activeTransfer));
    }
}

}  // namespace PostHog
