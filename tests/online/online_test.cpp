/*
 * Runs the monster page end to end and checks what it draws, requests and logs. The fixture writes
 * a small icon sheet, serves the data tree from a mirror on loopback, points the API base at it
 * and only then loads the scene, so that the page's first request already goes there. Tests
 * advance the page by running frames until a condition holds, because answers arrive in real time,
 * and then read texts, bars, sprites and the mirror's request log. Two plain tests check the
 * formulas without a scene, and a parameterized one repeats the same walk under different network
 * faults.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "app/online/poke_api.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/settings.h"
#include "engine/core/world.h"
#include "engine/json/json.h"
#include "engine/net/http.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "tests/support/engine_test.h"
#include "tools/pokeapi-mirror/mirror.h"

namespace app {
// The scene is loaded by its name, "Online", so SetUp calls this before a test opens the page.
void registerOnlineScene();
}

namespace fs = std::filesystem;
using namespace engine;
using app::PokeApi;

namespace {

// The position in this list is the icon's place in the sheet: "electric" is at index 3, so its
// icon starts at x = 12. The sheet writer and typeIcon both rely on this order.
constexpr const char* kTypes[18] = {"bug",   "dark",  "dragon", "electric", "steel",  "fairy",
                                    "fighting", "fire", "flying", "water", "ghost", "grass",
                                    "ground", "ice",   "normal", "poison", "psychic", "rock"};

// A resources folder holding only the type-icon sheet: 18 icons of 4 x 4 pixels in a row.
class TypeSheet {
public:
    // Writes the image and its description. All icons share one colour, so tests tell them apart
    // by sprite and not by pixels. The process id in the folder name keeps test processes running
    // at the same time out of each other's files.
    TypeSheet() {
        dir = fs::temp_directory_path() / ("online_test_" + std::to_string(getpid()));
        fs::create_directories(dir / "Type");
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 72, 4, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 90, 120, 200, 255));
        IMG_SavePNG(s, (dir / "Type/PokeTypes.png").c_str());
        SDL_FreeSurface(s);
        std::string sheet = "{\"sprites\": [";
        // Entries after the first get a leading comma, which keeps the list valid JSON without a
        // trailing one.
        for (int i = 0; i < 18; ++i)
            sheet += (i ? "," : "") + std::string("{\"name\": \"") + kTypes[i] + "\", \"x\": " +
                     std::to_string(i * 4) + ", \"y\": 0, \"w\": 4, \"h\": 4}";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before anything loads the sheet.
        std::ofstream(dir / "Type/PokeTypes.json") << sheet << "]}";
    }
    ~TypeSheet() {
        // The overload with an error code does not report a failed removal by throwing, which
        // inside a destructor would end the program.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

// The English flavour text at position 7 of a species in the data tree, as the page shows it.
std::string descriptionInTree(int id) {
    std::ifstream in(fs::path(GALARDEX_DEX_SOURCE) / "api/v2/pokemon-species" / std::to_string(id) / "index.json");
    std::string text{std::istreambuf_iterator<char>(in), {}};
    app::Info info;
    EXPECT_TRUE(json::fromText(text, info).ok());
    // The expected text is picked by the app's own descriptionOf, so comparing with it tests
    // fetching and display. The rule for picking is tested separately with made-up entries.
    std::string d = PokeApi::descriptionOf(info);
    // The page shows the text with spaces where the data has line breaks.
    std::replace(d.begin(), d.end(), '\n', ' ');
    return d;
}

// Shared setup and helpers for the page tests. A test calls open for a served tree or openAt for
// some other address; both set api, which the other helpers read, so one of them has to come
// first.
class OnlineTest : public testsupport::EngineTest {
protected:
    OnlineTest() : EngineTest(testsupport::quietEngine(true)) {}
    void SetUp() override {
        EngineTest::SetUp();
        // Skipping returns from SetUp at once and the test body does not run, but TearDown still
        // does, so it must cope with a fixture that was never opened.
        if (!fs::is_directory(GALARDEX_DEX_SOURCE)) GTEST_SKIP() << "the data source is not a folder";
        net::install();
        resources::setRoot(sheet.dir);
        app::registerOnlineScene();
    }
    void TearDown() override {
        EngineTest::TearDown();
        // Requests still under way are cancelled before the server they talk to is stopped.
        net::cancelAll();
        // mirror is null in tests that only used openAt. Stopping it here matters also because
        // mirrorLog and its mutex are declared after mirror and so are destroyed before it, while
        // the log sink writes to both.
        if (mirror) mirror->stop();
        // The base is a global setting; without this the next test would inherit the port of a
        // stopped server.
        settings::setApiBase("https://pokeapi.co/");
    }

    // Serves the real data tree on loopback and opens the page against it.
    void open(mirror::Options options = {}) {
        options.root = GALARDEX_DEX_SOURCE;
        mirror = std::make_unique<mirror::Server>(options);
        // Installed before the server starts, so the log is complete from the first request. The
        // lock is shared with mirrorLines, which reads the log from the test's side.
        mirror->setLogSink([this](const std::string& line) {
            std::lock_guard lock(mirrorLogMutex);
            mirrorLog.push_back(line);
        });
        const engine::Status started = mirror->start();
        ASSERT_TRUE(started.ok()) << started.message();
        openAt(mirror->base() + "/");
    }
    void openAt(const std::string& base) {
        settings::setApiBase(base);
        scenes::load("Online");
        // Read again after each load, because the page object belongs to the scene that was just
        // loaded.
        api = PokeApi::api;
        ASSERT_NE(api, nullptr);
    }

    // Runs frames of the fixed frame time until the condition holds; the network answers in
    // real time, so frames are spaced a little. The bound only stops a broken build.
    int runUntil(const std::function<bool()>& done) {
        int frames = 0;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < until) {
            World::frame(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            ++frames;
        }
        // The condition is evaluated once more after the loop, so it must stay true once reached
        // and must not mind an extra call. On a timeout this records a failure and the test goes
        // on.
        EXPECT_TRUE(done());
        return frames;
    }
    // Waits for the load that is running (or about to start) to end.
    void settle() {
        // A load that was only just requested may not show in loading() yet. Without this frame
        // the wait could end before the load begins.
        World::frame(1.0f / 60);
        runUntil([this] { return !api->loading(); });
    }
    void runFrames(int n) {
        for (int i = 0; i < n; ++i) World::frame(1.0f / 60);
    }

    Object* object(const std::string& name) {
        Object* o = findObject(name);
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
    std::string text(const std::string& name) { return object(name)->getComponent<ui::Text>()->text; }
    std::string label(Object* o) { return o->child(0)->getComponent<ui::Text>()->text; }
    // Goes through the event system at the object's centre rather than calling the handler, so a
    // button that is not interactable ignores it just as it would a real tap.
    void tap(const std::string& name) { ui::events::deliverTap(object(name)->worldRect().center()); }
    bool movable() {
        return std::all_of(api->moveButtons.begin(), api->moveButtons.end(),
                           [](ui::Button* b) { return b->interactable; });
    }
    std::vector<std::string> barLabels() {
        std::vector<std::string> out;
        for (auto* bar : api->statsBars) out.push_back(label(&bar->object()));
        return out;
    }
    // Matches part of a line and returns copies, so the lock is not held while a test compares
    // them. A pattern that ends with the status, such as "pokemon-species/25 200", cannot match a
    // longer id like 251.
    std::vector<std::string> mirrorLines(const std::string& containing) {
        std::lock_guard lock(mirrorLogMutex);
        std::vector<std::string> out;
        for (const auto& l : mirrorLog)
            if (l.find(containing) != std::string::npos) out.push_back(l);
        return out;
    }
    // Gives null for a name not in the list. Tests compare the result with the page's sprite by
    // pointer, which relies on loadSheet handing out the same sprites on each call.
    SpritePtr typeIcon(const std::string& name) {
        const auto& icons = resources::loadSheet("Type/PokeTypes");
        for (int i = 0; i < 18; ++i)
            if (name == kTypes[i]) return icons.at(i);
        return nullptr;
    }

    TypeSheet sheet;
    std::unique_ptr<mirror::Server> mirror;
    std::mutex mirrorLogMutex;
    std::vector<std::string> mirrorLog;
    PokeApi* api = nullptr;
};

TEST_F(OnlineTest, FirstMonsterIsDrawnWithoutATap) {
    open();
    runUntil([this] { return api->pokemon.size() == 807 && api->pokemon[0].Loaded; });
    // The whole list comes from a single request.
    EXPECT_EQ(mirrorLines("GET /api/v2/pokemon/?limit=807 200").size(), 1u);

    EXPECT_EQ(text("pokeNumber"), "001");
    EXPECT_EQ(text("pokeName"), "bulbasaur");
    EXPECT_EQ(text("PokeDescription"), descriptionInTree(1));
    EXPECT_FALSE(text("PokeDescription").empty());

    ASSERT_EQ(api->typeImages.size(), 2u);
    EXPECT_TRUE(api->typeImages[0]->object().activeSelf());
    EXPECT_EQ(api->typeImages[0]->sprite, typeIcon("grass"));
    EXPECT_TRUE(api->typeImages[1]->object().activeSelf());
    EXPECT_EQ(api->typeImages[1]->sprite, typeIcon("poison"));

    EXPECT_EQ(barLabels(), (std::vector<std::string>{"45", "49", "49", "65", "65", "45"}));
    // A full bar stands for 200: 45 / 200 = 0.225 and 49 / 200 = 0.245.
    EXPECT_FLOAT_EQ(api->statsBars[0]->fillAmount, 0.225f);
    EXPECT_FLOAT_EQ(api->statsBars[1]->fillAmount, 0.245f);

    Object* panel = object("abilityPanel");
    EXPECT_TRUE(panel->child(0)->activeSelf());
    EXPECT_EQ(label(panel->child(0)), "overgrow");
    // The two abilities are told apart by colour: black on white for the first, white on gray for
    // the second. The third place is hidden because there are only two.
    EXPECT_EQ(panel->child(0)->getComponent<ui::Image>()->color, Color::white());
    EXPECT_EQ(panel->child(0)->child(0)->getComponent<ui::Text>()->color, Color::black());
    EXPECT_TRUE(panel->child(1)->activeSelf());
    EXPECT_EQ(label(panel->child(1)), "chlorophyll");
    EXPECT_EQ(panel->child(1)->getComponent<ui::Image>()->color, Color::gray());
    EXPECT_EQ(panel->child(1)->child(0)->getComponent<ui::Text>()->color, Color::white());
    EXPECT_FALSE(panel->child(2)->activeSelf());

    auto* picture = api->pokeSprite;
    ASSERT_NE(picture->sprite, nullptr);
    EXPECT_TRUE(picture->object().activeSelf());
    EXPECT_EQ(picture->sprite->w, 68);
    EXPECT_EQ(picture->sprite->h, 56);
    EXPECT_EQ(picture->sprite->pixelsPerUnit, 96);
    EXPECT_TRUE(picture->sprite->pixelArt);

    EXPECT_TRUE(movable());
    EXPECT_FALSE(api->loadingSpinner->activeSelf());
    // These two log lines are the page's signs of a failed request and a failed picture, the same
    // ones the fault cases look for, so a clean run must contain neither.
    EXPECT_FALSE(log::contains("Deu ruim!"));
    EXPECT_FALSE(log::contains("Deu ruim na imagem"));
}

// The views change the labels only; the bars go on showing the base value, so they are compared
// with the same fractions after each tap.
TEST_F(OnlineTest, StatViewsUseLevelFiftyMinimumAndKeepBarsAtBase) {
    open();
    runUntil([this] { return !api->pokemon.empty() && api->pokemon[0].Loaded; });
    tap("MinButton");
    EXPECT_EQ(barLabels()[0], "105");
    EXPECT_EQ(barLabels()[1], "48");
    EXPECT_FLOAT_EQ(api->statsBars[0]->fillAmount, 0.225f);
    EXPECT_FLOAT_EQ(api->statsBars[1]->fillAmount, 0.245f);
    tap("MaxButton");
    EXPECT_EQ(barLabels()[0], "294");
    EXPECT_EQ(barLabels()[1], "216");
    EXPECT_FLOAT_EQ(api->statsBars[0]->fillAmount, 0.225f);
    EXPECT_FLOAT_EQ(api->statsBars[1]->fillAmount, 0.245f);
    tap("BaseButton");
    EXPECT_EQ(barLabels(), (std::vector<std::string>{"45", "49", "49", "65", "65", "45"}));
}

// The expected values follow the usual stat formula. For base 45 as hp, the minimum is 45 + 50 +
// 10 = 105 and the maximum 90 + 31 + 252 / 4 + 100 + 10 = 294. For base 49 otherwise, they are (49
// + 5) * 0.9 = 48.6, floored to 48, and (98 + 31 + 63 + 5) * 1.1 = 216.7, floored to 216.
TEST(OnlineFormulas, StatsFormulaAndNumberLabel) {
    struct StatCase {
        float base;
        bool hp;
        float min, max;  // level 50 with nature 0.9; level 100 with iv 31, ev 252, nature 1.1
    };
    // Base 255 without hp sits on an edge: 260 * 0.9f is slightly below 234 and becomes 234 only
    // when rounded to float. Doing that product in double would floor to 233.
    for (auto c : std::vector<StatCase>{{45, true, 105, 294}, {49, false, 48, 216}, {1, true, 61, 206},
                                        {1, false, 5, 111}, {100, true, 160, 404}, {100, false, 94, 328},
                                        {255, true, 315, 714}, {255, false, 234, 669}}) {
        SCOPED_TRACE(testing::Message() << c.base << (c.hp ? " hp" : ""));
        EXPECT_EQ(std::floor(PokeApi::StatsFormula(c.base, 50, 0, 0, 0.9f, c.hp)), c.min);
        EXPECT_EQ(std::floor(PokeApi::StatsFormula(c.base, 100, 31, 252, 1.1f, c.hp)), c.max);
    }
    // Flooring is left to the caller, so a label must round the result down itself.
    EXPECT_FLOAT_EQ(PokeApi::StatsFormula(49, 50, 0, 0, 0.9f, false), 48.6f) << "returned unrounded";

    // Numbers are padded with zeros to three digits, and longer ones are shown whole.
    for (auto [id, shown] : std::vector<std::pair<int, std::string>>{
             {0, "000"}, {1, "001"}, {9, "009"}, {10, "010"}, {99, "099"}, {100, "100"}, {807, "807"}, {10001, "10001"}})
        EXPECT_EQ(PokeApi::ShowPokeNumber(id), shown);
}

// Covers the order of choice: the entry at index 7 if there is one, in any language, then the
// first English entry, then an empty string. With three entries there is no index 7, so "hello"
// wins over the later "hi".
TEST(OnlineFormulas, DescriptionFallsBackToTheFirstEnglishText) {
    auto info = [](std::vector<std::pair<std::string, std::string>> entries) {
        app::Info i;
        for (auto& [text, lang] : entries) i.flavor_text_entries.push_back({text, {lang}});
        return i;
    };
    std::vector<std::pair<std::string, std::string>> eight;
    for (int k = 0; k < 8; ++k) eight.push_back({"text" + std::to_string(k), k == 7 ? "ja" : "en"});
    EXPECT_EQ(PokeApi::descriptionOf(info(eight)), "text7") << "the eighth entry, whatever its language";
    EXPECT_EQ(PokeApi::descriptionOf(info({{"hallo", "de"}, {"hello", "en"}, {"hi", "en"}})), "hello");
    EXPECT_EQ(PokeApi::descriptionOf(info({{"hallo", "de"}})), "");
    EXPECT_EQ(PokeApi::descriptionOf(info({})), "");
}

TEST_F(OnlineTest, NextAndBackWalkTheListWithWrapAround) {
    open();
    runUntil([this] { return !api->pokemon.empty() && api->pokemon[0].Loaded; });

    // Going back from index 0 wraps to 806, the last of 807. No frame runs before the checks that
    // follow, so the buttons must be switched off within the tap itself.
    tap("BackPokemon");
    EXPECT_FALSE(movable()) << "move buttons are off while a monster loads";
    EXPECT_TRUE(api->loadingSpinner->activeSelf());
    tap("NextPokemon");  // ignored: the button is not interactable
    EXPECT_EQ(api->currentPoke, 806);
    settle();
    EXPECT_EQ(text("pokeNumber"), "807");
    EXPECT_EQ(text("pokeName"), "zeraora");
    EXPECT_EQ(api->typeImages[0]->sprite, typeIcon("electric"));
    EXPECT_FALSE(api->typeImages[1]->object().activeSelf()) << "one type: the second place is hidden";
    EXPECT_TRUE(movable());

    tap("NextPokemon");
    settle();
    EXPECT_EQ(api->currentPoke, 0);
    EXPECT_EQ(text("pokeName"), "bulbasaur");
    tap("NextPokemon");
    settle();
    EXPECT_EQ(api->currentPoke, 1);
    EXPECT_EQ(text("pokeNumber"), "002");
    EXPECT_EQ(text("pokeName"), "ivysaur");
    tap("BackPokemon");
    settle();
    EXPECT_EQ(text("pokeName"), "bulbasaur");
    // The three requests are the first drawing, the wrap forward from 806 and the step back from
    // ivysaur.
    EXPECT_EQ(mirrorLines("GET /api/v2/pokemon/1/ 200").size(), 3u) << "a record is fetched each time it is shown";
}

TEST_F(OnlineTest, IdStaysZeroUntilTheRecordAndTheSpeciesRequestCarriesIt) {
    open();
    runUntil([this] { return !api->pokemon.empty() && api->pokemon[0].Loaded; });
    // List entries carry only a url at first; the id arrives with the record. The species request
    // needs that id, so it has to wait for the record, and a request for species 0 would show that
    // it went out too early.
    EXPECT_EQ(api->pokemon[0].id, 1);
    EXPECT_TRUE(std::all_of(api->pokemon.begin() + 1, api->pokemon.end(),
                            [](const app::Pokemon& p) { return p.id == 0 && !p.url.empty(); }));
    // Moving the index directly saves walking through 23 monsters. NextPokemon then steps to 24,
    // whose id is 25 because the list starts at 1.
    api->currentPoke = 23;  // the next one is the entry at position 24: pikachu, 25
    api->NextPokemon();
    settle();
    EXPECT_EQ(api->pokemon[24].id, 25);
    EXPECT_EQ(api->pokemon[24].url, mirror->base() + "/api/v2/pokemon/25/") << "the entry keeps its url";
    EXPECT_EQ(mirrorLines("GET /api/v2/pokemon-species/25 200").size(), 1u);
    EXPECT_EQ(mirrorLines("GET /api/v2/pokemon-species/0").size(), 0u);
}

TEST_F(OnlineTest, RequestsRunInParallelAndFramesKeepComingWhileTheServiceIsSlow) {
    mirror::Options options;
    // The list and the record each cost a delay of their own before the pair can be asked for, so
    // at least 300 ms pass. With half a millisecond of sleep per frame, more than 20 frames is an
    // easy mark unless a request blocks the loop.
    options.delayMs = 150;
    open(options);
    int most = 0;
    std::vector<Vec3> dotPlaces;
    int frames = runUntil([&] {
        // The highest number seen is kept because the pair is pending only for a while. A value of
        // 1 would mean one waits for the other, and 3 that something else is asked for at the same
        // time.
        most = std::max(most, net::pending());
        if (api->loadingSpinner->activeSelf())
            dotPlaces.push_back(api->loadingSpinner->child(0)->transform().localPosition);
        return !api->pokemon.empty() && api->pokemon[0].Loaded;
    });
    EXPECT_EQ(most, 2) << "the picture and the species are asked for together";
    EXPECT_GT(frames, 20) << "frames go on while the answers are held back";
    ASSERT_GE(dotPlaces.size(), 2u);
    EXPECT_NE(dotPlaces.front(), dotPlaces.back()) << "the spinner turns";
    EXPECT_EQ(text("pokeName"), "bulbasaur");
}

// One fault case: what the mirror is told to do wrong and what the page should show afterwards.
// The last two flags are read only when drawn is true, since otherwise the previous monster is
// expected to stay on the page.
struct Fault {
    const char* name;
    std::vector<std::string> drop, garbage;
    std::vector<mirror::FailRule> fail;
    const char* logLine;       // nullptr: nothing logged
    bool drawn;                // the monster is drawn at all
    bool picture, description; // and with what
};

// Test names show the case's name, not the bytes of the whole case.
void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

class OnlineFaultTest : public OnlineTest, public ::testing::WithParamInterface<Fault> {};

// Faults on the second monster, after bulbasaur was drawn.
TEST_P(OnlineFaultTest, FailuresAreLoggedAndThePageMovesOn) {
    const Fault& f = GetParam();
    mirror::Options options;
    options.drop = f.drop;
    options.garbage = f.garbage;
    options.fail = f.fail;
    open(options);
    runUntil([this] { return !api->pokemon.empty() && api->pokemon[0].Loaded; });
    ASSERT_EQ(text("pokeName"), "bulbasaur");
    // Clears whatever the first monster logged, so the lines checked below can only come from the
    // second.
    log::clear();

    tap("NextPokemon");
    settle();
    if (f.logLine) {
        EXPECT_TRUE(log::contains(f.logLine)) << f.logLine;
    } else {
        EXPECT_FALSE(log::contains("Deu ruim!"));
        EXPECT_FALSE(log::contains("Deu ruim na imagem"));
    }
    EXPECT_TRUE(movable()) << "the move buttons come back after a failure";
    EXPECT_FALSE(api->loadingSpinner->activeSelf());
    // When the record itself fails, nothing of the new monster is drawn. When only the picture or
    // the species fails, name and number still change and just the missing part is hidden or
    // empty.
    if (!f.drawn) {
        EXPECT_EQ(text("pokeName"), "bulbasaur") << "the previous monster stays";
        EXPECT_EQ(text("pokeNumber"), "001");
    } else {
        EXPECT_EQ(text("pokeName"), "ivysaur");
        EXPECT_EQ(text("pokeNumber"), "002");
        EXPECT_EQ(api->pokeSprite->object().activeSelf(), f.picture);
        EXPECT_EQ(text("PokeDescription").empty(), !f.description);
    }

    // Reaching the third monster shows that the position had moved to the second even when its
    // record failed and bulbasaur stayed on screen.
    tap("NextPokemon");  // the page can move on
    settle();
    EXPECT_EQ(text("pokeName"), "venusaur");
}

// The record, the picture and the species fail in turn. A picture that arrives but cannot be
// decoded hides the place without a log line, unlike one that never arrives. In the last case both
// parts are missing, and the picture's line is the one looked for. The case name becomes part of
// the test name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, OnlineFaultTest,
    ::testing::Values(
        Fault{"DroppedRecord", {"/api/v2/pokemon/2/"}, {}, {}, "Deu ruim!", false, false, false},
        Fault{"GarbageRecord", {}, {"/api/v2/pokemon/2/"}, {}, "Deu ruim!", false, false, false},
        Fault{"RecordNotFound", {}, {}, {{"/api/v2/pokemon/2/", 404}}, "Deu ruim!", false, false, false},
        Fault{"DroppedPicture", {"/sprites/pokemon/2.png"}, {}, {}, "Deu ruim na imagem", true, false, true},
        Fault{"PictureWithoutImage", {}, {"/sprites/pokemon/2.png"}, {}, nullptr, true, false, true},
        Fault{"DroppedSpecies", {"/api/v2/pokemon-species/2"}, {}, {}, "Deu ruim!", true, true, false},
        Fault{"GarbageSpecies", {}, {"/api/v2/pokemon-species/2"}, {}, "Deu ruim!", true, true, false},
        Fault{"EverythingButTheRecord", {"/sprites/pokemon/2.png", "/api/v2/pokemon-species/2"}, {}, {},
              "Deu ruim na imagem", true, false, false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(OnlineTest, NoServerAtAllLeavesAnEmptyPageAndTheAppRunning) {
    // A loopback port that is bound but not listening: every connection is refused.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at zero, so the system picks a free one and getsockname reads it back.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    openAt("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/");

    runUntil([] { return log::contains("No Internet"); });
    // Held open until the failure is logged, so no other process can take the port and answer in
    // the meantime.
    close(fd);
    EXPECT_TRUE(api->pokemon.empty());
    EXPECT_EQ(text("pokeName"), "");
    EXPECT_FALSE(api->pokeSprite->object().activeSelf());
    EXPECT_FALSE(api->loadingSpinner->activeSelf());
    // With an empty list there is no entry to move to, so both taps must leave the page as it is.
    tap("NextPokemon");
    tap("BackPokemon");
    runFrames(10);
    EXPECT_EQ(text("pokeName"), "");
    EXPECT_EQ(scenes::activeName(), "Online");
}

TEST_F(OnlineTest, TypeIconsComeFromTheSheetInTypeNameOrder) {
    openAt("http://127.0.0.1:9/");  // nothing is loaded; the page's type places are used directly
    struct Case {
        std::vector<std::string> types;
        std::vector<std::string> shown;  // per place: the icon's type, "" for a hidden place
    };
    // An unknown second type repeats the icon found for the first: "water", "shadow" shows water
    // twice. An unknown first type has nothing to repeat, so its place is hidden. Names are case
    // sensitive, so "Fire" matches nothing, and a third type is ignored because there are two
    // places.
    for (const auto& c : std::vector<Case>{{{"water", "flying"}, {"water", "flying"}},
                                           {{"fire"}, {"fire", ""}},
                                           {{"water", "shadow"}, {"water", "water"}},
                                           {{"shadow", "fire"}, {"", "fire"}},
                                           {{"Fire"}, {"", ""}},
                                           {{"bug", "rock", "ice"}, {"bug", "rock"}}}) {
        app::Pokemon p;
        for (const auto& t : c.types) p.types.push_back({{t}, 0});
        api->ShowType(p);
        for (size_t k = 0; k < 2; ++k) {
            SCOPED_TRACE(testing::Message() << c.types.front() << " place " << k);
            auto* place = api->typeImages[k];
            EXPECT_EQ(place->object().activeSelf(), !c.shown[k].empty());
            // For a hidden place the sprite does not matter and is not compared.
            if (!c.shown[k].empty()) {
                EXPECT_EQ(place->sprite, typeIcon(c.shown[k]));
            }
        }
    }
}

TEST_F(OnlineTest, AddressesWithOtherSchemesAreNotRequested) {
    open();
    runUntil([this] { return !api->pokemon.empty() && api->pokemon[0].Loaded; });
    // Entry 1 is the one the next tap asks for. The refusal has to look like a failed record: the
    // line is logged, bulbasaur stays and the buttons come back.
    api->pokemon[1].url = "file:///etc/passwd";
    tap("NextPokemon");
    settle();
    EXPECT_TRUE(log::contains("Deu ruim!"));
    EXPECT_EQ(text("pokeName"), "bulbasaur");
    EXPECT_TRUE(movable());
}

TEST_F(OnlineTest, ALongDescriptionShowsWholeAndThePageScrollsToIt) {
    open();
    runUntil([this] { return !api->pokemon.empty() && api->pokemon[0].Loaded; });
    auto* page = object("Page")->getComponent<ui::ScrollRect>();
    // Starting with no scroll range shows that the range measured later comes from the long text
    // alone.
    EXPECT_FLOAT_EQ(page->maxScrollOffset(), 0) << "the page fits the screen";
    std::string longText;
    for (int i = 0; i < 40; ++i) longText += "A description that goes on and on. ";
    api->PokeDescription->text = longText;
    // Gives the layout time to take in the new text before its size is read.
    runFrames(2);
    EXPECT_FALSE(api->PokeDescription->layout().ellipsis);
    EXPECT_GT(page->maxScrollOffset(), 300);
    // The keyboard reaches the page's foot, with the move buttons in view.
    EXPECT_TRUE(ui::events::deliverScrollKey(input::Key::End, {360, 640}));
    EXPECT_FLOAT_EQ(page->scrollOffset(), page->maxScrollOffset());
    const Rect view = object("Page")->worldRect();
    const Rect next = object("NextPokemon")->worldRect();
    // Both edges are checked, so the button must lie wholly inside the view in height and not
    // merely overlap it.
    EXPECT_GE(next.y, view.y);
    EXPECT_LE(next.y + next.h, view.y + view.h);
}

}  // namespace
