/*
 * Builds invented dex data, writes it to a temporary resource folder and drives the app through
 * its scenes the way a player would. The data starts as JSON fragments in memory, which a test may
 * alter before they are written as data files and small pictures. The resource root has to be set
 * before the list scene is opened, because opening it loads the data. From then on the helpers
 * feed input at screen positions, run frames so that it takes effect, and read the result from the
 * scene objects or from the one static store.
 */
#include "tests/dex/dex_fixture.h"

#include <fstream>
#include <random>

#include "app/common/fade.h"
#include "app/entry/dex_handler.h"
#include "app/list/card_index.h"
#include "app/scenes/dex_art.h"
#include "engine/core/input.h"
#include "engine/core/picture_check.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"
#include "engine/json/json.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "tests/support/files.h"

namespace app {
// SetUp calls these after the engine is up, so that tests can load the scenes by name.
void registerTitleScene();
void registerDexScene();
void registerLoadingScene();
void registerDexJsonScene();
}  // namespace app

namespace dextest {

using namespace engine;
using testsupport::writeFile;

namespace {

// The position counts: records pick types by index modulo 17, and the entry tests expect electric,
// at 3, to show icon3. Reordering the list changes the generated monsters and breaks those
// expectations.
const char* const kTypes[] = {"bug",   "dark",  "dragon", "electric", "steel",  "fairy",  "fighting", "fire",   "flying",
                              "water", "ghost", "grass",  "ground",   "ice",    "normal", "poison",   "psychic"};

// The result already includes the surrounding quotation marks, so callers add none.
std::string quoted(const std::string& s) { return engine::json::quote(s); }

// A failed encoding is reported to the test but yields an empty string, so writing the remaining
// files goes on.
std::string png(const app::art::Pixels& p) {
    engine::Result<std::string> bytes = engine::pictures::encodePng(p.w, p.h, p.rgba.data());
    EXPECT_TRUE(bytes.ok()) << bytes.message();
    return bytes.ok() ? std::move(bytes).value() : std::string();
}

// Adds commas but no brackets. An empty list gives an empty string, which the callers' brackets
// turn into a valid empty array.
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
    return out;
}

}  // namespace

// Types and stats are wrapped here, so a stat of 50 becomes an object with bs 50. The abilities go
// in unchanged and must already be a JSON array.
std::string FixtureData::record(int id, const std::string& name, const std::vector<std::string>& types,
                                const std::vector<int>& stats, const std::string& abilitiesJson) {
    std::vector<std::string> t, st;
    for (const auto& type : types) t.push_back("{\"n\":" + quoted(type) + "}");
    for (int s : stats) st.push_back("{\"bs\":" + std::to_string(s) + "}");
    return "{\"id\":" + std::to_string(id) + ",\"N\":" + quoted(name) + ",\"Ab\":" + abilitiesJson + ",\"St\":[" +
           joined(st) + "],\"T\":[" + joined(t) + "]}";
}

