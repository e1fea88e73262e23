/*
 * Builds the first panel of the entry page as a scrolling column of cards and fills the parts of
 * it that belong to the panel itself. The build hands the flavour, stat and ability widgets to the
 * page's controller, from which the page drawer takes them, and keeps only the base total and the
 * profile values. Drawing a monster then sums its stats and asks a separate function for the
 * profile texts. Stat rows and profile rows are matched by index throughout, so their tables,
 * widgets and texts must keep one order.
 */
#include "app/entry/about_panel.h"

#include <string>

#include "app/entry/ability_info.h"
#include "app/entry/panel_drawing.h"
#include "app/entry/dex_handler.h"
#include "app/entry/stat_view_buttons.h"
#include "app/widgets/widgets.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace app {

using namespace engine;
using namespace app::drawing;
using namespace app::widgets;

namespace {

constexpr float kSide = 24;
constexpr float kWidth = ui::kCanvasWidth - 2 * kSide;

// A white card of the panel, `h` tall from `y` of the page.
Object* card(Scene& scene, const std::string& name, Object* parent, float y, float h, Color color = Color::white()) {
    // Gives back the panel's object, not the panel, because the callers use it only as a parent
    // for their widgets.
    return &panel(scene, {.name = name,
                          .parent = parent,
                          .at = {kSide, y},
                          .size = {kWidth, h},
                          .color = color,
                          .radius = 28,
                          .catchesTaps = true})
                ->object();
}

// The stats' rows, top to bottom: the name and the colour of its bar.
struct StatRow {
    // The untranslated text. The build names the bar's object after it and shows it through msg,
    // and profileTexts translates it for the EV yield.
    const char* name;
    Color color;
};
// The order is shared with the six EV values of a record: profileTexts names value k after row k,
// so moving a row here would mislabel the yields.
constexpr StatRow kStatRows[] = {
    {language::marked("HP"), hex(0xE8534A)},      {language::marked("Attack"), hex(0xF08C3C)},
    {language::marked("Defense"), hex(0xE6B729)}, {language::marked("Sp. Atk"), hex(0x4F86E8)},
    {language::marked("Sp. Def"), hex(0x49B26B)}, {language::marked("Speed"), hex(0xE5609B)}};
constexpr float kProfileStep = 36;

// In the order in which the build hands the buttons to the controller: Base, Min, Max. Each entry
// is both the object's name and the key of its caption.
constexpr const char* kViews[] = {language::marked("Base"), language::marked("Min"), language::marked("Max")};

}  // namespace

