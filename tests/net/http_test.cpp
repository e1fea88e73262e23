/*
 * Runs the net request code against an HTTP server that lives in the test process, so requests
 * cross real loopback sockets without leaving the machine. The fixture registers its routes, binds
 * a port and serves on a background thread; a test starts requests on its own thread, pumps
 * net::poll until the shared request object says it is done, and reads the outcome from that
 * object. Handlers run on the server's threads, so the bodies they share are built before serving
 * starts, and the gate that holds one answer back is guarded by a mutex. Teardown has to open that
 * gate before it stops the server.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/net/http.h"
#include "tests/support/engine_test.h"

using namespace engine;

namespace {

// A PNG of the given size, made in memory.
std::string makePng(int w, int h) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 200, 30, 30, 255));
    // The memory stream cannot grow this buffer, so 65536 bytes is the most an encoded picture may
    // take.
    std::string buffer(65536, '\0');
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    // The last argument, 0, leaves the stream open, because its position is still needed to learn
    // the encoded length.
    IMG_SavePNG_RW(surface, rw, 0);
    buffer.resize(static_cast<size_t>(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(surface);
    return buffer;
}

// Compresses the text in a single deflate call. That works because the output buffer is sized by
// deflateBound, so Z_FINISH has room for the whole stream.
std::string gzip(const std::string& plain) {
    z_stream z{};
    // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
    // own, which is what a "Content-Encoding: gzip" answer must carry.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, plain.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // deflateBound gives an upper limit, so the buffer is cut to the bytes really written.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Polls until the request is done; the wall-clock bound only keeps a broken build from hanging.
bool waitDone(const std::shared_ptr<net::Request>& r, int maxSeconds = 20) {
    // The steady clock does not jump when the system time is set. Each poll gets a 20 ms wait,
    // which keeps the loop from spinning.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(maxSeconds);
    while (!r->done && std::chrono::steady_clock::now() < until) net::poll(20);
    return r->done;
}

// A socket on a loopback port that is bound and, if asked, listening but never accepts:
// connecting to a bound port that does not listen is refused; a listening one connects
// and then never answers.
class SilentPort {
public:
    explicit SilentPort(bool listening) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port; getsockname below reads back which one it was.
        addr.sin_port = 0;
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // The kernel completes handshakes for the backlog by itself, so clients connect although
        // accept is never called.
        if (listening) listen(fd_, 4);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    // Holding the socket for the object's lifetime keeps the port taken, so no other process can
    // start answering on it during a test.
    ~SilentPort() { close(fd_); }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

class HttpTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        png_ = makePng(3, 2);
        // The padding alone is as long as the cap, so the body exceeds it whatever the PNG's own
        // size. The picture in front stays decodable, so a missing picture points to the cap and
        // not to a decoding error.
        bigPng_ = makePng(300, 300) + std::string(net::kPictureBodyCap, '\0');  // trailing bytes a decoder ignores
        server_.Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        server_.Get("/pic.png", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(png_, "image/png");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("Not here", "text/plain");
        });
        server_.Get("/hop", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/text");
        });
        server_.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/hostname");
        });
        // The number is the count of redirects still to come: /hops/2 leads to /hops/1, then
        // /hops/0, which answers.
        server_.Get(R"(/hops/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const int left = std::stoi(req.matches[1]);
            if (left == 0)
                res.set_content("arrived", "text/plain");
            else
                res.set_redirect("/hops/" + std::to_string(left - 1));
        });
        server_.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "application/octet-stream");
        });
        // The length on the wire is that of the compressed body and tells nothing of the 4194304
        // zero bytes it expands to, so only a count of decoded bytes can catch it.
        server_.Get("/gzip-bomb", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Encoding", "gzip");
            res.set_content(gzip(std::string(std::size_t(4) << 20, '\0')), "application/octet-stream");
        });
        // Chunked, so no length is announced, and the provider never marks the end: the stream
        // stops only when a write fails, as when the client hangs up.
        server_.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
                static const std::string chunk(65536, 'e');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        server_.Get("/big.png", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(bigPng_, "image/png");
        });
        server_.Get("/gated", [this](const httplib::Request&, httplib::Response& res) {
            // Blocks a server thread until openGate. The predicate lets a request through at once
            // if the gate was opened before it came.
            std::unique_lock lock(gateMutex_);
            gateCv_.wait(lock, [this] { return gateOpen_; });
            res.set_content("late", "text/plain");
        });
        server_.set_tcp_nodelay(true);
        // Binding apart from listening makes the port known before the thread starts.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        // listen_after_bind blocks until the server is stopped, hence the thread; the loop after
        // it holds the test back until the server runs.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void TearDown() override {
        // A handler still waiting at the gate would keep its server thread busy, and the join
        // below would then never return.
        openGate();
        net::cancelAll();
        // The timeouts are not tied to one request, so values set by a test are replaced here
        // before the next one.
        net::setTimeouts({});
        server_.stop();
        thread_.join();
        EngineTest::TearDown();
    }
    void openGate() {
        // The flag changes under the lock so that a handler between checking it and going to sleep
        // cannot miss the notification.
        std::lock_guard lock(gateMutex_);
        gateOpen_ = true;
        gateCv_.notify_all();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    // Both bodies are written in SetUp before the server thread exists and only read afterwards,
    // so the handlers use them without a lock.
    std::string png_;
    std::string bigPng_;
    std::mutex gateMutex_;
    std::condition_variable gateCv_;
    bool gateOpen_ = false;
};

TEST_F(HttpTest, TextAnswerArrivesThroughPoll) {
    auto r = net::get(url("/text"));
    EXPECT_FALSE(r->done) << "a request completes in poll, never inside get";
    ASSERT_TRUE(waitDone(r));
    EXPECT_FALSE(r->transportFailed);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "hello");
    EXPECT_EQ(r->picture, nullptr);
    EXPECT_EQ(net::pending(), 0);
}

// A body that is no image still counts as an answer, with status 200 and no transport failure, so
// a caller of getImage has to check the picture itself.
TEST_F(HttpTest, ImageAnswerIsDecodedAndNonImageGivesNoPicture) {
    auto pic = net::getImage(url("/pic.png"));
    auto text = net::getImage(url("/text"));
    ASSERT_TRUE(waitDone(pic));
    ASSERT_TRUE(waitDone(text));
    ASSERT_NE(pic->picture, nullptr);
    EXPECT_EQ(pic->picture->w, 3);
    EXPECT_EQ(pic->picture->h, 2);
    EXPECT_FALSE(text->transportFailed);
    EXPECT_EQ(text->status, 200);
    EXPECT_EQ(text->picture, nullptr);
}

TEST_F(HttpTest, ErrorStatusIsAnAnswerNotAFailure) {
    auto r = net::get(url("/missing"));
    ASSERT_TRUE(waitDone(r));
    EXPECT_FALSE(r->transportFailed);
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(r->body, "Not here");
}

TEST_F(HttpTest, RedirectsAreFollowedOnlyToHttp) {
    auto hop = net::get(url("/hop"));
    auto toFile = net::get(url("/to-file"));
    ASSERT_TRUE(waitDone(hop));
    ASSERT_TRUE(waitDone(toFile));
    EXPECT_EQ(hop->status, 200);
    EXPECT_EQ(hop->body, "hello");
    EXPECT_TRUE(toFile->transportFailed);
    EXPECT_TRUE(toFile->body.empty());
    // Searching without the first letter accepts both "Protocol" and "protocol".
    EXPECT_NE(toFile->error.find("rotocol"), std::string::npos) << toFile->error;
}

TEST_F(HttpTest, RefusedConnectionAndTimeoutAreTransportFailures) {
    // Set before the requests start. The total limit is the shorter one, so the mute port is given
    // up after about 300 ms although its connection succeeds.
    net::setTimeouts({.connectMs = 2000, .totalMs = 300});
    SilentPort closed(false);
    SilentPort mute(true);
    auto refused = net::get(closed.url());
    auto timedOut = net::get(mute.url());
    ASSERT_TRUE(waitDone(refused));
    ASSERT_TRUE(waitDone(timedOut));
    EXPECT_TRUE(refused->transportFailed);
    EXPECT_EQ(refused->status, 0);
    EXPECT_TRUE(timedOut->transportFailed);
    EXPECT_NE(timedOut->error.find("imeout"), std::string::npos) << timedOut->error;
}

TEST_F(HttpTest, OtherSchemesAreRefusedAtOnce) {
    // These are done as soon as getImage returns, without a poll, and never count as pending. The
    // list covers foreign schemes, an empty string, missing hosts, a missing scheme and a space in
    // the path.
    for (const std::string bad : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/",
                                  "", "http://", "https:///path", "127.0.0.1:80/",
                                  "http://127.0.0.1/a b", "javascript:alert(1)"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(net::isAllowedUrl(bad));
        auto r = net::getImage(bad);
        EXPECT_TRUE(r->done);
        EXPECT_TRUE(r->transportFailed);
        EXPECT_EQ(r->picture, nullptr);
    }
    EXPECT_EQ(net::pending(), 0);
    for (const std::string good : {"http://127.0.0.1/", "https://pokeapi.co/api/v2/", "HTTPS://Example.org"})
        EXPECT_TRUE(net::isAllowedUrl(good)) << good;
}

TEST_F(HttpTest, PollNeverWaitsForAnAnswer) {
    auto slow = net::get(url("/gated"));
    auto fast = net::get(url("/text"));
    ASSERT_TRUE(waitDone(fast));
    // The gated answer cannot come before openGate below, so a poll that waited for it would hold
    // the test here.
    for (int i = 0; i < 20; ++i) net::poll();
    EXPECT_FALSE(slow->done);
    EXPECT_EQ(net::pending(), 1);
    openGate();
    ASSERT_TRUE(waitDone(slow));
    EXPECT_EQ(slow->body, "late");
}

TEST_F(HttpTest, AWaitingPollReturnsOnceTheRequestsEndAndNeverAfterItsWait) {
    auto text = net::get(url("/text"));
    auto pic = net::getImage(url("/pic.png"));
    // One call has to see both requests through, so its wait may not end when the first of them
    // completes.
    net::poll(10000);
    EXPECT_TRUE(text->done);
    EXPECT_EQ(text->body, "hello");
    EXPECT_TRUE(pic->done);
    EXPECT_NE(pic->picture, nullptr);

    auto slow = net::get(url("/gated"));
    const auto begin = std::chrono::steady_clock::now();
    net::poll(150);
    const auto waited = std::chrono::steady_clock::now() - begin;
    EXPECT_FALSE(slow->done);
    // The lower bound is 10 ms under the requested wait to allow for timer rounding; the upper one
    // is loose so that a busy machine still passes.
    EXPECT_GE(waited, std::chrono::milliseconds(140));
    EXPECT_LT(waited, std::chrono::seconds(2));
}

TEST_F(HttpTest, BodiesAreCappedPerKindAfterDecompression) {
    struct Case {
        const char* path;
        bool image;
        bool refused;
    };
    // The cap is inclusive: a body of exactly kTextBodyCap bytes passes and one byte more is
    // refused.
    const std::string atCap = "/bytes/" + std::to_string(net::kTextBodyCap);
    const std::string overCap = "/bytes/" + std::to_string(net::kTextBodyCap + 1);
    // The cases keep pointers into atCap and overCap, so those strings must outlive the array.
    const Case cases[] = {
        {atCap.c_str(), false, false},
        {overCap.c_str(), false, true},
        {"/gzip-bomb", false, true},  // 4 KB on the wire, 4 MB once expanded
        {"/endless", false, true},
        {"/big.png", true, true},     // over the picture cap, far under the text cap
        {"/pic.png", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared for each case, so that the single log line expected below belongs to this
        // request.
        log::clear();
        auto r = c.image ? net::getImage(url(c.path)) : net::get(url(c.path));
        ASSERT_TRUE(waitDone(r));
        EXPECT_EQ(r->transportFailed, c.refused) << r->error;
        if (!c.refused) continue;
        EXPECT_TRUE(r->body.empty());
        EXPECT_EQ(r->picture, nullptr);
        EXPECT_NE(r->error.find("larger than"), std::string::npos) << r->error;
        ASSERT_EQ(log::lines().size(), 1u);
        EXPECT_NE(log::lines()[0].text.find("Refused the answer of " + url(c.path)), std::string::npos);
    }
}

// /hops/5 needs five redirects to reach /hops/0 and arrives; /hops/6 would need a sixth and fails
// as a transport error.
TEST_F(HttpTest, AtMostFiveRedirectsAreFollowed) {
    auto five = net::get(url("/hops/5"));
    auto six = net::get(url("/hops/6"));
    ASSERT_TRUE(waitDone(five));
    ASSERT_TRUE(waitDone(six));
    EXPECT_FALSE(five->transportFailed);
    EXPECT_EQ(five->body, "arrived");
    EXPECT_TRUE(six->transportFailed);
    EXPECT_NE(six->error.find("edirect"), std::string::npos) << six->error;
}

TEST_F(HttpTest, InstalledHookAdvancesRequestsEachFrame) {
    // From here World::frame drives the requests; the loop below never calls net::poll itself.
    net::install();
    auto r = net::get(url("/text"));
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!r->done && std::chrono::steady_clock::now() < until) {
        World::frame(1.0f / 60);
        // The frame's 1/60 s is simulated time, so a real pause is needed to let the server thread
        // answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(r->done);
    EXPECT_EQ(r->body, "hello");
}

}  // namespace