// Records 1 to 807 are "mon1" to "mon807" of one or two of the first 17 types (no "rock"),
// with a normal and a hidden ability; species 3 has two forms, 10001 and 10002.
FixtureData FixtureData::standard() {
    FixtureData d;
    for (int i = 1; i <= 807; ++i) {
        std::vector<std::string> types{kTypes[i % 17]};
        if (i % 3 == 0) types.push_back(kTypes[(i * 7 + 3) % 17]);
        // Keeps a monster from having the same type twice. Monster 42 is the first case: 42 % 17 =
        // 8 and (42 * 7 + 3) % 17 = 8, so it ends up as flying alone.
        if (types.size() == 2 && types[0] == types[1]) types.pop_back();
        // Name and id differ by one: monster 5 has ability-0 with id 1. The ids run from 1 to 5,
        // and each has an effect text below.
        const std::string abilities = "[{\"n\":\"ability-" + std::to_string(i % 5) + "\",\"id\":" +
                                      std::to_string(i % 5 + 1) + ",\"isH\":false},{\"n\":\"hidden-power\",\"id\":99,\"isH\":true}]";
        d.members[i] = record(i, "mon" + std::to_string(i), types,
                              {40 + i % 60, 41 + i % 70, 42 + i % 50, 43 + i % 80, 44 + i % 40, 45 + i % 90}, abilities);
        // The species itself comes first among its varieties, so stepping through the forms starts
        // from it and returns to it.
        std::string varieties = "[{\"id\":" + std::to_string(i) + ",\"n\":\"mon" + std::to_string(i) + "\"}";
        if (i == 3) varieties += ",{\"id\":10001,\"n\":\"form10001\"},{\"id\":10002,\"n\":\"form10002\"}";
        varieties += "]";
        // The doubled backslashes put JSON escapes into the file. They become a real line feed and
        // form feed when it is parsed; raw control characters are not allowed inside a JSON
        // string.
        d.species.push_back("{\"FTE\":[{\"v\":\"Red\",\"e\":\"First text of " + std::to_string(i) +
                            ".\"},{\"v\":\"Blue\",\"e\":\"Second\\ntext\\ffor " + std::to_string(i) +
                            ".\"},{\"v\":\"Yellow\",\"e\":\"Third text of " + std::to_string(i) +
                            ".\"}],\"varieties\":" + varieties + ",\"Gen\":\"generation-i\",\"G\":\"Group " +
                            std::to_string(i) + "\"}");
    }
    // All forms share the same types, stats and ability, so a test can tell them apart only by
    // name and id. Just the first two are listed by a species.
    for (int j = 10001; j <= 10157; ++j)
        d.members[j] = record(j, "form" + std::to_string(j), {"fire", "dragon"}, {100, 101, 102, 103, 104, 105},
                              "[{\"n\":\"form-ability\",\"id\":7,\"isH\":false}]");
    // The regional records have another shape: plain name lists, capitalised types and one
    // description. The last one covers the edge cases, with an ability named twice, no types and
    // an empty description.
    d.regional = {
        R"({"id":808,"name":"Meltan","base_stats":[46,65,65,55,35,34],"abilities":["Magnet Pull"],"types":["Steel"],"description":"A regional text."})",
        R"({"id":809,"name":"Mr. Rime","base_stats":[80,85,75,110,100,70],"abilities":["Tangled Feet","Screen Cleaner","Ice Body"],"types":["Ice","Psychic"],"description":"Second regional text."})",
        R"({"id":810,"name":"Twice","base_stats":[1,2,3,4,5,6],"abilities":["Same","Other","Same"],"types":[],"description":""})",
    };
    for (int a = 1; a <= 7; ++a)
        d.abilities.push_back("{\"id\":" + std::to_string(a) + ",\"effect_entries\":{\"effect\":\"Long effect " +
                              std::to_string(a) + ".\",\"short_effect\":\"Short effect " + std::to_string(a) + ".\"}}");
    d.abilities.push_back(R"({"id":99,"effect_entries":{"effect":"Hidden long.","short_effect":"Hidden short."}})");
    // Monsters not named here have no picture, form10002 among them.
    d.sprites = {"mon1", "mon3", "form10001"};
    // Extras for the first three: one chain, Galar numbers for 1 and 2, a learnset for 1.
    std::vector<std::string> rows;
    for (int a = 0; a < 18; ++a) {
        std::vector<std::string> row(18, "2");
        // Row and column come from the enum, so the one differing cell stays at ghost against
        // normal if the enum is reordered.
        if (a == static_cast<int>(app::TypeName::ghost)) row[static_cast<int>(app::TypeName::normal)] = "0";
        rows.push_back("[" + joined(row) + "]");
    }
    d.extras = "{\"chart\":[" + joined(rows) +
               "],\"moves\":[{\"id\":33,\"n\":\"Tackle\",\"t\":\"normal\",\"c\":\"physical\",\"p\":40,\"a\":100,\"pp\":35}],"
               "\"species\":[{\"id\":1,\"g\":1,\"ia\":0,\"ct\":0,\"sw\":true,\"ch\":0},"
               "{\"id\":2,\"g\":2,\"ia\":5,\"ct\":0,\"sw\":true,\"ch\":0},{\"id\":3,\"g\":0,\"ia\":0,\"ct\":0,\"sw\":false,\"ch\":0}],"
               "\"chains\":[{\"m\":[{\"s\":1,\"f\":-1,\"m\":\"\"},{\"s\":2,\"f\":0,\"m\":\"Level 16\"},{\"s\":3,\"f\":1,\"m\":\"Level 32\"}]}],"
               "\"learnsets\":[{\"id\":1,\"L\":[1,0],\"M\":[],\"E\":[],\"T\":[0]}],"
               "\"abilities\":[{\"id\":2,\"n\":\"Magnet Pull\"}],\"varieties\":[]}";
    return d;
}

