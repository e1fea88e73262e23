// The include rules between the app's layers, read from the sources: the data loader uses no
// user interface, the card list knows nothing of the page, the page nothing of the store,
// the online page nothing of the scenes, and no app file includes a platform library that
// the engine keeps behind a service (ICU behind engine/text). The engine never includes the app,
// its renderer nothing of the user interface it draws the lists of.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Rule {
    std::vector<std::string> files;      // folders (ending in '/') or files, from the source root
    std::vector<std::string> forbidden;  // prefixes of what they may not include
};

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

std::vector<fs::path> sourcesOf(const fs::path& root, const std::string& entry) {
    std::vector<fs::path> out;
    const fs::path p = root / entry;
    if (entry.back() != '/') {
        out.push_back(p);
        return out;
    }
    for (const auto& e : fs::recursive_directory_iterator(p)) {
        const auto ext = e.path().extension();
        if (ext == ".h" || ext == ".cpp" || ext == ".inl") out.push_back(e.path());
    }
    return out;
}

TEST(IncludeRules, EachLayerIncludesOnlyWhatLiesBelowIt) {
    const fs::path root = GALARDEX_SOURCE_DIR;
    // The store's own library sits on top of the list and the page.
    const std::vector<std::string> store = {"app/dex/poke_data_from_json.h", "app/dex/loading_screen.h",
                                            "app/dex/poke_manager.h", "app/scenes/"};
    std::vector<std::string> aboveList = store;
    aboveList.push_back("app/entry/");
    const Rule rules[] = {
        {{"engine/"}, {"app/"}},
        {{"engine/render/", "engine/core/"}, {"engine/ui/"}},
        {{"app/"}, {"unicode/"}},
        {{"app/dex/records.h", "app/dex/dex_records.h", "app/dex/dex_records.cpp", "app/dex/dex_loader.h",
          "app/dex/dex_loader.cpp"},
         {"app/list/", "app/entry/", "app/scenes/", "app/dex/poke_data_from_json.h", "engine/ui/", "engine/render/"}},
        {{"app/list/"}, aboveList},
        {{"app/entry/"}, store},
        {{"app/online/"}, {"app/scenes/", "app/dex/", "app/list/"}},
        {{"app/widgets/"},
         {"app/dex/", "app/list/", "app/entry/", "app/online/", "app/music/", "app/decor/", "app/scenes/"}},
    };
    int checked = 0;
    for (const Rule& rule : rules)
        for (const std::string& entry : rule.files)
            for (const fs::path& file : sourcesOf(root, entry)) {
                ASSERT_TRUE(fs::exists(file)) << file;
                ++checked;
                for (const std::string& included : includesOf(file))
                    for (const std::string& no : rule.forbidden)
                        EXPECT_NE(included.rfind(no, 0), 0u)
                            << fs::relative(file, root).string() << " includes " << included;
            }
    EXPECT_GT(checked, 50);
}

}  // namespace
