// The player's data from the app, as a user goes about it: marks on the list and the page
// show at once and outlive the app; the data screen adds, chooses and removes collections,
// exports the data and imports it back after saying what it will change.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/entry/dex_handler.h"
#include "app/entry/mark_controls.h"
#include "app/store/poke_data_from_json.h"
#include "engine/core/scene.h"
#include "engine/ui/input_field.h"
#include "tests/dex/dex_fixture.h"
#include "tests/support/files.h"

namespace dextest {
namespace {

namespace fs = std::filesystem;
using namespace engine;

class DataTest : public DexTest {
protected:
    void SetUp() override {
        DexTest::SetUp();
        if (!useBuiltResources()) GTEST_SKIP() << "the dex resources are not built";
        openDex();
    }
    static app::collection::Store& user() { return *store().userStore(); }
    static const app::collection::Mark* markOf(int id) { return user().markOf(id); }
    static void typeInto(const std::string& field, const std::string& text) {
        object(field)->getComponent<ui::InputField>()->setText(text);
        frame();
    }
    // The app closed and started again on the same data.
    void restart() {
        DexTest::SetUp();
        useBuiltResources();
        openDex();
    }
};

TEST_F(DataTest, MarksFromTheListAndThePageShowAtOnceAndOutliveTheApp) {
    Object* card = cardShowing("004");
    ASSERT_NE(card, nullptr);
    tapObject(*card->child(app::CardList::kMarkChild));
    ASSERT_TRUE(markOf(4) && markOf(4)->caught);
    EXPECT_EQ(text("ProgressLabel"), "Caught: National 1/898");

    openPage("025");
    tap("MarkShiny");  // a shiny catch is a catch
    tap("MarkFavourite");
    tap("MarkNote");
    ASSERT_TRUE(store().handler->marks->editorOpen());
    type("Viridian Forest");
    tap("NoteSave");
    ASSERT_TRUE(markOf(25));
    EXPECT_TRUE(markOf(25)->caught && markOf(25)->shiny && markOf(25)->favourite);
    EXPECT_EQ(markOf(25)->note, "Viridian Forest");
    tap("MarkNote");
    type(" and more");
    pressBack();  // the back key closes the keyboard first,
    frame();
    EXPECT_TRUE(store().handler->marks->editorOpen());
    pressBack();  // then puts the editor away unsaved, and leaves the page open
    frame();
    EXPECT_FALSE(store().handler->marks->editorOpen());
    EXPECT_NE(scenes::get("DexJSON"), nullptr);
    EXPECT_EQ(markOf(25)->note, "Viridian Forest");
    closePageWithBack();
    EXPECT_EQ(text("ProgressLabel"), "Caught: National 2/898");

    restart();
    ASSERT_TRUE(markOf(4) && markOf(4)->caught);
    ASSERT_TRUE(markOf(25));
    EXPECT_EQ(markOf(25)->note, "Viridian Forest");
    EXPECT_TRUE(markOf(25)->shiny);
    EXPECT_EQ(text("ProgressLabel"), "Caught: National 2/898");
}

TEST_F(DataTest, TheDataScreenKeepsCollectionsAndExportsAndImportsThem) {
    const fs::path dir = testsupport::scratchDir(".files");
    tapObject(*cardShowing("001")->child(app::CardList::kMarkChild));
    tap("DataButton");
    ASSERT_NE(object("DataCard"), nullptr);

    typeInto("CollectionNameField", "Shield run");
    tap("AddCollection");
    ASSERT_EQ(user().data().collections.size(), 2u);
    EXPECT_EQ(user().current()->name, "Shield run");
    EXPECT_EQ(markOf(1), nullptr) << "a new collection has no marks";
    typeInto("CollectionNameField", "Shield run");
    tap("AddCollection");
    EXPECT_EQ(user().data().collections.size(), 2u) << "two collections of one name";
    EXPECT_NE(text("DataSaid").find("already"), std::string::npos) << text("DataSaid");

    // Back to "My dex" (the first row), then export it all.
    tapObject(*object("CollectionRow"));
    EXPECT_EQ(user().current()->name, "My dex");
    typeInto("PathField", (dir / "mine.json").string());
    tap("ExportJson");
    ASSERT_TRUE(fs::exists(dir / "mine.json")) << text("DataSaid");

    // The marks go; an import says what it will change, and a merge brings them back.
    tap("RemoveCollection");
    EXPECT_EQ(user().data().collections.size(), 1u);
    EXPECT_EQ(user().current()->name, "Shield run");
    tap("CheckImport");
    EXPECT_EQ(text("DataSaid"), "Merge: 1 collection added, 1 mark added.\nReplace: 1 collection added, 1 mark added.");
    ASSERT_NE(object("ImportMerge"), nullptr);
    tap("ImportMerge");
    ASSERT_EQ(user().data().collections.size(), 2u);
    const app::collection::Collection* mine = nullptr;
    for (const auto& c : user().data().collections)
        if (c.name == "My dex") mine = &c;
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->marks.count(1) && mine->marks.at(1).caught);

    // A file it cannot take changes nothing and says why.
    testsupport::writeFile(
        dir / "bad.json",
        R"({"format":"galardex","version":1,"collections":[{"id":1,"name":"x","marks":[{"id":5000}]}]})");
    typeInto("PathField", (dir / "bad.json").string());
    const app::collection::UserData before = user().data();
    tap("CheckImport");
    EXPECT_EQ(text("DataSaid"), "Nothing changed: collections[0].marks[0].id: no monster or form has the number 5000");
    EXPECT_EQ(object("ImportMerge"), nullptr);
    EXPECT_EQ(user().data(), before);
    tap("DataClose");
    EXPECT_EQ(object("DataCard"), nullptr);
}

}  // namespace
}  // namespace dextest
