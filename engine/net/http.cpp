#include "engine/net/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <string_view>
#include <unordered_map>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine::net {
namespace {

struct Transfer {
    std::shared_ptr<Request> request;
    bool image = false;
    std::size_t maxBody = 0;
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

// libcurl hands the body over decompressed, so the cap counts what a reader would get.
size_t appendBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string& body = transfer->request->body;
    if (n > transfer->maxBody - body.size()) {
        transfer->tooLarge = true;
        return 0;  // ends the transfer
    }
    body.append(data, n);
    return n;
}

class Client {
public:
    Client() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
    }
    ~Client() {
        for (auto& [easy, transfer] : transfers_) {
            curl_multi_remove_handle(multi_, easy);
            curl_easy_cleanup(easy);
        }
        curl_multi_cleanup(multi_);
        curl_global_cleanup();
    }

    std::shared_ptr<Request> start(const std::string& url, bool image, std::size_t maxBody) {
        auto request = std::make_shared<Request>();
        request->url = url;
        if (!isAllowedUrl(url)) {
            log::warning("Refused address (only http and https are requested): " + url);
            finishFailed(*request, "address not allowed");
            return request;
        }
        CURL* easy = curl_easy_init();
        if (!easy) {
            finishFailed(*request, "could not start a transfer");
            return request;
        }
        auto transfer = std::make_unique<Transfer>();
        transfer->request = request;
        transfer->image = image;
        transfer->maxBody = maxBody;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeouts_.connectMs);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeouts_.totalMs);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "galardex");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
        if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
            curl_easy_cleanup(easy);
            finishFailed(*request, "could not start a transfer");
            return request;
        }
        transfers_.emplace(easy, std::move(transfer));
        // Starts connecting now (it does not wait), so the answer can be in by this frame's poll.
        int running = 0;
        curl_multi_perform(multi_, &running);
        return request;
    }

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
            transfer->request->body.clear();
            finishFailed(*transfer->request, "cancelled");
        }
        transfers_.clear();
        // A fresh multi handle: the old one's cache of open connections goes with it.
        curl_multi_cleanup(multi_);
        multi_ = curl_multi_init();
    }

    int pending() const { return static_cast<int>(transfers_.size()); }
    Timeouts timeouts_;
    int frameWaitMs_ = 0;

private:
    static void finishFailed(Request& request, std::string error) {
        request.transportFailed = true;
        request.error = std::move(error);
        request.done = true;
    }

    void collect() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            finish(message->easy_handle, message->data.result);
        }
    }

    void finish(CURL* easy, CURLcode result) {
        auto it = transfers_.find(easy);
        if (it == transfers_.end()) return;
        std::unique_ptr<Transfer> transfer = std::move(it->second);
        transfers_.erase(it);
        Request& request = *transfer->request;
        if (transfer->tooLarge) {
            log::warning("Refused the answer of " + request.url + ": larger than " + files::sizeText(transfer->maxBody));
            request.body.clear();
            finishFailed(request, "the answer is larger than " + files::sizeText(transfer->maxBody));
        } else if (result == CURLE_OK) {
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &request.status);
            if (transfer->image) request.picture = spriteFromImageBytes(request.body, request.url);
            request.done = true;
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
    static Client instance;
    return instance;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

bool isAllowedUrl(const std::string& url) {
    std::string_view rest;
    if (startsWithNoCase(url, "http://")) rest = std::string_view(url).substr(7);
    else if (startsWithNoCase(url, "https://")) rest = std::string_view(url).substr(8);
    else return false;
    if (rest.empty() || rest.front() == '/') return false;
    return std::none_of(rest.begin(), rest.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == 0x7f;
    });
}

std::shared_ptr<Request> get(const std::string& url, std::size_t maxBody) { return client().start(url, false, maxBody); }
std::shared_ptr<Request> getImage(const std::string& url, std::size_t maxBody) {
    return client().start(url, true, maxBody);
}
void poll(int waitMs) { client().poll(waitMs); }
int pending() { return client().pending(); }
void cancelAll() { client().cancelAll(); }
void setTimeouts(Timeouts t) { client().timeouts_ = t; }
void setFrameWaitMs(int ms) { client().frameWaitMs_ = std::max(ms, 0); }
Timeouts timeouts() { return client().timeouts_; }

void install() {
    World::addLateHook([] { client().poll(client().frameWaitMs_); });
}

}  // namespace engine::net
