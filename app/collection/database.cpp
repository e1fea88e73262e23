/*
 * Keeps the player's collections and marks in an SQLite file. Opening inspects the file first,
 * renames it aside if it is damaged, foreign or too new, then sets the journal, migrates the
 * schema and prepares the statements, in that order. After that, write runs a batch of changes
 * through the prepared statements in one transaction, and load reads the whole file into a
 * UserData. SQLite's result codes are folded into a Fault, which tells the caller whether trying
 * again can help.
 */
#include "app/collection/database.h"

#include <sqlite3.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace app::collection {

namespace {

namespace fs = std::filesystem;

// How long a write waits for another copy of the app that holds the file.
constexpr int kBusyMilliseconds = 5000;

// Entry k has to set user_version to k + 1 itself: migrate reads the version again on its next
// pass, and an entry that left it alone would be picked a second time. The application_id written
// by the first entry is kApplicationId in decimal, and the two must stay equal or inspectNow would
// call the app's own file foreign.
constexpr std::array kMigrations = {
    // 0 -> 1: the collections and their marks.
    "PRAGMA application_id = 1195656536;"
    "CREATE TABLE collections(id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
    "CREATE TABLE marks(collection INTEGER NOT NULL, pokemon INTEGER NOT NULL,"
    " caught INTEGER NOT NULL DEFAULT 0, shiny INTEGER NOT NULL DEFAULT 0, favourite INTEGER NOT NULL DEFAULT 0,"
    " note TEXT NOT NULL DEFAULT '', PRIMARY KEY(collection, pokemon)) WITHOUT ROWID;"
    "INSERT INTO collections(id, name) VALUES(1, 'My dex');"
    "PRAGMA user_version = 1;",
    // 1 -> 2: when each mark changed (an import's merge keeps the later one) and the
    // collection shown.
    "ALTER TABLE marks ADD COLUMN updated INTEGER NOT NULL DEFAULT 0;"
    "CREATE TABLE settings(key TEXT PRIMARY KEY, value) WITHOUT ROWID;"
    "INSERT INTO settings(key, value) VALUES('current', 1);"
    "PRAGMA user_version = 2;",
};
// migrate uses the version as an index for as long as it is below kSchemaVersion, so a missing
// entry would be read past the array's end.
static_assert(kMigrations.size() == kSchemaVersion);

// Extended codes carry the primary code in their low byte: SQLITE_IOERR_WRITE is 778, and 778 &
// 0xFF is 10, SQLITE_IOERR, which counts as Transient.
Fault faultOf(int rc) {
    const int primary = rc & 0xFF;
    if (primary == SQLITE_OK || primary == SQLITE_DONE || primary == SQLITE_ROW) return Fault::None;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) return Fault::Damaged;
    return Fault::Transient;
}

// The result is never ok: a code that is no error in itself, such as SQLITE_ROW where SQLITE_DONE
// was due, becomes Transient. sqlite3_errmsg describes the connection's latest call, so this has
// to run before a ROLLBACK or another statement replaces the message.
WriteResult failure(sqlite3* db, int rc, const std::string& what) {
    return {faultOf(rc) == Fault::None ? Fault::Transient : faultOf(rc),
            what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc))};
}

// One row's first column of a constant query, as text; rc says how it went.
std::string firstValue(sqlite3* db, const char* sql, int& rc) {
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    std::string out;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            // The text belongs to the statement and goes with it, so it is copied before the
            // finalize below.
            if (const unsigned char* t = sqlite3_column_text(st, 0)) out = reinterpret_cast<const char*>(t);
            // A row and no row both end as SQLITE_OK, so callers compare with that one code. No
            // row, or a NULL, gives an empty string.
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(st);
    return out;
}

// A failed read, an empty answer and text that is no number all give 0, so rc has to be checked
// before the number is believed.
long long firstNumber(sqlite3* db, const char* sql, int& rc) {
    const std::string v = firstValue(db, sql, rc);
    return std::strtoll(v.c_str(), nullptr, 10);
}

