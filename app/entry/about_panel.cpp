#include "app/entry/about_panel.h"

#include <string>

#include "app/entry/ability_info.h"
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
using namespace app::widgets;

namespace {

constexpr float kSide = 24;
constexpr float kWidth = ui::kCanvasWidth - 2 * kSide;

Object* section(Scene& scene, const std::string& name, Object* parent, float y, float h) {
    Object* o = box(scene, name, parent, kSide, y, kWidth, h);
    panel(o, Color::white(), 28, true);
    return o;
}

}  // namespace

PagePanel* AboutPanel::build(const PageBuild& b) {
    Scene& scene = b.scene;
    DexHandler& h = b.handler;
    Object* about = box(scene, "About", b.page, 0, 0, ui::kCanvasWidth, ui::kCanvasHeight);
    auto* p = about->addComponent<AboutPanel>();

    // Flavour text with the game versions.
    Object* flavor = section(scene, "Flavor", about, kPanelTop, 206);
    labelAt(scene, "FlavorTitle", flavor, "Pokédex entry", 24, 14, 300, 48, 28, kInk, ui::TextAlign::Left, true);
    h.flavorDrop = dropdown(scene, "flavorDrop", flavor, kWidth - 24 - 300, 12, 300, 52, 24);
    h.flavorDrop->itemHeight = 56;
    h.flavorDrop->object().getComponent<ui::Image>()->color = kSoft;
    h.FlavorText = labelAt(scene, "FlavorText", flavor, "", 24, 72, kWidth - 48, 124, 25, kInk, ui::TextAlign::TopLeft);
    h.FlavorText->wrap = true;

    // Stats: three views, six bars over their tracks.
    Object* stats = section(scene, "Stats", about, kPanelTop + 218, 262);
    labelAt(scene, "StatsTitle", stats, "Stats", 24, 14, 200, 48, 28, kInk, ui::TextAlign::Left, true);
    const char* views[] = {"Base", "Min", "Max"};
    ui::Button* viewButtons[3];
    for (int k = 0; k < 3; ++k)
        viewButtons[k] = button(scene, views[k], stats, kWidth - 24 - 3 * 104 + k * 104, 14, 96, 46,
                                k == 0 ? kInk : kSoft, 23, views[k], 24, k == 0 ? Color::white() : kInk);
    h.Base = viewButtons[0];
    h.Min = viewButtons[1];
    h.Max = viewButtons[2];
    auto* lit = stats->addComponent<StatViewButtons>();
    for (int k = 0; k < 3; ++k) lit->views[k] = viewButtons[k];

    const char* statNames[] = {"HP", "Attack", "Defense", "Sp. Atk", "Sp. Def", "Speed"};
    const Color statColors[] = {hex(0xE8534A), hex(0xF08C3C), hex(0xE6B729),
                                hex(0x4F86E8), hex(0x49B26B), hex(0xE5609B)};
    constexpr float barX = 262, barW = kWidth - barX - 28, rowTop = 72, rowStep = 30;
    Object* tracks = box(scene, "StatTracks", stats, 0, 0, kWidth, 262);
    Object* bars = box(scene, "StatsBars", stats, 0, 0, kWidth, 262);
    for (int i = 0; i < 6; ++i) {
        const float y = rowTop + i * rowStep;
        panel(box(scene, "Track" + std::to_string(i), tracks, barX, y + 6, barW, 14), kSoft, 7);
        Object* bar = box(scene, std::string(statNames[i]) + "Bar", bars, barX, y + 6, barW, 14);
        auto* fill = panel(bar, statColors[i], 7);
        fill->fillMethod = ui::FillMethod::Horizontal;
        fill->setFill(0);
        labelAt(scene, "Value", bar, "0", -86, -9, 70, 32, 25, kInk, ui::TextAlign::Right, true);
        labelAt(scene, "Label", bar, statNames[i], 24 - barX, -9, 150, 32, 24, kMuted, ui::TextAlign::Left, false);
    }
    h.StatsBars = bars;

    // Abilities: up to four buttons, two a row; the hidden one is drawn gray.
    Object* abilitiesBox = section(scene, "AbilitiesBox", about, kPanelTop + 492, 200);
    abilitiesBox->getComponent<ui::Image>()->color = hex(0xE6EAF3);
    labelAt(scene, "AbilitiesTitle", abilitiesBox, "Abilities", 24, 12, 300, 44, 28, kInk, ui::TextAlign::Left, true);
    labelAt(scene, "AbilitiesHint", abilitiesBox, "gray: hidden ability", kWidth - 24 - 300, 12, 300, 44, 22, kMuted,
            ui::TextAlign::Right, false);
    Object* abilities = box(scene, "Abilities", abilitiesBox, 0, 0, kWidth, 200);
    const float abW = (kWidth - 48 - 16) / 2;
    for (int k = 0; k < 4; ++k) {
        Object* a =
            box(scene, "Ability" + std::to_string(k), abilities, 24 + (k % 2) * (abW + 16), 62 + (k / 2) * 66, abW, 56);
        auto* image = panel(a, Color::white(), 28, true);
        image->color = Color::white();
        a->addComponent<ui::Button>();
        a->addComponent<AbilityInfo>();
        label(scene, "AbilityLabel", a, "", 26, kInk, ui::TextAlign::Center, true, 12);
        a->setActive(false);
    }
    h.Abilities = abilities;
    return p;
}

}  // namespace app
