/*
 * Checks that the program writes the same files whether its source is a folder or a local server
 * over that folder, once with the small Tree and once with the full data.
 */
#include "tools/pokeapi-mirror/mirror.h"

#include "tests/dexbuild/fixture.h"

using namespace fixture;

namespace {

// The outputs of a run from the folder and from the mirror serving that folder.
void expectSameFromMirror(const fs::path& treeRoot, const fs::path& dir) {
    Outcome folder = runDexbuild({"--source", treeRoot.string(), "--out", (dir / "from-folder").string()}, dir);
    ASSERT_EQ(folder.status, 0) << folder.err;

    mirror::Options options;
    options.root = treeRoot;
    mirror::Server server(options);
    // An empty sink keeps the server's log out of the test output.
    server.setLogSink([](const std::string&) {});
    const engine::Status started = server.start();
    ASSERT_TRUE(started.ok()) << started.message();
    Outcome served = runDexbuild({"--source", server.base(), "--out", (dir / "from-mirror").string()}, dir);
    ASSERT_EQ(served.status, 0) << served.err;

    auto a = snapshot(dir / "from-folder"), b = snapshot(dir / "from-mirror");
    // Equal sizes plus every file of a found in b mean both runs wrote the same set.
    EXPECT_EQ(a.size(), b.size());
    for (const auto& [file, content] : a) {
        auto it = b.find(file);
        ASSERT_NE(it, b.end()) << file;
        EXPECT_TRUE(it->second == content) << file << " differs";
    }
}

}  // namespace

TEST(DexbuildMirror, FromTheMirrorsAddressEqualsFromTheFolder) {
    fs::path dir = scratch();
    Tree tree(dir / "tree");
    tree.write();
    expectSameFromMirror(tree.root, dir);
}

TEST(DexbuildMirror, WholeDataTreeFromTheMirrorEqualsFromTheFolder) {
    fs::path dir = scratch();
    // A failed ASSERT leaves only the helper, so the cleanup below still runs.
    expectSameFromMirror(GALARDEX_DEX_SOURCE, dir);
    fs::remove_all(dir);
}