// What the file holds: ours (possibly older), nothing yet, or something to move aside.
struct Inspection {
    // Ours is the default and also covers a fresh, empty file: open treats both alike and leaves
    // the rest to migrate.
    enum class Verdict { Ours, Damaged, Foreign, Newer, Unreadable } verdict = Verdict::Ours;
    std::string detail;
};

// Inside one read transaction, so that another copy making the file meanwhile is seen
// whole or not at all.
Inspection inspectNow(sqlite3* db);

Inspection inspect(sqlite3* db) {
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return {Inspection::Verdict::Unreadable, sqlite3_errmsg(db)};
    // The verdict's detail is copied out of SQLite here, before the COMMIT can change the
    // connection's message.
    Inspection seen = inspectNow(db);
    // Some errors make SQLite end the transaction by itself. Autocommit is then on again, and
    // there is nothing left to commit.
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return seen;
}

Inspection inspectNow(sqlite3* db) {
    int rc = SQLITE_OK;
    const long long app = firstNumber(db, "PRAGMA application_id", rc);
    if (rc != SQLITE_OK)
        return {faultOf(rc) == Fault::Damaged ? Inspection::Verdict::Damaged : Inspection::Verdict::Unreadable,
                sqlite3_errmsg(db)};
    const long long version = firstNumber(db, "PRAGMA user_version", rc);
    if (rc != SQLITE_OK) return {Inspection::Verdict::Unreadable, sqlite3_errmsg(db)};
    // The table count tells an empty file from somebody else's database: both may have 0 for the
    // mark and the version.
    const long long tables = firstNumber(db, "SELECT count(*) FROM sqlite_master", rc);
    if (rc != SQLITE_OK)
        return {faultOf(rc) == Fault::Damaged ? Inspection::Verdict::Damaged : Inspection::Verdict::Unreadable,
                sqlite3_errmsg(db)};
    if (app == 0 && version == 0 && tables == 0) return {};  // a fresh file
    if (app != kApplicationId) return {Inspection::Verdict::Foreign, "it is not a galardex database"};
    // With kSchemaVersion at 2, a file at version 3 is set aside, while one at version 1 passes
    // and is migrated later.
    if (version > kSchemaVersion)
        return {Inspection::Verdict::Newer, "its schema (version " + std::to_string(version) +
                                                ") is newer than this version of the app knows (" +
                                                std::to_string(kSchemaVersion) + ")"};
    // This reads through the database, so it comes last, when the mark and the version have
    // already shown that the file is ours. The answer is the single row "ok", or else a first row
    // that describes a problem and becomes the detail.
    const std::string check = firstValue(db, "PRAGMA quick_check", rc);
    if (rc != SQLITE_OK)
        return {faultOf(rc) == Fault::Damaged ? Inspection::Verdict::Damaged : Inspection::Verdict::Unreadable,
                sqlite3_errmsg(db)};
    if (check != "ok") return {Inspection::Verdict::Damaged, check};
    return {};
}

// The time is UTC, written as fifteen characters of digits and one dash, so it can stand in a file
// name and sorts by age.
std::string stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &t);
    return text;
}

// Renames the file and its journal aside; "" when it could not be moved.
std::string moveAside(const std::string& file, const char* why) {
    std::string to = file + "." + why + "-" + stamp();
    std::error_code ec;
    // Two moves within the same second would get the same name, so the later one ends in "-2",
    // then "-3" and so on, rather than replace the earlier file.
    for (int n = 2; fs::exists(to, ec); ++n) to = file + "." + why + "-" + stamp() + "-" + std::to_string(n);
    // The main file goes first: if it cannot be moved, nothing has been touched and the empty
    // result says so.
    fs::rename(file, to, ec);
    if (ec) return {};
    for (const char* side : {"-wal", "-shm", "-journal"}) {
        std::error_code sideEc;
        // The journals follow under the new name because they may hold pages that the main file
        // lacks, and because a fresh database must not meet the journal of the old one. Failing to
        // move one does not undo the main file's move.
        if (fs::exists(file + side, sideEc)) fs::rename(file + side, to + side, sideEc);
    }
    return to;
}

