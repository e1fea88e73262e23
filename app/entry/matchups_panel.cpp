/*
 * Shows how much damage the attacking types do to the monster on the page, grouped by factor, with
 * notes on the abilities that change it. build makes one badge per factor and one chip per type
 * and leaves them hidden. draw then sorts the types into the groups, sets the chips out in lines
 * beside their badge and puts the two notes under the last line. Factors are whole numbers of
 * quarters, so 4 is normal damage, and they compare exactly. abilityMatchupNotes supplies the
 * ability text and has no say in the grouping.
 */
#include "app/entry/matchups_panel.h"
#include "app/language/messages.h"

#include <algorithm>

#include "app/entry/panel_drawing.h"
#include "app/list/type_badges.h"
#include "app/widgets/widgets.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace app {

using namespace engine;
using namespace app::drawing;
using namespace app::widgets;

// Takes the factor in quarters: 8 is twice the damage, 2 is half. A number outside the listed
// ones, such as 3, gives an empty string. 4 has a label although kMatchupFactors leaves it out, so
// build makes no badge for it.
const char* matchupLabel(int quarters) {
    switch (quarters) {
        case 16: return "\u00D74";
        case 8: return "\u00D72";
        case 4: return "\u00D71";
        case 2: return "\u00D7\u00BD";
        case 1: return "\u00D7\u00BC";
        case 0: return "\u00D70";
        default: return "";
    }
}

// Turns each ability name into a key and looks it up in the table; the notes come out in the order
// of poke.Ab. An ability not in the table adds nothing, so the result can be empty.
std::vector<std::string> abilityMatchupNotes(const PokemonData& poke) {
    struct Change {
        const char* ability;  // as the service names it
        const char* what;
    };
    // Every ability that changes the damage its attackers' moves do to it in Sword/Shield:
    // by the move's type, its effectiveness or its kind, or by blocking hits.
    static constexpr Change kChanges[] = {
        {"levitate", language::marked("no damage from Ground")},
        {"flash-fire", language::marked("no damage from Fire")},
        {"water-absorb", language::marked("no damage from Water")},
        {"storm-drain", language::marked("no damage from Water")},
        {"dry-skin", language::marked("no damage from Water, \u00D71.25 from Fire")},
        {"volt-absorb", language::marked("no damage from Electric")},
        {"lightning-rod", language::marked("no damage from Electric")},
        {"motor-drive", language::marked("no damage from Electric")},
        {"sap-sipper", language::marked("no damage from Grass")},
        {"thick-fat", language::marked("half damage from Fire and Ice")},
        {"heatproof", language::marked("half damage from Fire")},
        {"water-bubble", language::marked("half damage from Fire")},
        {"fluffy", language::marked("twice the damage from Fire, half from contact moves")},
        {"wonder-guard", language::marked("hurt only by the types of \u00D72 and \u00D74")},
        {"filter", language::marked("\u00D73/4 from super-effective hits")},
        {"solid-rock", language::marked("\u00D73/4 from super-effective hits")},
        {"prism-armor", language::marked("\u00D73/4 from super-effective hits")},
        {"multiscale", language::marked("half damage while at full HP")},
        {"shadow-shield", language::marked("half damage while at full HP")},
        {"fur-coat", language::marked("half damage from physical moves")},
        {"ice-scales", language::marked("half damage from special moves")},
        {"punk-rock", language::marked("half damage from sound moves")},
        {"soundproof", language::marked("no damage from sound moves")},
        {"bulletproof", language::marked("no damage from ball and bomb moves")},
        {"telepathy", language::marked("no damage from its allies' moves")},
        {"marvel-scale", language::marked("Defense \u00D71.5 with a status condition")},
        {"grass-pelt", language::marked("Defense \u00D71.5 on Grassy Terrain")},
        {"flower-gift", language::marked("Sp. Def \u00D71.5 in harsh sunlight")},
        {"desolate-land", language::marked("no damage from Water")},
        {"primordial-sea", language::marked("no damage from Fire")},
        {"delta-stream", language::marked("the weaknesses of its Flying type do not count")},
        {"disguise", language::marked("the first hit is blocked")},
        {"ice-face", language::marked("the first physical hit is blocked")},
        {"sturdy", language::marked("a hit at full HP leaves it 1 HP; no one-hit knockouts")},
        {"battle-armor", language::marked("no critical hits")},
        {"shell-armor", language::marked("no critical hits")},
    };
    std::vector<std::string> notes;
    for (const AbilityData& a : poke.Ab) {
        // National records name an ability as the service does, regional ones in English.
        std::string key;
        // Upper case goes to lower and a space to a hyphen, so "Flash Fire" and "flash-fire" both
        // become "flash-fire". Other characters pass unchanged.
        for (char c : a.n) key += c == ' ' ? '-' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        for (const Change& change : kChanges)
            if (key == change.ability) {
                // The printed name keeps the record's own capitals, with just the hyphens turned
                // into spaces: "flash-fire" gives "With flash fire: no damage from Fire."
                std::string name = a.n;
                std::replace(name.begin(), name.end(), '-', ' ');
                notes.push_back(language::format(language::tr("With %s: %s."), name, language::tr(change.what)));
            }
    }
    return notes;
}

