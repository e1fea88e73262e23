#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/collection/database.h"
#include "app/collection/marks.h"

namespace app::collection {

// The player's data as the screen shows it, kept in a database file. A change shows at
// once (it is applied here) and is written off the frame, one transaction per batch: on a
// writer thread of its own on the desktop, or in pump() after a frame where there are no
// threads (the browser's memory file system, then copied to IndexedDB). The file is opened
// and read off the frame too; changes made before that are kept and laid over what it
// holds. A write that fails (a full or read-only disk, another copy holding the file) keeps
// its changes here and is tried again; a file that turns out damaged is moved aside and a
// fresh one written from what is known.
class Store {
public:
    enum class Writer { Thread, Pump };
    explicit Store(std::string file, Writer writer = Writer::Thread);
    // Writes what is still waiting (tried once more), then lets the file go.
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Once per frame: takes what the writer has to say (the file read, writes done or failed);
    // with Writer::Pump it writes here too.
    void pump();

    // What the file held is in (before that, only what changed since the start).
    bool loaded() const { return loaded_; }
    const UserData& data() const { return data_; }
    const Collection* current() const { return data_.find(data_.current); }
    // The mark of a record in the collection shown; null when it has none.
    const Mark* markOf(int pokemon) const;
    // Counts the changes in memory: what shows marks compares it with the one it drew.
    std::uint64_t revision() const { return revision_; }

    void setMark(int pokemon, MarkField field, bool on);
    void setNote(int pokemon, std::string note);
    // A new collection's id (chosen at random, so two copies of the app never take the same).
    std::int64_t addCollection(std::string name);
    void renameCollection(std::int64_t id, std::string name);
    void removeCollection(std::int64_t id);
    void chooseCollection(std::int64_t id);
    // Several changes in one transaction (an import), applied here at once.
    void submit(std::vector<Change> batch);

    // What the screen tells the player, as of the last pump().
    struct Status {
        bool saved = false;  // every change is in the file
        std::string fault;   // why the last write failed ("" when it did not)
        std::string notice;  // a file that was moved aside: where and why
    };
    const Status& status() const { return status_; }
    // Counts the changes of status(), for what shows it.
    std::uint64_t statusRevision() const { return statusRevision_; }
    // Batches handed to the writer, and those it committed.
    std::uint64_t submitted() const { return submitted_; }
    std::uint64_t committed() const;
    // Waits for the writer to have read the file and committed everything, or to fail at
    // it once more; true when everything is in. For the command line and tests, never a frame.
    bool settle(double seconds);
    // For tests: the file may not grow, as on a full disk (from the writer's next write on).
    void freezeFileSize(bool frozen);
    // The file the store keeps.
    const std::string& file() const { return file_; }

private:
    struct Batch {
        std::uint64_t seq = 0;
        std::vector<Change> changes;
    };
    void push(std::vector<Change> changes);
    std::int64_t now() const;
    // The writer's side.
    void run();
    // One step of the writer: opens and reads the file when it is not open, then writes
    // the waiting batches until one fails; false when it must wait before trying again.
    bool step(std::unique_lock<std::mutex>& lock);
    void takeNews();

    std::string file_;
    Writer mode_;
    UserData data_;
    bool loaded_ = false;
    std::uint64_t revision_ = 0;
    std::uint64_t submitted_ = 0;
    std::vector<Batch> early_;  // batches made before the file was read, to lay over it
    Status status_;
    std::uint64_t statusRevision_ = 0;
    std::uint64_t newsSeen_ = 0;

    // Shared with the writer, under mutex_.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Batch> queue_;
    std::optional<UserData> read_;  // the file's contents, for the frame to take
    std::uint64_t committed_ = 0;
    std::uint64_t failures_ = 0;  // writes and openings that failed
    std::uint64_t news_ = 0;      // counts the changes of read_, fault_ and notice_
    std::string fault_;
    std::string notice_;
    bool stop_ = false;
    bool opened_ = false;  // the file was read once
    std::optional<bool> freeze_;
    double retryAt_ = 0;  // steady seconds before which a failed write is not tried again

    // The writer's own.
    std::unique_ptr<Database> db_;
    UserData mirror_;  // what the file holds, to write afresh into a file started anew
    std::thread thread_;
};

}  // namespace app::collection
