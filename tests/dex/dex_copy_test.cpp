// Every scene of the app copied whole, with each copy held to its components' lists of
// fields: a reference a list leaves out stops the program, a component without a list of
// its own is refused with a log line.
#include <functional>
#include <string>
#include <vector>

#include "app/scenes/scenes.h"
#include "engine/core/log.h"
#include "tests/dex/dex_fixture.h"

namespace dextest {
namespace {

using namespace engine;

// The store is one of a kind: a copy of its tree leaves it out and says so.
constexpr const char* kStoreRefused =
    "Cannot copy PokeDataFromJSON on object \"Whole/PokeDataFromJSON\": it is one of a kind (it has no copy constructor)";

class SceneCopies : public DexTest {
protected:
    void SetUp() override {
        DexTest::SetUp();
        app::registerAllScenes();
    }

    // Copies each loaded scene and the survivors' as one tree (its roots gathered under one
    // object for the copy, so references between them count as inside it) under an inactive
    // holder (the copy neither awakes nor draws), checks the copy has the components of its
    // original but those refused, and gives the lines that refused a component.
    std::vector<std::string> copyEveryScene(const std::string& where) {
        const std::size_t linesBefore = log::lines().size();
        const bool checking = detail::checkingCopies();
        checkCopies(true);
        std::vector<Scene*> all = scenes::loaded();
        all.push_back(scenes::survivors());
        for (Scene* scene : all) {
            const std::vector<Object*> roots(scene->roots().begin(), scene->roots().end());
            Object* whole = scene->createObject("Whole");
            for (Object* root : roots) root->setParent(whole);
            Object* holder = scene->createObject("Copies");
            holder->setActive(false);
            Object* copy = instantiate(*whole, holder);
            EXPECT_NE(copy, nullptr) << where << ": " << scene->name();
            if (copy) expectSameComponents(*whole, *copy, where + ": " + scene->name());
            for (Object* root : roots) root->setParent(nullptr);  // back in their order
            destroy(whole);
            destroy(holder);
        }
        checkCopies(checking);
        std::vector<std::string> refused;
        const auto& lines = log::lines();
        for (std::size_t i = linesBefore; i < lines.size(); ++i)
            if (lines[i].text.find("Cannot copy") != std::string::npos) refused.push_back(lines[i].text);
        frame();
        return refused;
    }

    static void expectSameComponents(const Object& original, const Object& copy, const std::string& path) {
        auto types = [](const Object& o) {
            std::vector<std::string> out;
            for (const auto& c : o.components())
                if (!c->destroyed() && std::string(c->typeName()) != "PokeDataFromJSON") out.emplace_back(c->typeName());
            return out;
        };
        EXPECT_EQ(types(copy), types(original)) << path;
        std::vector<const Object*> children;
        for (const Object* c : original.children())
            if (!c->destroyed()) children.push_back(c);
        ASSERT_EQ(static_cast<std::size_t>(copy.childCount()), children.size()) << path;
        for (std::size_t i = 0; i < children.size(); ++i)
            expectSameComponents(*children[i], *copy.child(static_cast<int>(i)), path + "/" + children[i]->name());
    }
};

TEST_F(SceneCopies, EverySceneCopiesWholeWithItsReferencesInTheCopy) {
    if (!useBuiltResources()) GTEST_SKIP() << "resources not built";
    using Lines = std::vector<std::string>;
    openTitle();
    EXPECT_EQ(copyEveryScene("the title"), Lines{});
    openDex();
    EXPECT_EQ(copyEveryScene("the list"), Lines{kStoreRefused});
    openPage("025");
    EXPECT_EQ(copyEveryScene("a page"), Lines{kStoreRefused});
    scenes::load("MusicRoom");
    runSeconds(1);
    ASSERT_NE(scenes::get("MusicRoom"), nullptr);
    EXPECT_EQ(copyEveryScene("the music room"), Lines{kStoreRefused});  // it outlives its scene
    scenes::load("Online");
    runSeconds(0.5);
    ASSERT_NE(scenes::get("Online"), nullptr);
    EXPECT_EQ(copyEveryScene("the online page"), Lines{kStoreRefused});
}

}  // namespace
}  // namespace dextest
