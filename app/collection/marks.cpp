/*
 * Finds, compares and changes the player's data in memory. apply is the counterpart of the
 * database's own handling of a Change: both cap text with capText, drop marks that became empty
 * and leave an existing collection alone when its id is added again.
 */
#include "app/collection/marks.h"

#include <algorithm>

namespace app::collection {

// The pointer goes into the vector, so adding or removing a collection may make it invalid.
Collection* UserData::find(std::int64_t id) {
    for (Collection& c : collections)
        if (c.id == id) return &c;
    return nullptr;
}

const Collection* UserData::find(std::int64_t id) const { return const_cast<UserData*>(this)->find(id); }

bool UserData::operator==(const UserData& o) const {
    // The order of the collections does not matter, and Mark's comparison leaves out the time of
    // change.
    if (current != o.current || collections.size() != o.collections.size()) return false;
    for (const Collection& c : collections) {
        const Collection* other = o.find(c.id);
        if (!other || other->name != c.name) return false;
        // Empty marks are the same as none.
        auto count = [](const Collection& k) {
            return std::count_if(k.marks.begin(), k.marks.end(), [](const auto& m) { return !m.second.empty(); });
        };
        // With equal counts, finding each non-empty mark of c in other is enough: other then has
        // no room for an extra one.
        if (count(c) != count(*other)) return false;
        for (const auto& [id, mark] : c.marks) {
            if (mark.empty()) continue;
            const auto it = other->marks.find(id);
            if (it == other->marks.end() || !(it->second == mark)) return false;
        }
    }
    return true;
}

std::string capText(std::string text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    // Steps back over UTF-8 continuation bytes. With a cap of 60 and a three-byte character at
    // bytes 59 to 61, text[60] is a continuation byte, so end becomes 59 and the whole character
    // is dropped.
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

void apply(UserData& data, const Change& change) {
    switch (change.kind) {
        case Change::Kind::SetMark: {
            Collection* c = data.find(change.collection);
            if (!c) return;
            // Creates the mark if there was none; if it is still empty after the change, it is
            // erased below, and m must not be used after that.
            Mark& m = c->marks[change.pokemon];
            switch (change.field) {
                case MarkField::Caught: m.caught = change.flag; break;
                case MarkField::Shiny: m.shiny = change.flag; break;
                case MarkField::Favourite: m.favourite = change.flag; break;
                case MarkField::Note: m.note = capText(change.text, kNoteBytes); break;
            }
            m.updated = change.at;
            if (m.empty()) c->marks.erase(change.pokemon);
            return;
        }
        case Change::Kind::AddCollection: {
            if (data.find(change.collection)) return;
            // Inserting before the first larger id keeps the vector sorted, the order in which
            // load reads it.
            const auto at = std::find_if(data.collections.begin(), data.collections.end(),
                                         [&](const Collection& c) { return c.id > change.collection; });
            data.collections.insert(at, Collection{change.collection, capText(change.text, kNameBytes), {}});
            return;
        }
        case Change::Kind::RenameCollection:
            if (Collection* c = data.find(change.collection)) c->name = capText(change.text, kNameBytes);
            return;
        case Change::Kind::RemoveCollection:
            std::erase_if(data.collections, [&](const Collection& c) { return c.id == change.collection; });
            return;
        case Change::Kind::ChooseCollection: data.current = change.collection; return;
        case Change::Kind::ClearAll:
            data.collections.clear();
            data.current = kDefaultCollection;
            return;
    }
}

}  // namespace app::collection