// Must have run before the page drawer's GetUI, which copies the controller's fields set here and
// wires the three stat buttons and the dropdown.
PagePanel* AboutPanel::build(const PageBuild& b) {
    Scene& scene = b.scene;
    DexHandler& h = b.handler;
    Object* panelRoot = box(scene, {.name = "About", .parent = b.page, .size = {ui::kCanvasWidth, ui::kCanvasHeight}});
    auto* p = panelRoot->addComponent<AboutPanel>();
    // The cards scroll under the hero: the profile follows the abilities.
    const ScrollView view = scrollView(scene, {.name = "AboutView",
                                               .parent = panelRoot,
                                               .at = {0, kPanelTop},
                                               .size = {ui::kCanvasWidth, kPanelHeight},
                                               .content = "AboutContent",
                                               .step = 120,
                                               .topWhenShown = true});
    Object* about = view.content;
    p->scroll = view.scroll;

    // Flavour text with the game versions.
    Object* flavor = card(scene, "Flavor", about, 0, 206);
    label(scene, {.name = "FlavorTitle",
                  .parent = flavor,
                  .text = msg("Pokédex entry"),
                  .at = {24, 14},
                  .size = {300, 48},
                  .font = 28,
                  .bold = true});
    h.flavorDrop = dropdown(scene, {.name = "flavorDrop",
                                    .parent = flavor,
                                    .at = {kWidth - 24 - 300, 12},
                                    .size = {300, 52},
                                    .font = 24,
                                    .color = kSoft,
                                    .itemHeight = 56});
    h.FlavorText = label(scene, {.name = "FlavorText",
                                 .parent = flavor,
                                 .at = {24, 72},
                                 .size = {kWidth - 48, 124},
                                 .font = 25,
                                 .align = TextAlign::TopLeft,
                                 .wrap = true});

    // Stats: three views, six bars over their tracks.
    Object* stats = card(scene, "Stats", about, 218, 292);
    label(scene, {.name = "StatsTitle",
                  .parent = stats,
                  .text = msg("Stats"),
                  .at = {24, 14},
                  .size = {200, 48},
                  .font = 28,
                  .bold = true});
    ui::Button* views[3];
    // The buttons stand 104 apart and are 96 wide, which leaves a gap of 8. Base starts in the
    // dark colour because it is the view that a newly drawn monster shows.
    for (int k = 0; k < 3; ++k)
        views[k] = button(scene, {.name = kViews[k],
                                  .parent = stats,
                                  .at = {kWidth - 24 - 3 * 104 + k * 104, 14},
                                  .size = {96, 46},
                                  .color = k == 0 ? kInk : kSoft,
                                  .radius = 23,
                                  .text = msg(kViews[k]),
                                  .font = 24,
                                  .textColor = k == 0 ? Color::white() : kInk});
    h.Base = views[0];
    h.Min = views[1];
    h.Max = views[2];
    auto* lit = stats->addComponent<StatViewButtons>();
    for (int k = 0; k < 3; ++k) lit->views[k] = views[k];

    // Each row has its label from x 24 to 174, its value from 176 to 246 and its bar from 262 up
    // to 28 short of the card's right edge.
    constexpr float barX = 262, barW = kWidth - barX - 28, rowTop = 72, rowStep = 30;
    // The tracks get a box of their own, so that the children of StatsBars are exactly the six
    // coloured bars in the order of kStatRows.
    Object* tracks = box(scene, {.name = "StatTracks", .parent = stats, .size = {kWidth, 262}});
    Object* bars = box(scene, {.name = "StatsBars", .parent = stats, .size = {kWidth, 262}});
    for (int i = 0; i < 6; ++i) {
        // Centres the 14 high bar in its step of 30 with 8 or so on either side: row 0 starts at
        // 72 + 0 + 6 = 78 and row 5 at 72 + 150 + 6 = 228.
        const float y = rowTop + i * rowStep + 6;
        panel(scene, {.name = "Track" + std::to_string(i),
                      .parent = tracks,
                      .at = {barX, y},
                      .size = {barW, 14},
                      .color = kSoft,
                      .radius = 7});
        auto* fill = panel(scene, {.name = std::string(kStatRows[i].name) + "Bar",
                                   .parent = bars,
                                   .at = {barX, y},
                                   .size = {barW, 14},
                                   .color = kStatRows[i].color,
                                   .radius = 7});
        fill->fillMethod = ui::FillMethod::Horizontal;
        // Empty until the stats of a monster are drawn; the full width of the bar stands for a
        // fill of 1.
        fill->setFill(0);
        Object* bar = &fill->object();
        // A child of the bar, so its place counts from the bar's corner: x -86 is 262 - 86 = 176
        // on the card. With y -9 the 32 high text has its middle at 7, the middle of the 14 high
        // bar.
        label(scene, {.name = "Value",
                      .parent = bar,
                      .text = "0",
                      .at = {-86, -9},
                      .size = {70, 32},
                      .font = 25,
                      .align = TextAlign::Right,
                      .bold = true});
        // Subtracting barX undoes the bar's own offset, so the label starts 24 from the card's
        // left edge although it hangs on the bar.
        label(scene, {.name = "Label",
                      .parent = bar,
                      .text = msg(kStatRows[i].name),
                      .at = {24 - barX, -9},
                      .size = {150, 32},
                      .font = 24,
                      .color = kMuted});
    }
    h.StatsBars = bars;
    // The base stats' total, under the bars.
    label(scene, {.name = "StatsTotalLabel",
                  .parent = stats,
                  .text = msg("Base total"),
                  .at = {24, rowTop + 6 * rowStep + 2},
                  .size = {barX - 24 - 86 - 8, 32},
                  .font = 24,
                  .color = kMuted,
                  .minFont = 16});
    // Stands in the column of the bars' values, at the same x of 176 and the same width, so that
    // the figures line up on the right. The panel keeps the pointer because draw writes it.
    p->total = label(scene, {.name = "StatsTotal",
                             .parent = stats,
                             .at = {barX - 86, rowTop + 6 * rowStep + 2},
                             .size = {70, 32},
                             .font = 25,
                             .align = TextAlign::Right,
                             .bold = true});

    // Abilities: up to four buttons, two a row; the hidden one is drawn gray.
    Object* abilitiesBox = card(scene, "AbilitiesBox", about, 522, 200, hex(0xE6EAF3));
    label(scene, {.name = "AbilitiesTitle",
                  .parent = abilitiesBox,
                  .text = msg("Abilities"),
                  .at = {24, 12},
                  .size = {300, 44},
                  .font = 28,
                  .bold = true});
    label(scene, {.name = "AbilitiesHint",
                  .parent = abilitiesBox,
                  .text = msg("gray: hidden ability"),
                  .at = {kWidth - 24 - 300, 12},
                  .size = {300, 44},
                  .font = 22,
                  .color = kMuted,
                  .align = TextAlign::Right});
    Object* abilities = box(scene, {.name = "Abilities", .parent = abilitiesBox, .size = {kWidth, 200}});
    // Half of what remains after the two margins of 24 and the gap of 16 between the columns.
    const float abW = (kWidth - 48 - 16) / 2;
    // The remainder picks the column and the quotient the row: button 3 is in the second column of
    // the second row, at y 62 + 66 = 128, and ends at 184 within the 200 high card.
    for (int k = 0; k < 4; ++k) {
        Object* a = &panel(scene, {.name = "Ability" + std::to_string(k),
                                   .parent = abilities,
                                   .at = {24 + (k % 2) * (abW + 16), 62 + (k / 2) * 66.0f},
                                   .size = {abW, 56},
                                   .radius = 28,
                                   .catchesTaps = true})
                         ->object();
        // DrawAbilities looks for this component and for AbilityInfo on each button; the tap is
        // wired there, not here.
        a->addComponent<ui::Button>();
        a->addComponent<AbilityInfo>();
        // Must stay the first child of the button, since DrawAbilities takes the label from child
        // 0.
        label(scene,
              {.name = "AbilityLabel", .parent = a, .inset = 12, .font = 26, .align = TextAlign::Center, .bold = true});
        // Stays hidden until DrawAbilities has an ability for it.
        a->setActive(false);
    }
    h.Abilities = abilities;

    // The profile: size, gender, breeding and training, a line each.
    const float profileH = 72 + static_cast<float>(kProfileRows.size()) * kProfileStep + 12;
    Object* profile = card(scene, "Profile", about, 734, profileH);
    label(scene, {.name = "ProfileTitle",
                  .parent = profile,
                  .text = msg("Profile"),
                  .at = {24, 14},
                  .size = {kWidth - 48, 48},
                  .font = 28,
                  .bold = true});
    // Index k ties the caption, the value label and the text of profileTexts together, so a new
    // row also needs its text at the same index there.
    for (std::size_t k = 0; k < kProfileRows.size(); ++k) {
        const float y = 72 + static_cast<float>(k) * kProfileStep;
        label(scene, {.name = std::string("ProfileLabel") + std::to_string(k),
                      .parent = profile,
                      .text = msg(kProfileRows[k]),
                      .at = {24, y},
                      .size = {220, kProfileStep},
                      .font = 22,
                      .color = kMuted,
                      .minFont = 14});
        p->profileValues[k] = label(scene, {.name = std::string("ProfileValue") + std::to_string(k),
                                            .parent = profile,
                                            .at = {252, y},
                                            .size = {kWidth - 252 - 24, kProfileStep},
                                            .font = 22,
                                            .bold = true,
                                            .minFont = 14});
    }
    // The content ends 12 below the last card, the same gap as between the cards: with nine rows
    // 734 + 408 + 12 = 1154. Cards placed further down would need a larger height here to be
    // reached by scrolling.
    resize(about, ui::kCanvasWidth, 734 + profileH + 12);
    return p;
}

