/*
 * Runs dexbuild on small made-up data trees and checks its exit status, its messages and the files
 * it leaves. A test takes a scratch folder, writes a Tree into it, runs the tool and reads the
 * results back through the app's record types and the engine's loaders, so the output is judged by
 * what its readers accept. Changes to Tree members go before write(), damage to single files after
 * it. Two tests put a local HTTP server in front of the same tree to compare fetching with reading
 * a folder. The last test runs no tool: it reads resources already built from the real data.
 */
#include <httplib.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "app/dex/extras.h"
#include "engine/core/picture_data.h"
#include "engine/core/resources.h"
#include "tests/dexbuild/fixture.h"
#include "tests/support/engine_test.h"

namespace json = engine::json;
using fixture::fs::path;
using namespace fixture;

namespace {

// A failed read is recorded but does not end the test: gtest's ASSERT macros return without a
// value, so they cannot stand in a function that returns one. The caller then goes on with
// whatever the read left in the record.
template <class T>
T readRecord(json::Value v) {
    T out;
    const engine::Status read = json::read(v, out);
    EXPECT_TRUE(read.ok()) << read.message();
    return out;
}

// As in readRecord, a parse failure is reported with the file's path and the caller carries on
// with the document as it is.
json::Document parseFile(const path& file) {
    json::Document doc;
    const engine::Status parsed = json::parse(readFile(file), doc);
    EXPECT_TRUE(parsed.ok()) << file << ": " << parsed.message();
    return doc;
}

// A set, because directory order is unspecified and the tests compare the whole folder at once.
// The walk does not descend, so a subfolder would show up under its own name and break the
// comparison.
std::set<std::string> spriteFiles(const path& out) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(out / "Sprites")) names.insert(e.path().filename().string());
    return names;
}

// Pixel (x, y) of a PNG as 0xRRGGBBAA.
Uint32 pixelAt(const path& png, int x, int y) {
    // A picture that cannot be loaded gives 0, so a comparison with an expected colour fails
    // instead of crashing on a null surface.
    SDL_Surface* loaded = IMG_Load(png.string().c_str());
    if (!loaded) return 0;
    // PNGs may load as palette, RGB or RGBA surfaces. RGBA32 fixes the order of the bytes in
    // memory to red, green, blue, alpha on either endianness, which the indexing below relies on.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    // Rows are stepped by pitch, not by width * 4, since SDL may pad the end of a row.
    const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
    // Built by shifts, so the host's byte order does not matter: bytes 10 20 30 08 give
    // 0x10203008. The casts come before the shifts because a byte of 0x80 or more, promoted to
    // int, would be shifted into the sign bit.
    Uint32 v = (Uint32(p[0]) << 24) | (Uint32(p[1]) << 16) | (Uint32(p[2]) << 8) | p[3];
    SDL_FreeSurface(s);
    return v;
}

