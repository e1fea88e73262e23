#pragma once
// The platform's transfers behind http.h: libcurl's multi interface on the desktop
// (http_curl.cpp), the browser's fetch in the browser build (http_fetch.cpp). http.cpp
// checks the address first and owns the settings; a transfer ends through the finish
// functions, inside pollTransfers().
#include <cstddef>
#include <memory>
#include <string>

#include "engine/net/http.h"

namespace engine::net::detail {

// What a transfer is asked for.
struct Asked {
    std::shared_ptr<Request> request;  // its url has passed isAllowedUrl
    bool image = false;                // the body is decoded to a picture
    std::size_t maxBody = 0;
    Timeouts timeouts;
};

void startTransfer(Asked asked);
void pollTransfers(int waitMs);
int pendingTransfers();
void cancelTransfers();  // each pending request ends through finishFailed(..., "cancelled")

void finishFailed(Request& request, std::string error);
// One warning line; the body goes.
void finishTooLarge(Request& request, std::size_t maxBody);
// An answer with its status and body: an image request's body is decoded.
void finishAnswered(Request& request, long status, bool image);

}  // namespace engine::net::detail
