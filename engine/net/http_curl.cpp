// The desktop's transfers: libcurl's multi interface.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "engine/net/http_client.h"

namespace engine::net::detail {
namespace {

// Lives on the heap, since libcurl keeps raw pointers to it and to errorBuffer until the easy
// handle is cleaned up; moving the owning pointer leaves the object where it is.
struct Transfer {
    Asked asked;
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

// libcurl hands the body over decompressed, so the cap counts what a reader would get.
size_t appendBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string& body = transfer->asked.request->body;
    // The body never exceeds maxBody, so the subtraction cannot wrap. With a cap of 100 and 90
    // bytes held, 10 more are taken and 11 are refused whole.
    if (n > transfer->asked.maxBody - body.size()) {
        transfer->tooLarge = true;
        return 0;  // ends the transfer
    }
    body.append(data, n);
    return n;
}

// Owns the multi handle and the running transfers. start() adds an easy handle,
// curl_multi_perform() moves it along, and collect() passes those libcurl reports as done to
// finish(), which ends the request and frees the handle.
class Client {
public:
    Client() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
    }
    ~Client() {
        // Easy handles go before the multi handle; the Transfer objects, destroyed with the map
        // after this body, outlast both.
        for (auto& [easy, transfer] : transfers_) {
            curl_multi_remove_handle(multi_, easy);
            curl_easy_cleanup(easy);
        }
        curl_multi_cleanup(multi_);
        curl_global_cleanup();
    }

    void start(Asked asked) {
        // Keeps the request, and so url, alive once asked is moved from.
        const std::shared_ptr<Request> request = asked.request;
        const std::string& url = request->url;
        const Timeouts timeouts = asked.timeouts;
        CURL* easy = curl_easy_init();
        if (!easy) {
            finishFailed(*request, "could not start a transfer");
            return;
        }
        auto transfer = std::make_unique<Transfer>();
        transfer->asked = std::move(asked);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeouts.connectMs);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeouts.totalMs);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "galardex");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
        // A handle that was not added never reaches transfers_, so it has to be freed here.
        if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
            curl_easy_cleanup(easy);
            finishFailed(*request, "could not start a transfer");
            return;
        }
        transfers_.emplace(easy, std::move(transfer));
        // Starts connecting now (it does not wait), so the answer can be in by this frame's poll.
        int running = 0;
        // A transfer that already ends here stays pending until poll() reads its message.
        curl_multi_perform(multi_, &running);
    }

    // Performs at least once, even without a wait. With waitMs 16, activity after 10 ms brings
    // another round and then a wait of about 6 ms; less than a whole millisecond left rounds to 0
    // and ends the loop.
    void poll(int waitMs) {
        if (transfers_.empty()) return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
        int running = 0;
        for (;;) {
            curl_multi_perform(multi_, &running);
            collect();
            if (transfers_.empty()) return;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            if (left <= 0) return;
            curl_multi_poll(multi_, nullptr, 0, static_cast<int>(left), nullptr);
        }
    }

    void cancelAll() {
        for (auto& [easy, transfer] : transfers_) {
            curl_multi_remove_handle(multi_, easy);
            curl_easy_cleanup(easy);
            transfer->asked.request->body.clear();
            finishFailed(*transfer->asked.request, "cancelled");
        }
        transfers_.clear();
        // A fresh multi handle: the old one's cache of open connections goes with it.
        curl_multi_cleanup(multi_);
        multi_ = curl_multi_init();
    }

    int pending() const { return static_cast<int>(transfers_.size()); }

private:

    void collect() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            // The message is not valid any more once finish() removes the handle, so its handle
            // and result are passed by value.
            finish(message->easy_handle, message->data.result);
        }
    }

    void finish(CURL* easy, CURLcode result) {
        auto it = transfers_.find(easy);
        if (it == transfers_.end()) return;
        // Taken out of the map first, so pending() no longer counts it, while this local pointer
        // keeps the buffers alive until the handle is cleaned up.
        std::unique_ptr<Transfer> transfer = std::move(it->second);
        transfers_.erase(it);
        Request& request = *transfer->asked.request;
        // Tested before result, because the refused write makes libcurl report a write error,
        // which would hide the real cause.
        if (transfer->tooLarge) {
            finishTooLarge(request, transfer->asked.maxBody);
        } else if (result == CURLE_OK) {
            // An HTTP error status still comes as CURLE_OK: a 404 ends as an answer with status
            // 404, not as a transport failure.
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            finishAnswered(request, status, transfer->asked.image);
        } else {
            std::string error = curl_easy_strerror(result);
            if (transfer->errorBuffer[0]) error += std::string(": ") + transfer->errorBuffer;
            request.body.clear();
            finishFailed(request, std::move(error));
        }
        curl_multi_remove_handle(multi_, easy);
        curl_easy_cleanup(easy);
    }

    CURLM* multi_ = nullptr;
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> transfers_;
};

Client& client() {
    // Built at the first call, which may be a poll without requests; libcurl is set up then.
    static Client instance;
    return instance;
}

}  // namespace

void startTransfer(Asked asked) { client().start(std::move(asked)); }
void pollTransfers(int waitMs) { client().poll(waitMs); }
int pendingTransfers() { return client().pending(); }
void cancelTransfers() { client().cancelAll(); }

}  // namespace engine::net::detail
