/*
 * Builds one JSON snapshot of the running app and can store it in a file. treeDumpJson() owns the
 * single json::Writer: it writes the scene names, hands the writer to dumpObject() for each root
 * and its descendants, then adds the log lines. Everything appends to that writer, so begin and
 * end calls must nest exactly and a key must come right before its value.
 */
#include "engine/runtime/tree_dump.h"

#include "engine/core/description.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/json/json.h"

namespace engine::runtime {

namespace {

const char* levelName(LogLevel l) {
    switch (l) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

// Recurses only after o's own JSON object is closed, so the list stays flat and nesting shows in
// the paths alone: root A with child B gives "A", then "A/B". A destroyed object returns at once,
// which leaves out its whole subtree too.
void dumpObject(json::Writer& w, const Object& o, const std::string& parentPath, const std::string& sceneName) {
    if (o.destroyed()) return;
    const std::string path = parentPath.empty() ? o.name() : parentPath + "/" + o.name();
    const Rect r = o.worldRect();
    w.beginObject();
    w.key("path");
    w.value(path);
    w.key("scene");
    w.value(sceneName);
    w.key("name");
    w.value(o.name());
    w.key("active");
    w.value(o.activeSelf());
    w.key("activeInHierarchy");
    w.value(o.activeInHierarchy());
    w.key("rect");
    w.beginObject();
    for (const auto& [key, v] : {std::pair{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}}) {
        w.key(key);
        w.value(v);
    }
    w.endObject();
    w.key("components");
    w.beginArray();
    for (const auto& c : o.components()) {
        if (c->destroyed()) continue;
        w.beginObject();
        // d writes through w, so the fields describe() adds join the component's JSON object,
        // which must stay open until it returns.
        Description d(w);
        d.add("type", c->typeName());
        d.add("enabled", c->enabled());
        c->describe(d);
        w.endObject();
    }
    w.endArray();
    w.endObject();
    for (const Object* child : o.children()) dumpObject(w, *child, path, sceneName);
}

}  // namespace

std::string treeDumpJson() {
    json::Writer w;
    w.reserve(1 << 20);
    w.beginObject();
    w.key("scenes");
    w.beginArray();
    const std::vector<Scene*> loaded = scenes::loaded();
    for (const Scene* s : loaded) w.value(s->name());
    w.endArray();
    w.key("activeScene");
    w.value(scenes::activeName());
    w.key("objects");
    w.beginArray(true);
    std::vector<Scene*> all = loaded;
    // The survivors' objects are dumped although their scene is not named under "scenes".
    all.push_back(scenes::survivors());
    for (const Scene* s : all)
        for (const Object* root : s->roots()) dumpObject(w, *root, "", s->name());
    w.endArray();
    w.key("log");
    w.beginArray(true);
    for (const LogLine& line : log::lines()) {
        w.beginObject();
        w.key("level");
        w.value(levelName(line.level));
        w.key("text");
        w.value(line.text);
        w.endObject();
    }
    w.endArray();
    w.endObject();
    std::string out = w.take();
    out += '\n';
    return out;
}

bool writeTreeDump(const std::string& file) {
    // The text is complete before the write starts, so a failure logged below cannot appear in the
    // dump it concerns.
    const Status written = files::writeWhole(file, treeDumpJson());
    if (written.ok()) return true;
    log::error("Cannot write the tree dump " + file + ": " + written.message());
    return false;
}

}  // namespace engine::runtime
