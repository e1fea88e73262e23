/*
 * Turns the answers of a data source, a folder or a web service, into the JSON files and pictures
 * the app reads. Stages run in a fixed order, because later ones build their requests from what
 * earlier ones stored in Build: numbers, species, pokemon, names, chains and moves, places, then
 * pictures. A stage reads its paths on several threads, puts results into slots by index and ends
 * the run if an error was recorded. Output is written to a temporary folder beside --out and
 * swapped in folder by folder; an optional stamp file lets a later run skip the work.
 */
#include "tools/dexbuild/dexbuild.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>
#include <vector>

#include "app/dex/records.h"
#include "engine/json/json.h"
#include "app/dex/extras.h"
#include "tools/dexbuild/evolution.h"
#include "tools/dexbuild/extract.h"
#include "tools/dexbuild/pictures.h"
#include "tools/dexbuild/progress.h"
#include "tools/dexbuild/source.h"

namespace fs = std::filesystem;

namespace dexbuild {

// Accepts a name that is a single part of a path and not a dot file. Picture names come from the
// source's data and become file names under Sprites, so collectSpriteNames() asks this before it
// takes one.
bool isSafeFileName(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;  // also "." and ".."
    // The length 3 is given because the last character looked for is a zero byte; without it the
    // view would end before that byte and a name holding one would pass.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

namespace {

// The numbering the app relies on: national records, form records, and the regional
// species that continue the national numbers.
constexpr int lastNational = 807;
constexpr int firstForm = 10001;
constexpr int lastForm = 10157;
// lists() counts the regional species from here up to the highest number the three regional
// indexes name.
constexpr int firstRegional = 808;
// Species numbers below the form numbers; a regional index naming one above it would make
// the build ask for every number up to it.
constexpr int lastSpecies = firstForm - 1;
// The order is relied on: a position here is the position in galarNumbers_, and extrasJson() pairs
// the positions with its number fields in the same order.
constexpr int galarPokedexes[] = {27, 28, 29};  // galar, isle-of-armor, crown-tundra
constexpr int iconSize = 64;
constexpr int sheetColumns = 6;
constexpr const char* ourFolders[] = {"Data", "Sprites", "Type", "Atlas"};
// The card pictures in one atlas, so the list opens one picture file instead of hundreds:
// each picture's opaque part (the cards and the page draw no more of it), with a gutter of
// transparent pixels that keeps a scaled picture from taking in its neighbour's edge.
constexpr int atlasMaxSide = 2048;  // the largest picture the app takes
// Between neighbours lies one gutter, not two, as packCards() adds it after a picture and once at
// the left and top.
constexpr int atlasGutter = 2;

// A limit far above the length of the lists, so that a paged list comes whole in one answer.
const std::string wholeList = "?limit=100000&offset=0";

// Builds the path of one numbered answer, the same for both kinds of source: resource("type", 4)
// gives "api/v2/type/4/".
std::string resource(std::string_view kind, int id) {
    return "api/v2/" + std::string(kind) + "/" + std::to_string(id) + "/";
}

std::string lowerAscii(std::string s) {
    // The cast matters: tolower is undefined for a negative char, which a byte of UTF-8 text can
    // be.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Replaces the file's whole content. A failure comes back as a Status and not as an exception, so
// the caller decides what it means: an error for the output, a mere warning for the stamp.
engine::Status writeFile(const fs::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) return engine::Error(file.string() + ": cannot be written: " + std::strerror(errno));
    return {};
}

// Gives the latest change anywhere under root. It starts from root's own time and looks at folders
// as well as files, because adding or removing a file changes its folder's time and leaves the
// other files' times alone.
fs::file_time_type newestIn(const fs::path& root) {
    std::error_code ec;
    auto newest = fs::last_write_time(root, ec);
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        auto t = it->last_write_time(ec);
        if (!ec && t > newest) newest = t;
    }
    return newest;
}

// What the stamp must hold for a run to count as the same: the source as it was given and the
// absolute output path. Another source or another --out makes the texts differ, and so brings a
// new build.
std::string stampText(const Options& o) {
    std::error_code ec;
    return "source=" + o.source + "\nout=" + fs::absolute(o.out, ec).string() + "\n";
}

// Tells whether the last build still holds, cheapest checks first: a stamp with the same text, a
// program no newer than it, the listed output files present, and no source file newer than it.
// Call it only when a stamp was asked for, as it reads o.stamp without a check.
bool upToDate(const Options& o) {
    std::error_code ec;
    const fs::path& stamp = *o.stamp;
    auto stampTime = fs::last_write_time(stamp, ec);
    if (ec) return false;
    std::ifstream in(stamp);
    std::stringstream text;
    text << in.rdbuf();
    if (text.str() != stampText(o)) return false;
    // A rebuilt program may write other output, so one newer than the stamp asks for a new build.
    // If the link cannot be read, ec is set and the check is passed over.
    auto tool = fs::last_write_time(fs::read_symlink("/proc/self/exe", ec), ec);
    if (!ec && tool > stampTime) return false;
    for (const char* f : {"Data/pokemonData.json", "Data/DetailsData.json", "Data/GalarData.json", "Data/AbData.json",
                          "Data/DexExtras.json",
                          "Type/PokeTypes.png", "Type/PokeTypes.json", "Atlas/Cards.png", "Atlas/Cards.json"})
        if (!fs::exists(o.out / f, ec)) return false;
    if (isAddress(o.source)) return true;  // answers of a service carry no dates
    // An equal time still counts as up to date. run() sets the stamp's time to the start of its
    // build, so a source changed during that build is newer than the stamp.
    return newestIn(o.source) <= stampTime;
}

// Temporary folders left beside --out by runs that were killed before they could clean up.
void removeAbandoned(const fs::path& dir, const std::string& prefix) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        // The process number follows the prefix, as run() builds the name. Text that is not a
        // number gives 0, and such a folder is left alone.
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        // Signal 0 sends nothing and just asks whether the process exists. ESRCH alone means that
        // it does not; a refusal for lack of rights means it is still running, so its folder is
        // kept.
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(e.path(), ec);
    }
}

// One picture of a sheet or atlas, as the engine's sheet reader takes it.
struct SheetEntry {
    std::string name;
    int x, y, w, h;
};

// The type sheet asks for the pretty form and the card atlas for the compact one; the content is
// built the same way for both. Entries keep their order.
std::string sheetJson(const std::vector<SheetEntry>& entries, bool pretty) {
    engine::json::Writer w(pretty);
    w.beginObject();
    w.key("sprites");
    w.beginArray();
    for (const SheetEntry& e : entries) {
        w.beginObject();
        w.key("name"), w.value(e.name);
        w.key("x"), w.value(e.x);
        w.key("y"), w.value(e.y);
        w.key("w"), w.value(e.w);
        w.key("h"), w.value(e.h);
        w.endObject();
    }
    w.endArray();
    w.endObject();
    return w.take();
}

// The state of one build. The stages append to the lists and maps below without clearing them, so
// an object is good for one run(). It holds references to the options and the two streams, which
// must outlive it.
class Build {
public:
    Build(const Options& o, std::ostream& out, std::ostream& err, bool terminal)
        : opt_(o), out_(out), err_(err), progress_(out, terminal) {
        // hardware_concurrency may answer 0 when it does not know; the max turns that into one
        // job.
        jobs_ = o.jobs > 0 ? o.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    }

    int run();

private:
    // ---- reporting ----
    void error(std::string line) {
        // Workers report from several threads at once, so the list is guarded by the mutex.
        std::lock_guard lock(mutex_);
        errors_.push_back(std::move(line));
    }
    // For what the build can go on without: these lines are printed as warnings at the end of a
    // successful run and do not change its result.
    void problem(std::string line) {
        std::lock_guard lock(mutex_);
        problems_.push_back(std::move(line));
    }
    // Prints the errors gathered so far and tells whether there were any. It reads the list
    // without the mutex, so call it after the workers have been joined. It does not empty the list
    // either, so the caller must end the run on true.
    bool failed() {
        if (errors_.empty()) return false;
        // Threads finish in no fixed order; sorting gives the same report for the same errors.
        // With 25 errors the first 20 are printed, then a line for the 5 others.
        std::sort(errors_.begin(), errors_.end());
        constexpr std::size_t shown = 20;
        for (std::size_t i = 0; i < errors_.size() && i < shown; ++i) err_ << "dexbuild: error: " << errors_[i] << "\n";
        if (errors_.size() > shown) err_ << "dexbuild: error: ... and " << errors_.size() - shown << " more\n";
        err_ << std::flush;
        return true;
    }

