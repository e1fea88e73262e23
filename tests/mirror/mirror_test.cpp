/*
 * Drives the mirror server over real loopback connections against a throwaway directory tree, and
 * checks its answers, its refusals, its fault options and its shutdown. Most tests build a tree
 * with Fixture, call start() to run a server inside MirrorTest, then send requests to the address
 * kept in base. Ordinary requests go through the engine's own HTTP client by way of fetch(), while
 * rawGet() writes to a bare socket where the exact path matters. Teardown cancels client requests
 * before it stops the server. The last two tests do without MirrorTest: one calls the option
 * parser and the catalog directly, the other spawns the built program and signals it.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/json/json.h"
#include "engine/net/http.h"
#include "tests/support/engine_test.h"
#include "tests/support/files.h"
#include "tools/pokeapi-mirror/mirror.h"

// POSIX leaves the declaration of environ to the program; posix_spawn below needs it to hand the
// child this process's environment.
extern char** environ;

namespace fs = std::filesystem;
namespace json = engine::json;
namespace net = engine::net;

namespace {

using testsupport::readFile;
using testsupport::writeFile;

// A small tree in the service's layout, with a secret beside it that must never be served.
class Fixture {
public:
    // Builds the whole tree anew for each instance, so a test may overwrite files without
    // affecting another.
    Fixture() {
        // The process id keeps test processes running side by side apart, and the counter
        // separates several fixtures within one process.
        dir = fs::temp_directory_path() / ("mirror_test_" + std::to_string(getpid()) + "_" + std::to_string(counter()++));
        root = dir / "tree";
        writeFile(dir / "secret.txt", "SECRET");
        // Five entries, two of which (ivysaur and venusaur) have no record in the tree. The jump
        // in ids from 3 to 25 to 10001 means an entry's position and its id differ.
        writeFile(root / "api/v2/pokemon/index.json", R"({"count": 5, "next": null, "previous": null, "results": [
            {"name": "bulbasaur", "url": "/api/v2/pokemon/1/"},
            {"name": "ivysaur", "url": "/api/v2/pokemon/2/"},
            {"name": "venusaur", "url": "/api/v2/pokemon/3/"},
            {"name": "pikachu", "url": "/api/v2/pokemon/25/"},
            {"name": "deoxys-attack", "url": "/api/v2/pokemon/10001/"}]})");
        // Each field checks one side of the address rewriting: species and front_default must
        // become absolute, while the quoted path inside note and the path outside the service's
        // prefixes must come back unchanged.
        writeFile(root / "api/v2/pokemon/1/index.json",
                  R"({"id": 1, "name": "bulbasaur", "species": {"url": "/api/v2/pokemon-species/1/"},)"
                  R"( "sprites": {"front_default": "/sprites/pokemon/1.png", "back": null},)"
                  R"( "note": "quoted \"/api/v2/x\" stays", "path": "/elsewhere/"})");
        writeFile(root / "api/v2/pokemon/25/index.json", R"({"id": 25, "name": "pikachu"})");
        writeFile(root / "api/v2/pokemon/25/encounters/index.json",
                  R"([{"location_area": {"name": "galar-route-4-area", "url": "/api/v2/location-area/847/"}}])");
        writeFile(root / "api/v2/pokedex/27/index.json", R"({"id": 27, "name": "galar"})");
        writeFile(root / "api/v2/pokedex/1/index.json", R"({"id": 1, "name": "national"})");
        // The explicit length keeps the zero byte and the dash after it: 8 signature bytes, 7 for
        // "-bytes-", then 2 more make 17. Without it the string would end after 15 bytes and the
        // picture test would no longer cover embedded zeros.
        writeFile(root / "sprites/pokemon/1.png", std::string("\x89PNG\r\n\x1a\n-bytes-\0-", 17));
        fs::create_symlink(dir / "secret.txt", root / "sprites/pokemon/link.png");
        // Records reached through links that lead out of the root, and one that is a FIFO.
        writeFile(dir / "outside/index.json", R"({"id": 7, "name": "SECRET"})");
        fs::create_directories(root / "api/v2/pokemon/4");
        // Here the record file itself is the link; for pokemon 5 below it is the directory, so a
        // check on the last path component alone would not catch both.
        fs::create_symlink(dir / "outside/index.json", root / "api/v2/pokemon/4/index.json");
        fs::create_directory_symlink(dir / "outside", root / "api/v2/pokemon/5");
        fs::create_directories(root / "api/v2/pokemon/6");
        // Opening a FIFO for reading normally blocks until a writer appears, so the server has to
        // turn this record down without waiting on it.
        mkfifo((root / "api/v2/pokemon/6/index.json").c_str(), 0600);
    }
    ~Fixture() {
        // The error_code overload keeps a failed cleanup from throwing out of the destructor.
        // remove_all deletes symbolic links themselves and does not follow them.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Returned by reference so that the constructor's increment changes the one value shared by
    // all fixtures.
    static int& counter() {
        static int n = 0;
        return n;
    }
    fs::path dir, root;
};

// Status stays 0 when no connection was made or the answer was too short to hold a status code.
struct Reply {
    int status = 0;
    std::string body;
};

// A GET written byte for byte, so that the path reaches the server exactly as given.
Reply rawGet(int port, const std::string& target) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    Reply reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return reply;
    }
    // "Connection: close" asks the server to end the stream after its answer, which is what lets
    // the receive loop below finish without reading a content length.
    std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
    close(fd);
    // In "HTTP/1.1 404 Not Found" the first 9 characters are the version and a space, so the code
    // starts at index 9 and atoi stops at the space after it.
    if (answer.size() > 12) reply.status = std::atoi(answer.c_str() + 9);
    // The first blank line separates headers from body; only what follows its 4 bytes is kept.
    auto split = answer.find("\r\n\r\n");
    if (split != std::string::npos) reply.body = answer.substr(split + 4);
    return reply;
}

// Runs the client's poll loop on the calling thread until the request is done or 20 seconds have
// passed. After a timeout the request is returned unfinished, so callers check its status rather
// than assume an answer.
std::shared_ptr<net::Request> fetch(const std::string& url) {
    auto r = net::get(url);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!r->done && std::chrono::steady_clock::now() < until) net::poll(20);
    return r;
}

// Gives each test its own tree and at most one running server. The server's log sink captures this
// object, so the server is stopped in TearDown, while the mutex and the log lines still exist.
class MirrorTest : public testsupport::EngineTest {
protected:
    void TearDown() override {
        net::cancelAll();
        // The pointer is null if a test never got as far as start().
        if (server) server->stop();
        EngineTest::TearDown();
    }
    // Whatever root the caller set is replaced by the fixture's; the other options pass through.
    // The sink is installed before the server starts so that the first request is logged too, and
    // base is filled in only once starting has succeeded.
    void start(mirror::Options options = {}) {
        options.root = fixture.root;
        server = std::make_unique<mirror::Server>(options);
        server->setLogSink([this](const std::string& line) {
            std::lock_guard lock(logMutex);
            logLines.push_back(line);
        });
        const engine::Status started = server->start();
        ASSERT_TRUE(started.ok()) << started.message();
        base = server->base();
    }
    // The path must begin with a slash, as base is joined to it directly.
    std::shared_ptr<net::Request> get(const std::string& path) { return fetch(base + path); }

    Fixture fixture;
    std::unique_ptr<mirror::Server> server;
    std::string base;
    std::mutex logMutex;
    std::vector<std::string> logLines;
};

TEST_F(MirrorTest, ListIsSlicedWithLinksAsTheServiceSetsThem) {
    start();
    struct Case {
        std::string query;
        std::vector<std::string> names;
        std::string next, previous;  // "" for null
    };
    // Expected links follow from a count of 5. With offset 3 and limit 2 the page ends at 3 + 2 =
    // 5, so next is null and previous starts at 3 - 2 = 1. Offset 9 lies past the end: the page is
    // empty, yet previous still points to 9 - 2 = 7. Unusable numbers such as "abc" and "-1" give
    // the full list, and links put offset first whatever the order in the query.
    const std::vector<Case> cases = {
        {"", {"bulbasaur", "ivysaur", "venusaur", "pikachu", "deoxys-attack"}, "", ""},
        {"?limit=2", {"bulbasaur", "ivysaur"}, "?offset=2&limit=2", ""},
        {"?limit=2&offset=2", {"venusaur", "pikachu"}, "?offset=4&limit=2", "?offset=0&limit=2"},
        {"?offset=3&limit=2", {"pikachu", "deoxys-attack"}, "", "?offset=1&limit=2"},
        {"?offset=9&limit=2", {}, "", "?offset=7&limit=2"},
        {"?limit=807", {"bulbasaur", "ivysaur", "venusaur", "pikachu", "deoxys-attack"}, "", ""},
        {"?limit=abc&offset=-1", {"bulbasaur", "ivysaur", "venusaur", "pikachu", "deoxys-attack"}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        auto r = get("/api/v2/pokemon/" + c.query);
        ASSERT_EQ(r->status, 200);
        json::Document doc;
        ASSERT_TRUE(json::parse(r->body, doc).ok());
        auto root = doc.root();
        EXPECT_EQ(root["count"].asInt(), 5);
        std::vector<std::string> names;
        for (auto item : root["results"].items()) names.emplace_back(item["name"].asString());
        EXPECT_EQ(names, c.names);
        // Maps "" to "", the value expected from asString() on a null link; the isNull() checks
        // tell a true null from an empty string.
        auto link = [&](const std::string& q) { return q.empty() ? std::string() : base + "/api/v2/pokemon/" + q; };
        EXPECT_EQ(root["next"].isNull(), c.next.empty());
        EXPECT_EQ(std::string(root["next"].asString()), link(c.next));
        EXPECT_EQ(root["previous"].isNull(), c.previous.empty());
        EXPECT_EQ(std::string(root["previous"].asString()), link(c.previous));
        // Only pages that start at the first entry can be compared with the address of record 1.
        if (!c.names.empty() && c.names[0] == "bulbasaur") {
            EXPECT_EQ(root["results"].at(0)["url"].asString(), base + "/api/v2/pokemon/1/");
        }
    }
}

TEST_F(MirrorTest, RecordsByIdAndByNameWithAbsoluteUrls) {
    start();
    auto byId = get("/api/v2/pokemon/1/");
    auto byName = get("/api/v2/pokemon/bulbasaur/");
    auto noSlash = get("/api/v2/pokemon/1");
    ASSERT_EQ(byId->status, 200);
    // Name, id and a missing trailing slash must all lead to the same bytes, so comparing bodies
    // is enough and only one of them is parsed.
    EXPECT_EQ(byName->body, byId->body);
    EXPECT_EQ(noSlash->body, byId->body);
    json::Document doc;
    ASSERT_TRUE(json::parse(byId->body, doc).ok());
    auto root = doc.root();
    EXPECT_EQ(root["species"]["url"].asString(), base + "/api/v2/pokemon-species/1/");
    EXPECT_EQ(root["sprites"]["front_default"].asString(), base + "/sprites/pokemon/1.png");
    // In the raw JSON this text also contains a quote followed by /api/v2/, so a plain search and
    // replace would wrongly alter it. The escaped quote does not begin a string value.
    EXPECT_EQ(root["note"].asString(), R"(quoted "/api/v2/x" stays)");
    EXPECT_EQ(root["path"].asString(), "/elsewhere/");

    // A resource without a list in the tree: its records make the list, in id order.
    auto galar = get("/api/v2/pokedex/galar/");
    EXPECT_EQ(galar->status, 200);
    // Searches the raw text, so it also relies on the space after the colon being served as it
    // stands in the file.
    EXPECT_NE(galar->body.find("\"id\": 27"), std::string::npos);
    auto list = get("/api/v2/pokedex/");
    ASSERT_TRUE(json::parse(list->body, doc).ok());
    // The fixture writes galar (27) before national (1), so the order seen here does not come from
    // the order of creation.
    EXPECT_EQ(doc.root()["results"].at(0)["name"].asString(), "national");
    EXPECT_EQ(doc.root()["results"].at(1)["url"].asString(), base + "/api/v2/pokedex/27/");

    auto index = get("/api/v2/");
    ASSERT_TRUE(json::parse(index->body, doc).ok());
    EXPECT_EQ(doc.root()["pokemon"].asString(), base + "/api/v2/pokemon/");

    // Where a pokemon is met, below its record, by id or name, with absolute addresses too.
    auto met = get("/api/v2/pokemon/25/encounters/");
    ASSERT_EQ(met->status, 200);
    // Combines the two variations, a name in place of the id and no trailing slash, in one
    // request.
    EXPECT_EQ(get("/api/v2/pokemon/pikachu/encounters")->body, met->body);
    ASSERT_TRUE(json::parse(met->body, doc).ok());
    EXPECT_EQ(doc.root().at(0)["location_area"]["url"].asString(), base + "/api/v2/location-area/847/");
}

TEST_F(MirrorTest, PicturesAreServedAsTheyAre) {
    start();
    auto r = get("/sprites/pokemon/1.png");
    EXPECT_EQ(r->status, 200);
    // Compares every byte, including the zero byte and the line endings in the picture's
    // signature.
    EXPECT_EQ(r->body, readFile(fixture.root / "sprites/pokemon/1.png"));
}

TEST_F(MirrorTest, UnknownPathsAnswerNotFound) {
    start();
    // Besides plainly absent names, the list covers near misses: a pokemon whose record exists but
    // has no encounters file, extra segments after a valid path, an empty segment, another API
    // version, and a directory instead of a picture.
    for (const std::string path : {"/", "/nope", "/api/v2/unknown/", "/api/v2/pokemon/999/",
                                   "/api/v2/pokemon/missingno/", "/api/v2/pokemon/1/extra/",
                                   "/api/v2/pokemon/1/encounters/", "/api/v2/pokemon-species/25/encounters/",
                                   "/api/v2/pokemon/25/encounters/x/",
                                   "/api/v2//pokemon/", "/api/v1/pokemon/", "/sprites/pokemon/none.png",
                                   "/sprites/"}) {
        SCOPED_TRACE(path);
        auto r = get(path);
        // Tells a real 404 answer from a request that never got one.
        EXPECT_FALSE(r->transportFailed);
        EXPECT_EQ(r->status, 404);
        EXPECT_EQ(r->body, "Not Found");
    }
}

TEST_F(MirrorTest, RequestPathsNeverLeaveTheRoot) {
    start();
    // Covers plain and percent-encoded dots and slashes (%2e is a dot, %2f a slash), absolute
    // paths, an encoded zero byte, and the links and FIFO from the fixture. The number of upward
    // steps fits the depth: from sprites/pokemon, three steps reach the directory that holds
    // secret.txt.
    for (const std::string target : {"/sprites/../../secret.txt", "/sprites/%2e%2e/%2e%2e/secret.txt",
                                     "/sprites/pokemon/..%2f..%2f..%2fsecret.txt", "/sprites/pokemon/link.png",
                                     "/sprites//etc/passwd", "/sprites/%2fetc%2fpasswd", "/sprites/.%2e/tree/api",
                                     "/api/v2/pokemon/..%2f..%2f..%2f..%2fsecret.txt/", "/sprites/pokemon/1.png%00.txt",
                                     "/api/v2/pokemon/4/", "/api/v2/pokemon/5/", "/api/v2/pokemon/6/"}) {
        SCOPED_TRACE(target);
        Reply reply = rawGet(server->port(), target);
        EXPECT_NE(reply.status, 200);
        // Both the secret file and the record outside the root contain this word, so one search
        // covers either leak.
        EXPECT_EQ(reply.body.find("SECRET"), std::string::npos);
        // "bytes" occurs in the real picture. Finding it would mean that a name had been cut at
        // the encoded zero and 1.png served for it.
        EXPECT_EQ(reply.body.find("bytes"), std::string::npos);
    }
}

// Connections that never send a request (or half of one) are closed after a few seconds,
// and meanwhile a crowd of them leaves room for a normal request.
TEST_F(MirrorTest, IdleConnectionsNeitherStarveRequestsNorStayOpen) {
    start();
    std::vector<int> idle;
    for (int i = 0; i < 300; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(server->port()));
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        // Odd connections send a request line of 33 bytes without the blank line that would end
        // the headers; even ones send nothing. That makes 150 of each kind.
        if (i % 2) send(fd, "GET /api/v2/pokemon/1/ HTTP/1.1\r\n", 33, MSG_NOSIGNAL);  // half a request
        idle.push_back(fd);
    }
    // Taken once all 300 connections are open. Both time limits below count from here.
    const auto begin = std::chrono::steady_clock::now();
    Reply reply = rawGet(server->port(), "/api/v2/pokemon/25/");
    EXPECT_EQ(reply.status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));

    // The server ends every idle connection (a half request gets "400 Bad Request" first):
    // reading runs to the end of the stream and never waits out its own timeout.
    int ended = 0;
    for (int fd : idle) {
        // If the server left a connection open, recv would fail with EAGAIN after 10 seconds
        // instead of blocking the test forever.
        timeval tv{10, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char buffer[512];
        ssize_t n;
        while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) {
        }
        // An orderly close gives 0 and a reset gives some other error; both count as ended. Only a
        // receive timeout does not.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) ++ended;
        close(fd);
    }
    EXPECT_EQ(ended, 300);
    // The limit covers all 300 sockets together and is shorter than a single receive timeout, so
    // one connection left open already breaks it.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(8));
}

TEST_F(MirrorTest, ASecondMirrorOnAPortInUseRefusesToStart) {
    start();
    mirror::Options options;
    options.root = fixture.root;
    // Takes the port that the running server really holds, so the conflict is certain.
    options.port = server->port();
    mirror::Server second(options);
    const engine::Status started = second.start();
    EXPECT_FALSE(started.ok());
    EXPECT_NE(started.message().find("cannot listen on 127.0.0.1:" + std::to_string(server->port())), std::string::npos)
        << started.message();
    EXPECT_EQ(get("/api/v2/pokemon/25/")->status, 200);  // the first one serves on
}

TEST_F(MirrorTest, FaultOptionsMisbehaveOnlyWhereAsked) {
    mirror::Options options;
    // One rule of each kind, on paths that do not overlap, so each request below meets at most one
    // fault.
    options.fail = {{"/api/v2/pokemon-species/*", 503}};
    options.drop = {"/api/v2/pokemon/1/"};
    options.garbage = {"/api/v2/pokemon/25*"};
    start(options);

    // The tree holds no pokemon-species at all, so without the rule this would be a 404; the 503
    // shows that the rule takes precedence over the lookup.
    auto failed = get("/api/v2/pokemon-species/1/");
    EXPECT_FALSE(failed->transportFailed);
    EXPECT_EQ(failed->status, 503);
    EXPECT_EQ(failed->body, "Service Unavailable");

    auto dropped = get("/api/v2/pokemon/1/");
    EXPECT_TRUE(dropped->transportFailed);
    EXPECT_EQ(dropped->status, 0);

    auto garbage = get("/api/v2/pokemon/25/");
    EXPECT_EQ(garbage->status, 200);
    json::Document doc;
    // The status alone looks like success here; the fault shows only when the body is parsed.
    EXPECT_FALSE(json::parse(garbage->body, doc).ok()) << garbage->body;

    // This names the same record as the dropped /api/v2/pokemon/1/, but the rules match the
    // requested path and not the record behind it.
    auto untouched = get("/api/v2/pokemon/bulbasaur/");
    EXPECT_EQ(untouched->status, 200);
    EXPECT_TRUE(json::parse(untouched->body, doc).ok());

    // One line per request (a client may retry a dropped request once on a fresh connection).
    std::lock_guard lock(logMutex);
    // Counts the log lines that contain the text. The lock above is held until the test body ends,
    // so it is free again when TearDown stops the server.
    auto linesWith = [&](const std::string& text) {
        return std::count_if(logLines.begin(), logLines.end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_EQ(linesWith("GET /api/v2/pokemon-species/1/ 503"), 1);
    EXPECT_GE(linesWith("GET /api/v2/pokemon/1/ dropped"), 1);
    EXPECT_EQ(linesWith("GET /api/v2/pokemon/25/ 200"), 1);
    EXPECT_EQ(linesWith("GET /api/v2/pokemon/bulbasaur/ 200"), 1);
}

TEST_F(MirrorTest, DelayHoldsEveryAnswerBack) {
    mirror::Options options;
    options.delayMs = 300;
    start(options);
    auto begin = std::chrono::steady_clock::now();
    // Started with net::get rather than fetch() so that both requests are under way at once;
    // fetch() would finish the first before sending the second.
    auto a = net::get(base + "/api/v2/pokemon/1/");
    auto b = net::get(base + "/api/v2/pokemon/25/");
    while (!(a->done && b->done)) net::poll(20);
    auto elapsed = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(a->status, 200);
    EXPECT_EQ(b->status, 200);
    // Only a lower bound, so a slow machine cannot make this fail.
    EXPECT_GE(elapsed, std::chrono::milliseconds(300));
}

TEST(MirrorOptions, FailRulesAndBadTrees) {
    struct Case {
        std::string text;
        bool ok;
        std::string glob;
        int status;
    };
    // The status follows the last colon, which lets a glob contain colons itself: "http*:x:404"
    // splits into "http*:x" and 404. Missing parts are refused, as are 99 and 600, the values just
    // outside the three-digit range of HTTP status codes.
    for (const auto& c : std::vector<Case>{{"/api/*:500", true, "/api/*", 500},
                                           {"http*:x:404", true, "http*:x", 404},
                                           {"/api/*", false, "", 0},
                                           {":500", false, "", 0},
                                           {"/a:99", false, "", 0},
                                           {"/a:600", false, "", 0},
                                           {"/a:", false, "", 0}}) {
        SCOPED_TRACE(c.text);
        mirror::FailRule rule;
        ASSERT_EQ(mirror::parseFailRule(c.text, rule), c.ok);
        // After a refusal the contents of rule are not looked at.
        if (!c.ok) continue;
        EXPECT_EQ(rule.glob, c.glob);
        EXPECT_EQ(rule.status, c.status);
    }

    Fixture fixture;
    const auto absent = mirror::Catalog::open(fixture.dir / "absent");
    EXPECT_FALSE(absent.ok());
    EXPECT_NE(absent.message().find("absent"), std::string::npos);
    // Replaces the good list with JSON that breaks off inside an array. Opening the catalog must
    // then fail at once and name the file at fault.
    writeFile(fixture.root / "api/v2/pokemon/index.json", R"({"results": [)");
    const auto broken = mirror::Catalog::open(fixture.root);
    EXPECT_FALSE(broken.ok());
    EXPECT_NE(broken.message().find("pokemon/index.json"), std::string::npos) << broken.message();
}

// The program itself: --port 0 with --port-file, one log line per request, a clean stop.
TEST(MirrorProgram, ServesOnAFreePortAndStopsCleanlyOnSignals) {
    // Each signal gets its own fixture, and with it a new port file, log and process, so a file
    // left by the first round cannot satisfy the second.
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        Fixture fixture;
        fs::path portFile = fixture.dir / "port";
        fs::path logFile = fixture.dir / "log";
        std::string program = GALARDEX_BINARY_DIR "/pokeapi-mirror";
        std::string rootArg = fixture.root.string(), portArg = portFile.string();
        // posix_spawn takes an array of mutable char pointers that ends in a null pointer. The
        // entries point into the strings above, which therefore have to outlive the call.
        std::vector<char*> argv = {program.data(), const_cast<char*>("--root"), rootArg.data(),
                                   const_cast<char*>("--port"), const_cast<char*>("0"),
                                   const_cast<char*>("--port-file"), portArg.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Sends the child's standard error to the log file, where the request line and the stop
        // message are looked for later.
        posix_spawn_file_actions_addopen(&actions, 2, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);

        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // With port 0 the number is known only to the program, and the appearance of the port file
        // is the sign that it can be read.
        while (!fs::exists(portFile) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // atoi turns empty or non-numeric text into 0, which the assertion below rejects.
        int port = std::atoi(readFile(portFile).c_str());
        ASSERT_GT(port, 0);

        auto r = fetch("http://127.0.0.1:" + std::to_string(port) + "/api/v2/pokemon/pikachu/");
        EXPECT_EQ(r->status, 200);
        net::cancelAll();

        kill(pid, signal);
        int status = 0;
        // Waits for the child to end before the log is read, so the stop message is already
        // written.
        waitpid(pid, &status, 0);
        // False if the signal itself killed the process, so this shows that the program caught it
        // and exited on its own.
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        std::string log = readFile(logFile);
        EXPECT_NE(log.find("GET /api/v2/pokemon/pikachu/ 200"), std::string::npos) << log;
        EXPECT_NE(log.find(signal == SIGINT ? "stopped on SIGINT" : "stopped on SIGTERM"), std::string::npos) << log;
    }
}

}  // namespace
