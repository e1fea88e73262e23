/*
 * Keeps the player's data in memory and writes its changes to the database behind it, on a thread
 * or in steps taken by pump. push applies changes to data_ at once and queues them as a numbered
 * batch; step opens the file and writes the queue in order, and takeNews brings back the loaded
 * data, faults and notices. data_ and early_ belong to the caller's side and are used without the
 * mutex, while the queue, the fault and the progress counters are shared under it. mirror_ holds
 * what is known to be in the file, to refill a new one after damage.
 */
#include "app/collection/store.h"

#include <chrono>
#include <ctime>
#include <random>

#include "engine/core/log.h"
#include "engine/core/user_data.h"

namespace app::collection {

namespace {

// How long a failed write waits before it is tried again.
constexpr double kRetrySeconds = 2.0;

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The changes that make a fresh file hold `data`.
std::vector<Change> rebuild(const UserData& data) {
    std::vector<Change> out;
    // A fresh file already has collection 1 under its default name, and adding an id that exists
    // is ignored. Without this first change, a renamed collection 1 would get its old name back.
    out.push_back({.kind = Change::Kind::ClearAll});
    for (const Collection& c : data.collections) {
        out.push_back({.kind = Change::Kind::AddCollection, .collection = c.id, .text = c.name});
        for (const auto& entry : c.marks) {
            const int id = entry.first;
            const Mark& m = entry.second;
            auto set = [&](MarkField f, bool on) {
                // One change is made for each field that is set, with the mark's own time, so a
                // rebuilt file does not look as if everything had changed just now.
                if (on) out.push_back({.field = f, .flag = true, .pokemon = id, .collection = c.id, .at = m.updated});
            };
            set(MarkField::Caught, m.caught);
            set(MarkField::Shiny, m.shiny);
            set(MarkField::Favourite, m.favourite);
            if (!m.note.empty())
                out.push_back(
                    {.field = MarkField::Note, .pokemon = id, .collection = c.id, .at = m.updated, .text = m.note});
        }
    }
    out.push_back({.kind = Change::Kind::ChooseCollection, .collection = data.current});
    return out;
}

}  // namespace

Store::Store(std::string file, Writer writer) : file_(std::move(file)), mode_(writer) {
    // Until the file is read, changes go to the default collection, as on a fresh file.
    data_.collections.push_back({kDefaultCollection, kDefaultName, {}});
    // Started in the constructor's body, when the members have been constructed, because run uses
    // them straight away.
    if (mode_ == Writer::Thread) thread_ = std::thread([this] { run(); });
}

Store::~Store() {
    if (thread_.joinable()) {
        {
            // Setting stop_ under the mutex keeps it from falling between the thread's check and
            // its sleep, where the wake-up would be lost.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
        return;
    }
    std::unique_lock lock(mutex_);
    // Without a thread, what is still queued gets one last try here.
    if (!queue_.empty() && engine::userdata::ready()) step(lock);
    lock.unlock();
    engine::userdata::persist();
}

std::int64_t Store::now() const { return static_cast<std::int64_t>(std::time(nullptr)); }

// Null means that nothing is marked or that no collection is shown. The pointer goes into data_,
// so it should not be kept across a change or a pump.
const Mark* Store::markOf(int pokemon) const {
    const Collection* c = current();
    if (!c) return nullptr;
    const auto it = c->marks.find(pokemon);
    return it == c->marks.end() ? nullptr : &it->second;
}

void Store::setMark(int pokemon, MarkField field, bool on) {
    std::vector<Change> batch;
    batch.push_back({.field = field, .flag = on, .pokemon = pokemon, .collection = data_.current, .at = now()});
    push(std::move(batch));
}

void Store::setNote(int pokemon, std::string note) {
    std::vector<Change> batch;
    batch.push_back({.field = MarkField::Note,
                     .pokemon = pokemon,
                     .collection = data_.current,
                     .at = now(),
                     .text = capText(std::move(note), kNoteBytes)});
    push(std::move(batch));
}

std::int64_t Store::addCollection(std::string name) {
    static std::mt19937_64 random{std::random_device{}()};
    std::int64_t id = 0;
    // The shift leaves 53 of the 64 bits, so the id is below 2^53. The loop draws again for 0, for
    // the default id 1 and for an id in use.
    do id = static_cast<std::int64_t>(random() >> 11);  // positive, and exact as a JSON number
    while (id <= kDefaultCollection || data_.find(id));
    std::vector<Change> batch;
    batch.push_back(
        {.kind = Change::Kind::AddCollection, .collection = id, .text = capText(std::move(name), kNameBytes)});
    push(std::move(batch));
    return id;
}

void Store::renameCollection(std::int64_t id, std::string name) {
    std::vector<Change> batch;
    batch.push_back(
        {.kind = Change::Kind::RenameCollection, .collection = id, .text = capText(std::move(name), kNameBytes)});
    push(std::move(batch));
}

void Store::removeCollection(std::int64_t id) {
    std::vector<Change> batch;
    batch.push_back({.kind = Change::Kind::RemoveCollection, .collection = id});
    if (data_.current == id) {
        // 0 stands for "no other collection found".
        std::int64_t next = 0;
        for (const Collection& c : data_.collections)
            if (c.id != id) {
                next = c.id;
                break;
            }
        // The last one goes: a fresh default takes its place.
        if (next == 0) {
            // Removing collection 1 when it is the last adds a new one with id 2; removing the
            // last one with id 57 adds id 1. Removal, addition and choice travel in one batch, so
            // the file does not end up without a collection in between.
            next = id == kDefaultCollection ? id + 1 : kDefaultCollection;
            batch.push_back({.kind = Change::Kind::AddCollection, .collection = next, .text = kDefaultName});
        }
        batch.push_back({.kind = Change::Kind::ChooseCollection, .collection = next});
    }
    push(std::move(batch));
}

void Store::chooseCollection(std::int64_t id) {
    // An unknown id is ignored, so this call cannot point current at a collection that is not
    // there.
    if (!data_.find(id)) return;
    std::vector<Change> batch;
    batch.push_back({.kind = Change::Kind::ChooseCollection, .collection = id});
    push(std::move(batch));
}

void Store::submit(std::vector<Change> batch) {
    if (!batch.empty()) push(std::move(batch));
}

void Store::push(std::vector<Change> changes) {
    for (const Change& c : changes) apply(data_, c);
    ++revision_;
    Batch b{++submitted_, std::move(changes)};
    // Until the file has been read, a copy is kept as well, because takeNews will replace data_
    // and has to put these changes back on top.
    if (!loaded_) early_.push_back(b);
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(b));
    }
    if (mode_ == Writer::Thread) wake_.notify_one();
}