    // Runs fn for the indexes 0 to n - 1 on up to jobs_ threads and returns when they are done.
    // The threads draw the next index from a shared counter, so a slow item does not hold up the
    // others. fn runs concurrently: it may write to its own slot i, but anything shared needs a
    // lock or an atomic.
    template <class Fn>
    void parallelFor(std::size_t n, Fn fn) {
        std::atomic<std::size_t> next{0};
        auto work = [&] {
            for (std::size_t i; (i = next++) < n;) {
                // An exception that leaves a thread's function ends the whole program, so it is
                // turned into an error line here and the remaining items still run.
                try {
                    fn(i);
                } catch (const std::exception& e) {
                    error(std::string("internal error: ") + e.what());
                }
            }
        };
        std::vector<std::thread> threads;
        // The calling thread works too, so one helper less is started: 3 items and 8 jobs give 2
        // helpers. Subtracting 0 when n is 0 keeps the unsigned number from wrapping round to a
        // huge one.
        const std::size_t helpers = std::min<std::size_t>(n, static_cast<std::size_t>(jobs_)) - (n ? 1 : 0);
        for (std::size_t t = 0; t < helpers; ++t) threads.emplace_back(work);
        work();
        for (auto& t : threads) t.join();
    }

    // Fetches `paths` and hands each parsed answer to fn(i, root), which names what is wrong.
    // With `missing`, an answer the source does not have is counted there instead: the data
    // added to the tree later (breeding, machines, places) is shown where it is found.
    template <class Fn>
    bool jsonStage(const char* stage, const std::vector<std::string>& paths, Fn fn,
                   std::atomic<std::size_t>* missing = nullptr) {
        progress_.begin(stage, paths.size());
        source_->prepare(paths, [&](std::size_t ready) { progress_.set(ready); });
        // Progress is counted once per path: a remote source reports it while prepare() runs, and
        // for a folder it is counted here as the files are read.
        const bool tick = !source_->remote();
        parallelFor(paths.size(), [&](std::size_t i) {
            // Each thread parses its answers into one document of its own, one after the other, so
            // fn must take what it needs from root before it returns.
            thread_local engine::json::Document doc;
            Fetched f = source_->read(paths[i]);
            if (tick) progress_.tick();
            if (!f.ok && f.missing && missing) {
                ++*missing;
                return;
            }
            if (!f.ok) return error(source_->locate(paths[i]) + ": " + f.error);
            if (const engine::Status parsed = engine::json::parse(f.body, doc); !parsed.ok()) {
                // An answer that does not parse, or that fn turns down below, is also reported to
                // the source as one to discard; an answer that could not be read is not.
                source_->discard(paths[i]);
                return error(source_->locate(paths[i]) + ": malformed JSON at byte " +
                             std::to_string(parsed.error().offset) + ": " + parsed.message());
            }
            if (const engine::Status p = fn(i, doc.root()); !p.ok()) {
                source_->discard(paths[i]);
                error(source_->locate(paths[i]) + ": " + p.message());
            }
        });
        progress_.end();
        return !failed();
    }

    bool lists();
    bool species();
    bool monsters();
    bool names();
    bool extras();
    bool places();
    void collectSpriteNames();
    bool pictures();
    void packCards(std::map<int, Rgba>& pictures);
    bool write();
    bool writeData(const fs::path& dir);
    std::string extrasJson();
    bool replaceOutput();

    const Options& opt_;
    std::ostream& out_;
    std::ostream& err_;
    Progress progress_;
    int jobs_ = 1;
    std::unique_ptr<Source> source_;
    std::mutex mutex_;
    std::vector<std::string> errors_;
    std::vector<std::string> problems_;
    fs::path tmp_;
    std::size_t abilityEffects_ = 0;

    // In rising order and without repeats. Once lists() has succeeded, nationalIds_[k] is k + 1.
    // The species and monster lists below keep the order of these numbers, so equal positions
    // belong together.
    std::vector<int> nationalIds_, formIds_, regionalIds_, laterIds_;
    std::vector<ListEntry> abilityList_, typeList_;
    // nationalSpecies_[k] goes with nationalMonsters_[k], and regionalSpecies_[k] with
    // regionalMonsters_[k], its default variety. writeData() and extrasJson() pair them by
    // position, so none of these lists may be sorted or filtered alone.
    std::vector<Species> nationalSpecies_, regionalSpecies_;
    std::vector<Monster> nationalMonsters_, formMonsters_, regionalMonsters_, laterMonsters_;
    std::map<int, Named> versions_, types_;
    std::map<int, TypeChart> charts_;                       // the 18 types as attackers, by type id
    std::map<int, int> galarNumbers_[3];                    // species -> number in galar, isle-of-armor, crown-tundra
    std::map<int, std::vector<ChainNode>> chains_;          // by chain id
    std::map<int, Move> moves_;                             // by move id
    // Counted by extrasJson() for the closing line of run(), as the learnsets themselves are not
    // kept.
    std::size_t extrasLearnsets_ = 0;
    std::map<int, Form> forms_;                             // pokemon-form answers, by form id
    std::map<int, std::string> machineItems_;               // machine id -> "TM24"
    std::map<int, std::vector<EncounterDetail>> encounters_;  // by pokemon id
    std::map<int, NamedPart> eggGroups_, growthRates_, areas_, methods_, conditions_;
    // Added to by several threads, over both stages of places(), so it is atomic and not reset
    // between them.
    std::atomic<std::size_t> missingAnswers_{0};
    std::map<int, Ability> abilities_;
    // The position is that of the type in app::typeNames, which is also its cell in the icon sheet
    // and its row in the chart.
    std::array<int, app::typeNameCount> iconTypeIds_{};

    // A name stands here once, but several names may share one pokemon and so one picture.
    std::vector<std::pair<std::string, int>> spriteNames_;  // file name, pokemon id
    std::vector<std::pair<std::string, int>> cardNames_;    // the pictures of the list's cards, in list order
    // Picture files by pokemon id, as they came from the source; write() puts the same bytes under
    // each name that uses them.
    std::map<int, std::string> spriteBytes_;
    Rgba sheet_;
    Rgba cards_;                                            // the card atlas
    std::vector<SheetEntry> cardRects_;
};

// Settles which numbers the build covers. The later stages ask for just these, so gaps, numbers
// out of range and missing types are turned down here, before hundreds of requests are built on
// them.
bool Build::lists() {
    const std::vector<std::string> paths = {"api/v2/pokemon/" + wholeList,
                                            "api/v2/ability/" + wholeList,
                                            "api/v2/type/" + wholeList,
                                            resource("pokedex", galarPokedexes[0]),
                                            resource("pokedex", galarPokedexes[1]),
                                            resource("pokedex", galarPokedexes[2])};
    std::vector<ListEntry> monsterList;
    std::vector<int> galarSpecies[3];
    std::vector<int> galarEntries[3];
    bool ok = jsonStage("lists", paths, [&](std::size_t i, const engine::json::Value& root) -> engine::Status {
        switch (i) {
            case 0: return extractList(root, monsterList);
            case 1: return extractList(root, abilityList_);
            case 2: return extractList(root, typeList_);
            // Paths 3 to 5 are the three regional indexes and fill positions 0 to 2. Species and
            // entry numbers go to two lists of equal order.
            default: return extractPokedex(root, galarSpecies[i - 3], &galarEntries[i - 3]);
        }
    });
    if (!ok) return false;

    // The set puts the numbers in rising order and drops repeats; the check for gaps below counts
    // on both.
    std::set<int> ids;
    for (const auto& e : monsterList) ids.insert(e.id);
    for (int id : ids) {
        // Sorts by range: 25 is national, 10001 a form, 10158 a later one. A number from 808 to
        // 10000 is not taken from this list, as the regional species come from the regional
        // indexes instead.
        if (id >= 1 && id <= lastNational) nationalIds_.push_back(id);
        if (id >= firstForm && id <= lastForm) formIds_.push_back(id);
        if (id > lastForm) laterIds_.push_back(id);
    }
    const std::string list = source_->locate(paths[0]);
    if (nationalIds_.empty())
        error(list + ": lists no national monster (numbers 1 to " + std::to_string(lastNational) + ")");
    // Position k must hold k + 1. With 1, 2, 4 the check stops at k = 2 and names 3; the numbers
    // after it would be off as well, so one report is enough.
    for (std::size_t k = 0; k < nationalIds_.size(); ++k) {
        if (nationalIds_[k] != static_cast<int>(k) + 1) {
            error(list + ": national number " + std::to_string(k + 1) +
                  " is missing; the numbers must run from 1 without a gap");
            break;
        }
    }
    int lastGalar = 0;
    for (std::size_t d = 0; d < std::size(galarSpecies); ++d)
        for (int id : galarSpecies[d]) {
            if (id < 1 || id > lastSpecies) {
                error(source_->locate(paths[3 + d]) + ": lists species " + std::to_string(id) +
                      "; species numbers run from 1 to " + std::to_string(lastSpecies));
                // An error has just been recorded, so this prints it and returns false. It has to
                // leave here, before the loop below counts up to a number out of range.
                return !failed();
            }
            lastGalar = std::max(lastGalar, id);
        }
    // Takes the numbers without a gap, also those that no index names: a highest number of 810
    // gives 808, 809 and 810. If the highest lies below 808 there are no regional species.
    for (int id = firstRegional; id <= lastGalar; ++id) regionalIds_.push_back(id);
    // Runs over all three indexes, species and entries side by side. If an index lists a species
    // twice, try_emplace keeps the first number.
    for (std::size_t d = 0; d < std::size(galarSpecies); ++d)
        for (std::size_t k = 0; k < galarSpecies[d].size(); ++k)
            galarNumbers_[d].try_emplace(galarSpecies[d][k], galarEntries[d][k]);

    // Types are matched by name, since the source's numbers need not follow the app's order. A
    // missing one is an error, because the icon sheet and the chart have a place for it.
    for (int t = 0; t < app::typeNameCount; ++t) {
        auto it =
            std::find_if(typeList_.begin(), typeList_.end(), [&](auto& e) { return e.name == app::typeNames[t]; });
        if (it == typeList_.end())
            error(source_->locate(paths[2]) + ": has no type " + inQuotes(app::typeNames[t]));
        else
            iconTypeIds_[t] = it->id;
    }
    return !failed();
}

