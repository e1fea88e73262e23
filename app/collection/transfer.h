#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/collection/marks.h"

// The player's data to and from files: the whole of it as one JSON file, the caught marks as
// CSV. The formats are described in the README ("The player's data").
namespace app::collection {

inline constexpr std::size_t kImportCap = std::size_t(16) << 20;  // 16 MB
inline constexpr int kExportVersion = 1;
inline constexpr std::string_view kExportFormat = "galardex";
inline constexpr std::string_view kCsvHeader = "collection,number,name,caught,shiny";
// What one file may hold: the records are a few thousand, the collections a handful.
inline constexpr std::size_t kMaxCollections = 1000;
inline constexpr std::size_t kMaxMarks = 100000;  // per collection

// The record's name by its id, for the CSV's name column ("" when unknown).
using NameOf = std::function<std::string(int)>;
// Whether a record (a monster or a form) has this id.
using Known = std::function<bool(int)>;

std::string exportJson(const UserData& data, std::int64_t exportedAt);
std::string exportCsv(const UserData& data, const NameOf& nameOf);

// Where a file went wrong: "line 4" or a key's path ("collections[0].marks[2].id"), and why.
struct ImportError {
    std::string where;
    std::string message;
    std::string text() const { return where.empty() ? message : where + ": " + message; }
};

// Reads an export (JSON, or CSV when it starts with the CSV's header); nothing of `out` is
// to be used when it fails. Text over kImportCap, malformed, of the wrong shape or naming a
// record that `known` does not know is refused, naming the line or the key.
std::optional<ImportError> readImport(std::string_view text, const Known& known, UserData& out);
// Whether the text is the CSV form (it starts with the CSV's first column's name).
bool isCsv(std::string_view text);

enum class ImportMode : std::uint8_t {
    Merge,    // the file's marks join the collection of the same name; the later change of a mark wins
    Replace,  // the data becomes the file's
};

// What an import will do, for the player to confirm, and the changes that do it (one batch).
struct ImportPlan {
    std::vector<Change> changes;
    int collectionsAdded = 0, collectionsRemoved = 0;
    int marksAdded = 0, marksChanged = 0, marksRemoved = 0;
    bool changesNothing() const;
    std::string summary() const;  // "1 collection added, 40 marks added, 2 changed"
};
ImportPlan planImport(const UserData& now, const UserData& incoming, ImportMode mode);

}  // namespace app::collection