std::uint64_t Store::committed() const {
    std::lock_guard lock(mutex_);
    return committed_;
}

void Store::pump() {
    if (mode_ == Writer::Pump) {
        std::unique_lock lock(mutex_);
        const double t = steadySeconds();
        // The first step is taken even with an empty queue, since it is the one that reads the
        // file. After a failure, retryAt_ holds further tries back for kRetrySeconds.
        if (t >= retryAt_ && engine::userdata::ready() && (!opened_ || !queue_.empty())) {
            const std::uint64_t before = committed_;
            if (!step(lock)) retryAt_ = t + kRetrySeconds;
            if (committed_ != before) {
                // The lock is released first, so it is not held while the data is persisted, and
                // this is done only if a batch was committed.
                lock.unlock();
                engine::userdata::persist();
            }
        }
    }
    takeNews();
}

void Store::takeNews() {
    std::optional<UserData> read;
    bool saved = false;
    {
        std::lock_guard lock(mutex_);
        // Worked out on each call rather than under the news check, because a newly queued batch
        // changes it without raising news_.
        saved = opened_ && queue_.empty() && fault_.empty();
        if (news_ != newsSeen_) {
            newsSeen_ = news_;
            // The swap empties read_, so the loaded data is taken over once.
            read.swap(read_);
            if (fault_ != status_.fault) {
                if (!fault_.empty())
                    engine::log::warning("Not saved yet (kept in memory, tried again): " + fault_);
                else
                    engine::log::info("The collection is saved again");
                status_.fault = fault_;
                ++statusRevision_;
            }
            if (notice_ != status_.notice) {
                engine::log::warning(notice_);
                status_.notice = notice_;
                ++statusRevision_;
            }
        }
    }
    if (saved != status_.saved) {
        status_.saved = saved;
        ++statusRevision_;
    }
    if (!read) return;
    data_ = std::move(*read);
    // step reads the file before it writes the first queued batch, so the data just read lacks
    // these changes and they are applied again here, in their order.
    for (const Batch& b : early_)
        for (const Change& c : b.changes) apply(data_, c);
    early_.clear();
    // Set before the push below, which would otherwise record its batch in early_ after the replay
    // is over.
    loaded_ = true;
    ++revision_;
    // A file emptied elsewhere (an import that replaced, another copy) still shows one collection.
    if (data_.collections.empty()) {
        std::vector<Change> batch;
        batch.push_back({.kind = Change::Kind::AddCollection, .collection = kDefaultCollection, .text = kDefaultName});
        batch.push_back({.kind = Change::Kind::ChooseCollection, .collection = kDefaultCollection});
        push(std::move(batch));
    } else if (!data_.find(data_.current)) {
        // This choice is made in memory and not queued, so the file keeps its own until the player
        // chooses.
        data_.current = data_.collections.front().id;
    }
}