WriteResult exec(sqlite3* db, const char* sql, const char* what) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failure(db, rc, what);
    return {};
}

// Runs one migration per pass, each in its own transaction, so an interruption leaves the file at
// a whole version. A fresh file takes three passes: version 0 runs the first entry, version 1 runs
// the second, and version 2 finds nothing to do and returns.
WriteResult migrate(sqlite3* db) {
    for (;;) {
        // IMMEDIATE takes the write lock before the version is read, so no other connection can
        // migrate between the reading and the change.
        if (WriteResult r = exec(db, "BEGIN IMMEDIATE", "Cannot start the schema's migration"); !r.ok()) return r;
        int rc = SQLITE_OK;
        const long long version = firstNumber(db, "PRAGMA user_version", rc);
        if (rc != SQLITE_OK || version >= kSchemaVersion || version < 0) {
            WriteResult r = rc != SQLITE_OK ? failure(db, rc, "Cannot read the schema's version") : WriteResult{};
            // Nothing was written on this path, so the COMMIT merely ends the transaction and
            // gives up the lock.
            exec(db, rc == SQLITE_OK ? "COMMIT" : "ROLLBACK", "");
            return r;
        }
        // Another copy may have migrated meanwhile: the version is read inside the transaction.
        if (WriteResult r = exec(db, kMigrations[static_cast<std::size_t>(version)], "Cannot migrate the schema");
            !r.ok()) {
            exec(db, "ROLLBACK", "");
            return r;
        }
        if (WriteResult r = exec(db, "COMMIT", "Cannot migrate the schema"); !r.ok()) {
            exec(db, "ROLLBACK", "");
            return r;
        }
    }
}

}  // namespace

std::span<const char* const> migrations() { return kMigrations; }

Database::~Database() {
    // Statements go before the connection, since sqlite3_close refuses while one is still alive.
    // Finalizing null does nothing, so this also works after prepare stopped halfway.
    for (sqlite3_stmt* st : statements_) sqlite3_finalize(st);
    sqlite3_close(db_);
}

// There are two attempts at most: the first may find an unusable file and move it aside, and the
// second then starts on the empty name. movedTo and reason remain set on success, so the caller
// can tell the player about the move.
Database::Opened Database::open(const std::string& file) {
    Opened out;
    std::error_code ec;
    const fs::path folder = fs::path(file).parent_path();
    // An error here is not reported by itself: if the folder is missing, opening the file fails
    // just below and gives the message.
    if (!folder.empty()) fs::create_directories(folder, ec);
    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            out.fault = failure(raw, rc, "Cannot open " + file);
            // A failed open counts as Transient whatever its code was, so the file is left in
            // place and may be tried again.
            out.fault.fault = Fault::Transient;
            // SQLite may hand out a connection even when opening failed, and it has to be closed
            // then too.
            sqlite3_close(raw);
            return out;
        }
        // Set before the inspection, so that its reads already wait for another copy instead of
        // failing at once.
        sqlite3_busy_timeout(raw, kBusyMilliseconds);
        sqlite3_extended_result_codes(raw, 1);
        const Inspection seen = inspect(raw);
        const char* aside = nullptr;
        switch (seen.verdict) {
            case Inspection::Verdict::Ours: break;
            case Inspection::Verdict::Unreadable:
                out.fault = {Fault::Transient, "Cannot read " + file + ": " + seen.detail};
                sqlite3_close(raw);
                return out;
            case Inspection::Verdict::Damaged: aside = "damaged"; break;
            case Inspection::Verdict::Foreign: aside = "foreign"; break;
            case Inspection::Verdict::Newer: aside = "newer"; break;
        }
        if (aside) {
            // The connection is closed before the rename, so that the file is not moved while
            // SQLite still has it open.
            sqlite3_close(raw);
            // A file that is unusable again after the move is not moved a second time; the loop
            // ends and the message at the bottom is returned.
            if (attempt > 0) break;
            out.reason = seen.detail;
            out.movedTo = moveAside(file, aside);
            if (out.movedTo.empty()) {
                out.fault = {Fault::Transient, "Cannot move " + file + " aside (" + seen.detail + ")"};
                return out;
            }
            continue;
        }
        // The Database owns the connection from here on, so the returns below close it without a
        // call of their own.
        std::unique_ptr<Database> db(new Database(raw));
        // WAL with synchronous=FULL: a commit is on the disk before it is reported.
