// The import door: a file the player hands in, JSON or CSV. What it takes holds to the
// format's bounds, reads back the same after an export, and an import that replaces makes
// the data exactly the file's while merging it again changes nothing.
#include "app/collection/transfer.h"
#include "engine/core/log.h"
#include "tests/fuzz/fuzz.h"

namespace {

using namespace app::collection;

// The records a dex knows: the national numbers and a run of form ids.
bool known(int id) { return (id >= 1 && id <= 898) || (id >= 10001 && id <= 10250); }

UserData applied(UserData data, const ImportPlan& plan) {
    for (const Change& c : plan.changes) apply(data, c);
    return data;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::log::setEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    UserData in;
    const auto error = readImport(fuzz::text(data, size), known, in);
    engine::log::clear();
    if (error) {
        if (error->message.empty()) fuzz::broken("a refusal that says nothing");
        return 0;
    }
    if (in.collections.size() > kMaxCollections) fuzz::broken("more collections than the cap");
    if (!in.collections.empty() && !in.find(in.current)) fuzz::broken("a current collection that is not there");
    for (const Collection& c : in.collections) {
        if (c.name.empty() || c.name.size() > kNameBytes) fuzz::broken("a collection name out of bounds");
        if (c.marks.size() > kMaxMarks) fuzz::broken("more marks than the cap");
        for (const auto& [id, m] : c.marks) {
            if (!known(id)) fuzz::broken("a mark of a record nobody knows");
            if (m.note.size() > kNoteBytes) fuzz::broken("a note over its cap");
        }
    }

    UserData back;
    if (readImport(exportJson(in, 0), known, back) || !(back == in))
        fuzz::broken("an export that reads back otherwise");

    const UserData replaced = applied(UserData{}, planImport(UserData{}, in, ImportMode::Replace));
    if (!in.collections.empty() && !(replaced == in)) fuzz::broken("a replacing import that is not the file");
    if (!planImport(replaced, in, ImportMode::Merge).changesNothing()) fuzz::broken("a second merge that changes");
    return 0;
}
