// The browser's transfers: emscripten's fetch (an XMLHttpRequest each). The browser runs
// them between frames and calls back then; what it reports is taken in by pollTransfers(),
// once per frame, so a request completes inside poll() as on the desktop. The browser
// decompresses and follows redirects itself (over http and https only, at most 20, its own
// rule), and answers only what the server allows other pages to read (CORS).
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/net/http_client.h"

namespace engine::net::detail {
namespace {

struct Transfer {
    Asked asked;
    emscripten_fetch_t* fetch = nullptr;
    bool reported = false;  // the browser called back its end
    bool succeeded = false;
    bool tooLarge = false;  // told by the progress before the end
};

class Client {
public:
    void start(Asked asked) {
        const std::shared_ptr<Request> request = asked.request;
        auto transfer = std::make_unique<Transfer>();
        transfer->asked = std::move(asked);
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, "GET");
        // REPLACE: straight to the network, never through emscripten's own cache.
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
        attr.timeoutMSecs = static_cast<unsigned long>(std::max(transfer->asked.timeouts.totalMs, 1L));
        attr.userData = transfer.get();
        attr.onsuccess = [](emscripten_fetch_t* f) { ended(f, true); };
        attr.onerror = [](emscripten_fetch_t* f) { ended(f, false); };
        attr.onprogress = [](emscripten_fetch_t* f) {
            auto* t = static_cast<Transfer*>(f->userData);
            // What came over the wire so far, or the length announced: a decompressed body is no shorter.
            if (t && (f->dataOffset > t->asked.maxBody || f->totalBytes > t->asked.maxBody)) t->tooLarge = true;
        };
        Transfer* raw = transfer.get();
        transfers_.push_back(std::move(transfer));
        raw->fetch = emscripten_fetch(&attr, request->url.c_str());
        if (!raw->fetch) {
            transfers_.pop_back();
            finishFailed(*request, "could not start a transfer");
        }
    }

    void poll() {
        // Finishing may start new requests (an answer's reader asks for the next): the
        // ones that end are taken out first.
        std::vector<std::unique_ptr<Transfer>> ended;
        for (auto it = transfers_.begin(); it != transfers_.end();) {
            if ((*it)->reported || (*it)->tooLarge) {
                ended.push_back(std::move(*it));
                it = transfers_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& t : ended) finish(*t);
    }

    void cancelAll() {
        std::vector<std::unique_ptr<Transfer>> all = std::move(transfers_);
        transfers_.clear();
        for (auto& t : all) {
            close(*t);
            t->asked.request->body.clear();
            finishFailed(*t->asked.request, "cancelled");
        }
    }

    int pending() const { return static_cast<int>(transfers_.size()); }

private:
    static void ended(emscripten_fetch_t* f, bool success) {
        auto* t = static_cast<Transfer*>(f->userData);
        if (!t) return;  // closed by us: an abort reports itself as an error
        t->fetch = f;
        t->reported = true;
        t->succeeded = success;
    }

    // Aborts a transfer still running; frees what the browser gave.
    static void close(Transfer& t) {
        if (!t.fetch) return;
        t.fetch->userData = nullptr;
        emscripten_fetch_close(t.fetch);
        t.fetch = nullptr;
    }

    static void finish(Transfer& t) {
        Request& request = *t.asked.request;
        emscripten_fetch_t* f = t.fetch;
        const std::uint64_t got = f ? f->numBytes : 0;
        if (t.tooLarge || got > t.asked.maxBody) {
            close(t);
            finishTooLarge(request, t.asked.maxBody);
            return;
        }
        // An error with a status is an answer all the same (a 404 page); without one the
        // browser reached nobody, timed out, or the server does not let pages read it.
        const long status = f ? f->status : 0;
        if (!t.succeeded && status == 0) {
            close(t);
            finishFailed(request, "no answer (no connection, a time-out, or the server does not allow pages to read it)");
            return;
        }
        if (f && f->data && got > 0) request.body.assign(f->data, static_cast<std::size_t>(got));
        close(t);
        finishAnswered(request, status, t.asked.image);
    }

    std::vector<std::unique_ptr<Transfer>> transfers_;
};

Client& client() {
    static Client* instance = new Client;  // the page never tears down
    return *instance;
}

}  // namespace

void startTransfer(Asked asked) { client().start(std::move(asked)); }
void pollTransfers(int) { client().poll(); }  // the page cannot wait for the network: it answers between frames
int pendingTransfers() { return client().pending(); }
void cancelTransfers() { client().cancelAll(); }

}  // namespace engine::net::detail
