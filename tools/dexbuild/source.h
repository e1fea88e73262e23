#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/error.h"

namespace dexbuild {

// One answer of the data source, by path in the service's layout: "api/v2/pokemon/25/"
// (a resource), "api/v2/pokemon/?limit=100000" (a list) or "sprites/pokemon/25.png".
struct Fetched {
    bool ok = false;
    std::string body;
    std::string error;  // what went wrong, for the error line
    bool missing = false;  // the source has no such answer (no file, HTTP 404)
};

class Source {
public:
    virtual ~Source() = default;
    // Where a path comes from, as the error lines name it (a file or an address).
    virtual std::string locate(const std::string& path) const = 0;
    // Makes the answers of `paths` ready for read(); runs on the calling thread only.
    // `progress` is called with the number of answers ready so far.
    virtual void prepare(const std::vector<std::string>& paths, const std::function<void(std::size_t)>& progress) = 0;
    // Safe from several threads at once.
    virtual Fetched read(const std::string& path) = 0;
    // The answer turned out unusable: do not keep it for the next run.
    virtual void discard(const std::string& path) {}
    // prepare() does the slow part (fetching); read() is then cheap.
    virtual bool remote() const { return false; }
};

// The tree laid out on disk: a resource path "a/b/" is the file "a/b/index.json".
std::filesystem::path treeFile(const std::filesystem::path& root, const std::string& path);

std::unique_ptr<Source> makeFolderSource(const std::filesystem::path& root);

// HTTP with the engine's client, `inFlight` requests at a time. With a cache folder, every
// good answer is kept there in the tree's layout and a later run reads it from there.
// An error when the base is no http or https address.
engine::Result<std::unique_ptr<Source>> makeHttpSource(const std::string& base,
                                                       const std::optional<std::filesystem::path>& cache, int inFlight);

bool isAddress(const std::string& source);

}  // namespace dexbuild
