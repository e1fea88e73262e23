/*
 * Serves a folder of JSON records and pictures over HTTP, with faults injected on request.
 * Server::start() opens a Catalog, which reads the names and ids of each resource into memory
 * once, and then lets httplib listen on a thread of its own that hands connections to a
 * GrowingPool. A GET passes the delay, the drop globs and the fail rules before Catalog::answer()
 * sees it; lists are built from memory, while records and pictures are read from disk for each
 * request. Request threads share the catalog through const methods without a lock, and only log
 * lines are serialized by a mutex.
 */
#include "tools/pokeapi-mirror/mirror.h"

#include <fnmatch.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "engine/core/files.h"
#include "engine/json/json.h"

namespace fs = std::filesystem;

namespace mirror {
namespace {

constexpr long kDefaultLimit = 20;  // the service's page size when no limit is asked for

// Records and lists are a few hundred KB; pictures a few KB.
constexpr std::size_t kRecordCap = engine::files::kDataFileCap;
constexpr std::size_t kPictureCap = engine::files::kPictureFileCap;
// A connection that sends nothing (or half a request) for this long is closed.
constexpr time_t kIdleSeconds = 2;
// Connections are served by threads made as they are needed, up to this many at once.
constexpr std::size_t kMaxThreads = 512;

// Skips the first character, taken to be the leading slash, and cuts the rest at each slash.
// "/api/v2/pokemon/25/" gives api, v2, pokemon, 25. Just one empty part is removed at the end; a
// doubled slash inside the path leaves an empty part, which the callers have to reject.
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (!parts.empty() && parts.back().empty()) parts.pop_back();  // the trailing slash
    return parts;
}

// Accepts plain decimal numbers of at most nine characters, so the value fits a long even where
// that has 32 bits. The end check refuses trailing text such as "25a", and the sign check refuses
// "-5". Leading zeros pass: "007" is 7.
std::optional<long> parseCount(const std::string& text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// The number in the last segment of "/api/v2/pokemon/25/".
long idFromUrl(const std::string& url) {
    auto parts = splitPath(url);
    if (parts.empty()) return -1;
    return parseCount(parts.back()).value_or(-1);
}

// Refusing a leading dot rules out "." and ".." together with hidden files, and the list of
// characters leaves out slashes and backslashes, so a segment cannot climb or split into more
// folders.
bool safeSegment(const std::string& s) {
    if (s.empty() || s.front() == '.') return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '-' || c == '_';
    });
}

// Compares component by component rather than by string prefix, so "/data/mirror2" does not count
// as inside "/data/mirror". Nothing is resolved here: both paths must already be canonical. A path
// counts as within itself.
bool isWithin(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;  // the trailing "" of a path ending in a slash
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

// The comparison is case-sensitive, so "1.PNG" falls through to the generic binary type.
std::string contentTypeOf(const fs::path& file) {
    auto ext = file.extension().string();
    if (ext == ".png") return "image/png";
    if (ext == ".json") return "application/json; charset=utf-8";
    return "application/octet-stream";
}

std::string reasonOf(int status) {
    switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Error " + std::to_string(status);
    }
}

// An Answer with its defaults untouched, so the defaults of that type decide what a client gets
// for a path that leads nowhere.
Answer notFound() { return {}; }

// With a charset, as the service sends it; httplib then leaves the body uncompressed, which
// on loopback is far quicker than its brotli pass.
constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr const char* kTextType = "text/plain; charset=utf-8";

Answer json(std::string body) { return {200, kJsonType, std::move(body)}; }

bool matchesAny(const std::vector<std::string>& globs, const std::string& path) {
    return std::any_of(globs.begin(), globs.end(),
                       [&](const std::string& g) { return fnmatch(g.c_str(), path.c_str(), 0) == 0; });
}

// Ports are stored in network byte order, hence ntohs. Other socket families, such as Unix
// sockets, have no port and give -1.
int portOf(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
    return -1;
}

// Closes the connection a request came on without answering: the client sees an empty
// reply. httplib keeps the socket to itself, so it is found by its two port numbers.
void dropConnection(const httplib::Request& req) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        int fd = -1;
        auto name = entry.path().filename().string();
        // Entries are named after descriptor numbers. Those that are not sockets fail getsockname
        // below, and the listening socket fails getpeername because it has no peer, so neither can
        // be shut down by mistake.
        if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc()) continue;
        sockaddr_storage local{}, peer{};
        socklen_t localLen = sizeof local, peerLen = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) != 0) continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) continue;
        if (portOf(local) != req.local_port || portOf(peer) != req.remote_port) continue;
        // Shut down but not closed: httplib still owns the descriptor and closes it later. Closing
        // it here would free the number for another thread's connection, which httplib would then
        // close instead.
        shutdown(fd, SHUT_RDWR);
        return;
    }
}

