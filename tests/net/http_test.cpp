#include <SDL.h>
#include <SDL_image.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/net/http.h"

using namespace engine;

namespace {

// A PNG of the given size, made in memory.
std::string makePng(int w, int h) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 200, 30, 30, 255));
    std::string buffer(65536, '\0');
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    IMG_SavePNG_RW(surface, rw, 0);
    buffer.resize(static_cast<size_t>(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(surface);
    return buffer;
}

// Polls until the request is done; the wall-clock bound only keeps a broken build from hanging.
bool waitDone(const std::shared_ptr<net::Request>& r, int maxSeconds = 20) {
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
        addr.sin_port = 0;
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        if (listening) listen(fd_, 4);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~SilentPort() { close(fd_); }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setEcho(false);
        log::clear();
        png_ = makePng(3, 2);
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
        server_.Get("/gated", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(gateMutex_);
            gateCv_.wait(lock, [this] { return gateOpen_; });
            res.set_content("late", "text/plain");
        });
        server_.set_tcp_nodelay(true);
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void TearDown() override {
        openGate();
        net::cancelAll();
        net::setTimeouts({});
        net::setWaitForAnswers(false);
        server_.stop();
        thread_.join();
    }
    void openGate() {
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
    std::string png_;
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
    EXPECT_NE(toFile->error.find("rotocol"), std::string::npos) << toFile->error;
}

TEST_F(HttpTest, RefusedConnectionAndTimeoutAreTransportFailures) {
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
    for (int i = 0; i < 20; ++i) net::poll();
    EXPECT_FALSE(slow->done);
    EXPECT_EQ(net::pending(), 1);
    openGate();
    ASSERT_TRUE(waitDone(slow));
    EXPECT_EQ(slow->body, "late");
}

TEST_F(HttpTest, WaitingForAnswersEndsEveryRequestInOnePoll) {
    net::setWaitForAnswers(true);
    auto text = net::get(url("/text"));
    auto pic = net::getImage(url("/pic.png"));
    net::poll();
    net::setWaitForAnswers(false);
    EXPECT_TRUE(text->done);
    EXPECT_EQ(text->body, "hello");
    EXPECT_TRUE(pic->done);
    EXPECT_NE(pic->picture, nullptr);
}

TEST_F(HttpTest, InstalledHookAdvancesRequestsEachFrame) {
    World::reset();
    net::install();
    auto r = net::get(url("/text"));
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!r->done && std::chrono::steady_clock::now() < until) {
        World::frame(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(r->done);
    EXPECT_EQ(r->body, "hello");
    World::reset();
}

}  // namespace
