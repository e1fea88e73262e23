// The libraries that tools share with the app stand below it: what the piece file's records
// (app_music_records) include, and what that includes in turn, is theirs, the JSON stack's (with
// the engine's error type, a header alone) or the one engine enumeration they name; the pixel art (app_art) includes nothing of the
// engine or the rest of the app. The tools that link them reach nothing more.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

struct Rule {
    const char* what;
    std::vector<std::string> start;    // files, or folders ending in '/', from the source root
    std::vector<std::string> allowed;  // prefixes of every source file they reach
};

const std::vector<std::string> kRecords = {"app/music/piece_records.", "app/music/music_enums.h",
                                           "app/music/enum_names.h",   "engine/json/",
                                           "engine/core/error.h",      "engine/audio/clip_loading.h"};

std::vector<std::string> with(std::vector<std::string> list, const std::vector<std::string>& more) {
    list.insert(list.end(), more.begin(), more.end());
    return list;
}

// The source files (from the root) that `start` includes, directly or through others; an
// include that is no file of the tree (the platform's, the standard library's) is left out.
std::set<std::string> reached(const fs::path& root, const std::vector<std::string>& start) {
    std::vector<std::string> todo;
    for (const std::string& entry : start) {
        if (entry.back() != '/') {
            todo.push_back(entry);
            continue;
        }
        for (const auto& e : fs::directory_iterator(root / entry))
            if (e.path().extension() == ".h" || e.path().extension() == ".cpp")
                todo.push_back(fs::relative(e.path(), root).string());
    }
    std::set<std::string> seen;
    while (!todo.empty()) {
        const std::string file = todo.back();
        todo.pop_back();
        if (!seen.insert(file).second) continue;
        for (const std::string& included : testsupport::includesOf(root / file))
            if (fs::exists(root / included)) todo.push_back(included);
    }
    return seen;
}

TEST(IncludeRules, TheToolsAndTheLibrariesTheyShareReachOnlyWhatTheyLink) {
    const fs::path root = GALARDEX_SOURCE_DIR;
    const Rule rules[] = {
        {"the piece file's records", {"app/music/piece_records.h", "app/music/piece_records.cpp"}, kRecords},
        {"music-synth", {"tools/music-synth/"}, with(kRecords, {"tools/music-synth/", "engine/audio/wav_writer.h"})},
        {"the pixel art", {"app/art/"}, {"app/art/"}},
        {"app-icon", {"tools/app-icon/"}, {"tools/app-icon/", "app/art/"}},
    };
    for (const Rule& rule : rules) {
        SCOPED_TRACE(rule.what);
        for (const std::string& file : rule.start) ASSERT_TRUE(fs::exists(root / file)) << file;
        const std::set<std::string> files = reached(root, rule.start);
        EXPECT_GE(files.size(), rule.start.size());
        for (const std::string& file : files) {
            bool allowed = false;
            for (const std::string& prefix : rule.allowed) allowed = allowed || file.rfind(prefix, 0) == 0;
            EXPECT_TRUE(allowed) << file << " is reached";
        }
    }
}

}  // namespace