// Looks in the folder that holds out, where a run's working folder is named after it, as in
// ".out.dexbuild-999999999". The marker is therefore searched for anywhere in the name, not at its
// start.
bool leftoversBeside(const path& out) {
    for (const auto& e : fs::directory_iterator(out.parent_path()))
        if (e.path().filename().string().find(".dexbuild-") != std::string::npos) return true;
    return false;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(Dexbuild, WritesEveryFieldOfTheSmallTree) {
    path dir = scratch();
    Tree tree(dir / "tree");
    tree.write();
    path out = dir / "out";
    Outcome r = runDexbuild({"--source", tree.root.string(), "--out", out.string(), "--jobs", "3"}, dir);
    // Stops here on failure, since the rest of the test reads files that a failed run would not
    // have written.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("4 pokemon (3 national, 1 forms)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("GalarData.json 2 regional"), std::string::npos) << r.out;
    // Nothing on the error stream: a sound tree must not raise warnings, which the tool can print
    // while still exiting with 0.
    EXPECT_EQ(r.err, "");

    // National data: members by number, the species' name for a national record.
    json::Document national = parseFile(out / "Data/pokemonData.json");
    json::Value pokemon = national.root()["pokemon"];
    std::vector<std::string> keys;
    for (const json::Member& m : pokemon.members()) keys.emplace_back(m.key);
    // Compared as a list, so the order in the file counts. Sorted as text, "10001" would come
    // before "2".
    EXPECT_EQ(keys, (std::vector<std::string>{"1", "2", "3", "10001"}));

    auto bulbasaur = readRecord<app::PokemonData>(pokemon["1"]);
    EXPECT_EQ(bulbasaur.id, 1);
    EXPECT_EQ(bulbasaur.N, "bulbasaur");
    ASSERT_EQ(bulbasaur.Ab.size(), 2u);  // slot order, though the answer lists the hidden one first
    EXPECT_EQ(bulbasaur.Ab[0].n, "overgrow");
    EXPECT_EQ(bulbasaur.Ab[0].id, 65);
    EXPECT_FALSE(bulbasaur.Ab[0].isH);
    EXPECT_EQ(bulbasaur.Ab[1].n, "chlorophyll");
    EXPECT_EQ(bulbasaur.Ab[1].id, 34);
    EXPECT_TRUE(bulbasaur.Ab[1].isH);
    std::vector<int> stats;
    for (const auto& s : bulbasaur.St) stats.push_back(s.bs);
    EXPECT_EQ(stats, (std::vector<int>{45, 49, 49, 65, 65, 45}));
    ASSERT_EQ(bulbasaur.T.size(), 2u);
    EXPECT_EQ(bulbasaur.T[0].n, "grass");
    EXPECT_EQ(bulbasaur.T[1].n, "poison");

    EXPECT_EQ(readRecord<app::PokemonData>(pokemon["3"]).N, "venusaur");  // not "venusaur-standard"
    auto mega = readRecord<app::PokemonData>(pokemon["10001"]);
    EXPECT_EQ(mega.id, 10001);
    EXPECT_EQ(mega.N, "venusaur-mega");
    ASSERT_EQ(mega.Ab.size(), 1u);
    EXPECT_EQ(mega.Ab[0].n, "thick-fat");
    EXPECT_EQ(mega.St[2].bs, 123);

    // Species details: element k is national number k + 1.
    json::Document detailsDoc = parseFile(out / "Data/DetailsData.json");
    auto details = readRecord<std::vector<app::PokeSpecieData>>(detailsDoc.root()["pokemon-species"]);
    // The fatal check guards the indexing below: details[1] is national number 2 and details[2] is
    // number 3.
    ASSERT_EQ(details.size(), 3u);
    const auto& ivysaur = details[1];
    ASSERT_EQ(ivysaur.flavors().size(), 2u);  // English only, in the service's order
    EXPECT_EQ(ivysaur.flavors()[0].v, "Red");
    // The escape before "large" is a form feed, so the expected text has a newline after "on", a
    // form feed after "grows" and no backslash.
    EXPECT_EQ(ivysaur.flavors()[0].e, "When the bulb on\nits back grows\flarge, it appears.");  // feeds kept
    EXPECT_EQ(ivysaur.flavors()[1].v, "Alpha Sapphire");
    EXPECT_EQ(ivysaur.flavors()[1].e, "Line one\nline two.");
    // The two escaped bytes are the UTF-8 form of the accented e. The second escape ends by itself
    // because "m" is not a hexadecimal digit.
    EXPECT_EQ(ivysaur.G, "Seed Pok\xC3\xA9mon");
    EXPECT_EQ(ivysaur.Gen, "generation-i");
    const auto& venusaur = details[2];
    ASSERT_EQ(venusaur.varieties.size(), 3u);
    EXPECT_EQ(venusaur.varieties[0].id, 3);
    // The variety keeps its own name here although the national record of number 3 is called
    // "venusaur". Both names are looked up as pictures, so both files are expected in Sprites
    // below.
    EXPECT_EQ(venusaur.varieties[0].n, "venusaur-standard");
    EXPECT_EQ(venusaur.varieties[1].id, 10001);
    EXPECT_EQ(venusaur.varieties[1].n, "venusaur-mega");
    // 10195 is listed as a variety although pokemonData.json has no record under that key. Its
    // record goes to DexExtras.json, which the next test checks.
    EXPECT_EQ(venusaur.varieties[2].id, 10195);
    EXPECT_EQ(venusaur.varieties[2].n, "venusaur-gmax");

    // Regional index: from 808 on although the Galar lists start later.
    app::GalarDex galar;
    ASSERT_TRUE(json::fromText(readFile(out / "Data/GalarData.json"), galar).ok());
    ASSERT_EQ(galar.pokedex.size(), 2u);
    const auto& rime = galar.pokedex[0];
    EXPECT_EQ(rime.id, 808);
    EXPECT_EQ(rime.name, "Mr. Rime");
    EXPECT_EQ(rime.base_stats, (std::vector<int>{80, 85, 75, 110, 100, 70}));
    // The regional file carries English display names, where the national records carry hyphenated
    // lower-case ones such as "thick-fat".
    EXPECT_EQ(rime.abilities, (std::vector<std::string>{"Tangled Feet", "Ice Body"}));  // hidden last
    EXPECT_EQ(rime.types, (std::vector<std::string>{"Ice", "Psychic"}));
    EXPECT_EQ(rime.description, "Sword text.\nSecond line.");
    const auto& sirfetchd = galar.pokedex[1];
    EXPECT_EQ(sirfetchd.id, 809);
    EXPECT_EQ(sirfetchd.name, "Sirfetch'd");
    EXPECT_EQ(sirfetchd.types, (std::vector<std::string>{"Fighting"}));
    EXPECT_EQ(sirfetchd.description, "Y text.");  // no English "sword" or "shield": the last English one

    // Ability effects: only abilities with an English effect entry.
    app::AbEffect effects;
    ASSERT_TRUE(json::fromText(readFile(out / "Data/AbData.json"), effects).ok());
    std::vector<int> abilityIds;
    for (const auto& a : effects.abilities) abilityIds.push_back(a.id);
    // In rising order of id. 34, bulbasaur's second ability, is missing from the list because an
    // ability without an English effect is left out, so a reader must cope with an ability that
    // has no entry. Element 2 is 65, overgrow.
    EXPECT_EQ(abilityIds, (std::vector<int>{1, 47, 65, 77, 80, 115}));
    const auto& overgrow = effects.abilities[2];
    EXPECT_EQ(overgrow.effect_entries.effect, "Strengthens \"Grass\" moves.\n\nLong.");
    EXPECT_EQ(overgrow.effect_entries.short_effect, "Grass 1.5x.");

    // Pictures: every name the app asks for, each the picture of its own pokemon.
    EXPECT_EQ(spriteFiles(out),
              (std::set<std::string>{"bulbasaur.png", "ivysaur.png", "venusaur.png", "venusaur-standard.png",
                                     "venusaur-mega.png", "venusaur-gmax.png", "mr. rime.png", "sirfetch'd.png",
                                     "mr-rime.png", "sirfetchd.png"}));
    // Compared byte for byte with the source, so a picture has to be copied as it is; decoding and
    // saving it again could change the bytes even with equal pixels.
    EXPECT_EQ(readFile(out / "Sprites/venusaur-gmax.png"), readFile(tree.root / "sprites/pokemon/10195.png"));
    EXPECT_EQ(readFile(out / "Sprites/venusaur.png"), readFile(tree.root / "sprites/pokemon/3.png"));
    EXPECT_EQ(readFile(out / "Sprites/mr. rime.png"), readFile(tree.root / "sprites/pokemon/808.png"));

    // The icon sheet in TypeName order, read by the engine's own sheet loader.
    engine::EngineOptions options = testsupport::quietEngine();
    // Set before the engine is constructed. The loaders called below take no engine argument, so
    // the engine has to exist, with out as its resource folder, by the time they run.
    options.resources = out;
    engine::Engine engine(options);
    const auto& sheet = engine::resources::loadSheet("Type/PokeTypes");
    ASSERT_EQ(sheet.size(), 18u);
    // The numbers that tell the source icons apart: the icon of type n has red n * 10 at its
    // centre, so water (11) gives 110 and fairy (18) gives 180, which still fits a byte. They are
    // looked up by name because the sheet follows typeNames, whose order need not be this one.
    const std::map<std::string, int> typeIds = {
        {"normal", 1},    {"fighting", 2}, {"flying", 3}, {"poison", 4},  {"ground", 5}, {"rock", 6},
        {"bug", 7},       {"ghost", 8},    {"steel", 9},  {"fire", 10},   {"water", 11}, {"grass", 12},
        {"electric", 13}, {"psychic", 14}, {"ice", 15},   {"dragon", 16}, {"dark", 17},  {"fairy", 18}};
    for (int t = 0; t < app::typeNameCount; ++t) {
        const auto& s = *sheet[t];
        EXPECT_EQ(s.name, app::typeNames[t]);
        EXPECT_EQ(s.w, 64);
        EXPECT_EQ(s.h, 64);
        // The middle of the icon's rectangle in the sheet, 32 pixels in from its left and top
        // edges. The top byte of the result is red and the lowest is alpha, which must be opaque.
        Uint32 centre = pixelAt(out / "Type/PokeTypes.png", s.x + s.w / 2, s.y + s.h / 2);
        EXPECT_EQ(centre >> 24, static_cast<Uint32>(typeIds.at(std::string(app::typeNames[t])) * 10))
            << app::typeNames[t];
        EXPECT_EQ(centre & 0xFF, 0xFFu);
    }

    // The card atlas: the picture of every card (national, then regional) once, each name's
    // rectangle showing its own pokemon's picture.
    json::Document atlasDoc = parseFile(out / "Atlas/Cards.json");
    std::vector<std::string> cardNames;
    for (json::Value e : atlasDoc.root()["sprites"].items()) cardNames.emplace_back(e["name"].asString());
    EXPECT_EQ(cardNames, (std::vector<std::string>{"bulbasaur", "ivysaur", "venusaur", "mr. rime", "sirfetch'd"}));
    // Has to come before loadSprite: from here on a name under "Sprites/" that the atlas holds is
    // cut from the shared sheet, which the picture name below proves. A name it lacks, such as
    // venusaur-gmax, still loads from its own file, as the last line of the test checks.
    engine::resources::addAtlas("Sprites/", "Atlas/Cards");
    const std::pair<const char*, int> cards[] = {
        {"bulbasaur", 1}, {"venusaur", 3}, {"mr. rime", 808}, {"sirfetch'd", 809}};
    for (const auto& [name, id] : cards) {
        SCOPED_TRACE(name);
        engine::SpritePtr card = engine::resources::loadSprite(std::string("Sprites/") + name);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->picture->name, "Atlas/Cards");
        EXPECT_EQ((std::vector<int>{card->w, card->h}), (std::vector<int>{68, 56}));
        // The source pictures carry their id in the alpha byte of colour 10 20 30, taken modulo
        // 200 so that it fits: 808 gives 8, hence 0x10203008. Testing two opposite corners catches
        // a rectangle that is shifted, trimmed or of the wrong size, and so faint an alpha shows
        // that the pixels were stored without blending.
        EXPECT_EQ(pixelAt(out / "Atlas/Cards.png", card->x, card->y + card->h - 1), 0x10203000u + id % 200);
        EXPECT_EQ(pixelAt(out / "Atlas/Cards.png", card->x + card->w - 1, card->y), 0x10203000u + id % 200);
        // The pixel just left of the card must be fully clear, or filtering at the edge would mix
        // in a neighbour. Alpha 0 cannot be mistaken for a card's own pixel, as the lowest alpha
        // among these cards is 1.
        EXPECT_EQ(pixelAt(out / "Atlas/Cards.png", card->x - 1, card->y) & 0xFF, 0u) << "a clear gutter";
    }
    EXPECT_EQ(engine::resources::loadSprite("Sprites/venusaur-gmax")->picture->name, "Sprites/venusaur-gmax");
}