// Reads both kinds in one stage, the national ones first. With 3 national numbers, index 3 is
// regionalIds_[0]; the same split cuts the result apart at the end.
bool Build::species() {
    std::vector<std::string> paths;
    for (int id : nationalIds_) paths.push_back(resource("pokemon-species", id));
    for (int id : regionalIds_) paths.push_back(resource("pokemon-species", id));
    std::vector<Species> all(paths.size());
    bool ok = jsonStage("species", paths, [&](std::size_t i, const engine::json::Value& root) -> engine::Status {
        if (engine::Status p = extractSpecies(root, all[i]); !p.ok()) return p;
        int want = i < nationalIds_.size() ? nationalIds_[i] : regionalIds_[i - nationalIds_.size()];
        // A file under the wrong number would otherwise pass unseen, as later steps pair species
        // and pokemon by position.
        if (all[i].id != want)
            return engine::Error("holds species " + std::to_string(all[i].id) + ", not " + std::to_string(want));
        return {};
    });
    if (!ok) return false;
    nationalSpecies_.assign(std::make_move_iterator(all.begin()),
                            std::make_move_iterator(all.begin() + nationalIds_.size()));
    regionalSpecies_.assign(std::make_move_iterator(all.begin() + nationalIds_.size()),
                            std::make_move_iterator(all.end()));
    return true;
}

// Reads the four groups as one list: national, forms, the default varieties of the regional
// species, later ones. It needs regionalSpecies_, so species() has to run first.
bool Build::monsters() {
    std::vector<int> ids = nationalIds_;
    ids.insert(ids.end(), formIds_.begin(), formIds_.end());
    // A species and its default variety are numbered apart, so the variety's number is taken from
    // the species and not assumed to be the same.
    for (const auto& s : regionalSpecies_) ids.push_back(s.defaultVariety);
    ids.insert(ids.end(), laterIds_.begin(), laterIds_.end());
    std::vector<std::string> paths;
    for (int id : ids) paths.push_back(resource("pokemon", id));
    std::vector<Monster> all(paths.size());
    bool ok = jsonStage("pokemon", paths, [&](std::size_t i, const engine::json::Value& root) -> engine::Status {
        if (engine::Status p = extractMonster(root, all[i]); !p.ok()) return p;
        if (all[i].id != ids[i])
            return engine::Error("holds pokemon " + std::to_string(all[i].id) + ", not " + std::to_string(ids[i]));
        return {};
    });
    if (!ok) return false;
    auto at = [&](std::size_t k) { return std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(k)); };
    // The cuts follow the order in which ids was put together. With n = 3, f = 2 and r = 1 the
    // groups start at 0, 3, 5 and 6, and the rest from 6 on goes to the later ones.
    const std::size_t n = nationalIds_.size(), f = formIds_.size(), r = regionalSpecies_.size();
    nationalMonsters_.assign(at(0), at(n));
    formMonsters_.assign(at(n), at(n + f));
    regionalMonsters_.assign(at(n + f), at(n + f + r));
    laterMonsters_.assign(at(n + f + r), at(all.size()));
    return true;
}

// Versions, abilities and types: the English names and the ability effects.
bool Build::names() {
    std::set<int> versionIds, abilityIds, typeIds;
    // Just the national species need version names, as their texts are listed by version. A
    // regional species shows a single text, picked by the version's own name in
    // regionalDescription().
    for (const auto& s : nationalSpecies_)
        for (const auto& f : s.flavors) versionIds.insert(f.versionId);
    for (const auto& e : abilityList_) abilityIds.insert(e.id);
    // Added to the numbers of the list, so an ability a pokemon has is fetched even when the list
    // leaves it out.
    for (const auto* list : {&nationalMonsters_, &formMonsters_, &regionalMonsters_, &laterMonsters_})
        for (const auto& m : *list)
            for (const auto& a : m.abilities) abilityIds.insert(a.id);
    for (const auto& m : regionalMonsters_)
        for (const auto& t : m.types) typeIds.insert(t.id);
    // Every type as an attacker, for the type chart.
    typeIds.insert(iconTypeIds_.begin(), iconTypeIds_.end());

    struct Item {
        char kind;
        int id;
    };
    std::vector<Item> items;
    std::vector<std::string> paths;
    // Items and paths grow together, so index i means the same request in both.
    for (int id : versionIds) items.push_back({'v', id}), paths.push_back(resource("version", id));
    for (int id : abilityIds) items.push_back({'a', id}), paths.push_back(resource("ability", id));
    for (int id : typeIds) items.push_back({'t', id}), paths.push_back(resource("type", id));
    // Three lists of full length, of which an index fills one, chosen by its kind. The unused
    // slots cost little, and no thread touches another's slot, so no lock is needed.
    std::vector<Named> named(paths.size());
    std::vector<Ability> abilities(paths.size());
    std::vector<TypeChart> charts(paths.size());
    bool ok = jsonStage("names", paths, [&](std::size_t i, const engine::json::Value& root) -> engine::Status {
        const char kind = items[i].kind;
        engine::Status p = kind == 'a'   ? extractAbility(root, abilities[i])
                           : kind == 't' ? extractType(root, charts[i])
                                         : extractNamed(root, named[i]);
        if (!p.ok()) return p;
        int got = kind == 'a' ? abilities[i].names.id : kind == 't' ? charts[i].names.id : named[i].id;
        if (got != items[i].id)
            return engine::Error("holds number " + std::to_string(got) + ", not " + std::to_string(items[i].id));
        return {};
    });
    if (!ok) return false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].kind == 'v') versions_[items[i].id] = std::move(named[i]);
        if (items[i].kind == 't') {
            // The names are copied before the next line moves the whole chart away, so these two
            // lines must keep their order.
            types_[items[i].id] = charts[i].names;
            charts_[items[i].id] = std::move(charts[i]);
        }
        if (items[i].kind == 'a') abilities_[items[i].id] = std::move(abilities[i]);
    }
    return true;
}

// The evolution chains the species name, then the moves the learnsets and the chains name.
bool Build::extras() {
    std::set<int> chainIds;
    for (const auto* list : {&nationalSpecies_, &regionalSpecies_})
        for (const auto& s : *list)
            if (s.evolutionChain > 0) chainIds.insert(s.evolutionChain);
    std::vector<int> chainList(chainIds.begin(), chainIds.end());
    std::vector<std::string> paths;
    for (int id : chainList) paths.push_back(resource("evolution-chain", id));
    std::vector<std::vector<ChainNode>> chains(paths.size());
    bool ok = jsonStage("evolutions", paths, [&](std::size_t i, const engine::json::Value& root) -> engine::Status {
        if (engine::Status p = extractChain(root, chains[i]); !p.ok()) return p;
        if (root["id"].asInt() != chainList[i])
            return engine::Error("holds another chain than " + std::to_string(chainList[i]));
        return {};
    });
    if (!ok) return false;
    // Stored under the number that was asked for, which the check above has shown to be the number
    // in the answer.
    for (std::size_t i = 0; i < chainList.size(); ++i) chains_[chainList[i]] = std::move(chains[i]);

    std::set<int> moveIds;
    // Covers all four monster lists, which is why extrasJson() can look up a learnset's move with
    // at() and find it.
    for (const auto* list : {&nationalMonsters_, &formMonsters_, &regionalMonsters_, &laterMonsters_})
        for (const auto& m : *list)
            for (const auto& e : m.learnset) moveIds.insert(e.moveId);
    std::vector<int> moveList(moveIds.begin(), moveIds.end());
    paths.clear();
    for (int id : moveList) paths.push_back(resource("move", id));
    std::vector<Move> moves(paths.size());
    ok = jsonStage("moves", paths, [&](std::size_t i, const engine::json::Value& root) -> engine::Status {
        if (engine::Status p = extractMove(root, moves[i]); !p.ok()) return p;
        if (moves[i].id != moveList[i])
            return engine::Error("holds move " + std::to_string(moves[i].id) + ", not " + std::to_string(moveList[i]));
        // Checked here, while the source's file can still be named in the message; extrasJson()
        // uses the type later without asking whether there is one.
        if (!app::typeNameFromText(moves[i].type))
            return engine::Error("has the type " + inQuotes(moves[i].type) + ", which is no type");
        return {};
    });
    if (!ok) return false;
    for (auto& m : moves) moves_[m.id] = std::move(m);
    return true;
}