// Serves each connection on a thread of its own, made when none is free, up to a bound: a
// crowd of idle connections (each closed after kIdleSeconds) leaves threads for the rest.
class GrowingPool final : public httplib::TaskQueue {
public:
    explicit GrowingPool(std::size_t maxThreads) : maxThreads_(maxThreads) {}
    ~GrowingPool() override = default;

    // An idle worker stays counted until it has actually woken, so the queue length is compared
    // with the idle count instead of testing for zero. With one idle worker and two jobs queued
    // before it wakes, 1 < 2 starts a second thread. At the bound, the job waits in the queue
    // until a worker finishes.
    void enqueue(std::function<void()> fn) override {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(fn));
        if (idle_ < jobs_.size() && threads_.size() < maxThreads_) threads_.emplace_back([this] { work(); });
        wake_.notify_one();
    }

    void shutdown() override {
        {
            // The flag is set under the mutex so that a worker which has just tested its wait
            // condition cannot fall asleep after missing the notification.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();  // enqueue() runs on the listening thread, which calls this
    }

private:
    // The body of each worker. idle_ changes only with the mutex held, and a worker counts as idle
    // from just before its wait until it has woken with the lock back. When stopping, workers
    // still empty the queue before they return, so connections already accepted are served.
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) return;  // stopping, with nothing left to serve
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            // The job runs without the lock; holding it would serve connections one at a time and
            // block enqueue(). It is taken again before the loop touches idle_ and jobs_.
            lock.unlock();
            job();
            lock.lock();
        }
    }

    const std::size_t maxThreads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

// Connections waiting to be accepted; httplib listens with a queue of 5, which a crowd of
// connections overflows into retries a second apart.
constexpr int kListenQueue = 1024;

}  // namespace

bool parseFailRule(const std::string& text, FailRule& out) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    auto status = parseCount(text.substr(colon + 1));
    if (!status || *status < 100 || *status > 599) return false;
    out.glob = text.substr(0, colon);
    out.status = static_cast<int>(*status);
    return true;
}

// Works on the raw text instead of parsing and rewriting it, so everything else in the record
// keeps its exact bytes. The scan tracks whether it is inside a string, and at each opening quote
// looks ahead for the two path prefixes; the base then goes between the quote and the slash. A
// path in the middle of a longer string is left alone.
std::string absolutizeUrls(const std::string& json, const std::string& base) {
    std::string out;
    out.reserve(json.size() + json.size() / 8);
    bool inString = false;
    for (size_t i = 0; i < json.size(); ++i) {
        char c = json[i];
        out.push_back(c);
        if (inString) {
            // An escaped character is copied together with its backslash, so that \" does not end
            // the string and turn the meaning of all later quotes around.
            if (c == '\\' && i + 1 < json.size()) out.push_back(json[++i]);
            else if (c == '"') inString = false;
            continue;
        }
        if (c != '"') continue;
        inString = true;
        std::string_view rest(json.data() + i + 1, json.size() - i - 1);
        if (rest.starts_with("/api/") || rest.starts_with("/sprites/")) out += base;
    }
    return out;
}