TEST(Dexbuild, WritesTheExtrasBesideTheFourFiles) {
    path dir = scratch();
    Tree tree(dir / "tree");
    tree.write();
    path out = dir / "out";
    Outcome r = runDexbuild({"--source", tree.root.string(), "--out", out.string()}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("DexExtras.json 5 moves, 1 chains, 2 learnsets, 1 later varieties"), std::string::npos) << r.out;

    app::DexExtrasFile x;
    ASSERT_TRUE(json::fromText(readFile(out / "Data/DexExtras.json"), x).ok());
    app::DexExtras extras;
    // The raw file x is used to check order and layout; extras is what the app queries, and its
    // lookups by id work once assign has accepted the file.
    const engine::Status assigned = extras.assign(x);
    ASSERT_TRUE(assigned.ok()) << assigned.message();

    // The chart from each type's damage_relations "to" side; the rest is x1.
    using T = app::TypeName;
    // Factors are kept in halves so that they stay whole numbers: 0 is no effect, 1 is x0.5, 2 is
    // x1 and 4 is x2. Water against fire stays at 2 although fire against water is 1, because a
    // row is not worked out from its mirror image.
    EXPECT_EQ(extras.factor(T::fire, T::grass), 4);
    EXPECT_EQ(extras.factor(T::fire, T::water), 1);
    EXPECT_EQ(extras.factor(T::fire, T::fire), 1);
    EXPECT_EQ(extras.factor(T::fire, T::rock), 2);
    EXPECT_EQ(extras.factor(T::ghost, T::normal), 0);
    EXPECT_EQ(extras.factor(T::water, T::fire), 2);

    // The moves of the Sword/Shield groups only, with their English names; none is 0.
    std::vector<std::string> moves;
    for (const auto& m : x.moves) moves.push_back(m.n);
    EXPECT_EQ(moves, (std::vector<std::string>{"Vine Whip", "Tackle", "Growth", "Solar Beam", "Petal Dance"}));
    const app::MoveData& growth = x.moves[2];
    EXPECT_EQ(growth.t, T::normal);
    EXPECT_EQ(growth.c, app::MoveCategory::status);
    // A status move has neither power nor accuracy, and both are stored as 0.
    EXPECT_EQ((std::vector<int>{growth.p, growth.a, growth.pp}), (std::vector<int>{0, 0, 20}));

    // Learnsets: by level in level order (0, learnt on evolving, first), each way once.
    const app::Learnset* bulbasaur = extras.learnset(1);
    ASSERT_NE(bulbasaur, nullptr);
    auto names = [&](const std::vector<int>& list) {
        std::vector<std::string> moveNames;
        for (int m : list) moveNames.push_back(extras.move(m)->n);
        return moveNames;
    };
    std::vector<std::string> byLevel;
    // L is a flat list of pairs, level then move: 0, Growth, 1, Tackle, 3, Vine Whip. Testing k +
    // 1 < size() keeps the second read in range for an odd length and, unlike size() - 1, does not
    // wrap round for an empty list.
    for (std::size_t k = 0; k + 1 < bulbasaur->L.size(); k += 2)
        byLevel.push_back(std::to_string(bulbasaur->L[k]) + " " + extras.move(bulbasaur->L[k + 1])->n);
    EXPECT_EQ(byLevel, (std::vector<std::string>{"0 Growth", "1 Tackle", "3 Vine Whip"}));
    EXPECT_EQ(names(bulbasaur->M), std::vector<std::string>{"Solar Beam"});
    EXPECT_EQ(names(bulbasaur->E), std::vector<std::string>{"Petal Dance"});
    EXPECT_TRUE(bulbasaur->T.empty());  // a tutor of another game
    ASSERT_NE(extras.learnset(809), nullptr);
    EXPECT_EQ(names(extras.learnset(809)->T), std::vector<std::string>{"Tackle"});
    // A species without a learnset gives null, not an empty one, so callers have to test the
    // pointer.
    EXPECT_EQ(extras.learnset(2), nullptr);
    EXPECT_EQ(extras.learnset(10195), nullptr);

    // Species: their Galar dex numbers, whether they are in the games, their chain.
    struct Species {
        // Copies of the plain fields, with the varieties left out, so that the whole list can be
        // compared in one step.
        int id, g, ia, ct;
        bool sw;
        int ch;
        bool operator==(const Species&) const = default;
    };
    std::vector<Species> species;
    for (const auto& s : x.species) species.push_back({s.id, s.g, s.ia, s.ct, s.sw, s.ch});
    EXPECT_TRUE(x.species[0].v.empty());  // a national species' varieties are in its details
    // The fixture has five species, 1, 2, 3, 808 and 809, so element 4 is 809. Here a position is
    // not the number less one, as it is in the real data.
    ASSERT_EQ(x.species[4].v.size(), 1u);
    EXPECT_EQ(x.species[4].v[0].n, "sirfetchd");
    // A dex number of 0 means not listed, and ch is a position in chains, with -1 for no chain; 1,
    // 2 and 3 share chain 0. Species 1 has sw set with all its dex numbers at 0, so sw cannot be
    // worked out from them.
    EXPECT_EQ(species, (std::vector<Species>{{1, 0, 0, 0, true, 0},
                                             {2, 0, 0, 0, false, 0},
                                             {3, 0, 0, 0, false, 0},
                                             {808, 0, 0, 0, false, -1},
                                             {809, 1, 0, 1, true, -1}}));

    // The chain in tree order with each step in words; a place of an earlier game gives way.
    ASSERT_EQ(x.chains.size(), 1u);
    std::vector<std::string> steps;
    // Each step is flattened to species, the position of its predecessor within the chain, and the
    // method. The first has predecessor -1 and an empty method, which leaves the trailing space in
    // "1 -1 ". "3 1 ..." evolves from entry 1, which is species 2.
    for (const auto& m : x.chains[0].m) steps.push_back(std::to_string(m.s) + " " + std::to_string(m.f) + " " + m.m);
    EXPECT_EQ(steps, (std::vector<std::string>{"1 -1 ", "2 0 Level 16", "3 1 Trade holding Metal Coat or Use Water Stone"}));

    // Abilities by English name, and the later variety's own record.
    EXPECT_EQ(extras.abilityId("Overgrow"), 65);
    EXPECT_EQ(extras.abilityId("Ice Body"), 115);
    // The match is exact, case included, and 0 stands for not found.
    EXPECT_EQ(extras.abilityId("overgrow"), 0);
    const app::PokemonData* gmax = extras.variety(10195);
    ASSERT_NE(gmax, nullptr);
    EXPECT_EQ(gmax->N, "venusaur-gmax");
    ASSERT_EQ(gmax->Ab.size(), 1u);
    EXPECT_EQ(gmax->Ab[0].id, 65);
    EXPECT_EQ(gmax->St[3].bs, 100);
    EXPECT_EQ(gmax->T.size(), 2u);

    // What a move does, its priority, chance, target and the machine of Sword/Shield (not
    // the one of another game).
    const app::MoveData& vineWhip = x.moves[0];
    EXPECT_EQ((std::vector<int>{vineWhip.pr, vineWhip.ec}), (std::vector<int>{1, 30}));
    EXPECT_EQ(vineWhip.tg, "all-opponents");
    // The text carries the chance as a number, the same 30 as in ec.
    EXPECT_EQ(vineWhip.e, "Has a 30% chance to flinch.");
    EXPECT_EQ(vineWhip.mc, "");
    const app::MoveData& solarBeam = x.moves[3];
    EXPECT_EQ(solarBeam.mc, "TR22");
    EXPECT_EQ(solarBeam.e, "Charges, then hits.");
    EXPECT_EQ((std::vector<int>{solarBeam.pr, solarBeam.ec}), (std::vector<int>{0, 0}));

    // Breeding and training of the species, their names by id.
    const app::SpeciesExtra& seed = x.species[0];
    EXPECT_EQ(seed.eg, (std::vector<int>{1, 7}));
    EXPECT_EQ((std::vector<int>{seed.gr, seed.hc, seed.bh, seed.cr, seed.gd}), (std::vector<int>{4, 20, 50, 45, 1}));
    const app::SpeciesExtra& duck = x.species[4];
    EXPECT_EQ(duck.eg, std::vector<int>{15});
    EXPECT_EQ((std::vector<int>{duck.gr, duck.hc, duck.gd}), (std::vector<int>{0, -1, -1}));
    // These are ids stored in the records: 7 and 15 occur in the egg groups above and 4 is
    // bulbasaur's growth rate, while 902, 61 and 255 come back in the encounter rows below. A
    // table that dropped one would leave a record without a name to show.
    EXPECT_EQ(extras.eggGroupName(7), "Grass");
    EXPECT_EQ(extras.eggGroupName(15), "Undiscovered");
    EXPECT_EQ(extras.growthRateName(4), "medium slow");
    EXPECT_EQ(extras.areaName(902), "Lake (Max Den A)");
    EXPECT_EQ(extras.methodName(61), "Max Raid");
    EXPECT_EQ(extras.conditionName(255), "During foggy weather");
    EXPECT_EQ(extras.areaName(904), "");  // met only in another game

    // Each pokemon: size, EV yield, whether it is in the games; a Mega is not.
    const app::PokemonExtra* one = extras.pokemon(1);
    ASSERT_NE(one, nullptr);
    // Whole numbers in the service's units, decimetres and hectograms: 7 and 69 mean 0.7 m and 6.9
    // kg.
    EXPECT_EQ((std::vector<int>{one->h, one->w}), (std::vector<int>{7, 69}));
    EXPECT_EQ(one->ev, (std::vector<int>{0, 0, 0, 1, 0, 0}));
    EXPECT_TRUE(one->sw);
    ASSERT_NE(extras.pokemon(10001), nullptr);
    EXPECT_FALSE(extras.pokemon(10001)->sw);
    EXPECT_FALSE(extras.pokemon(10195)->sw);  // Gigantamax, but venusaur is not in the games
    EXPECT_FALSE(extras.pokemon(2)->sw);

    // Where it is met: one row for both versions, for both weathers, for both dens; the
    // base game first; a version of another game left out.
    struct Row {
        // One row as the app decodes it. v adds up version bits, so 3 is a row shared by versions
        // 1 and 2; m is the method, a the areas and k groups of conditions. {{247, 255}} is one
        // group of two alternative weathers, and {902, 903} two dens with otherwise equal data.
        int v, m, lo, hi, c;
        std::vector<int> a;
        std::vector<std::vector<int>> k;
        bool operator==(const Row&) const = default;
    };
    // The encounters are stored in encoded form, so they go through the app's own readEncounters;
    // a change to the encoding on one side alone shows up here.
    const auto rows = [](const app::PokemonExtra& p) {
        std::vector<Row> list;
        for (const app::Encounter& e : app::readEncounters(p.en)) list.push_back({e.v, e.m, e.lo, e.hi, e.c, e.a, e.k});
        return list;
    };
    EXPECT_EQ(rows(*one), (std::vector<Row>{{3, 1, 5, 7, 20, {900}, {{247, 255}}},
                                            {2, 38, 10, 12, 5, {901}, {}},
                                            {4, 61, 30, 35, 10, {902, 903}, {}}}));
    EXPECT_EQ(rows(*extras.pokemon(809)), (std::vector<Row>{{32, 18, 10, 10, 100, {905}, {{212}}}}));
    EXPECT_TRUE(extras.pokemon(2)->en.empty());

    // The four files stay as they were: the later variety is in none of them.
    EXPECT_EQ(readFile(out / "Data/pokemonData.json").find("10195"), std::string::npos);
}

