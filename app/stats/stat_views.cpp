/*
 * Turns base stats into the numbers and lengths of a page's bars. drawView pairs each stat with a
 * bar, bar applies the view's rule through formula, and drawBar puts the result on the widgets.
 */
#include "app/stats/stat_views.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace app::stats {

float formula(float basestat, float level, float iv, float ev, float nature, bool isHP) {
    float core = basestat + basestat;
    core = core + iv;
    core = core + ev * 0.25f;
    core = core * level;
    core = core / 100.0f;
    if (isHP) {
        float result = core + level;
        return result + 10.0f;
    }
    return (core + 5.0f) * nature;
}

Bar bar(const ViewRule& rule, int base, bool isHP) {
    const float b = static_cast<float>(base);
    // The online page's Min view turns a base of 100 into (200 * 50 / 100 + 5) * 0.9 = 94.5, shown
    // as 94, while its bar is 100 / 200, half full.
    const float value = rule.computed ? std::floor(formula(b, rule.level, rule.iv, rule.ev, rule.nature, isHP)) : b;
    return {value, (rule.barAtBase ? b : value) / rule.scale};
}

void drawBar(engine::Object* bar, Bar b) {
    // A null entry is skipped, so later bars keep their own stats.
    if (!bar) return;
    if (engine::Object* number = bar->child(0))
        if (auto* label = number->getComponent<engine::ui::Text>())
            label->text = std::to_string(static_cast<long long>(b.value));
    if (auto* fill = bar->getComponent<engine::ui::Image>()) fill->setFill(b.fill);
}

void drawView(const ViewRule& rule, std::span<const int> baseStats, std::span<engine::Object* const> bars) {
    const std::size_t n = std::min(baseStats.size(), bars.size());
    for (std::size_t k = 0; k < n; ++k) drawBar(bars[k], bar(rule, baseStats[k], k == 0));
}

}  // namespace app::stats