// What the answers added to the tree later give: the forms of the records without a
// Sword/Shield learnset (a Gigantamax form is of those games, a Mega is not), the machines
// of the moves, where each pokemon is met, and the names those and the species refer to.
bool Build::places() {
    const std::vector<const std::vector<Monster>*> all = {&nationalMonsters_, &formMonsters_, &regionalMonsters_,
                                                          &laterMonsters_};
    std::vector<int> formIds, pokemonIds;
    for (const auto* list : all)
        for (const Monster& m : *list) {
            pokemonIds.push_back(m.id);
            // Asked for when a record has a form number and no learnset: its version group then
            // tells in extrasJson() whether it belongs to the games. A record with a learnset
            // needs no such answer.
            if (m.id >= firstForm && m.learnset.empty() && m.formId > 0) formIds.push_back(m.formId);
        }
    std::vector<int> machineIds;
    // Needs the moves of extras(). Sorting comes before unique, which removes only repeats that
    // stand side by side.
    for (const auto& [id, m] : moves_) machineIds.insert(machineIds.end(), m.machines.begin(), m.machines.end());
    std::sort(machineIds.begin(), machineIds.end());
    machineIds.erase(std::unique(machineIds.begin(), machineIds.end()), machineIds.end());

    std::vector<std::string> paths;
    for (int id : formIds) paths.push_back(resource("pokemon-form", id));
    for (int id : machineIds) paths.push_back(resource("machine", id));
    for (int id : pokemonIds) paths.push_back(resource("pokemon", id) + "encounters/");
    std::vector<Form> forms(formIds.size());
    std::vector<Machine> machines(machineIds.size());
    std::vector<std::vector<EncounterDetail>> encounters(pokemonIds.size());
    // The first index of the machines and of the encounters. With 4 forms and 3 machines, m0 is 4
    // and e0 is 7: index 5 is machines[1] and index 7 is encounters[0].
    const std::size_t m0 = formIds.size(), e0 = m0 + machineIds.size();
    bool ok = jsonStage(
        "places", paths,
        [&](std::size_t i, const engine::json::Value& root) -> engine::Status {
            if (i < m0) return extractForm(root, forms[i]);
            if (i < e0) return extractMachine(root, machines[i - m0]);
            return extractEncounters(root, encounters[i - e0]);
        },
        &missingAnswers_);
    if (!ok) return false;
    // A missing answer leaves its slot unfilled; the number tells the filled ones, here and for
    // the machines.
    for (Form& f : forms)
        if (f.id > 0) forms_[f.id] = std::move(f);
    // A machine of other games is dropped, so a move shows only the machines of these three
    // version groups.
    for (Machine& m : machines)
        if (m.id > 0 && (m.versionGroup == "sword-shield" || m.versionGroup == "the-isle-of-armor" ||
                         m.versionGroup == "the-crown-tundra"))
            machineItems_[m.id] = std::move(m.item);
    // The map holds just the pokemon that are met somewhere; one without an entry gets no
    // encounter text in extrasJson().
    for (std::size_t k = 0; k < pokemonIds.size(); ++k)
        if (!encounters[k].empty()) encounters_[pokemonIds[k]] = std::move(encounters[k]);

    // The names: egg groups and growth rates of the species, the areas, methods and
    // condition values of the encounters.
    std::set<int> eggGroups, growthRates, areas, methods, conditions;
    for (const auto* list : {&nationalSpecies_, &regionalSpecies_})
        for (const Species& sp : *list) {
            eggGroups.insert(sp.eggGroups.begin(), sp.eggGroups.end());
            if (sp.growthRate > 0) growthRates.insert(sp.growthRate);
        }
    // Taken from the encounters just stored, so names are fetched only for areas, methods and
    // conditions that are in use.
    for (const auto& [id, list] : encounters_)
        for (const EncounterDetail& e : list) {
            areas.insert(e.area);
            methods.insert(e.method);
            conditions.insert(e.conditions.begin(), e.conditions.end());
        }
    // Carries the map the name belongs in, so that one stage can read five kinds of answer and one
    // loop can store them.
    struct Item {
        std::map<int, NamedPart>* into;
        int id;
    };
    std::vector<Item> items;
    paths.clear();
    // Pairs the path of a kind with the numbers wanted and the map to fill. A further kind takes a
    // line here and a set filled above.
    const std::pair<const char*, std::pair<std::set<int>*, std::map<int, NamedPart>*>> kinds[] = {
        {"egg-group", {&eggGroups, &eggGroups_}},
        {"growth-rate", {&growthRates, &growthRates_}},
        {"location-area", {&areas, &areas_}},
        {"encounter-method", {&methods, &methods_}},
        {"encounter-condition-value", {&conditions, &conditions_}}};
    for (const auto& [kind, sets] : kinds)
        for (int id : *sets.first) {
            items.push_back({sets.second, id});
            paths.push_back(resource(kind, id));
        }
    std::vector<NamedPart> named(paths.size());
    ok = jsonStage(
        "place names", paths,
        [&](std::size_t i, const engine::json::Value& root) -> engine::Status {
            if (engine::Status p = extractNamedPart(root, named[i]); !p.ok()) return p;
            // Runs only for answers that came: jsonStage() counts a missing one and does not call
            // this function for it.
            if (named[i].names.id != items[i].id)
                return engine::Error("holds number " + std::to_string(named[i].names.id) + ", not " +
                                     std::to_string(items[i].id));
            return {};
        },
        &missingAnswers_);
    if (!ok) return false;
    // Names that are missing stay out of their map, so the code that reads these maps has to allow
    // for an absent number.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (named[i].names.id > 0) (*items[i].into)[items[i].id] = std::move(named[i]);
    // One warning for both stages. Missing answers do not fail the build, while malformed or
    // wrongly numbered ones have already done so above.
    if (missingAnswers_ > 0)
        problem(std::to_string(missingAnswers_.load()) +
                " answers of forms, machines, places or their names are missing: the pages go without them");
    return true;
}

// Settles which picture files are written, and under which names. The order of the add() calls
// decides who keeps a name two pokemon share: the first one added, so the national species come
// before forms and varieties.
void Build::collectSpriteNames() {
    std::map<std::string, int> seen;
    auto add = [&](const std::string& name, int id, const char* what) {
        if (!isSafeFileName(name)) {
            problem("unsafe picture name " + inQuotes(name) + " (" + what + " " + std::to_string(id) +
                    "): not written");
            return;
        }
        // emplace leaves an existing entry alone. The same name for the same pokemon is no news,
        // as species and varieties often repeat each other; for another pokemon it is reported and
        // the first is kept.
        auto [it, fresh] = seen.emplace(name, id);
        if (fresh) {
            spriteNames_.emplace_back(name, id);
        } else if (it->second != id) {
            problem("picture name " + inQuotes(name) + " stands for pokemon " + std::to_string(it->second) + " and " +
                    std::to_string(id) + ": kept " + std::to_string(it->second));
        }
    };
    for (std::size_t k = 0; k < nationalSpecies_.size(); ++k) add(nationalSpecies_[k].name, nationalIds_[k], "pokemon");
    for (const auto& m : formMonsters_) add(m.name, m.id, "pokemon");
    for (const auto& s : nationalSpecies_)
        for (const auto& v : s.varieties) add(v.n, v.id, "variety");
    // The regional names are the English ones in lower case, not the source's own names. The cards
    // below look them up in the same form, so both places must change together.
    for (const auto& s : regionalSpecies_) add(lowerAscii(s.englishName), s.defaultVariety, "species");
    for (const auto& s : regionalSpecies_)
        for (const auto& v : s.varieties) add(v.n, v.id, "variety");

    // The cards show the national records, then the regional ones, by these names.
    auto card = [&](const std::string& name) {
        // A name turned down as a file name is not in seen, so it gets no card picture either.
        auto it = seen.find(name);
        if (it != seen.end()) cardNames_.emplace_back(name, it->second);
    };
    for (const auto& s : nationalSpecies_) card(s.name);
    for (const auto& s : regionalSpecies_) card(lowerAscii(s.englishName));
}