TEST(Dexbuild, ReplacesOnlyItsOwnFoldersAndSkipsWorkWhileUpToDate) {
    path dir = scratch();
    Tree tree(dir / "tree");
    tree.write();
    path out = dir / "out";
    writeFile(out / "Music/title.ogg", "music");
    writeFile(out / "Sprites/stale.png", "old");
    writeFile(dir / ".out.dexbuild-999999999/Data/AbData.json", "left by a killed run");
    path stamp = dir / "stamp";
    const std::vector<std::string> args = {"--source",   tree.root.string(), "--out",
                                           out.string(), "--stamp",          stamp.string()};

    Outcome first = runDexbuild(args, dir);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(readFile(out / "Music/title.ogg"), "music");
    EXPECT_FALSE(fs::exists(out / "Sprites/stale.png"));
    // This covers both the folder planted above under another run's number and whatever this run
    // made for itself.
    EXPECT_FALSE(leftoversBeside(out));

    Outcome second = runDexbuild(args, dir);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("is up to date"), std::string::npos) << second.out;

    // A changed source file makes the next run build again.
    tree.monsters[1].stats[0] = 99;
    path ivysaur = tree.root / "api/v2/pokemon/2/index.json";
    writeFile(ivysaur, monsterJson(tree.monsters[1]));
    // The time is pushed five seconds ahead because the rewrite may fall within the same clock
    // tick as the stamp, and an equal time could pass for unchanged.
    fs::last_write_time(ivysaur, fs::file_time_type::clock::now() + std::chrono::seconds(5));
    Outcome third = runDexbuild(args, dir);
    ASSERT_EQ(third.status, 0) << third.err;
    EXPECT_EQ(third.out.find("is up to date"), std::string::npos) << third.out;
    json::Document doc = parseFile(out / "Data/pokemonData.json");
    EXPECT_EQ(doc.root()["pokemon"]["2"]["St"].at(0)["bs"].asInt(), 99);

    // So does a missing output.
    fs::remove(out / "Data/AbData.json");
    Outcome fourth = runDexbuild(args, dir);
    ASSERT_EQ(fourth.status, 0) << fourth.err;
    EXPECT_TRUE(fs::exists(out / "Data/AbData.json"));
}

