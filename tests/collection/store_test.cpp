// The store the screen reads: a change shows at once and reaches the file off the frame;
// changes made before the file was read are laid over it; two copies on one file both keep
// theirs; a full disk keeps changes in memory until it clears.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/collection/database.h"
#include "app/collection/store.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using namespace app::collection;

// Reads the file through a database of its own, so the result is what is stored and not what a
// Store has in memory. The checks are EXPECTs because gtest's ASSERT macros cannot be used in a
// function that returns a value; when the open fails, the caller gets an empty UserData.
UserData fileHolds(const fs::path& file) {
    Database::Opened opened = Database::open(file);
    EXPECT_TRUE(opened.db);
    EXPECT_TRUE(opened.movedTo.empty());
    EXPECT_EQ(opened.db ? opened.db->integrityCheck() : "", "ok");
    return opened.db ? opened.db->load() : UserData{};
}

// The parameter is the kind of writer, so each TEST_P on this fixture runs once per kind and
// passes it to its Store through GetParam.
class CollectionStore : public ::testing::TestWithParam<Store::Writer> {};

TEST_P(CollectionStore, AChangeShowsAtOnceAndIsInTheFileOnceSettled) {
    const fs::path file = testsupport::scratchDir() / "collection.db";
    {
        Store store(file, GetParam());
        store.setMark(25, MarkField::Caught, true);  // before the file is read
        ASSERT_TRUE(store.markOf(25));
        EXPECT_TRUE(store.markOf(25)->caught);
        ASSERT_TRUE(store.settle(10));
        EXPECT_TRUE(store.loaded());
        EXPECT_TRUE(store.markOf(25) && store.markOf(25)->caught) << "kept over what the file held";
        // Taken after the load has settled, so the higher revision checked below can come only
        // from the two changes that follow.
        const std::uint64_t seen = store.revision();
        store.setMark(25, MarkField::Favourite, true);
        store.setNote(133, "evolves seven ways");
        EXPECT_GT(store.revision(), seen);
        EXPECT_TRUE(store.markOf(25)->favourite);
        EXPECT_EQ(store.markOf(133)->note, "evolves seven ways");
        ASSERT_TRUE(store.settle(10));
        EXPECT_TRUE(store.status().saved);
        EXPECT_EQ(store.committed(), store.submitted());
        // Caught and Favourite are the only fields set on 25, so clearing both leaves nothing to
        // keep. No settle follows, which leaves it to the end of the block to get the removal into
        // the file.
        store.setMark(25, MarkField::Caught, false);
        store.setMark(25, MarkField::Favourite, false);
        EXPECT_EQ(store.markOf(25), nullptr) << "a mark with nothing set is no mark";
    }  // the last changes are written as the store goes
    const UserData data = fileHolds(file);
    ASSERT_EQ(data.collections.size(), 1u);
    EXPECT_EQ(data.collections[0].marks.count(25), 0u);
    EXPECT_EQ(data.collections[0].marks.at(133).note, "evolves seven ways");
}

TEST_P(CollectionStore, EarlyChangesLieOverWhatTheFileHeld) {
    const fs::path file = testsupport::scratchDir() / "collection.db";
    {
        // This database is gone at the end of the block, so the store below starts on a file that
        // already holds marks 1, 4 and 7.
        Database::Opened opened = Database::open(file);
        ASSERT_TRUE(opened.db);
        ASSERT_TRUE(opened.db
                        ->write(std::vector<Change>{{.field = MarkField::Caught, .flag = true, .pokemon = 1},
                                                    {.field = MarkField::Caught, .flag = true, .pokemon = 4},
                                                    {.field = MarkField::Note, .pokemon = 7, .text = "old"}})
                        .ok());
    }
    Store store(file, GetParam());
    // No settle comes between opening the store and these changes. The three marks cover three
    // outcomes: 4 is cleared and vanishes, 7 gets a new note over the old one, and 1 has no change
    // and must come from the file.
    store.setMark(4, MarkField::Caught, false);
    store.setNote(7, "new");
    ASSERT_TRUE(store.settle(10));
    EXPECT_TRUE(store.markOf(1) && store.markOf(1)->caught);
    EXPECT_EQ(store.markOf(4), nullptr);
    EXPECT_EQ(store.markOf(7)->note, "new");
}

TEST_P(CollectionStore, CollectionsAreAddedRenamedChosenAndRemoved) {
    const fs::path file = testsupport::scratchDir() / "collection.db";
    std::int64_t tundra = 0;
    {
        Store store(file, GetParam());
        ASSERT_TRUE(store.settle(10));
        tundra = store.addCollection("Tundra");
        // Id 1 belongs to the default collection, which is chosen and removed by that number
        // further down, so an added one must get a higher id.
        EXPECT_GT(tundra, 1);
        store.chooseCollection(tundra);
        store.setMark(890, MarkField::Caught, true);
        store.renameCollection(tundra, "Crown Tundra");
        EXPECT_EQ(store.current()->name, "Crown Tundra");
        EXPECT_TRUE(store.markOf(890));
        store.chooseCollection(1);
        EXPECT_EQ(store.markOf(890), nullptr) << "the marks are the collection's";
        ASSERT_TRUE(store.settle(10));
    }
    {
        // The choice of collection is stored along with the names and marks: current is 1 because
        // that was chosen last, though Tundra was shown in between.
        const UserData data = fileHolds(file);
        ASSERT_EQ(data.collections.size(), 2u);
        EXPECT_EQ(data.find(tundra)->name, "Crown Tundra");
        EXPECT_TRUE(data.find(tundra)->marks.at(890).caught);
        EXPECT_EQ(data.current, 1);
    }
    Store store(file, GetParam());
    ASSERT_TRUE(store.settle(10));
    store.removeCollection(1);
    EXPECT_EQ(store.data().current, tundra) << "the one shown went: the other shows";
    store.removeCollection(tundra);
    ASSERT_EQ(store.data().collections.size(), 1u) << "the last one went: a fresh default takes its place";
    EXPECT_EQ(store.current()->name, "My dex");
    ASSERT_TRUE(store.settle(10));
    // The whole UserData is compared while the store is still open, so the settle before it is
    // needed: until then the file may lag behind memory.
    EXPECT_EQ(fileHolds(file), store.data());
}