engine::Result<std::unique_ptr<Catalog>> Catalog::open(const fs::path& root) {
    std::error_code ec;
    auto api = root / "api" / "v2";
    if (!fs::is_directory(api, ec)) return engine::Error("no api/v2 folder under " + root.string());
    auto catalog = std::unique_ptr<Catalog>(new Catalog());
    catalog->root_ = root;
    // Must be set before the first readInside() below, which checks each file against it.
    catalog->canonicalRoot_ = fs::canonical(root, ec);
    if (ec) return engine::Error(root.string() + ": " + ec.message());
    for (const auto& dir : fs::directory_iterator(api, ec)) {
        if (!dir.is_directory() || !safeSegment(dir.path().filename().string())) continue;
        std::string name = dir.path().filename().string();
        Resource resource;
        // A list that exists but is malformed fails the whole open with its byte offset. One that
        // cannot be read, is over the cap or resolves outside the root is treated like a missing
        // one, and the list is built from the records.
        if (auto text = catalog->readInside(dir.path() / "index.json", kRecordCap)) {
            engine::json::Document doc;
            if (const engine::Status parsed = engine::json::parse(*text, doc); !parsed.ok())
                return engine::Error((dir.path() / "index.json").string() + ": malformed JSON at byte " +
                                     std::to_string(parsed.error().offset) + ": " + parsed.message());
            for (const auto& item : doc.root()["results"].items()) {
                // The id starts at -1 and stays so if the URL does not end in a number. Such an
                // entry still appears in lists but is left out of the name index below.
                Entry e{std::string(item["name"].asString("")), std::string(item["url"].asString("")), -1};
                e.id = idFromUrl(e.url);
                resource.entries.push_back(std::move(e));
            }
        } else {
            // No list in the tree: the records themselves make it, in id order.
            for (const auto& sub : fs::directory_iterator(dir.path(), ec)) {
                // Only entries with a numeric name count as records. Unlike a broken list, a
                // record that cannot be read or parsed is merely skipped.
                auto id = parseCount(sub.path().filename().string());
                auto record = id ? catalog->readInside(sub.path() / "index.json", kRecordCap) : std::nullopt;
                if (!record) continue;
                engine::json::Document doc;
                if (!engine::json::parse(*record, doc).ok()) continue;
                // The URL is stored without a host, since the port is not known yet; list() puts
                // the base in front when it answers.
                resource.entries.push_back({std::string(doc.root()["name"].asString("")),
                                            "/api/v2/" + name + "/" + std::to_string(*id) + "/", *id});
            }
            std::sort(resource.entries.begin(), resource.entries.end(),
                      [](const Entry& a, const Entry& b) { return a.id < b.id; });
        }
        for (const auto& e : resource.entries)
            if (!e.name.empty() && e.id >= 0) resource.idByName.emplace(e.name, e.id);
        catalog->resources_.emplace(name, std::move(resource));
        catalog->resourceNames_.push_back(name);
    }
    // Directory iteration has no defined order, so sorting keeps the answer for the API root the
    // same from run to run.
    std::sort(catalog->resourceNames_.begin(), catalog->resourceNames_.end());
    return catalog;
}

// Routes by the number of segments after splitting: two give the index of resources, three a list,
// four a record, and five only the encounters of a pokemon. Paths under sprites are handled first,
// since they may be of any depth.
Answer Catalog::answer(const std::string& path, const std::multimap<std::string, std::string>& query,
                       const std::string& base) const {
    if (path.empty() || path.front() != '/') return notFound();
    auto parts = splitPath(path);
    if (parts.size() >= 2 && parts[0] == "sprites") {
        std::string relative;
        for (size_t i = 1; i < parts.size(); ++i) {
            // Each segment is checked before it becomes part of a file path. An empty one, from a
            // doubled slash, is refused as well.
            if (!safeSegment(parts[i])) return notFound();
            relative += (i > 1 ? "/" : "") + parts[i];
        }
        return sprite(relative);
    }
    if (parts.size() < 2 || parts[0] != "api" || parts[1] != "v2") return notFound();
    // Without this, a doubled slash would reach the lookups below as an empty resource name or
    // record key.
    if (std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return p.empty(); }))
        return notFound();
    if (parts.size() == 2) {
        engine::json::Writer w;
        w.beginObject();
        for (const std::string& resource : resourceNames_) {
            w.key(resource);
            w.value(base + "/api/v2/" + resource + "/");
        }
        w.endObject();
        return json(w.take());
    }
    auto it = resources_.find(parts[2]);
    // The one answer below a record, as the service has it: where a pokemon is met.
    const bool encounters = parts.size() == 5 && parts[2] == "pokemon" && parts[4] == "encounters";
    if (it == resources_.end() || (parts.size() > 4 && !encounters)) return notFound();
    if (parts.size() == 3) return list(it->first, it->second, query, base);
    return record(it->first, it->second, parts[3], base, encounters ? "encounters" : "");
}

