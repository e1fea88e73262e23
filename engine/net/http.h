#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "engine/core/sprite.h"

// HTTP GET over libcurl's multi interface. Requests advance only inside poll(), which the
// frame loop runs once per frame (install()), so no request ever blocks a frame. Only http
// and https addresses are requested, redirects included (at most 5); TLS certificates are
// verified. A body is read up to a cap, counted after decompression: a longer one ends
// the request as a transport failure ("larger than 2 MB") with one warning line.
namespace engine::net {

inline constexpr std::size_t kTextBodyCap = std::size_t(2) << 20;
inline constexpr std::size_t kPictureBodyCap = std::size_t(256) << 10;
inline constexpr long kMaxRedirects = 5;

struct Request {
    bool done = false;
    bool transportFailed = false;  // no connection, name resolution, timeout, TLS, refused address
    long status = 0;               // the HTTP status of the answer; 0 without one
    std::string body;
    std::string error;             // what went wrong when transportFailed
    SpritePtr picture;             // getImage: the decoded body; nullptr when it is no picture
    std::string url;
};

// Both start at once and complete in a later poll(). A refused address completes at once,
// with transportFailed set.
std::shared_ptr<Request> get(const std::string& url, std::size_t maxBody = kTextBodyCap);  // GET text (JSON)
// GET, the body decoded to a picture when done (PNG only, see spriteFromImageBytes).
std::shared_ptr<Request> getImage(const std::string& url, std::size_t maxBody = kPictureBodyCap);

// Advances every request. With waitMs > 0 it goes on waiting for network activity until
// no request is left or waitMs have passed, whichever comes first.
void poll(int waitMs = 0);
int pending();  // requests started and not yet done

// Adds poll() to the frame loop as a late hook; call again after World::reset().
void install();

// How long the installed hook's poll() may wait each frame (default 0). A headless run on
// a fixed frame time sets its frame time here: while requests run, its game time then goes
// no faster than the wall clock, so a script that waits two seconds gives the server two
// seconds, and a slow server holds no frame back for longer than a frame.
void setFrameWaitMs(int ms);

// http:// or https:// followed by a host.
bool isAllowedUrl(const std::string& url);

// Timeouts for requests started afterwards. Defaults: connect 10 s, whole request 30 s.
struct Timeouts {
    long connectMs = 10000;
    long totalMs = 30000;
};
void setTimeouts(Timeouts t);
Timeouts timeouts();

// Ends every pending request as a transport failure ("cancelled") and closes the
// connections kept open for reuse.
void cancelAll();

}  // namespace engine::net