// The lambda makes the test names end in Thread or Pump, where gtest would otherwise put an index.
INSTANTIATE_TEST_SUITE_P(Writers, CollectionStore, ::testing::Values(Store::Writer::Thread, Store::Writer::Pump),
                         [](const auto& p) { return p.param == Store::Writer::Thread ? "Thread" : "Pump"; });

// Two copies of the app on one file, each changing other fields of the same marks: the file
// ends with both copies' changes.
TEST(CollectionStores, TwoCopiesOnOneFileBothKeepTheirChanges) {
    const fs::path file = testsupport::scratchDir() / "collection.db";
    {
        Store a(file), b(file);
        // Both stores touch marks 1 to 60 but set different fields, so writing whole marks instead
        // of single fields would undo the other copy's work. Mark 7 ends up only caught, 8 also a
        // favourite, and 20 has both flags and the note "b's note 20".
        for (int id = 1; id <= 60; ++id) {
            a.setMark(id, MarkField::Caught, true);
            b.setMark(id, MarkField::Favourite, id % 2 == 0);
            if (id % 10 == 0) b.setNote(id, "b's note " + std::to_string(id));
        }
        ASSERT_TRUE(a.settle(20));
        ASSERT_TRUE(b.settle(20));
    }
    const UserData data = fileHolds(file);
    const Collection& c = data.collections.at(0);
    for (int id = 1; id <= 60; ++id) {
        SCOPED_TRACE(id);
        // An ASSERT, because the lines after it use at(), which throws when the mark is absent.
        ASSERT_TRUE(c.marks.count(id));
        EXPECT_TRUE(c.marks.at(id).caught);
        EXPECT_EQ(c.marks.at(id).favourite, id % 2 == 0);
        EXPECT_EQ(c.marks.at(id).note, id % 10 == 0 ? "b's note " + std::to_string(id) : "");
    }
}

// A disk that takes nothing more: the changes stay in memory, the status says they are not
// saved and why, and once the disk has room again they are written, in order.
TEST(CollectionStores, AFullDiskKeepsChangesInMemoryAndTriesAgain) {
    const fs::path file = testsupport::scratchDir() / "collection.db";
    {
        Store store(file);
        // Settling first gets the file created and read before its size is frozen, so the failure
        // below concerns only the notes.
        ASSERT_TRUE(store.settle(10));
        store.freezeFileSize(true);
        // Each note is one letter repeated 300 times, about 36,000 bytes in all, to outgrow the
        // frozen file. The letter follows from the id: 120 % 26 is 16, which gives 'q'.
        for (int id = 1; id <= 120; ++id) store.setNote(id, std::string(300, 'a' + id % 26));
        // Note 5 is set a second time, after its run of 'f'. Finding "last word" in the file at
        // the end shows that the held changes were written in the order they were made.
        store.setNote(5, "last word");
        EXPECT_FALSE(store.settle(10));
        const Store::Status s = store.status();
        EXPECT_FALSE(s.saved);
        EXPECT_NE(s.fault.find("full"), std::string::npos) << s.fault;
        EXPECT_EQ(store.markOf(120)->note, std::string(300, 'a' + 120 % 26)) << "shown all the same";
        EXPECT_LT(store.committed(), store.submitted());
        store.freezeFileSize(false);
        ASSERT_TRUE(store.settle(20)) << store.status().fault;
        EXPECT_TRUE(store.status().saved);
        EXPECT_TRUE(store.status().fault.empty());
    }
    const UserData data = fileHolds(file);
    EXPECT_EQ(data.collections[0].marks.size(), 120u);
    EXPECT_EQ(data.collections[0].marks.at(5).note, "last word");
}

TEST(CollectionStores, AFileThatCannotBeOpenedLeavesTheChangesShownAndUnsaved) {
    const fs::path dir = testsupport::scratchDir();
    // A plain file stands where the path needs a folder, so no database can be opened or created
    // beneath it.
    testsupport::writeFile(dir / "blocked", "a file where the folder should be");
    Store store(dir / "blocked" / "collection.db");
    store.setMark(25, MarkField::Caught, true);
    EXPECT_FALSE(store.settle(1));
    EXPECT_FALSE(store.status().saved);
    EXPECT_FALSE(store.status().fault.empty());
    EXPECT_TRUE(store.markOf(25) && store.markOf(25)->caught);
}

TEST(CollectionStores, ADamagedFileIsMovedAsideAndTheNoticeSaysWhere) {
    const fs::path file = testsupport::scratchDir() / "collection.db";
    // The store goes on with a new database in place of the garbage, so settle succeeds and the
    // default collection shows. Only the fixed start of the new file name is checked.
    testsupport::writeFile(file, "garbage that is not a database");
    Store store(file);
    ASSERT_TRUE(store.settle(10));
    const Store::Status s = store.status();
    EXPECT_NE(s.notice.find("moved to"), std::string::npos) << s.notice;
    EXPECT_NE(s.notice.find("collection.db.damaged-"), std::string::npos) << s.notice;
    EXPECT_EQ(store.current()->name, "My dex");
}

}  // namespace