#ifdef __EMSCRIPTEN__
        // One page holds the file, and its file system has no shared memory for the WAL's index.
        exec(raw, "PRAGMA locking_mode = EXCLUSIVE", "");
#endif
        int modeRc = SQLITE_OK;
        const std::string mode = firstValue(raw, "PRAGMA journal_mode = WAL", modeRc);
        WriteResult r = modeRc != SQLITE_OK ? failure(raw, modeRc, "Cannot set the journal")
                        : mode != "wal" ? WriteResult{Fault::Transient, "Cannot set the journal of " + file + " to WAL"}
                                        : exec(raw, "PRAGMA synchronous = FULL", "Cannot set the journal");
        // Migration comes before prepare, because the statements name the column updated and the
        // table settings, which a version 1 file does not have yet.
        if (r.ok()) r = migrate(raw);
        if (r.ok()) r = db->prepare();
        if (!r.ok()) {
            out.fault = r;
            return out;
        }
        out.db = std::move(db);
        return out;
    }
    out.fault = {Fault::Transient, "Cannot start a fresh " + file};
    return out;
}

WriteResult Database::prepare() {
    // The order has to match the enum Statement, which is the index into both arrays. An upsert
    // sets its own field and the time and leaves the mark's other fields as they are, which is how
    // two copies changing different fields keep both changes.
    static constexpr std::array<const char*, kStatementCount> kSql = {
        "INSERT INTO marks(collection, pokemon, caught, updated) VALUES(?1, ?2, ?3, ?4)"
        " ON CONFLICT(collection, pokemon) DO UPDATE SET caught = excluded.caught, updated = excluded.updated",
        "INSERT INTO marks(collection, pokemon, shiny, updated) VALUES(?1, ?2, ?3, ?4)"
        " ON CONFLICT(collection, pokemon) DO UPDATE SET shiny = excluded.shiny, updated = excluded.updated",
        "INSERT INTO marks(collection, pokemon, favourite, updated) VALUES(?1, ?2, ?3, ?4)"
        " ON CONFLICT(collection, pokemon) DO UPDATE SET favourite = excluded.favourite, updated = excluded.updated",
        "INSERT INTO marks(collection, pokemon, note, updated) VALUES(?1, ?2, ?3, ?4)"
        " ON CONFLICT(collection, pokemon) DO UPDATE SET note = excluded.note, updated = excluded.updated",
        "DELETE FROM marks WHERE collection = ?1 AND pokemon = ?2 AND caught = 0 AND shiny = 0 AND favourite = 0"
        " AND note = ''",
        "INSERT OR IGNORE INTO collections(id, name) VALUES(?1, ?2)",
        "UPDATE collections SET name = ?2 WHERE id = ?1",
        "DELETE FROM marks WHERE collection = ?1",
        "DELETE FROM collections WHERE id = ?1",
        "INSERT INTO settings(key, value) VALUES('current', ?1) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
        "DELETE FROM marks",
        "DELETE FROM collections",
        "BEGIN IMMEDIATE",
        "COMMIT",
        "ROLLBACK",
    };
    for (int k = 0; k < kStatementCount; ++k) {
        // The persistent flag tells SQLite that the statement will be kept for long and used
        // often.
        const int rc = sqlite3_prepare_v3(db_, kSql[k], -1, SQLITE_PREPARE_PERSISTENT, &statements_[k], nullptr);
        if (rc != SQLITE_OK) return failure(db_, rc, "Cannot prepare the collection's statements");
    }
    return {};
}