// Builds one page from the entries in memory. With 45 entries, offset 40 and limit 20, the results
// are entries 40 to 44, "next" is null and "previous" points to offset 20. An offset past the end
// gives an empty page, not an error.
Answer Catalog::list(const std::string& name, const Resource& r,
                     const std::multimap<std::string, std::string>& query, const std::string& base) const {
    auto param = [&](const char* key, long fallback) {
        // A missing, negative or otherwise unreadable number falls back to the default without an
        // error. parseCount() caps both values at 999,999,999, so offset + limit stays below the
        // limit of a 32-bit long.
        auto q = query.find(key);
        return q == query.end() ? fallback : parseCount(q->second).value_or(fallback);
    };
    long count = static_cast<long>(r.entries.size());
    long limit = param("limit", kDefaultLimit);
    long offset = param("offset", 0);
    if (limit == 0) limit = kDefaultLimit;
    engine::json::Writer w;
    auto page = [&](bool there, long o) {
        if (there)
            w.value(base + "/api/v2/" + name + "/?offset=" + std::to_string(o) + "&limit=" + std::to_string(limit));
        else
            w.null();
    };
    w.beginObject();
    w.key("count");
    w.value(count);
    w.key("next");
    page(offset + limit < count, offset + limit);
    w.key("previous");
    // Clamped at zero: from offset 10 with limit 20, the previous page starts at 0 and keeps the
    // limit of 20, so it overlaps the current one.
    page(offset > 0, std::max(0L, offset - limit));
    w.key("results");
    w.beginArray();
    for (long i = offset; i < std::min(count, offset + limit); ++i) {
        const Entry& e = r.entries[static_cast<size_t>(i)];
        w.beginObject();
        w.key("name");
        w.value(e.name);
        w.key("url");
        // Only URLs stored as bare paths get the base; a complete URL from a list file passes
        // unchanged.
        w.value(e.url.starts_with("/") ? base + e.url : e.url);
        w.endObject();
    }
    w.endArray();
    w.endObject();
    return json(w.take());
}

// Symbolic links are resolved before the comparison, so a link inside the tree that points out of
// it is refused. weakly_canonical accepts a path that does not exist, which then fails in the
// read. Each kind of failure comes back as an empty optional, so callers need to handle just one
// case.
std::optional<std::string> Catalog::readInside(const fs::path& file, std::size_t cap) const {
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(file, ec);
    if (ec || !isWithin(resolved, canonicalRoot_)) return std::nullopt;
    engine::Result<std::string> r = engine::files::readRegular(resolved.string(), cap);
    if (!r.ok()) return std::nullopt;
    return std::move(r).value();
}

// A key that parses as a number is taken as an id, anything else as a name to look up. The number
// goes through parseCount() and back, so "025" and "25" open the same record.
Answer Catalog::record(const std::string& name, const Resource& r, const std::string& key, const std::string& base,
                       const std::string& below) const {
    long id = -1;
    if (auto number = parseCount(key)) {
        id = *number;
    } else {
        auto found = r.idByName.find(key);
        if (found == r.idByName.end()) return notFound();
        id = found->second;
    }
    // Built from the resource name and the numeric id; the key as the client wrote it does not
    // become part of the path.
    fs::path dir = root_ / "api" / "v2" / name / std::to_string(id);
    if (!below.empty()) dir /= below;
    auto text = readInside(dir / "index.json", kRecordCap);
    if (!text) return notFound();
    // Rewritten for each request because the stored records hold bare paths, while the base
    // depends on the host and port in use.
    return json(absolutizeUrls(*text, base));
}

Answer Catalog::sprite(const std::string& relative) const {
    const fs::path file = root_ / "sprites" / relative;
    auto bytes = readInside(file, kPictureCap);
    if (!bytes) return notFound();
    // The type comes from the requested name, not from the file a symbolic link may lead to.
    return {200, contentTypeOf(file), std::move(*bytes)};
}

struct Server::Impl {
    httplib::Server http;
    std::thread thread;
    std::unique_ptr<Catalog> catalog;
    std::mutex logMutex;
    std::function<void(const std::string&)> sink = [](const std::string& line) { std::cerr << line << "\n"; };

    void log(const std::string& line) {
        // Requests finish on many threads at once; the lock keeps their lines whole and lets a
        // sink do without locking of its own.
        std::lock_guard lock(logMutex);
        sink(line);
    }
};

Server::Server(Options options) : impl_(std::make_unique<Impl>()), options_(std::move(options)) {}

Server::~Server() { stop(); }

// Call this before start(): the sink is replaced without taking the log mutex, and request threads
// read it.
void Server::setLogSink(std::function<void(const std::string&)> sink) { impl_->sink = std::move(sink); }

// A colon in the host means an IPv6 address, which a URL needs in brackets to tell it from the
// port. The result is useful only after start() has set port_.
std::string Server::base() const {
    std::string host = options_.host.find(':') != std::string::npos ? "[" + options_.host + "]" : options_.host;
    return "http://" + host + ":" + std::to_string(port_);
}

