// The galardex program run headless with scripts, as a user would drive it: title, list
// under the overlay, the entry page, the orders, the type filter and the search.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/json/json.h"

namespace {

namespace fs = std::filesystem;
using engine::json::Document;
using engine::json::Value;

// What one scripted run leaves behind: how it ended, the folder with its dumps and screenshots,
// and what it printed.
struct ProgramRun {
    // Stays -1 for a process that did not exit by itself, such as one ended by a signal; real exit
    // codes run from 0 to 255, so the two cannot be mixed up.
    int exitCode = -1;
    fs::path dir;
    std::string log;
};

// Runs the program on the built resources with a script, in a folder of its own.
ProgramRun runGalardex(const std::string& name, const std::string& script) {
    ProgramRun r;
    // The name keeps the tests of one process apart and the process id keeps test processes
    // running side by side apart.
    r.dir = fs::temp_directory_path() / ("dex-app-" + name + "-" + std::to_string(::getpid()));
    // Process ids come round again, and a dump left by an earlier run could otherwise pass for one
    // of this run.
    fs::remove_all(r.dir);
    fs::create_directories(r.dir);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before the program is started.
    std::ofstream(r.dir / "script.txt") << script;
    // The cd comes first so that the data folder, the script, its dumps and run.log, all given as
    // relative paths, land in the run's own folder. The dummy drivers let SDL start without a
    // display or a sound device.
    const std::string cmd = "cd '" + r.dir.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" +
                            std::string(GALARDEX_BINARY_DIR) + "/galardex' --headless --fps 30 --data-dir data --resources '" +
                            std::string(GALARDEX_RESOURCES_DIR) + "' --script script.txt > run.log 2>&1";
    // std::system gives a wait status, not an exit code, so it has to be taken apart with the
    // macros below.
    const int status = std::system(cmd.c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(r.dir / "run.log");
    std::stringstream ss;
    ss << in.rdbuf();
    r.log = ss.str();
    return r;
}

// One tree dump, read back.
class Dump {
public:
    // A file the script never wrote reads as empty text, which is not valid JSON, so the tests
    // assert ok() before they look at any value.
    explicit Dump(const fs::path& file) {
        std::ifstream in(file);
        std::stringstream ss;
        ss << in.rdbuf();
        text_ = ss.str();
        ok_ = engine::json::parse(text_, doc_).ok();
    }
    bool ok() const { return ok_; }
    Value root() const { return doc_.root(); }
    // Keeps the order of the dump; the tests compare the whole vector, so an extra scene or a
    // changed order fails as well.
    std::vector<std::string> scenes() const {
        std::vector<std::string> out;
        for (Value s : root()["scenes"].items()) out.emplace_back(s.asString());
        return out;
    }
    // The first active object of that name.
    Value object(const std::string& name) const {
        // Inactive objects of the same name are passed over, so an invalid result means either
        // that there is none or that it is switched off. The tests use this to check that
        // something has closed.
        for (Value o : root()["objects"].items())
            if (o["name"].asString() == name && o["activeInHierarchy"].asBool()) return o;
        return {};
    }
    static Value component(const Value& object, const std::string& type) {
        for (Value c : object["components"].items())
            if (c["type"].asString() == type) return c;
        return {};
    }
    std::string text(const std::string& name) const {
        return std::string(component(object(name), "Text")["text"].asString("<none>"));
    }
    // Goes through object(), so the store is found only while its object is active.
    Value store() const { return component(object("PokeDataFromJSON"), "PokeDataFromJSON"); }
    std::vector<int> currentList() const {
        std::vector<int> ids;
        for (Value v : store()["currentList"].items()) ids.push_back(v.asInt());
        return ids;
    }
    // The cards of the list container, in order: id, name and whether the list uses them.
    struct Card {
        int id;
        std::string name;
        // A card left out by the filter or the search stays in the container with this set to
        // false.
        bool inUse;
    };
    // Selects by path rather than by name, then drops objects under the container that have no
    // CardIndex component. Cards out of use are returned too, so callers check inUse themselves.
    std::vector<Card> listCards() const {
        std::vector<Card> out;
        for (Value o : root()["objects"].items()) {
            const std::string_view path = o["path"].asString();
            if (path.find("/DexList/") == std::string_view::npos) continue;
            Value c = component(o, "CardIndex");
            if (c.valid()) out.push_back({c["id"].asInt(), std::string(c["name"].asString()), c["InUse"].asBool()});
        }
        return out;
    }
    // A log entry may be a plain string or an object with a text; either way the whole line must
    // match, not a part of it.
    bool logHas(const std::string& line) const {
        for (Value l : root()["log"].items()) {
            if (l.isString() && l.asString() == line) return true;
            if (l.isObject() && l["text"].asString() == line) return true;
        }
        return false;
    }

private:
    std::string text_;
    Document doc_;
    bool ok_ = false;
};

// One data file stands for the whole set; without it the tests are skipped instead of failing.
bool builtResources() { return fs::exists(fs::path(GALARDEX_RESOURCES_DIR) / "Data" / "pokemonData.json"); }

TEST(GalardexProgram, TitleToTheListUnderTheOverlayAndTheBackKey) {
    if (!builtResources()) GTEST_SKIP() << "the dex resources are not built";
    // The first back key comes 3.3 seconds after the tap, while the overlay is still up, and the
    // second after a further 3.5, when the list is open. The second one should end the program, so
    // the screenshot after it must never be written.
    const ProgramRun r = runGalardex("start", R"(frames 3
dump title.json
tap name:StartApp
wait 3.3
dump overlay.json
key back
wait 3.5
dump list.json
key back
wait 5
screenshot never.png
)");
    ASSERT_EQ(r.exitCode, 0) << r.log;
    EXPECT_FALSE(fs::exists(r.dir / "never.png")) << "the back key on the list quits";

    Dump title(r.dir / "title.json");
    ASSERT_TRUE(title.ok());
    EXPECT_EQ(title.scenes(), std::vector<std::string>{"Title"});
    const Value manager = Dump::component(title.object("PokeManager"), "PokeManager");
    ASSERT_TRUE(manager.valid());
    if (fs::exists(fs::path(GALARDEX_RESOURCES_DIR) / "Music")) {
        EXPECT_TRUE(manager["musicPlaying"].asBool());
    }

    Dump overlay(r.dir / "overlay.json");
    ASSERT_TRUE(overlay.ok());
    EXPECT_EQ(overlay.scenes(), (std::vector<std::string>{"Dex", "Loading"}));
    // Three characters ending in a percent sign mean two digits, as in "57%"; "100%" would have
    // four. The size is asserted first because back() needs a non-empty string, and stoi stops at
    // the sign.
    const std::string count = overlay.text("loadNumber");
    ASSERT_EQ(count.size(), 3u) << count;
    EXPECT_EQ(count.back(), '%');
    EXPECT_LT(std::stoi(count), 100);
    EXPECT_EQ(overlay.currentList().size(), 898u);  // the list is complete under the overlay

    Dump list(r.dir / "list.json");
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(list.scenes(), std::vector<std::string>{"Dex"});  // the back key under the overlay did nothing
    const auto ids = list.currentList();
    // Asserted, not just expected, because the loop below indexes up to 897.
    ASSERT_EQ(ids.size(), 898u);
    for (int k = 0; k < 898; ++k) ASSERT_EQ(ids[k], k + 1);
    const auto cards = list.listCards();
    ASSERT_EQ(cards.size(), 898u);
    // The asserts in these loops stop at the first wrong entry instead of reporting up to 898
    // failures.
    for (int k = 0; k < 898; ++k) ASSERT_TRUE(cards[k].id == k + 1 && cards[k].inUse);
    EXPECT_EQ(list.store()["pokemon"].asInt(), 898);
    EXPECT_EQ(list.store()["formPokemon"].asInt(), 157);
    EXPECT_TRUE(list.store()["fullyLoaded"].asBool());
    EXPECT_TRUE(list.logHas("Started"));
    EXPECT_TRUE(list.logHas("964"));
    // Reached only if no assertion has returned early, so a run that fails one keeps its folder.
    fs::remove_all(r.dir);
}

TEST(GalardexProgram, PageOrdersFilterAndSearch) {
    if (!builtResources()) GTEST_SKIP() << "the dex resources are not built";
    // One session in which each step builds on the last: the Z to A order stays chosen through the
    // filter and the search, while the filter is set back to all types before "char" is typed, so
    // the search covers the full list.
    const ProgramRun r = runGalardex("page", R"(frames 3
tap name:StartApp
wait 6.5
tap text:charizard
wait 1
dump page.json
tap name:Max
frames 2
dump max.json
tap name:Next
frames 2
dump next.json
key back
wait 1
dump back.json
tap name:SortButton
frames 2
tap text:Z to A
wait 1.5
dump ztoa.json
tap name:filterDrop
frames 2
tap text:fire
wait 1.5
screenshot fire.png
dump fire.json
tap name:filterDrop
frames 2
tap text:All types
wait 1.5
dump all.json
tap name:SearchButton
type char
frames 2
screenshot search.png
dump search.json
tap text:charmeleon
wait 1
tap name:Next
frames 2
dump search-next.json
tap name:BackToList
wait 1
dump search-back.json
)");
    ASSERT_EQ(r.exitCode, 0) << r.log;

    Dump page(r.dir / "page.json");
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(page.scenes(), (std::vector<std::string>{"Dex", "DexJSON"}));
    EXPECT_EQ(page.text("Number"), "006");
    EXPECT_EQ(page.text("Name"), "charizard");
    EXPECT_EQ(page.text("Group"), "Flame Pokémon");
    EXPECT_FALSE(page.text("FlavorText").empty());
    EXPECT_EQ(Dump::component(page.object("sprite"), "Image")["sprite"].asString(), "Sprites/charizard");
    EXPECT_EQ(Dump::component(page.object("TypeIcon0"), "Image")["sprite"].asString(), "fire");
    EXPECT_EQ(Dump::component(page.object("TypeIcon1"), "Image")["sprite"].asString(), "flying");
    EXPECT_EQ(Dump::component(page.object("DexPage"), "CanvasGroup")["alpha"].asDouble(), 1.0);

    Dump max(r.dir / "max.json");
    ASSERT_TRUE(max.ok());
    // By the games' formula with the highest individual and effort values: 2 * 78 + 31 + 63 = 250,
    // plus 100 for the level and 10, gives 360.
    EXPECT_EQ(max.text("Value"), "360");  // hit points 78 at level 100

    Dump next(r.dir / "next.json");
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(next.text("Number"), "007");
    EXPECT_EQ(next.text("Name"), "squirtle");
    // This is the plain base value; had the Max view carried over to the next page, the same
    // formula would give 2 * 44 + 31 + 63 + 110 = 292.
    EXPECT_EQ(next.text("Value"), "44");  // the base view again

    Dump back(r.dir / "back.json");
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.scenes(), std::vector<std::string>{"Dex"});
    EXPECT_FALSE(back.object("ClickMask").valid());
    EXPECT_EQ(back.currentList().size(), 898u);

    // Names of the cards in use, in container order, which is the list as the user sees it.
    auto names = [](const Dump& d) {
        std::vector<std::string> out;
        for (const auto& c : d.listCards())
            if (c.inUse) out.push_back(c.name);
        return out;
    };
    Dump ztoa(r.dir / "ztoa.json");
    ASSERT_TRUE(ztoa.ok());
    const auto ordered = names(ztoa);
    // Also guards front() and back() below, which need a non-empty vector.
    ASSERT_EQ(ordered.size(), 898u);
    EXPECT_EQ(ordered.front().substr(0, 2), "zy");
    EXPECT_EQ(ordered.back().substr(0, 1), "a");
    EXPECT_FALSE(ztoa.object("sortbox").valid());

    Dump fire(r.dir / "fire.json");
    ASSERT_TRUE(fire.ok());
    const auto fireIds = fire.currentList();
    // A range instead of an exact count: enough to tell a filtered list from an empty or a full
    // one.
    EXPECT_GT(fireIds.size(), 60u);
    EXPECT_LT(fireIds.size(), 120u);
    auto fireNames = names(fire);
    EXPECT_NE(std::find(fireNames.begin(), fireNames.end(), "charizard"), fireNames.end());
    EXPECT_NE(std::find(fireNames.begin(), fireNames.end(), "scorbunny"), fireNames.end());  // regional
    EXPECT_EQ(std::find(fireNames.begin(), fireNames.end(), "squirtle"), fireNames.end());
    // In the chosen order: the names run from Z to A.
    for (std::size_t k = 1; k < fireNames.size(); ++k) EXPECT_GE(fireNames[k - 1][0], fireNames[k][0]);

    Dump all(r.dir / "all.json");
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(all.currentList().size(), 898u);

    Dump search(r.dir / "search.json");
    ASSERT_TRUE(search.ok());
    std::vector<int> matching;
    for (const auto& c : search.listCards()) {
        const bool has = c.name.find("char") != std::string::npos;
        // Checked for every card in both directions: a match must be in use and a card without
        // "char" must not be. The text may stand anywhere in the name, as in chimchar.
        EXPECT_EQ(c.inUse, has) << c.name;
        if (has) matching.push_back(c.id);
    }
    // Compares order as well as content, since matching was gathered in card order.
    EXPECT_EQ(search.currentList(), matching);
    EXPECT_EQ(matching.size(), 5u);  // charmeleon, charmander, charjabug, charizard, chimchar

    Dump searchNext(r.dir / "search-next.json");
    ASSERT_TRUE(searchNext.ok());
    // Next follows the searched list in its Z to A order: after charmeleon comes charmander. By
    // number it would have been charizard.
    EXPECT_EQ(searchNext.text("Name"), "charmander");
    Dump searchBack(r.dir / "search-back.json");
    ASSERT_TRUE(searchBack.ok());
    // Returning from the page keeps both the result of the search and the typed text.
    EXPECT_EQ(searchBack.currentList(), matching);
    EXPECT_EQ(std::string(Dump::component(searchBack.object("search"), "InputField")["text"].asString()), "char");
    // The folder keeps the screenshots of the filtered and the searched list for a look.
}

}  // namespace