UserData Database::load() {
    UserData out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT id, name FROM collections ORDER BY id", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* name = sqlite3_column_text(st, 1);
            out.collections.push_back(
                {sqlite3_column_int64(st, 0), name ? reinterpret_cast<const char*>(name) : "", {}});
        }
    sqlite3_finalize(st);
    st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT collection, pokemon, caught, shiny, favourite, note, updated FROM marks", -1,
                           &st, nullptr) == SQLITE_OK) {
        Collection* last = nullptr;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const std::int64_t c = sqlite3_column_int64(st, 0);
            // Rows of one collection tend to follow each other, so the last one found is tried
            // before searching again. The pointer holds because out.collections no longer grows at
            // this point.
            if (!last || last->id != c) last = out.find(c);
            if (!last) continue;  // of a collection another copy removed
            Mark m;
            m.caught = sqlite3_column_int(st, 2) != 0;
            m.shiny = sqlite3_column_int(st, 3) != 0;
            m.favourite = sqlite3_column_int(st, 4) != 0;
            if (const unsigned char* note = sqlite3_column_text(st, 5)) m.note = reinterpret_cast<const char*>(note);
            m.updated = sqlite3_column_int64(st, 6);
            if (!m.empty()) last->marks.emplace(sqlite3_column_int(st, 1), std::move(m));
        }
    }
    sqlite3_finalize(st);
    int rc = SQLITE_OK;
    const std::string current = firstValue(db_, "SELECT value FROM settings WHERE key = 'current'", rc);
    // Without a stored choice, current keeps kDefaultCollection from UserData.
    if (!current.empty()) out.current = std::strtoll(current.c_str(), nullptr, 10);
    return out;
}