// Reads the pictures and type icons in one pass, then lays out the card atlas and the icon sheet
// in memory; write() saves them later. It needs the names of collectSpriteNames() and the type
// numbers of lists().
bool Build::pictures() {
    std::set<int> ids;
    // Names that share a pokemon share its picture, so it is read once.
    for (const auto& [name, id] : spriteNames_) ids.insert(id);
    std::vector<std::string> paths;
    std::vector<int> pictureIds(ids.begin(), ids.end());
    for (int id : pictureIds) paths.push_back("sprites/pokemon/" + std::to_string(id) + ".png");
    // The icons follow the pictures, so an index from pictureIds.size() on is an icon, and the
    // rest after taking that size away is its place in the sheet.
    for (int id : iconTypeIds_) paths.push_back("sprites/types/" + std::to_string(id) + ".png");

    progress_.begin("pictures", paths.size());
    source_->prepare(paths, [&](std::size_t ready) { progress_.set(ready); });
    const bool tick = !source_->remote();
    std::vector<std::string> bytes(pictureIds.size());
    std::vector<Rgba> decoded(pictureIds.size());
    std::vector<Rgba> icons(app::typeNameCount);
    std::set<int> cardIds;
    for (const auto& [name, id] : cardNames_) cardIds.insert(id);
    // Called once on this thread, before the workers start decoding.
    initPictures();
    parallelFor(paths.size(), [&](std::size_t i) {
        Fetched f = source_->read(paths[i]);
        if (tick) progress_.tick();
        if (!f.ok) return error(source_->locate(paths[i]) + ": " + f.error);
        // Decoded even when the picture is no card, so a broken file stops the build and does not
        // reach the app.
        engine::Result<Rgba> read = decodePicture(f.body);
        if (!read.ok()) {
            source_->discard(paths[i]);
            return error(source_->locate(paths[i]) + ": " + read.message());
        }
        const Rgba& picture = *read;
        if (i < pictureIds.size()) {
            bytes[i] = std::move(f.body);  // written as they come: no loss from decoding and encoding again
            // The app draws box pictures by their opaque part, so the atlas keeps only that.
            if (cardIds.count(pictureIds[i])) decoded[i] = opaquePart(picture);
        } else
            icons[i - pictureIds.size()] = resample(picture, iconSize, iconSize);
    });
    progress_.end();
    // Slots of failed pictures are empty, so nothing below may run after an error.
    if (failed()) return false;
    std::map<int, Rgba> cardPictures;
    for (std::size_t i = 0; i < pictureIds.size(); ++i) {
        spriteBytes_[pictureIds[i]] = std::move(bytes[i]);
        // The decoded picture was kept for cards alone; for the others this slot is still empty
        // and is passed over.
        if (!decoded[i].px.empty()) cardPictures[pictureIds[i]] = std::move(decoded[i]);
    }
    packCards(cardPictures);

    // Rounds up to whole rows: 18 icons in 6 columns give (18 + 5) / 6 = 3.
    const int rows = (app::typeNameCount + sheetColumns - 1) / sheetColumns;
    sheet_ = Rgba{sheetColumns * iconSize, rows * iconSize,
                  std::vector<std::uint8_t>(static_cast<std::size_t>(sheetColumns) * iconSize * rows * iconSize * 4)};
    // Fills the sheet row by row: icon 8 goes to column 2 of row 1, at pixel 128, 64. write()
    // works out the same places for the JSON file, so both must change together.
    for (int t = 0; t < app::typeNameCount; ++t)
        blit(icons[t], sheet_, (t % sheetColumns) * iconSize, (t / sheetColumns) * iconSize);
    return true;
}

// Shelves of card pictures, the tallest first so that each shelf wastes little, each
// picture once; a picture that no longer fits stays out of the atlas (the app then opens
// its own file). The rectangles are listed in list order.
void Build::packCards(std::map<int, Rgba>& pictures) {
    // The pointers lead into the map handed in, so that map must not change until the pictures
    // have been copied into the atlas.
    std::vector<std::pair<int, const Rgba*>> order;  // pokemon id, picture
    std::set<int> queued;
    for (const auto& [name, id] : cardNames_) {
        auto picture = pictures.find(id);
        if (picture != pictures.end() && queued.insert(id).second) order.emplace_back(id, &picture->second);
    }
    // Keeps list order among pictures of equal height, so the same input gives the same atlas.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.second->h > b.second->h; });

    struct Place {
        int x, y;
    };
    std::map<int, Place> placed;
    // x and y are where the next picture goes, shelf is the height of the current shelf. Pictures
    // of 50 x 40 and 60 x 30 land at 2, 2 and 54, 2; the atlas becomes 116 x 44, with the gutter
    // at its right and bottom counted in.
    int x = atlasGutter, y = atlasGutter, shelf = 0, width = 0, height = 0;
    for (const auto& [id, p] : order) {
        // The shelf is full: go back to the left and down by its tallest picture and a gutter.
        if (x + p->w + atlasGutter > atlasMaxSide) {
            x = atlasGutter;
            y += shelf + atlasGutter;
            shelf = 0;
        }
        // Leaves out this picture and goes on, because a lower one later in the order may still
        // fit.
        if (y + p->h + atlasGutter > atlasMaxSide || p->w + 2 * atlasGutter > atlasMaxSide) continue;
        placed[id] = {x, y};
        x += p->w + atlasGutter;
        shelf = std::max(shelf, p->h);
        width = std::max(width, x);
        height = std::max(height, y + p->h + atlasGutter);
    }
    // At least 1 x 1 pixel, so there is a picture to save even when no card was placed.
    cards_ = Rgba{std::max(width, 1), std::max(height, 1),
                  std::vector<std::uint8_t>(static_cast<std::size_t>(std::max(width, 1)) * std::max(height, 1) * 4)};
    for (const auto& [id, at] : placed) blit(pictures.at(id), cards_, at.x, at.y);
    // Goes by name, not by picture: two names for one pokemon get two entries with the same
    // rectangle, though the picture was placed once.
    for (const auto& [name, id] : cardNames_) {
        auto at = placed.find(id);
        if (at != placed.end()) {
            const Rgba& p = pictures.at(id);
            cardRects_.push_back({name, at->second.x, at->second.y, p.w, p.h});
        } else if (pictures.count(id)) {
            problem("picture " + inQuotes(name) + " does not fit in the card atlas: it is read from its own file");
        }
    }
}

// The version's English name, or the name the source gave with the text when no such version is
// known.
std::string englishVersion(const std::map<int, Named>& versions, const Flavor& f) {
    auto it = versions.find(f.versionId);
    return it == versions.end() ? f.versionName : it->second.englishName;
}

// The text of "sword", else of "shield", else the last English one.
const Flavor* regionalDescription(const Species& s) {
    // The version is the outer loop, so a text of "sword" wins even when one of "shield" stands
    // earlier in the list.
    for (const char* version : {"sword", "shield"})
        for (const auto& f : s.flavors)
            if (f.versionName == version) return &f;
    // The result points into the species, or is null for one without texts; the caller then leaves
    // the description empty.
    return s.flavors.empty() ? nullptr : &s.flavors.back();
}

// The ways a pokemon is met, as few rows as say the same: one row for the versions that
// share a way; one row for the condition values that combine freely (a route in any of
// five weathers); one row for the areas that share all the rest (the dens of a raid).
std::vector<app::Encounter> mergeEncounters(const std::vector<EncounterDetail>& details,
                                            const std::map<int, NamedPart>& conditions) {
    using Conditions = std::vector<int>;
    // First step: rows alike in everything but the version become one, with their version bits
    // joined. Versions 1 and 2 give 3.
    std::map<std::tuple<int, int, int, int, int, Conditions>, int> byVersion;
    for (const EncounterDetail& d : details)
        byVersion[{d.area, d.method, d.minLevel, d.maxLevel, d.chance, d.conditions}] |= d.version;

    // The category a condition value belongs to. A value without a known category counts as one of
    // its own, under its negative number, so it is not merged with others as if they were
    // alternatives.
    const auto categoryOf = [&conditions](int value) {
        auto it = conditions.find(value);
        return it == conditions.end() ? -value : it->second.of;
    };
    // Second step: the joined versions move into the key, and the condition sets that share all
    // the rest are collected under it.
    std::map<std::tuple<int, int, int, int, int, int>, std::vector<Conditions>> bySet;
    for (const auto& [key, versions] : byVersion) {
        const auto& [area, method, lo, hi, chance, set] = key;
        bySet[{area, method, lo, hi, chance, versions}].push_back(set);
    }
    using Grouped = std::vector<std::vector<int>>;  // per category, the values of which one holds
    std::map<std::tuple<int, int, int, int, int, Grouped>, std::vector<int>> byAreas;
    for (const auto& [key, sets] : bySet) {
        const auto& [area, method, lo, hi, chance, versions] = key;
        // The values by category; the sets combine when they are every pick of one per category.
        std::map<int, std::set<int>> values;
        // Stays true while no set holds two values of one category and no set lacks a category met
        // so far.
        bool onePerCategory = true;
        for (const Conditions& set : sets) {
            std::set<int> seen;
            for (int v : set) {
                onePerCategory = onePerCategory && seen.insert(categoryOf(v)).second;
                values[categoryOf(v)].insert(v);
            }
            onePerCategory = onePerCategory && seen.size() == values.size();
        }
        // The number of ways to pick one value from each category. The sets 1,3 and 1,4 and 2,3
        // and 2,4, with 1 and 2 in one category and 3 and 4 in the other, are 2 * 2 = 4 picks and
        // become one row. Without the last set, 3 sets face 4 picks and stay three rows.
        std::size_t picks = 1;
        for (const auto& [category, vs] : values) picks *= vs.size();
        std::set<Conditions> distinct(sets.begin(), sets.end());
        bool everyPick = onePerCategory && picks == distinct.size();
        // The count alone can mislead. With 1 and 2 in one category and 3 in another, the sets 1
        // and 2,3 are two sets for two picks, yet the first lacks a category; its size gives it
        // away.
        for (const Conditions& set : distinct) everyPick = everyPick && set.size() == values.size();
        std::vector<Grouped> rows;
        // A way without conditions also comes here: one empty set, one pick, and so one row with
        // no groups.
        if (everyPick) {
            Grouped g;
            for (const auto& [category, vs] : values) g.emplace_back(vs.begin(), vs.end());
            rows.push_back(std::move(g));
        } else {
            for (const Conditions& set : distinct) {
                Grouped g;
                for (int v : set) g.push_back({v});
                rows.push_back(std::move(g));
            }
        }
        // Third step: the area leaves the key, so areas with the same ways share a row. The map
        // above is ordered by area first, so the areas of a row come in rising order.
        for (Grouped& g : rows) byAreas[{versions, method, lo, hi, chance, std::move(g)}].push_back(area);
    }
    std::vector<app::Encounter> out;
    for (auto& [key, areas] : byAreas) {
        const auto& [versions, method, lo, hi, chance, grouped] = key;
        app::Encounter e;
        e.v = versions;
        e.m = method;
        e.lo = lo;
        e.hi = hi;
        e.c = chance;
        e.a = areas;
        e.k = grouped;
        out.push_back(std::move(e));
    }
    // The base game first, then the Isle of Armor, then the Crown Tundra; within a game by
    // method, level and place.
    const auto game = [](int v) { return (v & 3) ? 0 : (v & 12) ? 1 : 2; };
    // A row has at least one area, so front() is there, and it is the lowest.
    std::stable_sort(out.begin(), out.end(), [&](const app::Encounter& a, const app::Encounter& b) {
        return std::tuple(game(a.v), a.m, a.lo, a.hi, a.a.front()) < std::tuple(game(b.v), b.m, b.lo, b.hi, b.a.front());
    });
    return out;
}