namespace {

// The player's data from the command line: an import merges or replaces and says what it
// changed; an export writes it back; a refused file changes nothing and names its key.
struct Command {
    int exitCode = -1;
    std::string log;
};

// Unlike runGalardex, this works in the caller's folder and does not empty it, so the data one
// command stores is there for the next. The arguments go to the shell unquoted and are split at
// spaces; command.log is overwritten by each call.
Command galardexCommand(const fs::path& dir, const std::string& args) {
    const std::string cmd = "cd '" + dir.string() + "' && '" + std::string(GALARDEX_BINARY_DIR) +
                            "/galardex' --data-dir data --resources '" + std::string(GALARDEX_RESOURCES_DIR) + "' " +
                            args + " > command.log 2>&1";
    const int status = std::system(cmd.c_str());
    Command c;
    c.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(dir / "command.log");
    std::stringstream ss;
    ss << in.rdbuf();
    c.log = ss.str();
    return c;
}

// A missing file reads as empty text, which then fails the comparison in the test.
std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(GalardexProgram, ImportAndExportThePlayersDataWithoutAWindow) {
    if (!builtResources()) GTEST_SKIP() << "the dex resources are not built";
    const fs::path dir = fs::temp_directory_path() / ("dex-app-data-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "mine.json")
        << R"({"format":"galardex","version":1,"collections":[)"
        << R"({"id":1,"name":"My dex","marks":[{"id":25,"caught":true,"note":"Viridian"},{"id":10161,"shiny":true,"caught":true}]},)"
        << R"({"id":9,"name":"Tundra","marks":[{"id":890,"favourite":true}]}]})";
    // The file has two collections but only one counts as added: "My dex" merges into the one
    // already there, and Tundra is new. The three marks are 25, 10161 and 890.
    Command in = galardexCommand(dir, "--import mine.json");
    ASSERT_EQ(in.exitCode, 0) << in.log;
    EXPECT_NE(in.log.find("1 collection added, 3 marks added"), std::string::npos) << in.log;

    Command out = galardexCommand(dir, "--export out.csv");
    ASSERT_EQ(out.exitCode, 0) << out.log;
    // The columns have no place for the note or the favourite flag, and Tundra, whose one mark is
    // a favourite not caught, gives no row.
    EXPECT_EQ(readAll(dir / "out.csv"),
              "collection,number,name,caught,shiny\n"
              "My dex,25,pikachu,1,0\n"
              "My dex,10161,meowth-galar,1,1\n");

    // Naming a monster no record has: refused with its key, nothing changed.
    std::ofstream(dir / "bad.json") << R"({"format":"galardex","version":1,"collections":[)"
                                    << R"({"id":1,"name":"My dex","marks":[{"id":25},{"id":4242}]}]})";
    // Asking for a replacement makes the refusal a strict check: the first mark, 25, is valid, so
    // a file taken in part would have wiped the note and Tundra. Indexes in the key count from
    // zero, so marks[1] is the second mark.
    Command bad = galardexCommand(dir, "--import bad.json --replace");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.log.find("collections[0].marks[1].id: no monster or form has the number 4242"), std::string::npos)
        << bad.log;
    // Exported as JSON this time, because the CSV above shows neither the note nor Tundra.
    ASSERT_EQ(galardexCommand(dir, "--export again.json").exitCode, 0);
    const std::string again = readAll(dir / "again.json");
    EXPECT_NE(again.find(R"("note":"Viridian")"), std::string::npos) << again;
    EXPECT_NE(again.find(R"("name":"Tundra")"), std::string::npos) << again;

    // Replacing: the data becomes the file's.
    std::ofstream(dir / "only.csv") << "collection,number,name,caught,shiny\nShield,1,bulbasaur,1,0\n";
    // Shield and its mark are added; My dex and Tundra go, and with them the three marks of the
    // first import, which also shows that the refused file left them in place.
    Command replace = galardexCommand(dir, "--import only.csv --replace");
    ASSERT_EQ(replace.exitCode, 0) << replace.log;
    EXPECT_NE(replace.log.find("1 collection added, 2 collections removed, 1 mark added, 3 marks removed"),
              std::string::npos) << replace.log;
    ASSERT_EQ(galardexCommand(dir, "--export last.csv").exitCode, 0);
    // The export must give back the imported text exactly, header and line ends included.
    EXPECT_EQ(readAll(dir / "last.csv"), "collection,number,name,caught,shiny\nShield,1,bulbasaur,1,0\n");
    fs::remove_all(dir);
}

}  // namespace