namespace {

constexpr float kSide = 24;
constexpr float kWidth = ui::kCanvasWidth - 2 * kSide;
constexpr float kInner = kWidth - 2 * kSide;  // a panel's width inside its margins

// Ink on a pale chip, white on a deep one.
Color onColour(Color c) {
    // Green weighs most and blue least: pure green comes to 0.7152 and takes ink, pure red to
    // 0.2126 and takes white.
    const float luminance = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    return luminance > 0.62f ? kInk : Color::white();
}

}  // namespace

// draw reads positions that are set here: the first badge's top is where the rows start, and the
// left edges of the badges and of the note are kept as they are.
PagePanel* MatchupsPanel::build(const PageBuild& b) {
    Scene& scene = b.scene;
    Object* o = b.section("Matchups", msg("Damage taken"));
    auto* p = o->addComponent<MatchupsPanel>();
    label(scene, {.name = "MatchupsHint",
                  .parent = o,
                  .text = msg("from each attacking type"),
                  .at = {kWidth - kSide - 300, 18},
                  .size = {300, 44},
                  .font = 20,
                  .color = kMuted,
                  .align = TextAlign::Right});
    // A badge per damage group, strongest first, deep red to ink.
    constexpr Color badges[kMatchupFactors.size()] = {hex(0xA8071F), hex(0xE8534A), hex(0x49B26B), hex(0x2E7D4F), kInk};
    // Badge g stands for kMatchupFactors[g] in its colour, its label and its place in matchupRows.
    // Another factor would need a colour here and a further slot in the header's array of five.
    for (int g = 0; g < static_cast<int>(kMatchupFactors.size()); ++g) {
        Object* badge = &panel(scene, {.name = "Matchup" + std::to_string(g),
                                       .parent = o,
                                       .at = {kSide, 80},
                                       .size = {72, p->chipHeight},
                                       .color = badges[g],
                                       .radius = p->chipHeight / 2})
                             ->object();
        label(scene, {.name = "MatchupFactor",
                      .parent = badge,
                      .text = matchupLabel(kMatchupFactors[g]),
                      .font = 24,
                      .color = Color::white(),
                      .align = TextAlign::Center,
                      .bold = true});
        badge->setActive(false);
        p->matchupRows[g] = badge;
    }
    // The chips start 84 right of the margin: 72 for the badge and 12 of space after it.
    p->chipsLeft = kSide + 84;
    p->chipsRight = kWidth - kSide;
    // A chip per attacking type: its icon on a white disc, its name.
    const auto& icons = resources::loadSheet("Type/PokeTypes");
    const float disc = p->chipHeight - 8;
    for (int t = 0; t < typeNameCount; ++t) {
        const auto type = static_cast<TypeName>(t);
        Object* chip = &panel(scene, {.name = "Chip" + std::string(typeLabel(type)),
                                      .parent = o,
                                      .size = {p->chipWidth, p->chipHeight},
                                      .color = typeColor(type),
                                      .radius = p->chipHeight / 2})
                            ->object();
        Object* discObj = &panel(scene, {.name = "ChipDisc",
                                         .parent = chip,
                                         .at = {4, 4},
                                         .size = {disc, disc},
                                         .color = Color::white(),
                                         .radius = disc / 2})
                               ->object();
        // The sheet is read by type number; a type beyond its end gets no sprite, and the chip
        // still has its name.
        picture(scene, {.name = "ChipIcon",
                        .parent = discObj,
                        .at = {4, 4},
                        .size = {disc - 8, disc - 8},
                        .sprite = t < static_cast<int>(icons.size()) ? icons[t] : nullptr});
        label(scene, {.name = "ChipName",
                      .parent = chip,
                      .text = std::string(typeLabel(type)),
                      .at = {disc + 8, 0},
                      .size = {p->chipWidth - disc - 14, p->chipHeight},
                      .font = 17,
                      .color = onColour(typeColor(type)),
                      .bold = true});
        chip->setActive(false);
        p->chips[t] = chip;
    }
    p->matchupNote = label(
        scene,
        {.name = "MatchupNote", .parent = o, .at = {kSide, 80}, .size = {kInner, 40}, .font = 21, .color = kMuted});
    p->matchupNote->object().setActive(false);
    p->abilityNote = label(scene, {.name = "AbilityNote",
                                   .parent = o,
                                   .at = {kSide, 124},
                                   .size = {kInner, 84},
                                   .font = 20,
                                   .align = TextAlign::TopLeft,
                                   .wrap = true});
    p->abilityNote->object().setActive(false);
    return p;
}