TEST(Dexbuild, BadSourceFileFailsWithOneLineAndLeavesOutUntouched) {
    struct Case {
        const char* name;
        std::function<void(Tree&)> spoil;
        // Matched directly after the tree's root path, so it pins down which file the message
        // names as well as what it says.
        std::string expected;  // in the error line, after the file's path
    };
    // The lambdas damage a tree that is already on disk. In the first case the text is cut after
    // 40 bytes, so parsing breaks at offset 40, exactly where the input ends.
    const Case cases[] = {
        {"truncated",
         [](Tree& t) { writeFile(t.root / "api/v2/pokemon/2/index.json", monsterJson(t.monsters[1]).substr(0, 40)); },
         "api/v2/pokemon/2/index.json: malformed JSON at byte 40"},
        {"missing", [](Tree& t) { fs::remove(t.root / "api/v2/pokemon-species/3/index.json"); },
         "api/v2/pokemon-species/3/index.json: missing"},
        {"wrong kind",
         [](Tree& t) {
             std::string j = monsterJson(t.monsters[0]);
             // Seven characters, from the quote to the digit, become a quoted number, which must
             // not pass for an integer. If the fixture's spacing changed, find would return npos
             // and replace would throw, so the case cannot quietly test an unspoilt file.
             j.replace(j.find("\"id\": 1"), 7, "\"id\": \"1\"");
             writeFile(t.root / "api/v2/pokemon/1/index.json", j);
         },
         "api/v2/pokemon/1/index.json: no integer \"id\""},
        {"no hp",
         [](Tree& t) {
             std::string j = monsterJson(t.monsters[3]);
             j.replace(j.find("\"hp\""), 4, "\"hq\"");
             writeFile(t.root / "api/v2/pokemon/10001/index.json", j);
         },
         "api/v2/pokemon/10001/index.json: no base stat \"hp\""},
        {"not a picture", [](Tree& t) { writeFile(t.root / "sprites/pokemon/10195.png", "GIF89a?"); },
         "sprites/pokemon/10195.png: not a picture"},
        {"gap in the numbers",
         [](Tree& t) {
             // Folder 2 is still there; the list alone leaves it out. Numbers may not have gaps
             // because DetailsData.json finds a species by position, element k being number k + 1.
             writeFile(t.root / "api/v2/pokemon/index.json",
                       listJson("pokemon", {{"bulbasaur", 1}, {"venusaur", 3}, {"venusaur-mega", 10001}}));
         },
         "api/v2/pokemon/index.json: national number 2 is missing"},
        // Hostile sources: each fails fast with one line instead of hanging or filling memory.
        {"species 2e9", [](Tree& t) { writeFile(t.root / "api/v2/pokedex/28/index.json", pokedexJson({2000000000})); },
         "api/v2/pokedex/28/index.json: lists species 2000000000; species numbers run from 1 to 10000"},
        {"species 1e6", [](Tree& t) { writeFile(t.root / "api/v2/pokedex/29/index.json", pokedexJson({1000000})); },
         "api/v2/pokedex/29/index.json: lists species 1000000"},
        {"a FIFO record",
         [](Tree& t) {
             fs::remove(t.root / "api/v2/pokemon/3/index.json");
             // Opening a FIFO for reading blocks until a writer turns up, so the kind of file has
             // to be checked before it is opened. The ASSERT leaves the lambda, not the whole
             // test.
             ASSERT_EQ(::mkfifo((t.root / "api/v2/pokemon/3/index.json").c_str(), 0600), 0);
         },
         "api/v2/pokemon/3/index.json: not a regular file"},
        {"a device record",
         [](Tree& t) {
             fs::remove(t.root / "api/v2/pokemon-species/2/index.json");
             // Reading this device never reaches an end. The link has to be followed for the
             // check, since what counts is the kind of file it leads to.
             fs::create_symlink("/dev/zero", t.root / "api/v2/pokemon-species/2/index.json");
         },
         "api/v2/pokemon-species/2/index.json: not a regular file"},
        {"a folder picture",
         [](Tree& t) {
             fs::remove(t.root / "sprites/pokemon/10195.png");
             fs::create_directory(t.root / "sprites/pokemon/10195.png");
         },
         "sprites/pokemon/10195.png: a folder"},
        {"a picture claiming 60000 x 60000",
         [](Tree& t) {
             std::string png = readFile(t.root / "sprites/pokemon/10195.png");
             // In a PNG the width and height are two big-endian 32-bit numbers at offset 16, after
             // the 8-byte signature and the header chunk's length and type. 0xEA60 is 60000; at
             // four bytes a pixel that would decode to 14.4 GB, so the size has to be refused from
             // the header. The explicit length 8 keeps the zero bytes in the string.
             png.replace(16, 8, std::string("\0\0\xea\x60\0\0\xea\x60", 8));
             writeFile(t.root / "sprites/pokemon/10195.png", png);
         },
         "sprites/pokemon/10195.png: not a picture (a PNG of 60000 x 60000 pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so that neither the damage nor the output of one reaches the
        // next.
        path dir = scratch(std::string(".") + c.name);
        Tree tree(dir / "tree");
        tree.write();
        // Must follow write(), which would otherwise put the good file back.
        c.spoil(tree);
        path out = dir / "out";
        writeFile(out / "Data/pokemonData.json", "{\"pokemon\": {}}");
        writeFile(out / "Music/title.ogg", "music");
        // Taken once the old output is in place, so the comparison after the run covers one of the
        // tool's own folders as well as a foreign one.
        auto before = snapshot(out);

        Outcome r = runDexbuild({"--source", tree.root.string(), "--out", out.string()}, dir);
        EXPECT_NE(r.status, 0);
        // Exactly one: a second prefix would mean that a further failure was reported after the
        // first.
        EXPECT_EQ(countOf(r.err, "dexbuild: error: "), 1) << r.err;
        // Joining with an empty path adds the trailing separator, so the search text reads
        // ".../tree/api/v2/...".
        EXPECT_NE(r.err.find((tree.root / "").string() + c.expected), std::string::npos) << r.err;
        EXPECT_EQ(snapshot(out), before);
        EXPECT_FALSE(leftoversBeside(out));
    }
}

TEST(Dexbuild, UnsafePictureNamesAreReportedAndNotWritten) {
    path dir = scratch();
    Tree tree(dir / "tree");
    // The name is changed in the pokemon's record and, on the next line, in its species' list of
    // varieties, so the two stay in agreement about 10001.
    tree.monsters[3].name = "../../escape";
    tree.species[2].varieties[1].first = "../../escape";
    tree.species[2].varieties[2].first = "sub/dir";
    tree.species[1].name = "back\\\\slash";  // JSON for back\slash
    // Regional picture names are the English name in lower case, so this one is reported as
    // ".hidden".
    tree.species[4].englishName = ".Hidden";
    tree.write();
    path out = dir / "out";
    Outcome r = runDexbuild({"--source", tree.root.string(), "--out", out.string()}, dir);
    // A refused picture name is a reported problem, not a failure: the rest is still built and the
    // exit status stays 0.
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"\"../../escape\"", "\"sub/dir\"", "\"back\\slash\"", "\".hidden\""})
        EXPECT_NE(r.err.find(std::string("unsafe picture name ") + name), std::string::npos) << name << "\n" << r.err;
    EXPECT_NE(r.out.find("problems"), std::string::npos);
    // A refusal affects one name, not the pokemon: sirfetch'd.png is gone with the changed English
    // name, but sirfetchd.png is still written.
    EXPECT_EQ(spriteFiles(out), (std::set<std::string>{"bulbasaur.png", "ivysaur.png", "venusaur.png",
                                                       "venusaur-standard.png", "mr. rime.png", "mr-rime.png",
                                                       "sirfetchd.png"}));
    // Searches the whole scratch folder, not just out: from out/Sprites the name "../../escape"
    // would land directly in dir.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find("escape"), std::string::npos) << e.path();
    // The records keep their names; only the pictures are withheld.
    json::Document doc = parseFile(out / "Data/pokemonData.json");
    EXPECT_EQ(doc.root()["pokemon"]["10001"]["N"].asString(), "../../escape");
}