// Generated files come first, raw files then replace those of the same name, and a name in
// missingFiles is left out even if a raw file was given for it. Empty extras produce no DexExtras
// file.
void FixtureData::write(const std::filesystem::path& root) const {
    std::map<std::string, std::string> files;
    std::string national = "{\"pokemon\":{";
    // The flag runs through both loops because ordinary and raw members share one JSON object. If
    // there are no ordinary members, the first raw one must not start with a comma.
    bool first = true;
    for (const auto& [id, json] : members) {
        national += (first ? "\"" : ",\"") + std::to_string(id) + "\":" + json;
        first = false;
    }
    for (const auto& [key, json] : rawMembers) {
        national += (first ? "" : ",") + quoted(key) + ":" + json;
        first = false;
    }
    files["pokemonData"] = national + "}}";
    files["DetailsData"] = "{\"pokemon-species\":[" + joined(species) + "]}";
    files["GalarData"] = "{\"pokedex\":[" + joined(regional) + "]}";
    files["AbData"] = "{\"abilities\":[" + joined(abilities) + "]}";
    if (!extras.empty()) files["DexExtras"] = extras;
    for (const auto& [name, text] : rawFiles) files[name] = text;
    for (const auto& [name, text] : files) {
        bool missing = false;
        for (const auto& m : missingFiles) missing = missing || m == name;
        if (!missing) writeFile(root / "Data" / (name + ".json"), text);
    }
    for (const auto& name : sprites) {
        app::art::Pixels p(4, 4);
        for (auto& px : p.rgba) px = 0x3366CCFF;
        writeFile(root / "Sprites" / (name + ".png"), png(p));
    }
    // An 18-icon sheet whose entries are named by position.
    app::art::Pixels sheet(18 * 4, 4);
    std::string rects;
    // Each icon is a 4 by 4 cell in a single row, so icon3 starts at x = 12.
    for (int k = 0; k < 18; ++k)
        rects += std::string(k ? "," : "") + "{\"name\":\"icon" + std::to_string(k) + "\",\"x\":" +
                 std::to_string(k * 4) + ",\"y\":0,\"w\":4,\"h\":4}";
    writeFile(root / "Type" / "PokeTypes.png", png(sheet));
    writeFile(root / "Type" / "PokeTypes.json", "{\"sprites\":[" + rects + "]}");
}

DexTest::DexTest() : EngineTest(testsupport::quietEngine(true)) {}

void DexTest::SetUp() {
    EngineTest::SetUp();
    app::registerTitleScene();
    app::registerDexScene();
    app::registerLoadingScene();
    app::registerDexJsonScene();
}

// The engine is shut down before its files are deleted. The folder name is set only by useFixture,
// so with the built resources alone it stays empty and they are not touched.
void DexTest::TearDown() {
    EngineTest::TearDown();
    if (!root_.empty()) std::filesystem::remove_all(root_);
}

void DexTest::useFixture(const FixtureData& data) {
    // The process id and a random number keep the folders of tests running at the same time apart.
    static std::mt19937_64 rng{std::random_device{}()};
    root_ = std::filesystem::temp_directory_path() /
            ("dex-fixture-" + std::to_string(::getpid()) + "-" + std::to_string(rng()));
    data.write(root_);
    resources::setRoot(root_);
    // Fixtures use the same resource names, so entries cached from an earlier root could otherwise
    // stand in for the new files.
    resources::clearCache();
}

// Returns false and leaves the root alone when the built data is absent, so the caller can decide
// what to do.
bool DexTest::useBuiltResources() {
    const std::filesystem::path built = GALARDEX_RESOURCES_DIR;
    if (!std::filesystem::exists(built / "Data" / "pokemonData.json")) return false;
    resources::setRoot(built);
    resources::clearCache();
    return true;
}

void DexTest::frame(float dt) { World::frame(dt); }

void DexTest::runSeconds(double seconds, float dt) {
    // The small tolerance keeps rounding in the summed steps from adding a frame. One second in
    // steps of 0.25 runs four frames.
    for (double t = 0; t < seconds - 1e-9; t += dt) World::frame(dt);
}

// Checks before each frame, so a condition that already holds costs none, and once more after the
// last frame. Running out of frames is reported by the return value, not as a test failure.
bool DexTest::runUntil(const std::function<bool()>& cond, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (cond()) return true;
        World::frame(kDt);
    }
    return cond();
}

// The tap is a position, not a call on the object: it lands on whatever takes input at that point,
// so the object has to be in view and uncovered. The frame after it delivers the tap.
void DexTest::tapObject(const Object& o) {
    input::addTap(o.worldRect().center());
    frame();
}

void DexTest::tap(const std::string& name) {
    Object* o = object(name);
    // A failed ASSERT leaves this helper but not the test that called it, which carries on with
    // the next line.
    ASSERT_NE(o, nullptr) << "no active object named " << name;
    tapObject(*o);
}

void DexTest::pressBack() {
    input::pressKey(input::Key::Escape);
    frame();
    // Releasing the key after the frame lets the next call count as a new press.
    input::releaseKey(input::Key::Escape);
}

void DexTest::type(const std::string& text) {
    input::addText(text);
    frame();
}