// Waits until everything is written, a new failure occurs or the time is up, and returns whether
// all is saved. The failure count is noted first, so that an earlier failure does not end the
// wait.
bool Store::settle(double seconds) {
    const double until = steadySeconds() + seconds;
    std::uint64_t failed = 0;
    {
        std::lock_guard lock(mutex_);
        failed = failures_;
    }
    if (mode_ == Writer::Pump) {
        for (;;) {
            // Clears the retry delay, so that pump tries at once.
            retryAt_ = 0;
            pump();
            {
                std::lock_guard lock(mutex_);
                if ((opened_ && queue_.empty()) || failures_ != failed) break;
            }
            if (steadySeconds() >= until) break;
        }
    } else {
        std::unique_lock lock(mutex_);
        // An empty queue is not enough here: the thread takes a batch out of it while writing, so
        // the last number committed has to match the last one submitted too.
        done_.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds), [&] {
            return (opened_ && queue_.empty() && committed_ == submitted_) || failures_ != failed;
        });
    }
    takeNews();
    std::lock_guard lock(mutex_);
    return opened_ && queue_.empty() && fault_.empty();
}

void Store::freezeFileSize(bool frozen) {
    {
        std::lock_guard lock(mutex_);
        freeze_ = frozen;
        // Lets the next pump try without delay; the notify below does the same for a thread
        // waiting out its retry.
        retryAt_ = 0;
    }
    wake_.notify_one();
}

// Called with the lock held and returns with it held, but lets go of it around the work on the
// file, so that push and takeNews are not kept waiting by the disk. Returns false after a failure,
// with the unsaved batches still queued.
bool Store::step(std::unique_lock<std::mutex>& lock) {
    if (!db_) {
        lock.unlock();
        Database::Opened opened = Database::open(file_);
        lock.lock();
        ++news_;
        if (!opened.movedTo.empty())
            notice_ = "The collection file " + file_ + " could not be used (" + opened.reason + "); it was moved to " +
                      opened.movedTo + " and a fresh one started";
        if (!opened.db) {
            fault_ = opened.fault.error;
            ++failures_;
            done_.notify_all();
            return false;
        }
        db_ = std::move(opened.db);
        // opened_ stays true once the file has been read, so a later reopening does not load
        // again: the data in memory is ahead of the file by then.
        if (!opened_) {
            lock.unlock();
            UserData d = db_->load();
            lock.lock();
            mirror_ = d;
            read_ = std::move(d);
            opened_ = true;
            ++news_;
        } else {
            // A file started anew after the one in use turned out damaged: it gets all we know.
            const std::vector<Change> all = rebuild(mirror_);
            lock.unlock();
            const WriteResult r = db_->write(all);
            lock.lock();
            if (!r.ok()) {
                fault_ = r.error;
                ++failures_;
                ++news_;
                // Dropping the connection makes the next step open the file again, and the
                // inspection there decides whether it is moved aside.
                if (r.fault == Fault::Damaged) db_.reset();
                done_.notify_all();
                return false;
            }
        }
        fault_.clear();
        ++news_;
        done_.notify_all();
    }
    while (!queue_.empty()) {
        // Asked for while a write was on its way: it holds from the next batch on.
        if (freeze_) {
            db_->freezeSize(*freeze_);
            freeze_.reset();
        }
        // The batch leaves the queue before the lock is released, and new ones can be added behind
        // it meanwhile. On failure it returns to the front, so the order of changes is kept.
        Batch b = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        const WriteResult r = db_->write(b.changes);
        lock.lock();
        if (!r.ok()) {
            queue_.push_front(std::move(b));
            fault_ = r.error;
            ++failures_;
            ++news_;
            if (r.fault == Fault::Damaged) db_.reset();  // opened again, so moved aside
            done_.notify_all();
            return false;
        }
        // Applied only after the commit, so mirror_ does not contain changes that are still
        // waiting; those follow from the queue after a rebuild.
        for (const Change& c : b.changes) apply(mirror_, c);
        committed_ = b.seq;
        // News is raised just when a fault ends, so that takeNews can report it; an ordinary
        // commit shows through the empty queue.
        if (!fault_.empty()) ++news_;
        fault_.clear();
        done_.notify_all();
    }
    return true;
}

void Store::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // The first pass opens and reads the file before there is a change to write.
        const bool ok = step(lock);
        if (stop_) break;
        // After a success the thread sleeps until there is work. After a failure it waits for the
        // retry time, and new changes do not cut that short, so a full disk is not tried again
        // with every mark.
        if (ok)
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        else
            wake_.wait_for(lock, std::chrono::duration<double>(kRetrySeconds),
                           [this] { return stop_ || freeze_.has_value(); });
        if (stop_) {
            // What is still waiting gets one more try.
            if (!queue_.empty()) step(lock);
            break;
        }
    }
    // The lock is released before the connection is closed, since closing may still work on the
    // file.
    lock.unlock();
    db_.reset();
}

}  // namespace app::collection
