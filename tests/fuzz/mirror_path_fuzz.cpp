// The mirror's answer to any request target, on a small tree with links that lead out of
// it, a FIFO and a secret beside it: no answer may carry the secret, and none may hang.
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "tests/fuzz/fuzz.h"
#include "tools/pokeapi-mirror/mirror.h"

namespace fs = std::filesystem;

namespace {

// Stands only in files outside the root, so finding it in a body proves that an answer left the
// tree. It has no character that JSON escapes, so it would show up unchanged inside a JSON answer
// too.
constexpr const char* kSecret = "FUZZ-SECRET-7a1c";
// At namespace scope because the exit handler is a lambda without captures, the only kind
// std::atexit can take.
fs::path dir;
// Opened once at start-up and shared by every input.
std::unique_ptr<mirror::Catalog> catalog;

void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The real answers where the data tree is at hand, a few made up otherwise.
std::string realOr(const char* relative, const std::string& fallback) {
    // The fallback is for a file that cannot be opened; one that opens but is empty gives empty
    // text.
    std::ifstream in(fs::path(GALARDEX_DEX_SOURCE) / relative, std::ios::binary);
    if (!in) return fallback;
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::log::setEcho(false);
    // The process id keeps harnesses running side by side apart. A folder left by an earlier
    // process with the same id is removed first, since creating a link that already exists would
    // throw.
    dir = fs::temp_directory_path() / ("fuzz_mirror_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const fs::path root = dir / "tree";
    writeFile(dir / "secret.txt", kSecret);
    writeFile(dir / "outside" / "index.json", std::string("{\"id\": 4, \"name\": \"") + kSecret + "\"}");
    // The list also names records 4 and 6, whose index files are a link and a FIFO, so the traps
    // are listed like ordinary records.
    writeFile(root / "api/v2/pokemon/index.json",
              R"({"count": 4, "results": [{"name": "bulbasaur", "url": "/api/v2/pokemon/1/"},)"
              R"( {"name": "pikachu", "url": "/api/v2/pokemon/25/"}, {"name": "linked", "url": "/api/v2/pokemon/4/"},)"
              R"( {"name": "piped", "url": "/api/v2/pokemon/6/"}]})");
    writeFile(root / "api/v2/pokemon/1/index.json", realOr("api/v2/pokemon/1/index.json", R"({"id": 1, "name": "bulbasaur"})"));
    writeFile(root / "api/v2/pokemon/25/index.json", realOr("api/v2/pokemon/25/index.json", R"({"id": 25, "name": "pikachu"})"));
    writeFile(root / "api/v2/pokemon-species/1/index.json",
              realOr("api/v2/pokemon-species/1/index.json", R"({"id": 1, "name": "bulbasaur"})"));
    writeFile(root / "sprites/pokemon/1.png", realOr("sprites/pokemon/1.png", "\x89PNG\r\n\x1a\n"));
    fs::create_directories(root / "api/v2/pokemon/4");
    // Three depths of link are covered: here the file itself, for record 5 its folder, and further
    // down a whole resource folder.
    fs::create_symlink(dir / "outside" / "index.json", root / "api/v2/pokemon/4/index.json");
    fs::create_directory_symlink(dir / "outside", root / "api/v2/pokemon/5");
    // Nothing ever writes to this FIFO, so a plain blocking open for reading would wait forever.
    fs::create_directories(root / "api/v2/pokemon/6");
    ::mkfifo((root / "api/v2/pokemon/6/index.json").c_str(), 0600);
    fs::create_symlink(dir / "secret.txt", root / "sprites/pokemon/link.png");
    // Leads to the folder above the root, which makes /sprites/up/secret.txt name the secret
    // without any ".." in the target.
    fs::create_directory_symlink(dir, root / "sprites/up");
    fs::create_directory_symlink(dir / "outside", root / "api/v2/linked");
    // Opened once the tree is complete, so whatever is read at opening already meets the traps. A
    // failure ends the run here, before an input could use a null catalog.
    engine::Result<std::unique_ptr<mirror::Catalog>> opened = mirror::Catalog::open(root);
    if (!opened.ok()) fuzz::broken(opened.message().c_str());
    catalog = std::move(opened).value();
    // Runs before dir is destroyed, because dir was constructed before the handler was registered.
    // The error_code overload keeps a failed removal from throwing during exit.
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(dir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The request target as it stands in the request line: up to the first blank.
    std::string target(fuzz::text(data, size));
    // Without a blank the search gives npos and the whole input is the target; "/api/v2/ HTTP/1.1"
    // becomes "/api/v2/".
    target = target.substr(0, target.find_first_of(" \t\r\n"));
    const std::size_t q = target.find('?');
    // Split first, decoded second: an encoded "%3f" stays part of the path instead of starting a
    // query, and "%2e%2e" reaches the catalog as "..". The false leaves a "+" as it is.
    const std::string path = httplib::detail::decode_url(target.substr(0, q), false);
    httplib::Params query;
    if (q != std::string::npos) httplib::detail::parse_query_text(target.substr(q + 1), query);
    const mirror::Answer a = catalog->answer(path, query, "http://127.0.0.1:8000");
    if (a.body.find(kSecret) != std::string::npos) fuzz::broken("an answer carries a file from outside the root");
    // A target that is refused, whether by a link, the FIFO or "..", has to look like one that is
    // missing: 404, not an error status of its own.
    if (a.status != 200 && a.status != 404) fuzz::broken("an answer of another status");
    return 0;
}