void DexTest::openDex(bool waitForOverlay) {
    scenes::load("Dex");
    frame();
    if (waitForOverlay) {
        // Without the wait the caller gets control while the loading overlay may still be up.
        ASSERT_TRUE(runUntil([] { return scenes::get("Loading") == nullptr; }));
        // The player's marks are read off the frame: they are in before the test goes on.
        if (app::PokeDataFromJSON::dex && app::PokeDataFromJSON::dex->userStore()) {
            ASSERT_TRUE(app::PokeDataFromJSON::dex->userStore()->settle(10));
        }
        frame();
    }
}

// Starts over with a damaged copy of the standard data, since a list opened in SetUp has already
// loaded the earlier files. Both calls are virtual, so a derived SetUp runs again too.
void DexTest::openSpoiled(const std::function<void(FixtureData&)>& spoil, bool waitForOverlay) {
    TearDown();
    SetUp();
    FixtureData data = FixtureData::standard();
    spoil(data);
    useFixture(data);
    openDex(waitForOverlay);
}

void DexTest::openTitle() {
    scenes::load("Title");
    frame();
    frame();
}

// Tries the current position first, then starts from the top and moves down half a view at a time.
// Returns null once a step no longer changes the offset, which means the end of the list.
Object* DexTest::scrollToCard(const std::string& number) {
    ui::ScrollRect* scroll = store().scroll;
    const Rect view = scroll->viewportObject().worldRect();
    if (!cardShowing(number)) scroll->scrollToTop();
    for (;;) {
        if (Object* card = cardShowing(number)) {
            // Example: in a view from 0 to 400 the band is 100 to 300. A card from 80 to 160
            // starts above it, so the list scrolls by 120 - 200 = -80, which brings the card to
            // the centre.
            const Rect r = card->worldRect();
            // Into the middle of the view, clear of the header over its top.
            if (r.y < view.y + view.h / 4 || r.y + r.h > view.y + view.h * 3 / 4)
                scroll->scrollBy(r.y + r.h / 2 - (view.y + view.h / 2));
            return card;
        }
        const float before = scroll->scrollOffset();
        scroll->scrollBy(view.h / 2);
        if (scroll->scrollOffset() == before) return nullptr;
    }
}

void DexTest::openPage(const std::string& number) {
    Object* card = scrollToCard(number);
    ASSERT_NE(card, nullptr) << "no card shows " << number;
    tapObject(*card);
    // The handler can exist before its fade is set, so each pointer is tested on the way to the
    // alpha. The frame afterwards lets the handler finish opening, including the listener on the
    // form button.
    ASSERT_TRUE(runUntil([] {
        Object* h = findObject("DexHandler");
        auto* handler = h ? h->getComponent<app::DexHandler>() : nullptr;
        return handler && handler->fade && handler->fade->ui && handler->fade->ui->alpha >= 1;
    }));
    frame();
}

void DexTest::closePageWithBack() {
    pressBack();
    ASSERT_TRUE(runUntil([] { return scenes::get("DexJSON") == nullptr; }));
}

// Usable only once the list scene is open, because the static pointer is dereferenced here.
app::PokeDataFromJSON& DexTest::store() {
    EXPECT_NE(app::PokeDataFromJSON::dex, nullptr);
    return *app::PokeDataFromJSON::dex;
}

Object* DexTest::object(const std::string& name) { return findObject(name); }

// For a missing object or label it returns a marker containing the name, so the failing comparison
// says which label was absent.
std::string DexTest::text(const std::string& name) {
    Object* o = findObject(name);
    auto* t = o ? o->getComponent<ui::Text>() : nullptr;
    return t ? t->text : "<no label " + name + ">";
}

// Gives the monsters in the order that Next and Back follow, as narrowed by the search.
std::vector<int> DexTest::listedIds() {
    std::vector<int> ids;
    for (const app::CardIndex* c : store().currentList) ids.push_back(c->id);
    return ids;
}

// Goes by the InUse flag and not by visibility, so hidden cards can be included. Every child of
// the list must carry a CardIndex, as it is read without a check.
std::vector<int> DexTest::inUseIds() {
    std::vector<int> ids;
    for (Object* child : store().DexList->children())
        if (auto* card = child->getComponent<app::CardIndex>(); card->InUse) ids.push_back(card->id);
    return ids;
}

// Hidden cards are skipped because they still hold a number text. Child 1 of a card must be its
// number label; a change to the card's layout has to be followed here.
Object* DexTest::cardShowing(const std::string& number) {
    for (Object* child : store().DexList->children()) {
        if (!child->activeSelf()) continue;
        if (child->child(1)->getComponent<ui::Text>()->text == number) return child;
    }
    return nullptr;
}

}  // namespace dextest
