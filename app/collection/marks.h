#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace app::collection {

// What the player marked of one monster or form in one collection.
struct Mark {
    bool caught = false;
    bool shiny = false;  // caught shiny
    bool favourite = false;
    std::string note = {};
    std::int64_t updated = 0;  // when it last changed, in seconds since 1970 (0: unknown)

    bool empty() const { return !caught && !shiny && !favourite && note.empty(); }
    bool operator==(const Mark& o) const {
        return caught == o.caught && shiny == o.shiny && favourite == o.favourite && note == o.note;
    }
};

// A note is short: longer ones are cut to this many bytes (at a character's start).
inline constexpr std::size_t kNoteBytes = 500;
// A collection's name, likewise.
inline constexpr std::size_t kNameBytes = 60;
// The collection every fresh store starts with.
inline constexpr std::int64_t kDefaultCollection = 1;
inline constexpr const char* kDefaultName = "My dex";

// One named collection and its marks, by the record's id (a monster's national number, a
// form's own id).
struct Collection {
    std::int64_t id = 0;
    std::string name;
    std::unordered_map<int, Mark> marks;
};

// All the player's data.
struct UserData {
    std::vector<Collection> collections;  // by id
    std::int64_t current = kDefaultCollection;

    Collection* find(std::int64_t id);
    const Collection* find(std::int64_t id) const;
    bool operator==(const UserData& o) const;
};

enum class MarkField : std::uint8_t { Caught, Shiny, Favourite, Note };

// One change of the player's data. A change names one field: two copies of the app that
// change different fields of a mark both keep theirs.
struct Change {
    enum class Kind : std::uint8_t {
        SetMark,           // field `field` of the mark of `pokemon` in `collection`
        AddCollection,     // `collection` named `text`
        RenameCollection,  // `collection` named `text`
        RemoveCollection,  // `collection` and its marks
        ChooseCollection,  // `collection` is the one shown
        ClearAll,          // every collection and mark goes (an import that replaces)
    };
    Kind kind = Kind::SetMark;
    MarkField field = MarkField::Caught;
    bool flag = false;
    int pokemon = 0;
    std::int64_t collection = kDefaultCollection;
    std::int64_t at = 0;  // seconds since 1970
    std::string text = {};
};

// Applies a change to data in memory, as the database applies it.
void apply(UserData& data, const Change& change);
// A note or a name cut to its cap at a character's start.
std::string capText(std::string text, std::size_t bytes);

}  // namespace app::collection
