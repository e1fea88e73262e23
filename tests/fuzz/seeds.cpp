// Writes the fuzzers' seeds from the real files: slices of the packed data files, answers
// and pictures of the data tree, the demo piece, scripts and request targets.
//   fuzz_seeds RESOURCES_DIR DATA_TREE OUT_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/dex/extras.h"
#include "app/dex/records.h"
#include "engine/json/json.h"

namespace fs = std::filesystem;
namespace json = engine::json;

namespace {

// Set by main before the first seed is written; seed() builds its paths on it.
fs::path out;
int written = 0;

// A file that cannot be opened reads as empty text, just like an empty one. Callers rely on this:
// seed() skips empty bytes, and parsing them fails, which leaves the records out.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The harness name becomes a folder under out, and a second seed of the same name replaces the
// first. Empty bytes leave neither a file nor a count, so a source file that is absent simply
// yields no seed.
void seed(const std::string& harness, const std::string& name, const std::string& bytes) {
    if (bytes.empty()) return;
    fs::create_directories(out / harness);
    std::ofstream(out / harness / name, std::ios::binary | std::ios::trunc) << bytes;
    ++written;
}

void copySeed(const std::string& harness, const std::string& name, const fs::path& file) {
    seed(harness, name, readFile(file));
}

// A few records of each packed file, written back in the files' own shape.
void packedSeeds(const fs::path& data) {
    json::Document doc;
    // The wrapper is built by hand around the mapped records. If the file cannot be parsed, it
    // still closes as an object without records, so the parts after it keep their places.
    std::string national = "{\"pokemon\":{";
    const std::string nationalText = readFile(data / "pokemonData.json");
    if (json::parse(nationalText, doc).ok()) {
        // Tracks whether a record has been written, not which id is being tried: if "1" is absent,
        // "6" opens the object without a stray comma.
        bool first = true;
        for (const char* id : {"1", "6", "25", "150", "807", "10001"}) {
            app::PokemonData p;
            if (!json::read(doc.root()["pokemon"][id], p).ok()) continue;
            national += (first ? "\"" : ",\"") + std::string(id) + "\":" + json::toText(p);
            first = false;
        }
    }
    national += "}}";
    std::string species = "{\"pokemon-species\":[";
    const std::string detailsText = readFile(data / "DetailsData.json");
    if (json::parse(detailsText, doc).ok())
        for (std::size_t k = 0; k < 3; ++k) {
            app::PokeSpecieData s;
            if (!json::read(doc.root()["pokemon-species"].at(k), s).ok()) continue;
            species += (k ? "," : "") + json::toText(s);
        }
    species += "]}";
    app::GalarDex galar;
    (void)json::fromText(readFile(data / "GalarData.json"), galar);
    // The size test matters, since resize alone would pad a shorter list with blank records.
    if (galar.pokedex.size() > 6) galar.pokedex.resize(6);
    app::AbEffect effects;
    (void)json::fromText(readFile(data / "AbData.json"), effects);
    if (effects.abilities.size() > 8) effects.abilities.resize(8);
    // Must match the packed files harness's separator byte for byte, line breaks included. Three
    // of them part the four texts, in the order the harness reads them: national data, species,
    // regional index, abilities.
    const std::string sep = "\n%%\n";
    seed("packed_files", "slices", national + sep + species + sep + json::toText(galar) + sep + json::toText(effects));
    // Valid JSON that holds no records, unlike broken text, which the parser would refuse before
    // any look-up.
    seed("packed_files", "nulls", "null" + sep + "null" + sep + "null" + sep + "null");
    seed("packed_files", "empty-objects", "{}" + sep + "{}" + sep + "{}" + sep + "{}");
}

// The extras: a slice of the file that keeps its parts pointing at one another.
void extrasSeeds(const fs::path& data) {
    app::DexExtrasFile x;
    // A failed read ends the function, so the empty-object seed is not written either.
    if (!json::fromText(readFile(data / "DexExtras.json"), x).ok()) return;
    // Learnsets refer to moves by index, so after this cut an index of 40 or more would point past
    // the end; the loop below drops those. A new limit has to be changed in all three places.
    if (x.moves.size() > 40) x.moves.resize(40);
    for (auto& l : x.learnsets) {
        std::vector<int> levels;
        // L is a flat list of pairs with the move index second: {1, 12, 5, 57} keeps {1, 12} and
        // loses the pair with 57. The bound k + 1 also passes over an odd number left at the end.
        for (std::size_t k = 0; k + 1 < l.L.size(); k += 2)
            if (l.L[k + 1] < 40) levels.insert(levels.end(), {l.L[k], l.L[k + 1]});
        l.L = levels;
        // These lists hold bare move indexes, so single entries can go.
        for (auto* group : {&l.M, &l.E, &l.T}) std::erase_if(*group, [](int m) { return m >= 40; });
    }
    if (x.learnsets.size() > 6) x.learnsets.resize(6);
    if (x.chains.size() > 70) x.chains.resize(70);
    if (x.species.size() > 140) x.species.resize(140);
    // A species whose chain was cut off gets -1 in place of an index past the end: with 70 chains,
    // 69 stays and 70 becomes -1. Comparing with the actual size also covers a file with fewer
    // chains.
    for (auto& s : x.species)
        if (s.ch >= static_cast<int>(x.chains.size())) s.ch = -1;
    if (x.varieties.size() > 3) x.varieties.resize(3);
    if (x.abilities.size() > 10) x.abilities.resize(10);
    seed("extras", "slice", json::toText(x));
    seed("extras", "empty-object", "{}");
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 marks wrong usage, apart from the 1 given when no seed was written.
    if (argc != 4) {
        std::fprintf(stderr, "usage: fuzz_seeds RESOURCES_DIR DATA_TREE OUT_DIR\n");
        return 2;
    }
    const fs::path resources = argv[1], tree = argv[2];
    out = argv[3];
    std::error_code ec;
    // Deletes OUT_DIR with all it holds, so that seeds dropped from this program do not linger. It
    // must be a folder kept for seeds alone; a missing one is no error.
    fs::remove_all(out, ec);

    packedSeeds(resources / "Data");
    extrasSeeds(resources / "Data");

    // The first argument names the harness folder, the second the seed. Sources missing from the
    // data tree are skipped.
    copySeed("online_answers", "list", tree / "api/v2/pokemon/index.json");
    copySeed("online_answers", "record-1", tree / "api/v2/pokemon/1/index.json");
    copySeed("online_answers", "record-25", tree / "api/v2/pokemon/25/index.json");
    copySeed("online_answers", "species-1", tree / "api/v2/pokemon-species/1/index.json");
    copySeed("online_answers", "species-132", tree / "api/v2/pokemon-species/132/index.json");

    copySeed("picture", "bulbasaur", resources / "Sprites/bulbasaur.png");
    copySeed("picture", "pikachu", resources / "Sprites/pikachu.png");
    copySeed("picture", "type-sheet", resources / "Type/PokeTypes.png");
    copySeed("picture", "type-icon", tree / "sprites/types/1.png");

    copySeed("piece", "demo", resources / "Music/demo/demo.json");
    // Uses a.wav and b.wav because the piece harness writes clips of just these names itself, so
    // this seed does not depend on the demo's clips.
    seed("piece", "small", R"({"BPM": 120, "Sections": [{"Name": "A", "Clips": ["a.wav"]},
        {"Name": "B", "Clips": ["b.wav"], "EntryPointTiming": {"Beat": 2}}],
        "Modes": [{"Name": "Loud"}, {"Name": "Soft", "TotalVolume": 0.5}]})");

    seed("script", "every-command",
         "# every command\nwait 0.5\nframes 3\ntap name:StartApp\ntapxy 360 640\nkey back\nkey enter\n"
         "type char\nkey backspace\nscroll name:DexArea -400\naxis Horizontal 1\n"
         "tap text:bulbasaur\ntap path:Canvas/Page/Next\nscreenshot page.png\ndump tree.json\nquit\n");
    seed("script", "readme", "tap name:StartApp\nwait 6\ntap text:bulbasaur\nwait 1\nscreenshot page.png\n");

    // Built to be accepted: 25, 10161 and 890 lie in the ranges the import harness knows, and
    // current names the second collection's id. The last mark leaves fields out on purpose of
    // variety, and the first note carries escaped quotes.
    seed("import", "export",
         "{\"format\":\"galardex\",\"version\":1,\"exported\":1767225600,\"current\":7,\"collections\":[\n"
         "  {\"id\":1,\"name\":\"My dex\",\"marks\":[\n"
         "    {\"id\":25,\"caught\":true,\"shiny\":true,\"favourite\":false,\"note\":\"Viridian \\\"forest\\\"\",\"updated\":5},\n"
         "    {\"id\":10161,\"caught\":false,\"shiny\":false,\"favourite\":true,\"note\":\"\",\"updated\":0}\n"
         "  ]},\n"
         "  {\"id\":7,\"name\":\"Crown Tundra\",\"marks\":[{\"id\":890,\"caught\":true}]}\n"
         "]}\n");
    // The quoted name holds a comma and doubled quotes, and stands for: Shield, "2nd". Lines end
    // in CRLF.
    seed("import", "csv",
         "collection,number,name,caught,shiny\r\nMy dex,25,pikachu,1,1\r\n\"Shield, \"\"2nd\"\"\",898,calyrex,1,0\r\n");
    seed("import", "empty-export", "{\"format\":\"galardex\",\"version\":1,\"collections\":[]}");

    int n = 0;
    // Matched to the tree the mirror harness builds: record 4 is a linked file, 5 a linked folder
    // and 6 the FIFO. The encoded target decodes to /sprites/../../secret.txt, which climbs from
    // sprites to the root and then to the secret beside it. Names follow list order, target-0 to
    // target-12, so an entry put in the middle renames those after it.
    for (const char* target : {"/api/v2/pokemon/1/", "/api/v2/pokemon/bulbasaur/", "/api/v2/pokemon/?limit=20&offset=1",
                               "/api/v2/pokemon/4/", "/api/v2/pokemon/6/", "/api/v2/pokemon-species/1/", "/api/v2/",
                               "/sprites/pokemon/1.png", "/sprites/pokemon/link.png", "/sprites/up/secret.txt",
                               "/sprites/%2e%2e/%2e%2e/secret.txt", "/api/v2/linked/4/", "/api/v2/pokemon/5/"})
        seed("mirror_path", "target-" + std::to_string(n++), target);

    std::printf("fuzz_seeds: %d seeds in %s\n", written, out.string().c_str());
    return written > 0 ? 0 : 1;
}
