// Every scene of the app copied whole, with each copy held to its components' lists of
// fields: a reference a list leaves out stops the program, a component without a list of
// its own is refused with a log line.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "tests/dex/dex_fixture.h"

namespace dextest {
namespace {

using namespace engine;

class SceneCopies : public DexTest {
protected:
    // Copies every root of every loaded scene under an inactive holder (the copies neither
    // awake nor draw) and checks each copy has the components of its original.
    void copyEveryScene(const std::string& where) {
        const bool checking = detail::checkingCopies();
        checkCopies(true);
        for (Scene* scene : scenes::loaded()) {
            const std::vector<Object*> roots(scene->roots().begin(), scene->roots().end());
            Object* holder = scene->createObject("Copies");
            holder->setActive(false);
            for (Object* root : roots) {
                Object* copy = instantiate(*root, holder);
                ASSERT_NE(copy, nullptr) << where << ": " << root->name();
                expectSameComponents(*root, *copy, where + ": " + scene->name() + "/" + root->name());
            }
            destroy(holder);
        }
        checkCopies(checking);
        std::vector<std::string> refused;
        for (const auto& line : log::lines())
            if (line.text.find("Cannot copy") != std::string::npos) refused.push_back(line.text);
        EXPECT_EQ(refused, std::vector<std::string>{}) << where;
        frame();
    }

    static void expectSameComponents(const Object& original, const Object& copy, const std::string& path) {
        auto types = [](const Object& o) {
            std::vector<std::string> out;
            for (const auto& c : o.components())
                if (!c->destroyed()) out.emplace_back(c->typeName());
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
    openTitle();
    copyEveryScene("the title");
    openDex();
    copyEveryScene("the list");
    openPage("025");
    copyEveryScene("a page");
    scenes::load("MusicRoom");
    runSeconds(1);
    copyEveryScene("the music room");
    scenes::load("Online");
    runSeconds(0.5);
    copyEveryScene("the online page");
}

}  // namespace
}  // namespace dextest
