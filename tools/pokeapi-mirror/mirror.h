#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/error.h"

// A loopback web server that answers like the PokeAPI service from a folder in the
// service's layout (api/v2/<resource>/<id>/index.json, sprites/...). For tests it can
// misbehave on purpose: delays, error statuses, dropped connections, bodies that are not JSON.
namespace mirror {

struct FailRule {
    std::string glob;
    int status = 500;
};

struct Options {
    std::filesystem::path root;
    std::string host = "127.0.0.1";
    int port = 0;  // 0: any free port
    int delayMs = 0;
    std::vector<FailRule> fail;
    std::vector<std::string> drop;
    std::vector<std::string> garbage;
};

// "GLOB:STATUS" with the status after the last colon; false when it is not of that shape.
bool parseFailRule(const std::string& text, FailRule& out);

// The answer to one GET, before any fault is applied.
struct Answer {
    int status = 404;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body = "Not Found";
};

// The tree and how its answers are made; no sockets. Thread-safe after construction.
class Catalog {
public:
    // Reads the resource lists under root/api/v2.
    static engine::Result<std::unique_ptr<Catalog>> open(const std::filesystem::path& root);

    // path is the decoded request path; query holds the request's query parameters.
    // base is the server's own address without a trailing slash ("http://127.0.0.1:8000").
    Answer answer(const std::string& path, const std::multimap<std::string, std::string>& query,
                  const std::string& base) const;

    const std::vector<std::string>& resources() const { return resourceNames_; }

private:
    struct Entry {
        std::string name;
        std::string url;  // relative, as the tree holds it
        long id = -1;
    };
    struct Resource {
        std::vector<Entry> entries;
        std::map<std::string, long> idByName;
    };

    Answer list(const std::string& name, const Resource& r,
                const std::multimap<std::string, std::string>& query, const std::string& base) const;
    // A record by id or name; `below`, a fixed name, is an answer under it ("encounters").
    Answer record(const std::string& name, const Resource& r, const std::string& key, const std::string& base,
                  const std::string& below = "") const;
    Answer sprite(const std::string& relative) const;
    // Every file an answer is made of passes here: it must resolve (symlinks followed) to a
    // regular file inside the root, under a size cap.
    std::optional<std::string> readInside(const std::filesystem::path& file, std::size_t cap) const;

    std::filesystem::path root_;
    std::filesystem::path canonicalRoot_;
    std::map<std::string, Resource> resources_;
    std::vector<std::string> resourceNames_;
};

// Makes every string value of a JSON text that starts with "/api/" or "/sprites/" absolute
// with base. Only whole strings are touched; escaped quotes inside strings are respected.
std::string absolutizeUrls(const std::string& json, const std::string& base);

class Server {
public:
    explicit Server(Options options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and starts answering on a thread of its own.
    engine::Status start();
    void stop();
    int port() const { return port_; }
    std::string base() const;  // "http://127.0.0.1:PORT"

    // One line per request; the default writes to stderr.
    void setLogSink(std::function<void(const std::string&)> sink);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Options options_;
    int port_ = 0;
};

}  // namespace mirror
