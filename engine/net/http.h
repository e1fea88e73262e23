#pragma once
#include <memory>
#include <string>

#include "engine/core/resources.h"

// HTTP GET over libcurl's multi interface. Requests advance only inside poll(), which the
// frame loop runs once per frame (install()), so no request ever blocks a frame. Only http
// and https addresses are requested, redirects included; TLS certificates are verified.
namespace engine::net {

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
std::shared_ptr<Request> get(const std::string& url);       // GET text
std::shared_ptr<Request> getImage(const std::string& url);  // GET, body decoded to picture when done

// Advances every request. waitMs > 0 first sleeps until there is network activity or the
// time is up (tools polling in a loop; the frame loop passes 0).
void poll(int waitMs = 0);
int pending();  // requests started and not yet done

// Adds poll() to the frame loop as a late hook; call again after World::reset().
void install();

// For headless runs on a fixed frame time, where game time has nothing to do with the wall
// clock: every poll() then waits until the requests running have ended (each bounded by the
// timeouts), so a scripted run sees an answer in the frame after its request, however fast
// the frames go. Never for a run a person watches.
void setWaitForAnswers(bool on);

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