// Works on the same badges and chips for each monster, so it has to hide what the last one used as
// well as show what this one needs. Until the extras are loaded no type is put in a group: rows
// and chips are hidden and the note says that the chart has not been read.
void MatchupsPanel::draw(const ShownMonster& monster) {
    const bool have = monster.records.extras.loaded();
    const DamageFactors m = monster.records.extras.matchups(monster.shown.T);
    // The top edge of the first row, worked out from its position, pivot and height. That row is
    // the first group, so if it is placed at all it is placed at this same y, and the start does
    // not drift from one draw to the next.
    float y = matchupRows[0] ? matchupRows[0]->transform().localPosition.y -
                                   matchupRows[0]->transform().pivot.y * matchupRows[0]->transform().sizeDelta.y
                             : 0;
    const float top = y;
    std::array<bool, typeNameCount> placed{};
    for (int g = 0; g < static_cast<int>(kMatchupFactors.size()); ++g) {
        Object* row = matchupRows[g];
        std::vector<int> types;
        // Types at factor 4 match no group and stay out of the rows; the note below stands for
        // them.
        if (have)
            for (int t = 0; t < typeNameCount; ++t)
                if (m[t] == kMatchupFactors[g]) types.push_back(t);
        if (!row) continue;
        row->setActive(!types.empty());
        if (types.empty()) continue;
        place(row, row->transform().localPosition.x - row->transform().pivot.x * row->transform().sizeDelta.x, y);
        // The gap is added to the width because the last chip of a line needs none after it. With
        // the header's default edges that is (648 - 108 + 6) / 136, so 4 chips. The minimum of 1
        // avoids a division by zero below.
        const int perLine = std::max(1, static_cast<int>((chipsRight - chipsLeft + chipGap) / (chipWidth + chipGap)));
        for (int k = 0; k < static_cast<int>(types.size()); ++k) {
            Object* chip = chips[types[k]];
            if (!chip) continue;
            place(chip, chipsLeft + static_cast<float>(k % perLine) * (chipWidth + chipGap),
                  y + static_cast<float>(k / perLine) * (chipHeight + chipGap));
            placed[types[k]] = true;
        }
        // Rounds up: 5 types at 4 a line are (5 + 3) / 4 = 2 lines. At the default sizes y then
        // grows by 2 * 50 - 6 + 14 = 108, the row gap taking the place of the last chip gap.
        const int lines = (static_cast<int>(types.size()) + perLine - 1) / perLine;
        y += static_cast<float>(lines) * (chipHeight + chipGap) - chipGap + rowGap;
    }
    // Hides the chips that no row took, including those left from the last monster.
    for (int t = 0; t < typeNameCount; ++t)
        if (chips[t]) chips[t]->setActive(placed[t]);
    if (matchupNote) {
        const Transform& t = matchupNote->object().transform();
        const float x = t.localPosition.x - t.pivot.x * t.sizeDelta.x;
        // y still equal to top means that no row was shown, so the note takes the rows' place.
        // Otherwise it stands 4 below the row gap: with a top of 80 and one line of chips y is 138
        // and the note goes to 142.
        place(&matchupNote->object(), x, y == top ? top : y + 4);
        setNote(matchupNote,
                have ? language::tr("Every other type: \u00D71") : language::tr("The type chart has not been read"));
        if (abilityNote) {
            std::string text;
            if (have)
                for (const std::string& note : abilityMatchupNotes(monster.shown))
                    text += (text.empty() ? "" : " ") + note;
            // Starts from the same y that the note was given, then goes down by the note's height
            // and 6 more.
            place(&abilityNote->object(), x, (y == top ? top : y + 4) + t.sizeDelta.y + 6);
            setNote(abilityNote, text);
        }
    }
}

}  // namespace app
