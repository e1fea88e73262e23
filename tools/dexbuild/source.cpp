#include "tools/dexbuild/source.h"

#include <unistd.h>

#include <deque>
#include <fstream>
#include <system_error>

#include "engine/core/files.h"
#include "engine/net/http.h"

namespace fs = std::filesystem;

namespace dexbuild {

// The query is dropped: "api/v2/pokemon/?limit=100000" becomes root/api/v2/pokemon/index.json, so
// paths that differ only in their query share one file. The path must not start with a slash,
// because joining an absolute path would replace root.
std::filesystem::path treeFile(const fs::path& root, const std::string& path) {
    std::string p = path.substr(0, path.find('?'));
    if (p.empty() || p.back() == '/') return root / p / "index.json";
    return root / p;
}

bool isAddress(const std::string& source) {
    return source.rfind("http://", 0) == 0 || source.rfind("https://", 0) == 0;
}

namespace {

// Source records and pictures pass the same door as the app's files: a regular file under
// a size cap (a FIFO, a device or a folder would hang the build or fill its memory).
Fetched readFile(const fs::path& file) {
    Fetched f;
    const bool picture = file.extension() == ".png";
    engine::Result<std::string> r = engine::files::readRegular(
        file.string(), picture ? engine::files::kPictureFileCap : engine::files::kDataFileCap);
    if (!r.ok()) {
        f.missing = r.error().missing;
        f.error = r.message();
        return f;
    }
    f.body = std::move(r).value();
    f.ok = true;
    return f;
}

class FolderSource final : public Source {
public:
    explicit FolderSource(fs::path root) : root_(std::move(root)) {}
    std::string locate(const std::string& path) const override { return treeFile(root_, path).string(); }
    // Nothing to fetch ahead, so progress is not called either. read() changes no member, which
    // lets threads share the source without a lock.
    void prepare(const std::vector<std::string>& paths, const std::function<void(std::size_t)>&) override {}
    Fetched read(const std::string& path) override { return readFile(treeFile(root_, path)); }

private:
    fs::path root_;
};

// A file appears in the cache whole or not at all.
bool writeWhole(const fs::path& file, const std::string& body) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    fs::path tmp = file;
    // The temporary file lies beside its target so that the rename stays within one file system,
    // and the process id keeps two runs that share a cache from writing the same one.
    tmp += ".part" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(body.data(), static_cast<std::streamsize>(body.size()));
        if (!out) return false;
    }
    // The block above has closed the stream by now, so its buffered bytes were handed to the
    // system before the file takes its final name.
    fs::rename(tmp, file, ec);
    if (ec) fs::remove(tmp, ec);
    return !ec;
}

class HttpSource final : public Source {
public:
    // A limit below 1 is raised to 1, since prepare() would otherwise start no request and loop
    // forever. Trailing slashes are stripped because locate() adds its own.
    HttpSource(std::string base, std::optional<fs::path> cache, int inFlight)
        : base_(std::move(base)), cache_(std::move(cache)), inFlight_(inFlight < 1 ? 1 : inFlight) {
        while (!base_.empty() && base_.back() == '/') base_.pop_back();
    }

    std::string locate(const std::string& path) const override { return base_ + "/" + path; }
    bool remote() const override { return true; }

    void prepare(const std::vector<std::string>& paths, const std::function<void(std::size_t)>& progress) override {
        std::deque<std::string> queue;
        std::size_t ready = 0;
        {
            std::lock_guard lock(mutex_);
            for (const auto& p : paths) {
                if (answers_.count(p)) {
                    ++ready;
                } else if (cache_ && fs::exists(treeFile(*cache_, p))) {
                    Fetched f = readFile(treeFile(*cache_, p));
                    if (f.ok) {
                        answers_[p] = std::move(f);
                        ++ready;
                    } else {
                        queue.push_back(p);
                    }
                } else {
                    queue.push_back(p);
                }
            }
        }
        if (progress) progress(ready);
        struct Pending {
            std::string path;
            std::shared_ptr<engine::net::Request> request;
        };
        std::vector<Pending> pending;
        while (!queue.empty() || !pending.empty()) {
            while (!queue.empty() && static_cast<int>(pending.size()) < inFlight_) {
                std::string p = std::move(queue.front());
                queue.pop_front();
                pending.push_back({p, engine::net::get(locate(p))});
            }
            engine::net::poll(50);
            for (std::size_t i = 0; i < pending.size();) {
                auto& r = *pending[i].request;
                if (!r.done) {
                    ++i;
                    continue;
                }
                Fetched f;
                if (r.transportFailed) {
                    f.error = "request failed: " + (r.error.empty() ? std::string("no answer") : r.error);
                } else if (r.status != 200) {
                    f.missing = r.status == 404;
                    f.error = "answered HTTP status " + std::to_string(r.status);
                } else {
                    f.ok = true;
                    f.body = std::move(r.body);
                    if (cache_) writeWhole(treeFile(*cache_, pending[i].path), f.body);
                }
                {
                    std::lock_guard lock(mutex_);
                    answers_[pending[i].path] = std::move(f);
                }
                ++ready;
                pending[i] = std::move(pending.back());
                pending.pop_back();
            }
            if (progress) progress(ready);
        }
    }

    Fetched read(const std::string& path) override {
        std::lock_guard lock(mutex_);
        auto it = answers_.find(path);
        // Covers a path that was not passed to prepare(); nothing is fetched from here.
        if (it == answers_.end()) return Fetched{false, {}, "not requested"};
        return it->second;
    }

    // Only the cached file goes; the answer in memory stays readable for the rest of this run.
    void discard(const std::string& path) override {
        if (!cache_) return;
        std::error_code ec;
        fs::remove(treeFile(*cache_, path), ec);
    }

private:
    std::string base_;
    std::optional<fs::path> cache_;
    int inFlight_;
    std::mutex mutex_;
    std::map<std::string, Fetched> answers_;
};

}  // namespace

std::unique_ptr<Source> makeFolderSource(const fs::path& root) { return std::make_unique<FolderSource>(root); }

engine::Result<std::unique_ptr<Source>> makeHttpSource(const std::string& base, const std::optional<fs::path>& cache,
                                                       int inFlight) {
    if (!engine::net::isAllowedUrl(base)) return engine::Error(base + ": not an http or https address");
    return std::unique_ptr<Source>(std::make_unique<HttpSource>(base, cache, inFlight));
}

}  // namespace dexbuild
