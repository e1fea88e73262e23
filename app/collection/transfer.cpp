/*
 * Reads an import file into a fresh UserData, writes UserData out as JSON or CSV, and works out
 * the changes that bring an import into the player's data. Text enters through readImport, which
 * checks size and encoding before handing it to the JSON or the CSV reader; both stop at the first
 * error and say where it stands. The result goes to planImport, which builds an ordered list of
 * changes and replays it on a copy to count its effect. The player's own data is not touched here:
 * the plan's changes are left to be submitted as one batch.
 */
#include "app/collection/transfer.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "engine/json/json.h"

namespace app::collection {

namespace {

// Ids stay exact as JSON numbers read as doubles elsewhere.
constexpr std::int64_t kMaxId = (std::int64_t(1) << 53) - 1;

std::string lineOf(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    return "line " +
           std::to_string(1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool validUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the length. 0x80 to 0xBF can only continue a character, 0xC0 and
        // 0xC1 could only start overlong forms, and 0xF5 upwards would pass U+10FFFF, so they get
        // 0 and are refused.
        const int len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        // A character cut off by the end of the text is refused here, before its following bytes
        // are read below.
        if (len == 0 || i + len > s.size()) return false;
        const auto c1 = static_cast<unsigned char>(s[i + 1]);
        // Four lead bytes narrow the range of the second byte. E0 9F BF would spell U+07FF, which
        // fits in two bytes; ED A0 80 would be the surrogate U+D800; F4 90 80 80 would be
        // U+110000. F0 followed by less than 0x90 is overlong in the same way as E0.
        unsigned char low = 0x80, high = 0xBF;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
        if (c1 < low || c1 > high) return false;
        for (int k = 2; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

// ---- JSON ----

struct JsonReader {
    // Held by reference, so the caller's function must outlive the reader.
    const Known& known;
    std::optional<ImportError> error;

    // Returns false so that a check can record its error and leave in one statement; each caller
    // passes the false on up to read(). The first error recorded is the one kept.
    bool fail(std::string where, std::string message) {
        if (!error) error = ImportError{std::move(where), std::move(message)};
        return false;
    }

    // A flag that is missing or null is no error and leaves `out` as it was, so the mark keeps its
    // default. Other types, such as 1 or "yes", are refused.
    bool readFlag(const engine::json::Value& v, const std::string& where, bool& out) {
        if (!v.valid() || v.isNull()) return true;
        if (!v.isBool()) return fail(where, "must be true or false");
        out = v.asBool();
        return true;
    }

    bool readMark(const engine::json::Value& v, const std::string& where, int& id, Mark& m) {
        if (!v.isObject()) return fail(where, "must be an object");
        // An unknown key is an error rather than skipped, so a misspelled "caugth" is reported
        // instead of quietly losing the flag. A key added to exportJson must be added to this set
        // too, or the app refuses its own export.
        for (const auto& member : v.members()) {
            static const std::set<std::string_view> keys = {"id", "caught", "shiny", "favourite", "note", "updated"};
            if (!keys.count(member.key)) return fail(where + "." + std::string(member.key), "is not a key of a mark");
        }
        const auto idValue = v["id"];
        if (!idValue.isInteger()) return fail(where + ".id", "must be a monster's or a form's number");
        const std::int64_t id64 = idValue.asInt64(-1);
        // The range is checked on the 64-bit value before it is narrowed: 4294967297 would
        // otherwise typically become 1 as an int and pass for a known number. The fallback of -1
        // fails the same test.
        if (id64 < 1 || id64 > 1000000 || !known(static_cast<int>(id64)))
            return fail(where + ".id", "no monster or form has the number " + std::to_string(id64));
        id = static_cast<int>(id64);
        if (!readFlag(v["caught"], where + ".caught", m.caught) || !readFlag(v["shiny"], where + ".shiny", m.shiny) ||
            !readFlag(v["favourite"], where + ".favourite", m.favourite))
            return false;
        if (const auto note = v["note"]; note.valid() && !note.isNull()) {
            if (!note.isString()) return fail(where + ".note", "must be a text");
            // The limit counts bytes, not characters, so a note in a script that takes three bytes
            // a character holds a third as many.
            if (note.asString().size() > kNoteBytes)
                return fail(where + ".note", "is longer than " + std::to_string(kNoteBytes) + " bytes");
            m.note = std::string(note.asString());
        }
        if (const auto at = v["updated"]; at.valid() && !at.isNull()) {
            if (!at.isInteger() || at.asInt64(-1) < 0) return fail(where + ".updated", "must be a time in seconds");
            m.updated = at.asInt64();
        }
        return true;
    }

    // Unlike the optional fields of a mark, the id, name and marks of a collection must all be
    // there; an empty list of marks will do.
    bool readCollection(const engine::json::Value& v, const std::string& where, Collection& c) {
        if (!v.isObject()) return fail(where, "must be an object");
        for (const auto& member : v.members())
            if (member.key != "id" && member.key != "name" && member.key != "marks")
                return fail(where + "." + std::string(member.key), "is not a key of a collection");
        const auto id = v["id"];
        // Beyond 2^53 - 1 a double can no longer tell neighbours apart: 9007199254740993 would
        // come back as 9007199254740992, and two collections could end up sharing an id.
        if (!id.isInteger() || id.asInt64(-1) < 1 || id.asInt64(-1) > kMaxId)
            return fail(where + ".id", "must be a whole number from 1");
        c.id = id.asInt64();
        const auto name = v["name"];
        if (!name.isString() || name.asString().empty()) return fail(where + ".name", "must be a text");
        if (name.asString().size() > kNameBytes)
            return fail(where + ".name", "is longer than " + std::to_string(kNameBytes) + " bytes");
        c.name = std::string(name.asString());
        const auto marks = v["marks"];
        if (!marks.isArray()) return fail(where + ".marks", "must be a list");
        if (marks.size() > kMaxMarks)
            return fail(where + ".marks", "holds more than " + std::to_string(kMaxMarks) + " marks");
        std::size_t k = 0;
        for (const auto m : marks.items()) {
            const std::string at = where + ".marks[" + std::to_string(k++) + "]";
            int pokemon = 0;
            Mark mark;
            if (!readMark(m, at, pokemon, mark)) return false;
            // emplace leaves an existing entry alone and reports it, so a number listed twice is
            // an error instead of one mark silently winning over the other.
            if (!c.marks.emplace(pokemon, std::move(mark)).second)
                return fail(at + ".id", "marks " + std::to_string(pokemon) + " a second time");
        }
        return true;
    }

    // Expects `out` to be empty, since the checks for repeated ids and names search what has been
    // added to it so far. After a failure `out` may hold the collections read before the error.
    bool read(std::string_view text, UserData& out) {
        engine::json::Document doc;
        if (const engine::Status parsed = engine::json::parse(text, doc); !parsed.ok())
            return fail(lineOf(text, parsed.error().offset), "not JSON: " + parsed.message());
        const auto root = doc.root();
        if (!root.isObject()) return fail("", "the file is not an object");
        for (const auto& member : root.members()) {
            static const std::set<std::string_view> keys = {"format", "version", "exported", "current", "collections"};
            if (!keys.count(member.key)) return fail(std::string(member.key), "is not a key of an export");
        }
        if (root["format"].asString() != kExportFormat) return fail("format", "must be \"galardex\"");
        const auto version = root["version"];
        if (!version.isInteger() || version.asInt64(-1) < 1) return fail("version", "must be a whole number from 1");
        // Older versions down to 1 are read by the same code; a newer one is refused rather than
        // half understood.
        if (version.asInt64() > kExportVersion)
            return fail("version", std::to_string(version.asInt64()) +
                                       " is newer than this version of the app reads (" +
                                       std::to_string(kExportVersion) + ")");
        // Only the type is checked; the time of the export is not kept.
        if (const auto at = root["exported"]; at.valid() && !at.isInteger())
            return fail("exported", "must be a time in seconds");
        const auto collections = root["collections"];
        if (!collections.isArray()) return fail("collections", "must be a list");
        if (collections.size() > kMaxCollections)
            return fail("collections", "holds more than " + std::to_string(kMaxCollections) + " collections");
        std::size_t k = 0;
        for (const auto c : collections.items()) {
            const std::string where = "collections[" + std::to_string(k++) + "]";
            Collection collection;
            if (!readCollection(c, where, collection)) return false;
            if (out.find(collection.id)) return fail(where + ".id", "is the id of an earlier collection");
            // Names must be unique as well as ids, because a merge in planImport finds its target
            // collection by name.
            for (const Collection& other : out.collections)
                if (other.name == collection.name) return fail(where + ".name", "is the name of an earlier collection");
            out.collections.push_back(std::move(collection));
        }
        // Sorting puts the lowest id in front, which the fallback for a missing "current" relies
        // on: ids 7 and 3 without a "current" select 3.
        std::sort(out.collections.begin(), out.collections.end(),
                  [](const Collection& a, const Collection& b) { return a.id < b.id; });
        const auto current = root["current"];
        // Only a missing key takes the fallback. One that is there must name a collection just
        // read, so null or an unknown id is an error.
        if (current.valid()) {
            if (!current.isInteger() || !out.find(current.asInt64(-1)))
                return fail("current", "must be the id of one of the collections");
            out.current = current.asInt64();
        } else {
            out.current = out.collections.empty() ? kDefaultCollection : out.collections.front().id;
        }
        return true;
    }
};

// ---- CSV ----

// One field of a CSV line from `at`, quoted or not; false at a malformed quote.
bool csvField(std::string_view line, std::size_t& at, std::string& out, bool& more) {
    // `at` moves past the field and its comma, and `more` says whether a comma was there. The
    // caller must go by `more`, not by the end of the line: in "5," the first call returns "5"
    // with `at` at the end and `more` set, and the second returns the empty last field.
    out.clear();
    more = false;
    if (at < line.size() && line[at] == '"') {
        ++at;
        for (;;) {
            if (at >= line.size()) return false;
            if (line[at] == '"') {
                // Inside quotes a doubled quote stands for one quote, and a single one closes the
                // field. Commas are taken as plain text until then.
                if (at + 1 < line.size() && line[at + 1] == '"') {
                    out += '"';
                    at += 2;
                    continue;
                }
                ++at;
                break;
            }
            out += line[at++];
        }
        // After the closing quote only a comma or the end of the line may follow, so "ab"c is
        // refused.
        if (at < line.size() && line[at] != ',') return false;
    } else {
        const std::size_t end = line.find(',', at);
        out.assign(line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        // A field that does not start with a quote may not contain one: ab"c is malformed.
        if (out.find('"') != std::string::npos) return false;
        at = end == std::string_view::npos ? line.size() : end;
    }
    if (at < line.size()) {
        more = true;
        ++at;
    }
    return true;
}

// Leaves plain text as it is and quotes the rest, doubling inner quotes so that csvField can undo
// it: Al "X" becomes "Al ""X""".
std::string csvQuoted(std::string_view s) {
    if (s.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(s);
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Builds collections from rows, one mark to a row, grouped by the name in the first field. The
// third field, where exportCsv puts the monster's name, is counted but not read, so editing it has
// no effect.
std::optional<ImportError> readCsv(std::string_view text, const Known& known, UserData& out) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::size_t lineNo = 0;
    std::map<std::string, std::int64_t> byName;
    auto fail = [&](std::string message) { return ImportError{"line " + std::to_string(lineNo), std::move(message)}; };
    std::size_t at = 0;
    std::vector<std::string> fields;
    while (at < text.size()) {
        // Blank lines are counted before they are skipped, so the number in an error matches what
        // an editor shows.
        ++lineNo;
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        // For a last line without a line break this lands one past the end and stops the loop; a
        // break at the very end adds no extra line.
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (lineNo == 1) {
            if (line != kCsvHeader) return fail("the header must be " + std::string(kCsvHeader));
            continue;
        }
        if (line.empty()) continue;
        fields.clear();
        std::size_t pos = 0;
        bool more = true;
        while (more) {
            std::string f;
            if (!csvField(line, pos, f, more)) return fail("a quote is not closed or stands inside a field");
            fields.push_back(std::move(f));
            // Checked inside the loop, so a line with thousands of commas is given up at its sixth
            // field.
            if (fields.size() > 5) return fail("has more than 5 fields");
        }
        if (fields.size() != 5) return fail("has " + std::to_string(fields.size()) + " fields, not 5");
        const std::string& name = fields[0];
        if (name.empty() || name.size() > kNameBytes || !validUtf8(name))
            return fail("the collection's name must be a text of 1 to " + std::to_string(kNameBytes) + " bytes");
        int id = 0;
        const auto [ptr, ec] = std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), id);
        // The whole field must be the number: "12x" stops before its end, and " 12", "+12", an
        // empty field or one too large for an int sets an error.
        if (ec != std::errc() || ptr != fields[1].data() + fields[1].size() || id < 1)
            return fail("the number must be a monster's or a form's number, not \"" + fields[1] + "\"");
        if (!known(id)) return fail("no monster or form has the number " + std::to_string(id));
        // An empty field counts as no. The words are matched exactly, so "Yes" is refused.
        auto flag = [&](const std::string& f, const char* what, bool& v) -> std::optional<ImportError> {
            if (f == "1" || f == "yes" || f == "true")
                v = true;
            else if (f == "0" || f == "no" || f == "false" || f.empty())
                v = false;
            else
                return fail(std::string(what) + " must be 1 or 0, not \"" + f + "\"");
            return std::nullopt;
        };
        Mark m;
        if (auto e = flag(fields[3], "caught", m.caught)) return e;
        if (auto e = flag(fields[4], "shiny", m.shiny)) return e;
        // A CSV carries no ids, so a name gets the next one when it first appears: the first
        // collection is 1, the second 2. Later rows with that name find the same id, even when
        // other collections stand between them.
        auto [named, fresh] = byName.emplace(name, 0);
        if (fresh) {
            if (out.collections.size() >= kMaxCollections)
                return fail("more than " + std::to_string(kMaxCollections) + " collections");
            named->second = static_cast<std::int64_t>(out.collections.size()) + 1;
            out.collections.push_back({named->second, name, {}});
        }
        // Looked up afresh for each row, because adding a collection may move the vector's
        // elements and leave an older reference dangling.
        Collection& c = *out.find(named->second);
        if (c.marks.size() >= kMaxMarks)
            return fail("more than " + std::to_string(kMaxMarks) + " marks in a collection");
        // A row with both flags off still creates its collection but stores no mark.
        if (!m.empty() && !c.marks.emplace(id, m).second) return fail("marks " + std::to_string(id) + " a second time");
    }
    if (lineNo == 0) return ImportError{"line 1", "the file is empty"};
    // A file with only the header is valid: it gives no collections, and `current` falls back to
    // the default id.
    out.current = out.collections.empty() ? kDefaultCollection : out.collections.front().id;
    return std::nullopt;
}

// Returns a pointer into `data`, valid only while its collections are not changed, or null when no
// name matches exactly.
const Collection* byName(const UserData& data, const std::string& name) {
    for (const Collection& c : data.collections)
        if (c.name == name) return &c;
    return nullptr;
}

// Appends one change for each field that differs, each stamped with the time of `to`. Starting
// from an empty mark, a mark that is caught and has a note gives two changes. Marks that differ
// only in their time give none.
void pushMarkChanges(std::vector<Change>& out, std::int64_t collection, int id, const Mark& from, const Mark& to) {
    auto set = [&](MarkField f, bool a, bool b) {
        if (a != b) out.push_back({.field = f, .flag = b, .pokemon = id, .collection = collection, .at = to.updated});
    };
    set(MarkField::Caught, from.caught, to.caught);
    set(MarkField::Shiny, from.shiny, to.shiny);
    set(MarkField::Favourite, from.favourite, to.favourite);
    if (from.note != to.note)
        out.push_back(
            {.field = MarkField::Note, .pokemon = id, .collection = collection, .at = to.updated, .text = to.note});
}

}  // namespace

// Looks only at the first ten characters, after an optional byte order mark; readCsv then demands
// the full header. JSON that begins with a brace or bracket can't be mistaken for CSV.
bool isCsv(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text.substr(0, 10) == "collection";
}

// Empties `out` first, since both readers add to it, and returns nothing on success. When an error
// comes back, `out` may be partly filled and must not be used.
std::optional<ImportError> readImport(std::string_view text, const Known& known, UserData& out) {
    out = UserData{};
    // Comes first, so that an oversized file is turned down before its bytes are scanned.
    if (text.size() > kImportCap) return ImportError{"", "the file is larger than 16 MB"};
    if (!validUtf8(text)) {
        std::size_t bad = 0;
        while (bad < text.size() && validUtf8(text.substr(0, bad + 1))) ++bad;
        return ImportError{lineOf(text, bad), "not UTF-8 text"};
    }
    if (isCsv(text)) return readCsv(text, known, out);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return ImportError{"line 1", "the file is empty"};
    // A list is let through although an export must be an object: the JSON reader then gives the
    // more exact error, either a syntax error with its line or that the file is not an object.
    if (text[first] != '{' && text[first] != '[')
        return ImportError{lineOf(text, first), "neither a galardex export (JSON) nor its CSV (which starts with " +
                                                    std::string(kCsvHeader) + ")"};
    JsonReader reader{known, std::nullopt};
    if (!reader.read(text, out)) return reader.error;
    return std::nullopt;
}

std::string exportJson(const UserData& data, std::int64_t exportedAt) {
    engine::json::Writer w;
    w.beginObject();
    w.key("format");
    w.value(kExportFormat);
    w.key("version");
    w.value(kExportVersion);
    w.key("exported");
    w.value(static_cast<long long>(exportedAt));
    // Left out when it names no collection, because the reader refuses an unknown "current" but
    // accepts a missing one.
    if (data.find(data.current)) {
        w.key("current");
        w.value(static_cast<long long>(data.current));
    }
    w.key("collections");
    w.beginArray(true);
    for (const Collection& c : data.collections) {
        w.beginObject();
        w.key("id");
        w.value(static_cast<long long>(c.id));
        w.key("name");
        w.value(c.name);
        w.key("marks");
        w.beginArray(true);
        // Empty marks are dropped and the numbers sorted, so the order in the file does not depend
        // on how the container of marks is walked.
        std::vector<int> ids;
        for (const auto& [id, m] : c.marks)
            if (!m.empty()) ids.push_back(id);
        std::sort(ids.begin(), ids.end());
        for (int id : ids) {
            const Mark& m = c.marks.at(id);
            w.beginObject();
            w.key("id");
            w.value(id);
            w.key("caught");
            w.value(m.caught);
            w.key("shiny");
            w.value(m.shiny);
            w.key("favourite");
            w.value(m.favourite);
            w.key("note");
            w.value(m.note);
            w.key("updated");
            w.value(static_cast<long long>(m.updated));
            w.endObject();
        }
        w.endArray();
        w.endObject();
    }
    w.endArray();
    w.endObject();
    return w.take() + "\n";
}

// Carries less than the JSON export: notes, favourites, times and ids are not written. A mark that
// is only a favourite or a note gets no row, and a collection without caught or shiny marks does
// not appear at all.
std::string exportCsv(const UserData& data, const NameOf& nameOf) {
    std::string out = std::string(kCsvHeader) + "\n";
    for (const Collection& c : data.collections) {
        std::vector<int> ids;
        for (const auto& [id, m] : c.marks)
            if (m.caught || m.shiny) ids.push_back(id);
        std::sort(ids.begin(), ids.end());
        for (int id : ids) {
            const Mark& m = c.marks.at(id);
            // The name column stays empty when no naming function was given; the row still needs
            // it to have its five fields.
            out += csvQuoted(c.name) + "," + std::to_string(id) + "," + csvQuoted(nameOf ? nameOf(id) : "") + "," +
                   (m.caught ? "1" : "0") + "," + (m.shiny ? "1" : "0") + "\n";
        }
    }
    return out;
}

// Goes by the counts, not by the list of changes, which is never empty for a replacement. A plan
// that only switches the current collection also counts as changing nothing.
bool ImportPlan::changesNothing() const {
    return collectionsAdded == 0 && collectionsRemoved == 0 && marksAdded == 0 && marksChanged == 0 &&
           marksRemoved == 0;
}

// Kinds with a count of zero are left out: one collection added and twelve marks changed give "1
// collection added, 12 marks changed".
std::string ImportPlan::summary() const {
    std::vector<std::string> parts;
    auto part = [&](int n, const char* one, const char* many, const char* what) {
        if (n) parts.push_back(std::to_string(n) + " " + (n == 1 ? one : many) + " " + what);
    };
    part(collectionsAdded, "collection", "collections", "added");
    part(collectionsRemoved, "collection", "collections", "removed");
    part(marksAdded, "mark", "marks", "added");
    part(marksChanged, "mark", "marks", "changed");
    part(marksRemoved, "mark", "marks", "removed");
    if (parts.empty()) return "Nothing changes";
    std::string out = parts.front();
    for (std::size_t k = 1; k < parts.size(); ++k) out += ", " + parts[k];
    out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

ImportPlan planImport(const UserData& now, const UserData& incoming, ImportMode mode) {
    ImportPlan plan;
    if (mode == ImportMode::Replace) {
        // Must stay first: the changes are applied in order, so clearing later would wipe what the
        // import has just added.
        plan.changes.push_back({.kind = Change::Kind::ClearAll});
        for (const Collection& c : incoming.collections) {
            plan.changes.push_back({.kind = Change::Kind::AddCollection, .collection = c.id, .text = c.name});
            for (const auto& [id, m] : c.marks) pushMarkChanges(plan.changes, c.id, id, Mark{}, m);
        }
        // With no collections in the file this falls back to the default id, and the step below
        // adds that collection, so the final choice has something to select.
        std::int64_t current = incoming.find(incoming.current) ? incoming.current : kDefaultCollection;
        if (incoming.collections.empty())
            plan.changes.push_back(
                {.kind = Change::Kind::AddCollection, .collection = kDefaultCollection, .text = kDefaultName});
        plan.changes.push_back({.kind = Change::Kind::ChooseCollection, .collection = current});
    } else {
        std::int64_t nextId = 1;
        // Starts above the ids of both sides, so a number handed out below can clash neither with
        // a collection here nor with one still to come from the file.
        for (const Collection& c : now.collections) nextId = std::max(nextId, c.id + 1);
        for (const Collection& c : incoming.collections) nextId = std::max(nextId, c.id + 1);
        for (const Collection& c : incoming.collections) {
            const Collection* target = byName(now, c.name);
            std::int64_t id = target ? target->id : c.id;
            if (!target) {
                // A new name keeps the file's id unless it is taken here. With ids 1 and 4 here
                // and new collections 1 and 2 in the file, nextId is 5: the file's 1 becomes 5 and
                // its 2 stays 2.
                if (now.find(id)) id = nextId++;
                plan.changes.push_back({.kind = Change::Kind::AddCollection, .collection = id, .text = c.name});
            }
            for (const auto& [pokemon, m] : c.marks) {
                // Stays empty when the collection is new or has no such mark; the file's mark then
                // goes in whatever its time. Marks that are only here are never visited, so a
                // merge leaves them alone.
                Mark before;
                if (target)
                    if (const auto it = target->marks.find(pokemon); it != target->marks.end()) before = it->second;
                // The later change of a mark wins; the file's, when neither says when.
                if (!before.empty() && before.updated > m.updated) continue;
                pushMarkChanges(plan.changes, id, pokemon, before, m);
            }
        }
    }
    // What it does, counted on the data as it will be.
    UserData after = now;
    // Replaying the real changes on the copy keeps the counts in step with what submitting them
    // does, for both modes.
    for (const Change& c : plan.changes) apply(after, c);
    // A collection that kept its id but not its name counts as one gone and one added.
    auto same = [](const UserData& in, const Collection& c) {
        const Collection* k = in.find(c.id);
        return k && k->name == c.name ? k : nullptr;
    };
    for (const Collection& c : after.collections) {
        const Collection* before = same(now, c);
        if (!before) {
            ++plan.collectionsAdded;
            plan.marksAdded += static_cast<int>(c.marks.size());
            continue;
        }
        for (const auto& [id, m] : c.marks) {
            const auto it = before->marks.find(id);
            if (it == before->marks.end())
                ++plan.marksAdded;
            else if (!(it->second == m))
                ++plan.marksChanged;
        }
        // The loop above sees only marks that exist afterwards, so those that vanished need this
        // pass from the other side.
        for (const auto& [id, m] : before->marks)
            if (!c.marks.count(id)) ++plan.marksRemoved;
    }
    // If collection 1 "A" with 3 marks is replaced by collection 1 "B" with 2, the loop above
    // counts one collection and 2 marks added, and this one counts one collection and 3 marks
    // removed.
    for (const Collection& c : now.collections)
        if (!same(after, c)) {
            ++plan.collectionsRemoved;
            plan.marksRemoved += static_cast<int>(c.marks.size());
        }
    return plan;
}

}  // namespace app::collection