// The rows as the app reads them (app::readEncounters): numbers split by commas.
std::string writeEncounters(const std::vector<app::Encounter>& rows) {
    // Lists are written with their length before them, so a reader needs no other separator and
    // rows can follow each other directly. A row with versions 3, method 1, levels 5 to 7, chance
    // 30, area 100 and no conditions is "3,1,5,7,30,1,100,0".
    std::string out;
    const auto put = [&out](int v) { out += (out.empty() ? "" : ",") + std::to_string(v); };
    for (const app::Encounter& e : rows) {
        for (int v : {e.v, e.m, e.lo, e.hi, e.c, static_cast<int>(e.a.size())}) put(v);
        for (int v : e.a) put(v);
        put(static_cast<int>(e.k.size()));
        for (const auto& list : e.k) {
            put(static_cast<int>(list.size()));
            for (int v : list) put(v);
        }
    }
    return out;
}

// Builds the text of DexExtras.json from what the stages stored. The parts depend on each other:
// learnsets hold positions in the list of moves, and species and pokemon hold positions in the
// list of chains, so moves and chains come first and must keep their order afterwards.
std::string Build::extrasJson() {
    app::DexExtrasFile x;
    for (int a = 0; a < app::typeNameCount; ++a) {
        // The chart holds twice the factor, so that a half stays a whole number: 2 is normal, 4
        // double, 1 half and 0 none. Rows are attackers and columns defenders, both in the order
        // of app::typeNames.
        std::vector<int> row(app::typeNameCount, 2);
        auto chart = charts_.find(iconTypeIds_[a]);
        if (chart != charts_.end())
            for (int d = 0; d < app::typeNameCount; ++d) {
                const std::string name(app::typeNames[d]);
                const auto has = [&name](const std::vector<std::string>& list) {
                    return std::find(list.begin(), list.end(), name) != list.end();
                };
                if (has(chart->second.doubleTo)) row[d] = 4;
                if (has(chart->second.halfTo)) row[d] = 1;
                if (has(chart->second.noneTo)) row[d] = 0;
            }
        x.chart.push_back(std::move(row));
    }

    std::map<int, int> moveIndex;
    std::map<std::string, std::string> moveNames, speciesNames, typeNames;
    for (const auto& [id, m] : moves_) {
        // The position in the file, noted before the move is added. Learnsets refer to moves by it
        // and not by the source's number.
        moveIndex[id] = static_cast<int>(x.moves.size());
        moveNames[m.name] = m.englishName;
        app::MoveData d;
        d.id = id;
        d.n = m.englishName;
        d.t = *app::typeNameFromText(m.type);
        d.c = m.damageClass == "physical" ? app::MoveCategory::physical
              : m.damageClass == "special" ? app::MoveCategory::special
                                           : app::MoveCategory::status;
        d.p = m.power;
        d.a = m.accuracy;
        d.pp = m.pp;
        d.pr = m.priority;
        d.ec = m.effectChance;
        d.tg = m.target;
        d.e = m.effect;
        // The set puts the items in order and drops an item that several machines carry.
        std::set<std::string> items;
        for (int machine : m.machines)
            if (auto it = machineItems_.find(machine); it != machineItems_.end()) items.insert(it->second);
        for (const std::string& item : items) d.mc += (d.mc.empty() ? "" : ", ") + item;
        x.moves.push_back(std::move(d));
    }
    for (const auto* list : {&nationalSpecies_, &regionalSpecies_})
        for (const auto& s : *list) speciesNames[s.name] = s.englishName;
    for (const auto& [id, t] : types_) typeNames[t.name] = t.englishName;
    // Holds pointers to the three maps above, which therefore have to be complete here and live as
    // long as names is used.
    const EnglishNames names{&speciesNames, &moveNames, &typeNames};

    // Each chain of the service as its forms take it: one chain per tree of pokemon.
    std::map<int, VarietiesOf> varietiesOf;
    for (const auto* list : {&nationalSpecies_, &regionalSpecies_})
        for (const auto& sp : *list) varietiesOf[sp.id] = {sp.defaultVariety, sp.varieties};
    std::map<int, int> chainIndex;    // the service's chain -> its first chain
    std::map<int, int> chainOfPokemon;  // pokemon id -> the chain it stands in
    for (const auto& [id, nodes] : chains_) {
        // Noted before the trees are added, so it is the position of the first of them.
        chainIndex[id] = static_cast<int>(x.chains.size());
        for (std::vector<FormMember>& tree : formChains(nodes, varietiesOf, names)) {
            app::EvolutionChain chain;
            for (FormMember& m : tree) {
                const auto v = varietiesOf.find(m.species);
                // A member without a pokemon of its own stands for its species' default variety,
                // or for the species number when the species is not known here. The first chain a
                // pokemon appears in is the one kept for it.
                const int pokemon = m.pokemon ? m.pokemon : v == varietiesOf.end() ? m.species : v->second.defaultVariety;
                chainOfPokemon.try_emplace(pokemon, static_cast<int>(x.chains.size()));
                // The words of a first member are said of the chain.
                if (m.from < 0) chain.n = std::move(m.method);
                chain.m.push_back({m.species, m.pokemon, m.from, m.from < 0 ? std::string() : std::move(m.method)});
            }
            x.chains.push_back(std::move(chain));
        }
    }

    // Level-up moves by level, machine moves by machine, the others by name, as the page lists them.
    const auto byName = [&](std::vector<int>& list) {
        std::stable_sort(list.begin(), list.end(), [&](int a, int b) { return x.moves[a].n < x.moves[b].n; });
    };
    std::set<int> withLearnset;
    // Adds the learnset of a pokemon, unless it is empty or that pokemon already has one. It reads
    // the finished list of moves, both for positions and for sorting by name.
    const auto learnset = [&](const Monster& m) {
        if (m.learnset.empty() || !withLearnset.insert(m.id).second) return;
        app::Learnset l;
        l.id = m.id;
        std::vector<std::pair<int, int>> levels;
        for (const LearnEntry& e : m.learnset) {
            const int move = moveIndex.at(e.moveId);
            switch (e.method) {
                case LearnMethod::level: levels.emplace_back(e.level, move); break;
                case LearnMethod::machine: l.M.push_back(move); break;
                case LearnMethod::egg: l.E.push_back(move); break;
                case LearnMethod::tutor: l.T.push_back(move); break;
            }
        }
        std::stable_sort(levels.begin(), levels.end(), [&](auto& a, auto& b) {
            return a.first != b.first ? a.first < b.first : x.moves[a.second].n < x.moves[b.second].n;
        });
        // One flat list, level and move by turns: level 1 with move 5 and level 7 with move 2
        // become 1, 5, 7, 2.
        for (auto [level, move] : levels) l.L.insert(l.L.end(), {level, move});
        for (auto* group : {&l.E, &l.T}) byName(*group);
        // The machine moves by machine, TM00 to TR99 (as the bag lists them), then by name.
        std::stable_sort(l.M.begin(), l.M.end(), [&](int a, int b) {
            const app::MoveData &ma = x.moves[a], &mb = x.moves[b];
            return std::tuple(ma.mc.empty(), ma.mc, ma.n) < std::tuple(mb.mc.empty(), mb.mc, mb.n);
        });
        x.learnsets.push_back(std::move(l));
    };
    for (const auto* list : {&nationalMonsters_, &regionalMonsters_, &formMonsters_, &laterMonsters_})
        for (const auto& m : *list) learnset(m);

    // The pointers lead into the monster lists, which do not change any more. They rest on species
    // and monsters having the same order.
    std::map<int, const Monster*> defaultOf;  // species -> its default variety
    for (std::size_t k = 0; k < nationalSpecies_.size(); ++k) defaultOf[nationalSpecies_[k].id] = &nationalMonsters_[k];
    for (std::size_t k = 0; k < regionalSpecies_.size(); ++k) defaultOf[regionalSpecies_[k].id] = &regionalMonsters_[k];
    for (const auto* list : {&nationalSpecies_, &regionalSpecies_})
        for (const auto& s : *list) {
            app::SpeciesExtra e;
            e.id = s.id;
            // Same order as galarPokedexes. A species that an index does not list leaves that
            // field as it was.
            int* numbers[] = {&e.g, &e.ia, &e.ct};
            for (int d = 0; d < 3; ++d)
                if (auto it = galarNumbers_[d].find(s.id); it != galarNumbers_[d].end()) *numbers[d] = it->second;
            const Monster* m = defaultOf[s.id];
            e.sw = m && !m->learnset.empty();
            // The chain the default variety stands in comes first, as one chain of the source may
            // have been split into several trees. Without it, the first tree of the species' chain
            // is taken.
            if (auto it = chainOfPokemon.find(s.defaultVariety); it != chainOfPokemon.end())
                e.ch = it->second;
            else if (auto first = chainIndex.find(s.evolutionChain); first != chainIndex.end())
                e.ch = first->second;
            // The varieties of national species are already in DetailsData.json, so they are added
            // here for the regional ones only.
            if (list == &regionalSpecies_) e.v = s.varieties;
            e.eg = s.eggGroups;
            e.gr = s.growthRate;
            e.hc = s.hatchCounter;
            e.bh = s.baseHappiness;
            e.cr = s.captureRate;
            e.gd = s.genderRate;
            x.species.push_back(std::move(e));
        }

    for (const auto& [id, a] : abilities_) x.abilities.push_back({id, a.names.englishName});
    // The later pokemon are not in pokemonData.json, which takes the national ones and the forms,
    // so their records go here.
    for (const Monster& m : laterMonsters_) {
        app::VarietyRecord v;
        v.id = m.id;
        v.N = m.name;
        v.Ab = m.abilities;
        for (int stat : m.stats) v.St.push_back({stat});
        for (const auto& t : m.types) v.T.push_back({t.name});
        x.varieties.push_back(std::move(v));
    }
    // Every pokemon's own data: size, EV yield, whether it is in Sword/Shield, its chain
    // (a form's own; -1 leaves it to its species) and where it is met.
    std::map<int, bool> speciesInGames;
    // Copied from the species entries above, so this has to come after they are filled.
    for (const auto& e : x.species) speciesInGames[e.id] = e.sw;
    std::map<std::string, int> pokemonByName;
    for (const auto* list : {&nationalMonsters_, &formMonsters_, &regionalMonsters_, &laterMonsters_})
        for (const Monster& m : *list) pokemonByName.try_emplace(m.name, m.id);
    for (const auto* list : {&nationalMonsters_, &regionalMonsters_, &formMonsters_, &laterMonsters_})
        for (const Monster& m : *list) {
            app::PokemonExtra p;
            p.id = m.id;
            p.h = m.height;
            p.w = m.weight;
            p.ev.assign(m.effort.begin(), m.effort.end());
            // A form without a learnset of its own is of these games when it came with them
            // (a Gigantamax form) and its species is.
            p.sw = !m.learnset.empty();
            // Only numbers from the forms' range up can take this way; forms_ holds just the
            // answers places() fetched.
            if (!p.sw && m.id >= firstForm)
                if (auto f = forms_.find(m.formId); f != forms_.end())
                    p.sw = f->second.versionGroup == "sword-shield" && speciesInGames[m.speciesId];
            const bool isDefault = varietiesOf.count(m.speciesId) && varietiesOf[m.speciesId].defaultVariety == m.id;
            // A default variety goes by its species' chain, which was set above. Another one takes
            // the chain of the pokemon whose name chainFormOf() gives, or its own when no pokemon
            // has that name.
            if (!isDefault) {
                auto like = pokemonByName.find(std::string(chainFormOf(m.name)));
                const int shows = like == pokemonByName.end() ? m.id : like->second;
                if (auto c = chainOfPokemon.find(shows); c != chainOfPokemon.end()) p.ch = c->second;
            }
            if (auto e = encounters_.find(m.id); e != encounters_.end()) p.en = writeEncounters(mergeEncounters(e->second, conditions_));
            x.pokemon.push_back(std::move(p));
        }
    // The page writes methods and conditions as labels: without the sentence's full stop.
    // A method the data gives no English name is named here.
    const auto namesOf = [](const std::map<int, NamedPart>& parts, std::vector<app::NamedId>& out, bool label) {
        static const std::map<std::string, std::string> unnamed = {{"npc-trade", "In-game trade"}};
        for (const auto& [id, part] : parts) {
            std::string name = part.names.englishName;
            // The replacement applies only while the English name is still the source's own name,
            // so a real English name, once the data has one, wins.
            if (auto it = unnamed.find(part.names.name); it != unnamed.end() && name == part.names.name) name = it->second;
            // "Fishing." becomes "Fishing"; a name that is nothing but a full stop is kept, so no
            // label ends up empty.
            if (label && name.size() > 1 && name.back() == '.') name.pop_back();
            out.push_back({id, std::move(name)});
        }
    };
    namesOf(eggGroups_, x.eggGroups, false);
    namesOf(growthRates_, x.growthRates, false);
    namesOf(areas_, x.areas, false);
    namesOf(methods_, x.methods, true);
    namesOf(conditions_, x.conditions, true);
    // The list itself is gone after this function, so its size is kept for the closing line.
    extrasLearnsets_ = x.learnsets.size();

    // One line per entry keeps the file easy to search and to compare between runs.
    engine::json::Writer w;
    w.beginObject();
    const auto list = [&w](const char* key, const auto& items) {
        w.key(key);
        w.beginArray(true);
        for (const auto& item : items) w.write(item);
        w.endArray();
    };
    list("chart", x.chart);
    list("moves", x.moves);
    list("species", x.species);
    list("chains", x.chains);
    list("learnsets", x.learnsets);
    list("abilities", x.abilities);
    list("varieties", x.varieties);
    list("pokemon", x.pokemon);
    list("eggGroups", x.eggGroups);
    list("growthRates", x.growthRates);
    list("areas", x.areas);
    list("methods", x.methods);
    list("conditions", x.conditions);
    w.endObject();
    return w.take();
}

