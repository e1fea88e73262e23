#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/collection/marks.h"

struct sqlite3;
struct sqlite3_stmt;

namespace app::collection {

// The schema's version (PRAGMA user_version) and the file's mark (PRAGMA application_id,
// "GDEX"): a file with another mark, or none and tables in it, is not ours.
inline constexpr int kSchemaVersion = 2;
inline constexpr std::int32_t kApplicationId = 0x47444558;

// How a failed write may go on: a full or read-only disk, or another copy holding the file
// too long, may clear up (the change waits in memory and is tried again); a file that
// turned out damaged will not.
enum class Fault : std::uint8_t { None, Transient, Damaged };

struct WriteResult {
    Fault fault = Fault::None;
    std::string error;
    bool ok() const { return fault == Fault::None; }
};

// The player's data in one SQLite file: WAL journal, synchronous=FULL, every batch of
// changes one transaction, statements prepared once with bound parameters. A second copy
// of the app on the same file waits its turn (busy timeout) rather than fail.
class Database {
public:
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    struct Opened {
        std::unique_ptr<Database> db;  // null when the file cannot be opened at all
        // The file that was there was moved aside (it was damaged, foreign or of a newer
        // schema): where it went and why, for the player and the log.
        std::string movedTo;
        std::string reason;
        WriteResult fault;  // why db is null
    };
    // Opens the file, making it and its folder when missing, and brings its schema up to
    // kSchemaVersion one migration at a time; a file that is not a database of ours, or is
    // of a newer schema, is renamed aside with the time and a fresh one started.
    static Opened open(const std::string& file);

    UserData load();
    // The changes, in one transaction: all of them or none.
    WriteResult write(std::span<const Change> changes);
    // PRAGMA integrity_check's answer ("ok").
    std::string integrityCheck();
    int schemaVersion();
    // For tests: the file may not grow (a full disk), or may again.
    void freezeSize(bool frozen);

private:
    explicit Database(sqlite3* db) : db_(db) {}
    WriteResult prepare();
    WriteResult run(const Change& change);

    sqlite3* db_ = nullptr;
    enum Statement {
        kSetCaught,
        kSetShiny,
        kSetFavourite,
        kSetNote,
        kDropEmpty,
        kAddCollection,
        kRenameCollection,
        kRemoveMarks,
        kRemoveCollection,
        kChoose,
        kClearMarks,
        kClearCollections,
        kBegin,
        kCommit,
        kRollback,
        kStatementCount
    };
    sqlite3_stmt* statements_[kStatementCount] = {};
};

// The migrations, from version k to k + 1 (k from 0): each one SQL text, run in the
// transaction that also sets user_version; kSchemaVersion of them.
std::span<const char* const> migrations();

}  // namespace app::collection
