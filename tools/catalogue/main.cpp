// catalogue: the message catalogues (po/<language>.po) compiled into what the app reads,
// Locale/<language>.json: {"pluralForms": "...", "messages": [{"id": "...", "s": ["..."]}]}.
// A catalogue that does not hold together (a plural rule that is none, plural forms that are
// not as many as its rule has, a translation whose format arguments differ from its
// message's) stops the build, naming the file and line.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/json/json.h"
#include "engine/text/catalogue.h"

namespace fs = std::filesystem;

namespace {

bool compile(const fs::path& po, const fs::path& outDir) {
    std::ifstream in(po, std::ios::binary);
    if (!in) {
        std::cerr << po.string() << ": cannot be read\n";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    engine::text::PoFile file;
    std::string error;
    if (!engine::text::parsePo(text.str(), file, error)) {
        std::cerr << po.string() << ": " << error << "\n";
        return false;
    }
    const auto rule = engine::text::PluralRule::parse(file.pluralForms, &error);
    if (!rule) {
        std::cerr << po.string() << ": Plural-Forms: " << error << "\n";
        return false;
    }
    engine::json::Writer w(true);
    w.beginObject();
    w.key("pluralForms");
    w.value(file.pluralForms);
    w.key("messages");
    w.beginArray(true);
    bool ok = true;
    for (const engine::text::PoEntry& e : file.entries) {
        const std::string where = po.string() + ":" + std::to_string(e.line) + ": \"" + e.id + "\": ";
        if (!e.idPlural.empty() && static_cast<int>(e.strings.size()) != rule->count()) {
            std::cerr << where << e.strings.size() << " plural forms, the rule has " << rule->count() << "\n";
            ok = false;
        }
        // Positional arguments ("%2$s") may come in another order, but every one comes.
        const auto sorted = [](std::vector<std::string> v) {
            std::sort(v.begin(), v.end());
            return v;
        };
        const auto wanted = sorted(engine::text::formatArguments(e.idPlural.empty() ? e.id : e.idPlural));
        for (const std::string& s : e.strings)
            if (!s.empty() && sorted(engine::text::formatArguments(s)) != wanted) {
                std::cerr << where << "the translation \"" << s << "\" takes other format arguments\n";
                ok = false;
            }
        // An untranslated or fuzzy message shows its English.
        if (e.fuzzy || e.strings.empty() || e.strings[0].empty()) continue;
        w.beginObject();
        w.key("id");
        w.value(e.id);
        w.key("s");
        w.beginArray();
        for (const std::string& s : e.strings) w.value(s);
        w.endArray();
        w.endObject();
    }
    w.endArray();
    w.endObject();
    if (!ok) return false;
    const fs::path target = outDir / (po.stem().string() + ".json");
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << w.text() << "\n";
    if (!out.flush()) {
        std::cerr << target.string() << ": cannot be written\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Compiles PO message catalogues for the app"};
    std::string outDir;
    std::vector<std::string> files;
    cli.add_option("--out", outDir, "the folder the compiled catalogues go to")->required();
    cli.add_option("catalogues", files, "PO files")->required();
    CLI11_PARSE(cli, argc, argv);
    std::error_code ec;
    fs::create_directories(outDir, ec);
    bool ok = true;
    for (const std::string& f : files) ok = compile(f, outDir) && ok;
    return ok ? 0 : 1;
}
