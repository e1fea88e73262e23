/*
 * Checks an address, hands an accepted request to the platform's transfer functions in detail, and
 * gives those the shared ways to end a request. The other public calls are mostly thin passes to
 * them or to one settings object. Each finish function sets done last, so a reader that sees done
 * also finds the error, status or picture in place.
 */
#include "engine/net/http.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/net/http_client.h"

namespace engine::net {

namespace {

struct Settings {
    Timeouts timeouts;
    int frameWaitMs = 0;
};

Settings& settings() {
    static Settings s;
    return s;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

std::shared_ptr<Request> start(const std::string& url, bool image, std::size_t maxBody) {
    auto request = std::make_shared<Request>();
    request->url = url;
    if (!isAllowedUrl(url)) {
        log::warning("Refused address (only http and https are requested): " + url);
        detail::finishFailed(*request, "address not allowed");
        return request;
    }
    detail::startTransfer({request, image, maxBody, settings().timeouts});
    return request;
}

}  // namespace

namespace detail {

void finishFailed(Request& request, std::string error) {
    request.transportFailed = true;
    request.error = std::move(error);
    request.done = true;
}

void finishTooLarge(Request& request, std::size_t maxBody) {
    log::warning("Refused the answer of " + request.url + ": larger than " + files::sizeText(maxBody));
    request.body.clear();
    finishFailed(request, "the answer is larger than " + files::sizeText(maxBody));
}

void finishAnswered(Request& request, long status, bool image) {
    request.status = status;
    // The status is not looked at: the body of a 404 goes to the decoder too, so a reader has to
    // check status as well.
    if (image) request.picture = spriteFromImageBytes(request.body, request.url);
    request.done = true;
}

}  // namespace detail

bool isAllowedUrl(const std::string& url) {
    std::string_view rest;
    if (startsWithNoCase(url, "http://")) rest = std::string_view(url).substr(7);
    else if (startsWithNoCase(url, "https://")) rest = std::string_view(url).substr(8);
    else return false;
    if (rest.empty() || rest.front() == '/') return false;
    // The cast keeps bytes from 0x80 up, negative where char is signed, from counting as control
    // characters.
    return std::none_of(rest.begin(), rest.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == 0x7f;
    });
}

std::shared_ptr<Request> get(const std::string& url, std::size_t maxBody) { return start(url, false, maxBody); }
std::shared_ptr<Request> getImage(const std::string& url, std::size_t maxBody) { return start(url, true, maxBody); }
void poll(int waitMs) { detail::pollTransfers(waitMs); }
int pending() { return detail::pendingTransfers(); }
void cancelAll() { detail::cancelTransfers(); }
void setTimeouts(Timeouts t) { settings().timeouts = t; }
void setFrameWaitMs(int ms) { settings().frameWaitMs = std::max(ms, 0); }
Timeouts timeouts() { return settings().timeouts; }

void install() {
    // The wait is read on each run, so a later setFrameWaitMs() counts without another install().
    World::addLateHook([] { detail::pollTransfers(settings().frameWaitMs); });
}

}  // namespace engine::net
