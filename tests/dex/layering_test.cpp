// The include rules between the app's layers, read from the sources. Each app folder is one
// layer and names the app folders it may use; every other one (those above it, those beside
// it) is forbidden, and a new folder must join the table. The records use no user interface;
// no app file includes a platform library that the engine keeps behind a service (ICU behind
// engine/text). The engine never includes the app, its renderer nothing of the user interface
// it draws the lists of.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Layer {
    std::string folder;                       // from the source root, ending in '/'
    std::vector<std::string> uses;            // the app folders below it that it may include
    std::vector<std::string> forbidden = {};  // prefixes outside app/ it may not include either
};

// From the bottom up: the language shown, which every screen asks; the records and the
// loader, the fader and the advertising, the stat formula, the screens' element builders;
// the list; the page; the store that knows all three; the title and the loading overlay;
// the online page, the music, the decor and the pixel art (nothing of the engine either)
// beside them; the scenes on top.
const std::vector<Layer>& layers() {
    static const std::vector<Layer> table = {
        {"app/language/",
         {},
         {"engine/ui/", "engine/render/", "engine/audio/", "engine/net/", "engine/ads/", "engine/runtime/"}},
        {"app/dex/",
         {"app/language/"},
         {"engine/ui/", "engine/render/", "engine/audio/", "engine/net/", "engine/ads/", "engine/runtime/"}},
        {"app/collection/",
         {},
         {"engine/ui/", "engine/render/", "engine/audio/", "engine/net/", "engine/ads/", "engine/runtime/"}},
        {"app/common/", {"app/language/"}},
        {"app/stats/", {}},
        {"app/widgets/", {"app/language/"}},
        {"app/list/", {"app/language/", "app/dex/", "app/collection/", "app/common/"}},
        {"app/entry/",
         {"app/language/", "app/dex/", "app/collection/", "app/common/", "app/stats/", "app/widgets/", "app/list/"}},
        {"app/store/",
         {"app/language/", "app/dex/", "app/collection/", "app/common/", "app/stats/", "app/widgets/", "app/list/",
          "app/entry/"}},
        {"app/title/",
         {"app/language/", "app/dex/", "app/collection/", "app/common/", "app/stats/", "app/widgets/", "app/list/",
          "app/entry/", "app/store/"}},
        {"app/online/", {"app/language/", "app/stats/"}},
        {"app/music/", {}, {"engine/ui/", "engine/render/", "engine/net/", "engine/ads/", "engine/runtime/"}},
        {"app/decor/", {}},
        {"app/art/", {}, {"engine/"}},
        {"app/scenes/",
         {"app/language/", "app/dex/", "app/collection/", "app/common/", "app/stats/", "app/widgets/", "app/list/",
          "app/entry/", "app/store/", "app/title/", "app/online/", "app/music/", "app/decor/", "app/art/"}},
    };
    return table;
}

std::vector<std::string> includesOf(const fs::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find("#include");
        if (at == std::string::npos || line.find_first_not_of(" \t") != at) continue;
        const auto open = line.find_first_of("\"<", at);
        const auto close = open == std::string::npos ? open : line.find_first_of("\">", open + 1);
        if (close != std::string::npos) out.push_back(line.substr(open + 1, close - open - 1));
    }
    return out;
}

std::vector<fs::path> sourcesOf(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const auto ext = e.path().extension();
        if (ext == ".h" || ext == ".cpp" || ext == ".inl") out.push_back(e.path());
    }
    return out;
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

TEST(IncludeRules, EveryAppFolderIsALayerOfTheTable) {
    const fs::path root = GALARDEX_SOURCE_DIR;
    std::set<std::string> listed;
    for (const Layer& layer : layers()) {
        EXPECT_TRUE(fs::is_directory(root / layer.folder)) << layer.folder;
        listed.insert(layer.folder);
    }
    for (const auto& e : fs::directory_iterator(root / "app")) {
        if (!e.is_directory()) continue;
        EXPECT_TRUE(listed.count("app/" + e.path().filename().string() + "/")) << e.path();
    }
}

TEST(IncludeRules, EachLayerIncludesOnlyItselfAndTheLayersItUses) {
    const fs::path root = GALARDEX_SOURCE_DIR;
    for (const Layer& layer : layers()) {
        SCOPED_TRACE(layer.folder);
        const auto files = sourcesOf(root / layer.folder);
        EXPECT_FALSE(files.empty());
        for (const fs::path& file : files)
            for (const std::string& included : includesOf(file)) {
                const std::string where = fs::relative(file, root).string() + " includes " + included;
                if (startsWith(included, "app/")) {
                    bool allowed = startsWith(included, layer.folder);
                    for (const std::string& use : layer.uses) allowed = allowed || startsWith(included, use);
                    EXPECT_TRUE(allowed) << where;
                }
                for (const std::string& no : layer.forbidden) EXPECT_FALSE(startsWith(included, no)) << where;
            }
    }
}

// The program's own file sits on the scenes.
TEST(IncludeRules, TheProgramIncludesTheScenesAndTheEngineOnly) {
    const fs::path root = GALARDEX_SOURCE_DIR;
    for (const std::string& included : includesOf(root / "app/main.cpp")) {
        if (!startsWith(included, "app/")) continue;
        EXPECT_TRUE(startsWith(included, "app/scenes/")) << included;
    }
}

TEST(IncludeRules, TheEngineKeepsToItselfAndTheAppToTheEnginesServices) {
    const fs::path root = GALARDEX_SOURCE_DIR;
    struct Rule {
        std::string folder;
        std::vector<std::string> forbidden;
    };
    const Rule rules[] = {
        {"engine/", {"app/"}},
        {"engine/render/", {"engine/ui/"}},
        {"engine/core/", {"engine/ui/"}},
        {"app/", {"unicode/"}},
    };
    for (const Rule& rule : rules)
        for (const fs::path& file : sourcesOf(root / rule.folder))
            for (const std::string& included : includesOf(file))
                for (const std::string& no : rule.forbidden)
                    EXPECT_FALSE(startsWith(included, no))
                        << fs::relative(file, root).string() << " includes " << included;
}

}  // namespace
