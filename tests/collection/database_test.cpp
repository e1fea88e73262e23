// The collection's file: a fresh one, the schema brought up from every earlier version,
// files that are not ours moved aside, and faults that leave the data waiting.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "app/collection/database.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using namespace app::collection;

// Runs SQL on a file with SQLite itself, as another program (or an older app) would.
void runSql(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The text belongs to SQLite and is null when nothing went wrong, so it is copied before being
    // freed.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    // Checked only after closing, so a failed statement does not leave the file open. An assertion
    // in a helper ends the helper alone; the calling test runs on.
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Gives the first column of the first row, or -1 when the statement cannot be prepared or yields
// no row. Any query with a single number works, as the row count further down does.
long long pragma(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    long long v = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    // Finalizing comes first, since SQLite refuses to close a connection that still has a
    // statement. A null statement is accepted here.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
}

TEST(CollectionFile, AFreshFileHoldsTheDefaultCollectionInWalModeAtTheLatestSchema) {
    // Neither folder is made here, so opening has to create the whole path.
    const fs::path file = testsupport::scratchDir() / "sub" / "folder" / "collection.db";
    Database::Opened opened = Database::open(file);
    ASSERT_TRUE(opened.db) << opened.fault.error;
    EXPECT_TRUE(opened.movedTo.empty());
    // A literal and not the constant, so raising the schema version means changing this line
    // deliberately.
    EXPECT_EQ(opened.db->schemaVersion(), 2);
    const UserData data = opened.db->load();
    ASSERT_EQ(data.collections.size(), 1u);
    EXPECT_EQ(data.collections[0].id, 1);
    EXPECT_EQ(data.collections[0].name, "My dex");
    EXPECT_EQ(data.current, 1);
    EXPECT_EQ(opened.db->integrityCheck(), "ok");
    // The database is closed first, so what follows reads what reached the file and not the state
    // of a live connection.
    opened.db.reset();
    // The same number as 1195656536, which the newer-schema case further down writes in decimal to
    // pass as one of our files.
    EXPECT_EQ(pragma(file, "PRAGMA application_id"), 0x47444558);
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    // WAL mode is recorded in the file itself, so a separate connection that never asked for it
    // still reports it.
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST(CollectionFile, ChangesAreKeptAcrossOpeningsAndEmptyMarksLeaveNoRow) {
    const fs::path file = testsupport::scratchDir() / "collection.db";
    {
        Database::Opened opened = Database::open(file);
        ASSERT_TRUE(opened.db);
        // Applied in order: collection 42 is added before a mark goes into it and before it is
        // chosen. Changes that name no collection land in the default one. The shiny mark of 133
        // is set and then cleared, which leaves that entry with nothing to keep.
        const std::vector<Change> changes = {
            {.field = MarkField::Caught, .flag = true, .pokemon = 25, .at = 100},
            {.field = MarkField::Note, .pokemon = 25, .at = 101, .text = "électrique, \"quoted\"; DROP TABLE marks;"},
            {.field = MarkField::Shiny, .flag = true, .pokemon = 133, .at = 102},
            {.field = MarkField::Shiny, .flag = false, .pokemon = 133, .at = 103},
            {.kind = Change::Kind::AddCollection, .collection = 42, .text = "Crown Tundra"},
            {.field = MarkField::Favourite, .flag = true, .pokemon = 10161, .collection = 42, .at = 104},
            {.kind = Change::Kind::ChooseCollection, .collection = 42},
        };
        ASSERT_TRUE(opened.db->write(changes).ok());
    }
    // The first database went out of scope above, so this one has only the file to load from.
    Database::Opened again = Database::open(file);
    ASSERT_TRUE(again.db);
    const UserData data = again.db->load();
    ASSERT_EQ(data.collections.size(), 2u);
    EXPECT_EQ(data.current, 42);
    const Collection& mine = data.collections[0];
    ASSERT_EQ(mine.marks.size(), 1u);
    const Mark& pikachu = mine.marks.at(25);
    EXPECT_TRUE(pikachu.caught);
    EXPECT_FALSE(pikachu.shiny);
    // Quotes and SQL inside a note come back as plain text, which shows the note is stored as a
    // value and never run as part of a statement.
    EXPECT_EQ(pikachu.note, "électrique, \"quoted\"; DROP TABLE marks;");
    // Two changes touched this mark, at 100 and at 101; the later time stays.
    EXPECT_EQ(pikachu.updated, 101);
    EXPECT_EQ(data.collections[1].name, "Crown Tundra");
    EXPECT_TRUE(data.collections[1].marks.at(10161).favourite);
    again.db.reset();
    // The two rows are 25 in the default collection and 10161 in collection 42.
    EXPECT_EQ(pragma(file, "SELECT count(*) FROM marks"), 2) << "eevee's mark was undone: no row stays";
}

TEST(CollectionFile, ABatchIsOneTransactionAllOrNothing) {
    const fs::path file = testsupport::scratchDir() / "collection.db";
    Database::Opened opened = Database::open(file);
    ASSERT_TRUE(opened.db);
    // Keeps the file from growing, which stands in for a full disk without needing one.
    opened.db->freezeSize(true);
    // Enough notes that the file must grow: the whole batch fails, and nothing of it stays.
    std::vector<Change> big;
    // 200 notes of 400 characters are 80000 bytes of text, far beyond the slack in a new file. A
    // much smaller batch might fit and not fail at all.
    for (int id = 1; id <= 200; ++id)
        big.push_back({.field = MarkField::Note, .pokemon = id, .text = std::string(400, 'n')});
    const WriteResult r = opened.db->write(big);
    // A full disk may clear up, so it counts as transient and the caller can keep the changes and
    // try again.
    EXPECT_EQ(r.fault, Fault::Transient) << r.error;
    EXPECT_NE(r.error.find("full"), std::string::npos) << r.error;
    EXPECT_TRUE(opened.db->load().collections[0].marks.empty());
    opened.db->freezeSize(false);
    // The same batch goes through once there is room, so the failed attempt left no open
    // transaction and the connection still works.
    EXPECT_TRUE(opened.db->write(big).ok());
    EXPECT_EQ(opened.db->load().collections[0].marks.size(), 200u);
    EXPECT_EQ(opened.db->integrityCheck(), "ok");
}

// Every earlier schema has a file as that version left it; each opens into the latest with
// its data. Version 0 is no file at all.
TEST(CollectionFile, EveryEarlierSchemaMigratesToTheLatestKeepingItsData) {
    const fs::path dir = testsupport::scratchDir();
    // Raising the schema version without adding a fixture for the version left behind fails here.
    // The migration itself is only run for v1 below, so a new fixture also needs checks of its
    // own.
    for (int version = 1; version < kSchemaVersion; ++version) {
        const fs::path fixture = fs::path(GALARDEX_COLLECTION_FIXTURES) / ("v" + std::to_string(version) + ".sql");
        EXPECT_TRUE(fs::exists(fixture)) << "no fixture for schema " << version;
    }

    const fs::path v1 = dir / "v1.db";
    runSql(v1, testsupport::readFile(fs::path(GALARDEX_COLLECTION_FIXTURES) / "v1.sql"));
    Database::Opened opened = Database::open(v1);
    ASSERT_TRUE(opened.db) << opened.fault.error;
    EXPECT_TRUE(opened.movedTo.empty());
    EXPECT_EQ(opened.db->schemaVersion(), kSchemaVersion);
    const UserData data = opened.db->load();
    ASSERT_EQ(data.collections.size(), 2u);
    EXPECT_EQ(data.collections[1].id, 7);
    EXPECT_EQ(data.collections[1].name, "Shield run");
    EXPECT_EQ(data.current, 1);
    const Mark& pikachu = data.collections[0].marks.at(25);
    EXPECT_TRUE(pikachu.caught && pikachu.favourite && !pikachu.shiny);
    EXPECT_EQ(pikachu.note, "from the Wild Area");
    // Marks brought over from the v1 fixture load with a time of 0.
    EXPECT_EQ(pikachu.updated, 0);
    EXPECT_TRUE(data.collections[0].marks.at(10161).shiny);
    EXPECT_EQ(data.collections[1].marks.at(890).note, "Eternatus");
    // And the migrated file takes changes of the new schema.
    EXPECT_TRUE(opened.db
                    ->write(std::vector<Change>{{.kind = Change::Kind::ChooseCollection, .collection = 7},
                                                {.field = MarkField::Caught, .flag = true, .pokemon = 1, .at = 5}})
                    .ok());
    EXPECT_EQ(opened.db->load().current, 7);
    EXPECT_EQ(opened.db->integrityCheck(), "ok");

    const fs::path v0 = dir / "v0.db";
    // A file of no bytes counts as a new database and not as a damaged one, so it is filled in
    // place and nothing is moved aside.
    testsupport::writeFile(v0, "");
    Database::Opened empty = Database::open(v0);
    ASSERT_TRUE(empty.db);
    EXPECT_TRUE(empty.movedTo.empty());
    EXPECT_EQ(empty.db->schemaVersion(), kSchemaVersion);
    EXPECT_EQ(empty.db->load().collections.size(), 1u);
}

// A file that is not ours to read is renamed aside with the time, and a fresh one starts.
TEST(CollectionFile, DamagedForeignAndNewerFilesAreMovedAsideAndAFreshOneStarts) {
    struct Case {
        const char* name;
        const char* word;   // in the name it is moved to
        std::string sql;    // run on the file first, or
        std::string bytes;  // written as the file
    };
    const std::string page(4096, '\x5A');
    // Each case fails a different check. The torn header has the right first 16 bytes, whose
    // closing zero needs the explicit length, and then filler. One foreign file has tables but no
    // application id; the other has the wrong id with an old schema version, so the version cannot
    // be the reason. The newer one has our id and version 99.
    const std::vector<Case> cases = {
        {"text", "damaged", "", "this is a note, not a database\n"},
        {"torn header", "damaged", "", std::string("SQLite format 3\0", 16) + page},
        {"another program's", "foreign", "CREATE TABLE songs(title TEXT); INSERT INTO songs VALUES('x');", ""},
        {"another app id", "foreign", "PRAGMA application_id = 7; PRAGMA user_version = 1; CREATE TABLE t(x);", ""},
        {"newer schema", "newer", "PRAGMA application_id = 1195656536; PRAGMA user_version = 99; CREATE TABLE t(x);",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The length of the SQL is part of the folder's name, which keeps the two foreign cases
        // apart although they share a word.
        const fs::path file =
            testsupport::scratchDir(std::string(".") + c.word + std::to_string(c.sql.size())) / "collection.db";
        if (!c.sql.empty())
            runSql(file, c.sql);
        else
            testsupport::writeFile(file, c.bytes);
        // Read before opening, to prove below that the file was renamed without a byte being
        // changed.
        const std::string before = testsupport::readFile(file);
        Database::Opened opened = Database::open(file);
        ASSERT_TRUE(opened.db) << opened.fault.error;
        ASSERT_FALSE(opened.movedTo.empty());
        EXPECT_FALSE(opened.reason.empty());
        // Only the start of the name is compared, because what follows the dash depends on when
        // the test runs.
        EXPECT_NE(opened.movedTo.find(std::string("collection.db.") + c.word + "-"), std::string::npos)
            << opened.movedTo;
        EXPECT_EQ(testsupport::readFile(opened.movedTo), before) << "the file moved aside is as it was";
        EXPECT_EQ(opened.db->load().collections.size(), 1u);
        EXPECT_EQ(opened.db->schemaVersion(), kSchemaVersion);
    }
}

TEST(CollectionFile, AFileThatCannotBeMadeIsAFaultThatMayClearUp) {
    const fs::path dir = testsupport::scratchDir();
    testsupport::writeFile(dir / "not-a-folder", "x");
    // The parent is an ordinary file, so no folder or database can be made under it, whatever the
    // permissions of the user running the test.
    Database::Opened opened = Database::open(dir / "not-a-folder" / "collection.db");
    EXPECT_FALSE(opened.db);
    EXPECT_EQ(opened.fault.fault, Fault::Transient);
    EXPECT_FALSE(opened.fault.error.empty());
    // With no database there was nothing to set aside; a fault of this kind must not be mistaken
    // for a damaged file.
    EXPECT_TRUE(opened.movedTo.empty());
}

}  // namespace