// Puts together the five JSON files and writes them into dir. The texts are complete before the
// first file is opened. The first failed write ends it with an error recorded, which write() then
// prints.
bool Build::writeData(const fs::path& dir) {
    auto toRecord = [](const Monster& m, const std::string& name) {
        app::PokemonData p;
        p.id = m.id;
        p.N = name;
        p.Ab = m.abilities;
        for (int s : m.stats) p.St.push_back({s});
        for (const auto& t : m.types) p.T.push_back({t.name});
        return p;
    };
    engine::json::Writer national;
    national.beginObject();
    national.key("pokemon");
    national.beginObject();
    // A national record takes the name of its species, a form its own. Both stand in one object,
    // with the pokemon number as key.
    for (std::size_t k = 0; k < nationalMonsters_.size(); ++k) {
        national.key(std::to_string(nationalMonsters_[k].id));
        national.write(toRecord(nationalMonsters_[k], nationalSpecies_[k].name));
    }
    for (const auto& m : formMonsters_) {
        national.key(std::to_string(m.id));
        national.write(toRecord(m, m.name));
    }
    national.endObject();
    national.endObject();

    engine::json::Writer details;
    details.beginObject();
    details.key("pokemon-species");
    details.beginArray();
    for (const auto& s : nationalSpecies_) {
        app::PokeSpecieData d;
        for (const auto& f : s.flavors) d.FTE.edit().push_back({englishVersion(versions_, f), f.text});
        d.varieties = s.varieties;
        d.Gen = s.generation;
        d.G = s.genus;
        // Only a warning: the species is still written, with an empty list of texts.
        if (d.flavors().empty()) problem("species " + std::to_string(s.id) + " has no English flavour text");
        details.write(d);
    }
    details.endArray();
    details.endObject();

    app::GalarDex galar;
    for (std::size_t k = 0; k < regionalSpecies_.size(); ++k) {
        const Species& s = regionalSpecies_[k];
        const Monster& m = regionalMonsters_[k];
        app::GalarPokemon g;
        g.id = s.id;
        g.name = s.englishName;
        g.base_stats.assign(m.stats.begin(), m.stats.end());
        auto abilityName = [&](const app::AbilityData& a) {
            auto it = abilities_.find(a.id);
            return it == abilities_.end() ? a.n : it->second.names.englishName;
        };
        // Two passes put the abilities marked isH after the others, whatever order the source gave
        // them in.
        for (const auto& a : m.abilities)
            if (!a.isH) g.abilities.push_back(abilityName(a));
        for (const auto& a : m.abilities)
            if (a.isH) g.abilities.push_back(abilityName(a));
        for (const auto& t : m.types) {
            auto it = types_.find(t.id);
            g.types.push_back(it == types_.end() ? t.name : it->second.englishName);
        }
        if (const Flavor* f = regionalDescription(s)) g.description = f->text;
        galar.pokedex.push_back(std::move(g));
    }

    app::AbEffect effects;
    // Abilities without an English effect are left out, so the number in the closing line can be
    // lower than that of the abilities read.
    for (const auto& [id, a] : abilities_)
        if (a.hasEnglishEffect) effects.abilities.push_back({id, {a.effect, a.shortEffect}});

    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::pair<const char*, std::string> files[] = {
        {"pokemonData.json", national.take()},
        {"DetailsData.json", details.take()},
        {"GalarData.json", engine::json::toText(galar)},
        {"AbData.json", engine::json::toText(effects)},
        {"DexExtras.json", extrasJson()},
    };
    for (const auto& [name, text] : files) {
        if (const engine::Status written = writeFile(dir / name, text); !written.ok()) {
            error(written.message());
            return false;
        }
    }
    abilityEffects_ = effects.abilities.size();
    return true;
}

