#include "engine/runtime/tree_dump.h"

#include <charconv>
#include <cmath>

#include "engine/core/description.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace engine::runtime {

namespace {

void appendNumber(std::string& out, float v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, ec == std::errc() ? end : buf);
}

const char* levelName(LogLevel l) {
    switch (l) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void dumpObject(std::string& out, const Object& o, const std::string& parentPath, const std::string& sceneName,
                bool& first) {
    if (o.destroyed()) return;
    const std::string path = parentPath.empty() ? o.name() : parentPath + "/" + o.name();
    out += first ? "\n  " : ",\n  ";
    first = false;
    const Rect r = o.worldRect();
    out += "{\"path\":" + jsonQuote(path) + ",\"scene\":" + jsonQuote(sceneName) + ",\"name\":" + jsonQuote(o.name());
    out += ",\"active\":";
    out += o.activeSelf() ? "true" : "false";
    out += ",\"activeInHierarchy\":";
    out += o.activeInHierarchy() ? "true" : "false";
    out += ",\"rect\":{\"x\":";
    appendNumber(out, r.x);
    out += ",\"y\":";
    appendNumber(out, r.y);
    out += ",\"w\":";
    appendNumber(out, r.w);
    out += ",\"h\":";
    appendNumber(out, r.h);
    out += "},\"components\":[";
    bool firstComponent = true;
    for (const auto& c : o.components()) {
        if (c->destroyed()) continue;
        Description d;
        d.add("type", c->typeName());
        d.add("enabled", c->enabled());
        c->describe(d);
        if (!firstComponent) out += ',';
        firstComponent = false;
        out += d.toJson();
    }
    out += "]}";
    for (const Object* child : o.children()) dumpObject(out, *child, path, sceneName, first);
}

}  // namespace

std::string treeDumpJson() {
    std::string out = "{\"scenes\":[";
    const std::vector<Scene*> loaded = scenes::loaded();
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        if (i) out += ',';
        out += jsonQuote(loaded[i]->name());
    }
    out += "],\"activeScene\":" + jsonQuote(scenes::activeName()) + ",\"objects\":[";
    bool first = true;
    std::vector<Scene*> all = loaded;
    all.push_back(scenes::survivors());
    for (const Scene* s : all)
        for (const Object* root : s->roots()) dumpObject(out, *root, "", s->name(), first);
    out += "\n],\"log\":[";
    const auto& lines = log::lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += i ? ",\n  " : "\n  ";
        out += "{\"level\":\"";
        out += levelName(lines[i].level);
        out += "\",\"text\":" + jsonQuote(lines[i].text) + "}";
    }
    out += "\n]}\n";
    return out;
}

bool writeTreeDump(const std::string& file) {
    std::string error;
    if (files::writeWhole(file, treeDumpJson(), error)) return true;
    log::error("Cannot write the tree dump " + file + ": " + error);
    return false;
}

}  // namespace engine::runtime