// The catalog is opened first, so a bad folder is reported before a port is taken. The http
// settings have to precede the bind, and port_ has to be set before the listening thread starts,
// because base() reads it for each answer.
engine::Status Server::start() {
    engine::Result<std::unique_ptr<Catalog>> catalog = Catalog::open(options_.root);
    if (!catalog.ok()) return catalog.error();
    impl_->catalog = std::move(catalog).value();
    std::signal(SIGPIPE, SIG_IGN);  // a dropped connection must not end the process

    auto& http = impl_->http;
    http.set_tcp_nodelay(true);  // headers and body go out in two writes; no Nagle wait between
    // The default options also set SO_REUSEPORT, which lets a second server share a port in
    // use; without it binding such a port fails.
    int listening = -1;
    // httplib calls this while it binds. The descriptor is kept because httplib does not expose it
    // and the second listen() below needs it.
    http.set_socket_options([&listening](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listening = sock;
    });
    // A connection idle for longer, before its first request or between two, is closed;
    // this also bounds how long stop() waits for one.
    http.set_keep_alive_timeout(kIdleSeconds);
    http.set_read_timeout(kIdleSeconds, 0);
    http.set_write_timeout(5, 0);
    // httplib takes ownership of the returned pool and deletes it when listening ends.
    http.new_task_queue = [] { return new GrowingPool(kMaxThreads); };
    // As the service does: the browser build's page may read the answers from another origin.
    http.set_default_headers({{"Access-Control-Allow-Origin", "*"}});
    // Matches each path, so unknown ones also reach the catalog and get logged. Drop is tested
    // before the fail rules, and a path that matches both is dropped. Globs see req.path, without
    // the query string, while the log shows the full target.
    http.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        // The sleep holds this connection's pool thread, so a long delay under many connections
        // uses up threads towards the bound.
        if (options_.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options_.delayMs));
        std::string line = "GET " + req.target;
        if (matchesAny(options_.drop, req.path)) {
            dropConnection(req);
            impl_->log(line + " dropped");
            return;
        }
        for (const auto& rule : options_.fail) {
            if (fnmatch(rule.glob.c_str(), req.path.c_str(), 0) != 0) continue;
            res.status = rule.status;
            res.set_content(reasonOf(rule.status), kTextType);
            impl_->log(line + " " + std::to_string(rule.status) + " (failed on purpose)");
            return;
        }
        Answer a = impl_->catalog->answer(req.path, req.params, base());
        bool garbage = matchesAny(options_.garbage, req.path);
        // Only the body is replaced. Status and content type stay as they were, so a client gets a
        // normal-looking JSON answer that fails to parse.
        if (garbage) a.body = "<html>this is not JSON";
        res.status = a.status;
        res.set_content(a.body, a.contentType);
        impl_->log(line + " " + std::to_string(a.status) + " " + std::to_string(a.body.size()) + " bytes" +
                   (garbage ? " (garbage on purpose)" : ""));
    });
    // httplib runs this for error statuses. A body already set, as by a fail rule, is kept. A
    // method without a handler, such as POST, never enters the GET handler, so it is logged here.
    http.set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (res.body.empty()) res.set_content(reasonOf(res.status), kTextType);
        if (req.method != "GET") impl_->log(req.method + " " + req.target + " " + std::to_string(res.status));
    });

    // Port 0 lets the system choose, and the call returns the number it got. Failure of either
    // kind of bind ends up as -1, so one check below covers both.
    int port = options_.port == 0 ? http.bind_to_any_port(options_.host) : options_.port;
    if (options_.port != 0 && !http.bind_to_port(options_.host, options_.port)) port = -1;
    if (port <= 0)
        return engine::Error("cannot listen on " + options_.host + ":" + std::to_string(options_.port) +
                             (options_.port != 0 ? " (is the port in use?)" : ""));
    port_ = port;
    if (listening >= 0) ::listen(listening, kListenQueue);  // a second listen() only lengthens the queue
    // listen_after_bind() blocks until the server is stopped, hence the thread. The loop after it
    // holds start() until the server runs, because httplib's stop() acts only on a running server;
    // stopping earlier would leave join() waiting.
    impl_->thread = std::thread([this] { impl_->http.listen_after_bind(); });
    while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return {};
}

// Does nothing if the server was never started, failed to start or has already been stopped, so
// the destructor can call it after an explicit stop(). The join returns once the listening thread
// has shut down the pool, which lets open connections finish first.
void Server::stop() {
    if (!impl_->thread.joinable()) return;
    impl_->http.stop();
    impl_->thread.join();
}

}  // namespace mirror
