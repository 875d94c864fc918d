// Posting one ready request with libcurl's easy interface, on the sender thread.
//
// Each request gets its own handle and connection and a 10-second cap on the whole transfer.
// Nothing else is set: no redirects, no response handler (libcurl's default writes a response
// body to standard output). The status is not examined and nothing is retried. libcurl's
// global initialisation happens inside the first curl_easy_init, on this thread.
#include <curl/curl.h>

#include <memory>
#include <string>

#include "ClientImpl.h"
#include "Diagnostics.h"

namespace PostHog {
namespace {

constexpr long kTransferTimeoutSeconds = 10;

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

void Client::Impl::sendRequest(const QueuedItem& item) {
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle) {
        diag::error("Failed to init curl");
        return;
    }
    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    for (const auto& [name, value] : item.headers) {
        const std::string line = name + ": " + value;
        curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
        if (extended == nullptr) {
            diag::error("Failed to build request headers");
            return;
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

    const CURLcode result = curl_easy_perform(easy);
    if (result != CURLE_OK) {
        diag::error(std::string("Send failed: ") + curl_easy_strerror(result));
    }
}

}  // namespace PostHog