namespace {

// Serves a tree the way the service lays it out, counting requests; `fault` may answer instead.
class TreeServer {
public:
    // Starts serving at once and returns when requests can be answered. The handler captures this
    // and runs on the server's own threads, so the object has to stay in place and the request
    // count is atomic.
    explicit TreeServer(path root) : root_(std::move(root)) {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            // Counted before fault is asked, so answers that fault makes up count as well.
            ++requests_;
            if (fault && fault(req.path, res)) return;
            // Drops the leading slash, since joining an absolute path would replace root_.
            // "/api/v2/pokemon/1/" then becomes root_/api/v2/pokemon/1/index.json, while a path
            // without a final slash, such as a picture's, names the file itself.
            std::string p = req.path.substr(1);
            path file = p.empty() || p.back() == '/' ? root_ / p / "index.json" : root_ / p;
            // Paths with ".." stay out of reach, and a folder asked for without its final slash
            // gets 404 because it is not a regular file.
            if (p.find("..") != std::string::npos || !fs::is_regular_file(file)) {
                res.status = 404;
                res.set_content("Not Found", "text/plain");
                return;
            }
            res.set_content(readFile(file), file.extension() == ".png" ? "image/png" : "application/json");
        });
        // Bound here and not in the thread, so the port the system picked is known before base()
        // can be called.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks until stop(), hence the thread. The wait after it makes sure
        // that the first request, or a very early destructor, meets a server that is already
        // running.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TreeServer() {
        // stop() makes the listening call return, so join() can finish; destroying a thread that
        // was not joined would terminate the program.
        server_.stop();
        thread_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int requests() const { return requests_; }