// Carries out one change inside the transaction that write has opened. A change that takes two
// statements relies on that transaction to be whole.
WriteResult Database::run(const Change& c) {
    auto reset = [](sqlite3_stmt* st) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    };
    auto step = [&](Statement which) -> WriteResult {
        sqlite3_stmt* st = statements_[which];
        const int rc = sqlite3_step(st);
        // The reset happens after a failure too: a statement that was stepped and not reset
        // refuses new bindings, which would spoil the next try.
        reset(st);
        if (rc != SQLITE_DONE) return failure(db_, rc, "Cannot save the change");
        return {};
    };
    switch (c.kind) {
        case Change::Kind::SetMark: {
            Statement which = kSetCaught;
            switch (c.field) {
                case MarkField::Caught: which = kSetCaught; break;
                case MarkField::Shiny: which = kSetShiny; break;
                case MarkField::Favourite: which = kSetFavourite; break;
                case MarkField::Note: which = kSetNote; break;
            }
            sqlite3_stmt* st = statements_[which];
            sqlite3_bind_int64(st, 1, c.collection);
            sqlite3_bind_int(st, 2, c.pokemon);
            if (c.field == MarkField::Note) {
                // The cap is the one apply uses, so the file and the memory hold the same text.
                // SQLITE_TRANSIENT makes SQLite copy the bytes, which it needs because note is
                // gone before the statement is stepped.
                const std::string note = capText(c.text, kNoteBytes);
                sqlite3_bind_text(st, 3, note.data(), static_cast<int>(note.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int(st, 3, c.flag ? 1 : 0);
            }
            sqlite3_bind_int64(st, 4, c.at);
            if (WriteResult r = step(which); !r.ok()) return r;
            // Switching off a mark's last field leaves a row that says nothing. For a mark that
            // was just a favourite, the upsert writes favourite = 0 and this statement then
            // deletes the row, as apply erases the empty mark in memory.
            sqlite3_bind_int64(statements_[kDropEmpty], 1, c.collection);
            sqlite3_bind_int(statements_[kDropEmpty], 2, c.pokemon);
            return step(kDropEmpty);
        }
        case Change::Kind::AddCollection:
        case Change::Kind::RenameCollection: {
            // Both statements take the id as ?1 and the name as ?2, so they share the binding.
            // Adding an id that exists is ignored by the SQL and keeps the old name, as apply
            // does.
            const Statement which = c.kind == Change::Kind::AddCollection ? kAddCollection : kRenameCollection;
            const std::string name = capText(c.text, kNameBytes);
            sqlite3_bind_int64(statements_[which], 1, c.collection);
            sqlite3_bind_text(statements_[which], 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            return step(which);
        }
        case Change::Kind::RemoveCollection:
            // The tables are not tied by a foreign key, so the marks have to be deleted explicitly
            // or they would stay behind without a collection.
            sqlite3_bind_int64(statements_[kRemoveMarks], 1, c.collection);
            if (WriteResult r = step(kRemoveMarks); !r.ok()) return r;
            sqlite3_bind_int64(statements_[kRemoveCollection], 1, c.collection);
            return step(kRemoveCollection);
        case Change::Kind::ChooseCollection:
            sqlite3_bind_int64(statements_[kChoose], 1, c.collection);
            return step(kChoose);
        case Change::Kind::ClearAll:
            if (WriteResult r = step(kClearMarks); !r.ok()) return r;
            return step(kClearCollections);
    }
    return {};
}

WriteResult Database::write(std::span<const Change> changes) {
    auto stepped = [this](Statement which) {
        sqlite3_stmt* st = statements_[which];
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc;
    };
    // The write lock is taken at the start, waiting up to the busy timeout, so a batch does not
    // get halfway before it finds another writer.
    if (const int rc = stepped(kBegin); rc != SQLITE_DONE) return failure(db_, rc, "Cannot save the change");
    for (const Change& c : changes) {
        if (WriteResult r = run(c); !r.ok()) {
            // SQLite rolls back by itself after some errors, and a second ROLLBACK would then
            // fail. The message is already in r, so rolling back does not lose it.
            if (!sqlite3_get_autocommit(db_)) stepped(kRollback);
            return r;
        }
    }
    if (const int rc = stepped(kCommit); rc != SQLITE_DONE) {
        WriteResult r = failure(db_, rc, "Cannot save the change");
        // A COMMIT that fails may leave the transaction open; unless it is ended here, the next
        // BEGIN would fail.
        if (!sqlite3_get_autocommit(db_)) stepped(kRollback);
        return r;
    }
    return {};
}

std::string Database::integrityCheck() {
    int rc = SQLITE_OK;
    std::string out = firstValue(db_, "PRAGMA integrity_check", rc);
    // Gives the first row of the answer, or SQLite's message when the check itself could not run.
    return rc == SQLITE_OK ? out : sqlite3_errmsg(db_);
}

void Database::freezeSize(bool frozen) {
    // A limit under the file's size holds it at its size.
    int rc = SQLITE_OK;
    // The limit belongs to this connection and is not stored in the file, so a reopened database
    // starts without it.
    firstValue(db_, frozen ? "PRAGMA max_page_count = 1" : "PRAGMA max_page_count = 4294967294", rc);
}

int Database::schemaVersion() {
    int rc = SQLITE_OK;
    // A version that cannot be read comes back as 0, the same as that of a file without a schema.
    return static_cast<int>(firstNumber(db_, "PRAGMA user_version", rc));
}

}  // namespace app::collection