// Fills the lines in the order of kProfileRows. Height, weight and yield come from the record
// shown, while gender, catch rate, egg groups, cycles, growth and friendship come from the
// species, so they stay the same for all its forms.
ProfileTexts profileTexts(const DexRecords& records, const PokemonData& shown, const PokemonData& species) {
    using language::format;
    using language::tr;
    ProfileTexts t;
    const std::string none = "\u2014";
    // Every line starts as a dash and is overwritten only when its data is there, so the tests
    // below need no else branch.
    t.fill(none);
    // A form without an extra record of its own borrows the species' one, whole: its height,
    // weight and yield are then those of the species.
    const PokemonExtra* own = records.extras.pokemon(shown.id);
    if (!own && shown.id != species.id) own = records.extras.pokemon(species.id);
    const SpeciesExtra* s = records.extras.species(species.id);
    // Sizes are whole tenths: 17 becomes "1.7" and 7 becomes "0.7". Zero counts as no data and
    // never gets here.
    const auto tenths = [](int v) { return std::to_string(v / 10) + "." + std::to_string(v % 10); };
    if (own && own->h > 0) t[0] = format(tr("%s m"), tenths(own->h));
    if (own && own->w > 0) t[1] = format(tr("%s kg"), tenths(own->w));
    // -1 means no gender and 0 to 8 the female eighths; with any other value the dash stays.
    if (s && s->gd == -1) t[2] = tr("Genderless");
    // Eighths female: 1 is 12.5%.
    const auto share = [](int eighths) {
        // Integer arithmetic keeps the share exact: 7 gives 875 and so "87.5%", while 4 gives 500
        // and so "50%", without a needless ".0".
        const int parts = eighths * 125;  // tenths of a percent
        return std::to_string(parts / 10) + (parts % 10 ? "." + std::to_string(parts % 10) : "") + "%";
    };
    // The two shares add up to eight eighths: a value of 1 reads "87.5% male, 12.5% female".
    if (s && s->gd >= 0 && s->gd <= 8) t[2] = format(tr("%s male, %s female"), share(8 - s->gd), share(s->gd));
    // Zero is a real catch rate and is shown; only a negative value leaves the dash.
    if (s && s->cr >= 0) t[3] = std::to_string(s->cr);
    if (s && !s->eg.empty()) {
        std::string groups;
        // Groups without a name are skipped. The comma depends on the text so far and not on the
        // position, so a skipped first group leaves no comma in front; if all are skipped, the
        // dash stays.
        for (int g : s->eg) {
            const std::string_view n = records.extras.eggGroupName(g);
            if (n.empty()) continue;
            groups += (groups.empty() ? "" : ", ") + std::string(n);
        }
        if (!groups.empty()) t[4] = groups;
    }
    // An egg cycle is 257 steps in Sword/Shield.
    if (s && s->hc >= 0) t[5] = format(tr("%s (about %s steps)"), std::to_string(s->hc), std::to_string(s->hc * 257));
    // Needs an id above zero and a known name, or the line would lose its dash and turn blank.
    if (s && s->gr > 0 && !records.extras.growthRateName(s->gr).empty()) t[6] = std::string(records.extras.growthRateName(s->gr));
    if (s && s->bh >= 0) t[7] = std::to_string(s->bh);
    // Any other length would not match the six stat rows. The values 0, 0, 0, 2, 0, 1 read "2 Sp.
    // Atk, 1 Speed"; all zeros keep the dash.
    if (own && own->ev.size() == 6) {
        std::string yield;
        for (int k = 0; k < 6; ++k)
            if (own->ev[k] > 0) yield += (yield.empty() ? "" : ", ") + std::to_string(own->ev[k]) + " " + tr(kStatRows[k].name);
        if (!yield.empty()) t[8] = yield;
    }
    return t;
}

// Sums the stats of the form shown, not of the species. A record without stats gets an empty total
// rather than a misleading 0.
void AboutPanel::draw(const ShownMonster& monster) {
    int sum = 0;
    for (const StatsData& st : monster.shown.St) sum += st.bs;
    setText(total, monster.shown.St.empty() ? std::string() : std::to_string(sum));
    const ProfileTexts texts = profileTexts(monster.records, monster.shown, monster.species);
    for (std::size_t k = 0; k < profileValues.size(); ++k) setText(profileValues[k], texts[k]);
}

}  // namespace app