    // Given the request path with its leading slash. True means it has filled in the answer
    // itself; false, or an empty function, lets the file be served. It is a plain member read by
    // server threads, so set it between runs, not during one.
    std::function<bool(const std::string&, httplib::Response&)> fault;

private:
    path root_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<int> requests_{0};
};

}  // namespace

TEST(Dexbuild, FromAnAddressEqualsFromTheFolderAndTheCacheSavesRequests) {
    path dir = scratch();
    Tree tree(dir / "tree");
    tree.write();
    Outcome folder = runDexbuild({"--source", tree.root.string(), "--out", (dir / "from-folder").string()}, dir);
    ASSERT_EQ(folder.status, 0) << folder.err;

    TreeServer server(tree.root);
    // The address ends in a slash here and has none in the next test, so both forms have to work.
    const std::vector<std::string> args = {
        "--source", server.base() + "/", "--out", (dir / "from-address").string(), "--cache", (dir / "cache").string()};
    Outcome first = runDexbuild(args, dir);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(snapshot(dir / "from-address"), snapshot(dir / "from-folder"));
    const int sent = server.requests();
    // Shows that the first run did fetch over HTTP; without it, the equal counts below could just
    // mean 0 and 0.
    EXPECT_GT(sent, 30);

    Outcome second = runDexbuild(args, dir);
    ASSERT_EQ(second.status, 0) << second.err;
    // Not one further request: the second run gets its answers from the cache folder, and its
    // output must still equal the build from the folder.
    EXPECT_EQ(server.requests(), sent);
    EXPECT_EQ(snapshot(dir / "from-address"), snapshot(dir / "from-folder"));
}