// Writes the four folders below tmp_ and does not touch --out. Errors are collected over the
// pictures, the sheet and the atlas, so one run reports them together; only a failure in the data
// files ends it early.
bool Build::write() {
    // The 8 beyond the pictures are the two ticks of 4 below: one after the data files, one after
    // the sheet and atlas.
    progress_.begin("writing", spriteNames_.size() + 8);
    std::error_code ec;
    if (!writeData(tmp_ / "Data")) {
        progress_.end();
        return !failed();
    }
    progress_.tick(4);

    fs::create_directories(tmp_ / "Sprites", ec);
    // The names are distinct, so no two threads write the same file, and pictures() has stored
    // bytes for each number used here.
    parallelFor(spriteNames_.size(), [&](std::size_t i) {
        const auto& [name, id] = spriteNames_[i];
        if (const engine::Status written = writeFile(tmp_ / "Sprites" / (name + ".png"), spriteBytes_.at(id));
            !written.ok())
            error(written.message());
        progress_.tick();
    });

    fs::create_directories(tmp_ / "Type", ec);
    if (const engine::Status saved = savePng(sheet_, tmp_ / "Type" / "PokeTypes.png"); !saved.ok())
        error((tmp_ / "Type" / "PokeTypes.png").string() + ": " + saved.message());
    std::vector<SheetEntry> icons;
    for (int t = 0; t < app::typeNameCount; ++t)
        icons.push_back({std::string(app::typeNames[t]), (t % sheetColumns) * iconSize, (t / sheetColumns) * iconSize,
                         iconSize, iconSize});
    if (const engine::Status written = writeFile(tmp_ / "Type" / "PokeTypes.json", sheetJson(icons, true));
        !written.ok())
        error(written.message());

    fs::create_directories(tmp_ / "Atlas", ec);
    const fs::path atlasPicture = tmp_ / "Atlas" / "Cards.png";
    if (const engine::Status saved = savePng(cards_, atlasPicture); !saved.ok())
        error(atlasPicture.string() + ": " + saved.message());
    if (const engine::Status written = writeFile(tmp_ / "Atlas" / "Cards.json", sheetJson(cardRects_, false));
        !written.ok())
        error(written.message());
    progress_.tick(4);
    progress_.end();
    return !failed();
}

// Each of our folders in --out is swapped for its new version in one rename; anything
// else in --out (the music, for one) stays as it is.
bool Build::replaceOutput() {
    std::error_code ec;
    fs::create_directories(opt_.out, ec);
    if (ec) {
        error(opt_.out.string() + ": cannot be made: " + ec.message());
        return !failed();
    }
    for (const char* folder : ourFolders) {
        // The old folder moves into tmp_, so run() removes it together with the temporary folder.
        fs::path target = opt_.out / folder, old = tmp_ / (std::string(folder) + ".old");
        // A folder that is not there yet, as on a first build, is no error: exists() clears ec and
        // the new one is simply moved in.
        if (fs::exists(target, ec)) fs::rename(target, old, ec);
        if (!ec) fs::rename(tmp_ / folder, target, ec);
        if (ec) {
            error(target.string() + ": cannot be replaced: " + ec.message());
            return !failed();
        }
    }
    return true;
}

// Runs the stages in order and returns the exit code: 0 when the output was written or was up to
// date, 1 otherwise. The stages have printed their errors by the time they return false.
int Build::run() {
    const auto started = std::chrono::steady_clock::now();
    // Taken before anything is read, on the clock of file times, because the stamp gets this time
    // at the end.
    const auto startedFile = fs::file_time_type::clock::now();
    if (opt_.stamp && upToDate(opt_)) {
        out_ << "dexbuild: " << opt_.out.string() << " is up to date\n";
        return 0;
    }
    if (isAddress(opt_.source)) {
        // The number of connections stays between 2 and 8: one job still gives 2, and 32 jobs give
        // 8.
        engine::Result<std::unique_ptr<Source>> http = makeHttpSource(opt_.source, opt_.cache, std::clamp(jobs_, 2, 8));
        if (!http.ok()) {
            err_ << "dexbuild: error: " << http.message() << "\n";
            return 1;
        }
        source_ = std::move(http).value();
    } else {
        std::error_code ec;
        if (!fs::is_directory(opt_.source, ec)) {
            err_ << "dexbuild: error: " << opt_.source << ": not a folder\n";
            return 1;
        }
        source_ = makeFolderSource(opt_.source);
    }

    // The order matters, as each stage reads what earlier ones stored; && stops at the first that
    // fails.
    if (!lists() || !species() || !monsters() || !names() || !extras() || !places()) return 1;
    collectSpriteNames();
    if (!pictures()) return 1;

    std::error_code ec;
    fs::path outAbs = fs::absolute(opt_.out, ec).lexically_normal();
    // A path with a slash at its end has an empty last part: "/a/out/" becomes "/a/out", so that
    // the temporary folder lands beside it and not inside.
    if (outAbs.filename().empty()) outAbs = outAbs.parent_path();
    fs::create_directories(outAbs.parent_path(), ec);
    // For an output folder "out" and process 4711 the name is ".out.dexbuild-4711".
    // removeAbandoned() reads the number back from it, so both must agree on the form.
    const std::string tmpPrefix = "." + outAbs.filename().string() + ".dexbuild-";
    removeAbandoned(outAbs.parent_path(), tmpPrefix);
    tmp_ = outAbs.parent_path() / (tmpPrefix + std::to_string(::getpid()));
    // Process numbers are used again, so a folder of this very name may be left from an earlier
    // run; its files must not be mixed with the new ones.
    fs::remove_all(tmp_, ec);
    fs::create_directories(tmp_, ec);
    if (ec) {
        err_ << "dexbuild: error: " << tmp_.string() << ": cannot be made: " << ec.message() << "\n";
        return 1;
    }
    // --out is touched only after everything has been written. The folder removed next also holds
    // the old versions that replaceOutput() moved there.
    const bool ok = write() && replaceOutput();
    fs::remove_all(tmp_, ec);
    if (!ok) return 1;

    // The stamp comes last, so a build that failed leaves no new one. If it cannot be written, the
    // output still stands and the next run merely builds again.
    if (opt_.stamp) {
        fs::create_directories(opt_.stamp->parent_path(), ec);
        if (const engine::Status written = writeFile(*opt_.stamp, stampText(opt_)); written.ok())
            fs::last_write_time(*opt_.stamp, startedFile, ec);  // a source changed while we ran counts as newer
        else
            err_ << "dexbuild: warning: " << written.message() << "\n";
    }

    // Reached only on success; a failed run prints its errors and returns before this.
    for (const auto& p : problems_) err_ << "dexbuild: warning: " << p << "\n";
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char timing[32];
    std::snprintf(timing, sizeof timing, "%.2f s", seconds);
    out_ << "dexbuild: wrote " << opt_.out.string() << " in " << timing << ": pokemonData.json "
         << nationalMonsters_.size() + formMonsters_.size() << " pokemon (" << nationalMonsters_.size() << " national, "
         << formMonsters_.size() << " forms), DetailsData.json " << nationalSpecies_.size()
         << " species, GalarData.json " << regionalSpecies_.size() << " regional, AbData.json " << abilityEffects_
         << " abilities, DexExtras.json " << moves_.size() << " moves, " << chains_.size() << " chains, "
         << extrasLearnsets_ << " learnsets, " << laterMonsters_.size() << " later varieties, "
         << spriteNames_.size() << " pictures, PokeTypes.png " << app::typeNameCount
         << " icons, Cards.png " << cardRects_.size() << " cards, "
         << problems_.size() << (problems_.size() == 1 ? " problem" : " problems") << "\n"
         << std::flush;
    return 0;
}

}  // namespace

int run(const Options& options, std::ostream& out, std::ostream& err, bool terminal) {
    Build build(options, out, err, terminal);
    return build.run();
}

}  // namespace dexbuild
