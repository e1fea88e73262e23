// The six stat bars: base stats, the lowest values at level 1 and the highest at level 100.
#include <cmath>

#include "app/entry/page_drawer.h"

namespace app {

namespace {

constexpr std::size_t kStatCount = 6;

}  // namespace

float PageDrawer::StatsFormula(float basestat, float level, float iv, float ev, float nature, bool isHP) {
    return std::floor(stats::formula(basestat, level, iv, ev, nature, isHP));
}

void PageDrawer::DrawStats(float stat, float statMax, int i) {
    if (StatsBars) stats::drawBar(StatsBars->child(i), {stat, stat / statMax});
}

// The view is remembered even when the page has no bars, but not when no record is shown.
void PageDrawer::drawStatView(StatView view) {
    const PokemonData* poke = shownRecord();
    if (!poke) return;
    statView_ = view;
    if (!StatsBars) return;
    std::array<int, kStatCount> base{};
    const std::size_t n = std::min(kStatCount, poke->St.size());
    // Stats past the sixth are dropped, and with fewer than six the span ends early, so the
    // remaining bars keep what they showed.
    for (std::size_t i = 0; i < n; ++i) base[i] = poke->St[i].bs;
    const auto& bars = StatsBars->children();
    // The enum value is the index into kEntryViews, so StatView has to keep the order base,
    // lowest, highest.
    stats::drawView(stats::kEntryViews[static_cast<int>(view)], std::span(base.data(), n),
                    std::span(bars.begin(), bars.end()));
}

void PageDrawer::DrawBaseStats() { drawStatView(StatView::Base); }
void PageDrawer::DrawMinStats() { drawStatView(StatView::Min); }
void PageDrawer::DrawMaxStats() { drawStatView(StatView::Max); }

}  // namespace app