TEST(Dexbuild, FailedOrGarbledAnswerNamesTheAddress) {
    struct Case {
        const char* name;
        std::function<bool(const std::string&, httplib::Response&)> fault;
        std::string expected;
    };
    const Case cases[] = {
        {"status",
         [](const std::string& p, httplib::Response& res) {
             // Spoils a single address. Everything else is served normally, so the message has to
             // name this one.
             if (p != "/api/v2/pokemon-species/2/") return false;
             res.status = 500;
             return true;
         },
         "/api/v2/pokemon-species/2/: answered HTTP status 500"},
        {"garbage",
         [](const std::string& p, httplib::Response& res) {
             if (p != "/api/v2/ability/65/") return false;
             // The status stays at success, so the parser has to catch this one: "<" cannot begin
             // a JSON value, hence byte 0.
             res.set_content("<html>oops</html>", "text/html");
             return true;
         },
         "/api/v2/ability/65/: malformed JSON at byte 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        path dir = scratch(std::string(".") + c.name);
        Tree tree(dir / "tree");
        tree.write();
        TreeServer server(tree.root);
        server.fault = c.fault;
        path out = dir / "out";
        const std::vector<std::string> args = {"--source",   server.base(), "--out",
                                               out.string(), "--cache",     (dir / "cache").string()};
        Outcome r = runDexbuild(args, dir);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(countOf(r.err, "dexbuild: error: "), 1) << r.err;
        EXPECT_NE(r.err.find(server.base() + c.expected), std::string::npos) << r.err;
        // out did not exist before the run, and a failed run must not leave even an empty folder
        // behind.
        EXPECT_FALSE(fs::exists(out));

        // Nothing bad was kept: once the service answers well, the same cache gives a good build.
        server.fault = nullptr;
        Outcome again = runDexbuild(args, dir);
        EXPECT_EQ(again.status, 0) << again.err;
    }
}

// The build's own resources, made from the real data tree.
TEST(DexResources, RealDataHasWhatTheAppReads) {
    const path res = GALARDEX_RESOURCES_DIR;
    ASSERT_TRUE(fs::exists(res / "Data/pokemonData.json")) << "resources_dex has not run";

    json::Document national = parseFile(res / "Data/pokemonData.json");
    json::Value pokemon = national.root()["pokemon"];
    int nationals = 0, forms = 0;
    // Gathers the names under which the records of the four data files ask for a picture; they are
    // checked against the Sprites folder together, near the end.
    std::vector<std::string> names;
    for (const json::Member& m : pokemon.members()) {
        auto rec = readRecord<app::PokemonData>(m.value);
        EXPECT_EQ(std::to_string(rec.id), m.key);
        // The comparison adds 0 or 1, so these lines count the records in the two ranges. 807
        // nationals and 157 forms make up the 964 members expected below, which leaves no room for
        // an id outside both.
        nationals += rec.id >= 1 && rec.id <= 807;
        forms += rec.id >= 10001 && rec.id <= 10157;
        EXPECT_GE(rec.St.size(), 6u) << rec.id;
        EXPECT_FALSE(rec.T.empty()) << rec.id;
        for (const auto& t : rec.T) EXPECT_TRUE(app::typeNameFromText(t.n)) << rec.id << " " << t.n;
        names.push_back(rec.N);
    }
    EXPECT_EQ(pokemon.size(), 964u);
    EXPECT_EQ(nationals, 807);
    EXPECT_EQ(forms, 157);
    // The species' name, not that of its default variety, which the service calls "deoxys-normal".
    EXPECT_EQ(readRecord<app::PokemonData>(pokemon["386"]).N, "deoxys");
    EXPECT_EQ(readRecord<app::PokemonData>(pokemon["122"]).N, "mr-mime");

    json::Document detailsDoc = parseFile(res / "Data/DetailsData.json");
    auto details = readRecord<std::vector<app::PokeSpecieData>>(detailsDoc.root()["pokemon-species"]);
    EXPECT_GE(details.size(), 807u);
    for (std::size_t k = 0; k < details.size(); ++k) {
        EXPECT_FALSE(details[k].flavors().empty()) << "species " << k + 1;
        for (const auto& v : details[k].varieties) names.push_back(v.n);
    }

    app::GalarDex galar;
    ASSERT_TRUE(json::fromText(readFile(res / "Data/GalarData.json"), galar).ok());
    // Numbers 808 to 898, both included: 898 - 808 + 1 = 91. The species list of DexExtras.json
    // below ends at the same number.
    ASSERT_EQ(galar.pokedex.size(), 91u);
    for (std::size_t k = 0; k < galar.pokedex.size(); ++k) {
        const auto& g = galar.pokedex[k];
        EXPECT_EQ(g.id, 808 + static_cast<int>(k));
        EXPECT_EQ(g.base_stats.size(), 6u) << g.id;
        EXPECT_FALSE(g.abilities.empty()) << g.id;
        EXPECT_FALSE(g.description.empty()) << g.id;
        std::string lower = g.name;
        // Repeats how regional picture names are formed, "Mr. Rime" becoming "mr. rime". The cast
        // matters because tolower is undefined for negative values, which the bytes of accented
        // letters can be where char is signed.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        names.push_back(lower);
    }

    app::DexExtrasFile x;
    ASSERT_TRUE(json::fromText(readFile(res / "Data/DexExtras.json"), x).ok());
    app::DexExtras extras;
    const engine::Status assigned = extras.assign(x);
    ASSERT_TRUE(assigned.ok()) << assigned.message();
    EXPECT_EQ(x.species.size(), 898u);
    // No gaps in the real data, so species k + 1 sits at position k.
    for (std::size_t k = 0; k < x.species.size(); ++k) EXPECT_EQ(x.species[k].id, static_cast<int>(k) + 1);
    for (const auto& chain : x.chains)
        for (const auto& m : chain.m) {
            EXPECT_TRUE(m.s >= 1 && m.s <= 898) << m.s;
            // The first stage of a chain has no predecessor and so no method to describe.
            if (m.f < 0) {
                EXPECT_EQ(m.m, "") << "species " << m.s;
            }
        }
    EXPECT_EQ(x.varieties.size(), 137u);
    for (const auto& v : x.varieties) {
        // The later varieties start beyond the last form of pokemonData.json, so no id turns up in
        // both files.
        EXPECT_GT(v.id, 10157);
        EXPECT_EQ(v.St.size(), 6u) << v.id;
        names.push_back(v.N);
    }

    // The ending is added as text, because replace_extension would take the dot in "mr. rime" for
    // the start of an extension and give "mr.png".
    for (const auto& n : names) EXPECT_TRUE(fs::is_regular_file(res / "Sprites" / (n + ".png"))) << n;

    engine::EngineOptions options = testsupport::quietEngine();
    options.resources = res;
    engine::Engine engine(options);
    const auto& sheet = engine::resources::loadSheet("Type/PokeTypes");
    ASSERT_EQ(sheet.size(), 18u);
    for (int t = 0; t < app::typeNameCount; ++t) EXPECT_EQ(sheet[t]->name, app::typeNames[t]);
    EXPECT_TRUE(engine::resources::loadSprite("Sprites/bulbasaur"));
}
