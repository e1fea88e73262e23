/*
 * Writes a species' Galar numbers as a centred row of pills in the hero, or one plain line when it
 * has none. The row and its three pills are built once and hidden; each draw gets the texts from
 * galarNumberTexts, works out matching widths and places the pills from left to right.
 */
#include "app/entry/galar_numbers.h"
#include "app/language/messages.h"

#include "app/entry/panel_drawing.h"
#include "app/widgets/widgets.h"
#include "engine/core/scene.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace app {

using namespace engine;
using namespace app::drawing;
using namespace app::widgets;

// Numbers of 0 are skipped, so s.g = 123, s.ia = 0 and s.ct = 7 give two texts. The result is
// never empty: without a number it holds one line, chosen by s.sw.
std::vector<std::string> galarNumberTexts(const SpeciesExtra& s) {
    std::vector<std::string> out;
    using language::format;
    using language::tr;
    if (s.g > 0) out.push_back(format(tr("Galar No. %s"), std::to_string(s.g)));
    if (s.ia > 0) out.push_back(format(tr("Isle of Armor No. %s"), std::to_string(s.ia)));
    if (s.ct > 0) out.push_back(format(tr("Crown Tundra No. %s"), std::to_string(s.ct)));
    if (out.empty()) out.push_back(s.sw ? tr("In Sword/Shield, in no Galar dex") : tr("Not in Sword/Shield"));
    return out;
}

GalarNumbers* GalarNumbers::build(Scene& scene, Object* hero) {
    const float heroWidth = hero->transform().sizeDelta.x;
    // The width less 36 leaves a margin of 18 on both sides of the hero.
    Object* row = box(scene, {.name = "GalarNumbers", .parent = hero, .at = {18, 410}, .size = {heroWidth - 36, 34}});
    auto* numbers = row->addComponent<GalarNumbers>();
    for (int k = 0; k < 3; ++k) {
        Object* pill = &panel(scene, {.name = "GalarNumber" + std::to_string(k),
                                      .parent = row,
                                      .size = {numbers->pillWidths[k], 34},
                                      .color = kRed,
                                      .radius = 17})
                            ->object();
        label(scene, {.name = "GalarNumberLabel",
                      .parent = pill,
                      .inset = 8,
                      .font = 16,
                      .color = Color::white(),
                      .align = TextAlign::Center,
                      .bold = true});
        numbers->pills[k] = pill;
    }
    row->setActive(false);
    return numbers;
}

void GalarNumbers::draw(const ShownMonster& m) {
    Object* row = &object();
    const SpeciesExtra* found = m.records.galarInfo(m.species.id);
    // Without a record for the species the whole row is hidden and the pills stay as they were.
    row->setActive(found != nullptr);
    if (!found) return;
    // A form of another game (a Mega, a Hisuian form) has none of its species' numbers.
    SpeciesExtra absent;
    const bool formAbsent = !m.records.extras.inGames(m.shown.id, m.species.id) && found->sw;
    // The blank record replaces the species' own, so its numbers are not shown for the form.
    const SpeciesExtra* s = formAbsent ? &absent : found;
    const std::vector<std::string> texts = galarNumberTexts(*s);
    const bool none = s->g == 0 && s->ia == 0 && s->ct == 0;
    std::vector<float> widths;
    if (none) widths.push_back(noNumberWidth);
    // This must follow the order and the tests of galarNumberTexts, because widths[k] belongs to
    // texts[k]. Galar and Crown Tundra alone give 150 and 232.
    for (int k = 0; k < 3 && !none; ++k)
        if ((k == 0 ? s->g : k == 1 ? s->ia : s->ct) > 0) widths.push_back(pillWidths[k]);
    constexpr float gap = 8;
    // Starting at -gap cancels the gap counted after the last pill: widths 150 and 232 make 390.
    float total = -gap;
    for (float w : widths) total += w + gap;
    float x = (row->transform().sizeDelta.x - total) / 2;
    for (int k = 0; k < static_cast<int>(pills.size()); ++k) {
        Object* pill = pills[k];
        if (!pill) continue;
        const bool used = k < static_cast<int>(texts.size());
        pill->setActive(used);
        if (!used) continue;
        setText(labelOf(pill), texts[k]);
        // Numbers sit in red pills; the line of a species without one is plain.
        if (auto* image = pill->getComponent<ui::Image>()) image->color.a = none ? 0 : 1;
        if (auto* caption = labelOf(pill)) caption->color = none ? Color{0.42f, 0.44f, 0.52f, 1} : Color::white();
        // A pill can carry a text other than the one it was built for, so it is resized on each
        // draw: with no Isle of Armor number the second pill shows Crown Tundra and goes from 236
        // to 232.
        resize(pill, widths[k], pill->transform().sizeDelta.y);
        place(pill, x, 0);
        x += widths[k] + gap;
    }
}

}  // namespace app
