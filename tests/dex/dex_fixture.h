#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/store/poke_data_from_json.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "tests/support/engine_test.h"
#include "tests/support/scene.h"

namespace dextest {

using testsupport::findText;

constexpr float kDt = 1.0f / 60;

// A small data tree in the shape of the four packed files, written under a folder of its
// own. Every national and form member exists unless a test removes it; a few regional
// entries carry the conversion's edge cases.
struct FixtureData {
    std::map<int, std::string> members;      // "pokemon" members by number, as JSON objects
    std::map<std::string, std::string> rawMembers;  // members by any name, written after those
    std::vector<std::string> species;        // "pokemon-species" elements
    std::vector<std::string> regional;       // "pokedex" elements
    std::vector<std::string> abilities;      // "abilities" elements
    // Replaces a whole file's text ("pokemonData", "DetailsData", "GalarData", "AbData").
    std::map<std::string, std::string> rawFiles;
    std::vector<std::string> missingFiles;
    std::vector<std::string> sprites;        // names that get a picture under Sprites/
    std::string extras;                      // the text of Data/DexExtras.json; not written when empty

    static FixtureData standard();
    // The JSON of one national record with these fields.
    static std::string record(int id, const std::string& name, const std::vector<std::string>& types,
                              const std::vector<int>& stats, const std::string& abilitiesJson);
    void write(const std::filesystem::path& root) const;
};

// A fresh engine per test: the event system, the app's dex scenes, resources from a folder.
class DexTest : public testsupport::EngineTest {
protected:
    DexTest();
    void SetUp() override;
    void TearDown() override;

    // Writes the fixture under a temporary folder and makes it the resources root.
    void useFixture(const FixtureData& data);
    // Makes the generated resources of the build the root; false when they are not built.
    bool useBuiltResources();

    static void frame(float dt = kDt);
    static void runSeconds(double seconds, float dt = kDt);
    // Runs frames until cond holds; false when it did not within maxFrames.
    static bool runUntil(const std::function<bool()>& cond, int maxFrames = 3000);
    static void tapObject(const engine::Object& o);
    static void tap(const std::string& name);
    static void pressBack();
    static void type(const std::string& text);

    // Loads "Dex" directly and lets start-up, the overlay and the reading of the player's
    // marks finish.
    void openDex(bool waitForOverlay = true);
    // Starts afresh on the standard fixture as `spoil` leaves it and opens the list: one case
    // of a table of broken files.
    void openSpoiled(const std::function<void(FixtureData&)>& spoil, bool waitForOverlay = true);
    // Loads the title and lets its manager start.
    static void openTitle();
    // Taps the card showing this number and waits until the page has faded in.
    void openPage(const std::string& number);
    void closePageWithBack();

    static app::PokeDataFromJSON& store();
    static engine::Object* object(const std::string& name);  // first active object of that name
    static std::string text(const std::string& name);        // label text of that object
    static std::vector<int> listedIds();                      // ids of currentList in order
    // Ids of the cards of DexList that the list uses (InUse), in order; the occlusion
    // helper may have hidden some of them for being out of view.
    static std::vector<int> inUseIds();
    static engine::Object* cardShowing(const std::string& number);
    // Scrolls the list, as a user looks for a card, until the card with that number is in
    // view; nullptr when no card in use shows it.
    static engine::Object* scrollToCard(const std::string& number);

    std::filesystem::path root_;
};

}  // namespace dextest
