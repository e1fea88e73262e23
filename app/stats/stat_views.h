#pragma once
#include <array>
#include <span>

#include "engine/core/object.h"

// The stat formula and the three views of a page's stat bars, shared by the entry page and
// the online page. The library is built without fused multiply-add, so both pages round
// alike on every machine.
namespace app::stats {

// The stat at a level for an individual value, an effort value and a nature, in single
// precision and in this order: core = (base + base + iv + ev * 0.25) * level / 100; then
// core + level + 10 for hit points, (core + 5) * nature otherwise. Not rounded.
float formula(float basestat, float level, float iv, float ev, float nature, bool isHP);

enum class View { Base, Min, Max };

// How a page draws one view: the number on a bar is the base stat, or the formula at these
// values rounded down; the bar's length is that number (or the base stat) over the scale.
struct ViewRule {
    bool computed = false;
    float level = 0, iv = 0, ev = 0, nature = 1;
    float scale = 200;
    bool barAtBase = false;
};
using PageViews = std::array<ViewRule, 3>;  // by View

// The entry page: the lowest values at level 1 over 15, the highest at level 100 over 1000.
inline constexpr PageViews kEntryViews{{
    {false, 0, 0, 0, 1, 200, false},
    {true, 1, 0, 0, 0.9f, 15, false},
    {true, 100, 31, 252, 1.1f, 1000, false},
}};
// The online page: the lowest values at level 50; every view's bars show the base stat.
inline constexpr PageViews kOnlineViews{{
    {false, 0, 0, 0, 1, 200, false},
    {true, 50, 0, 0, 0.9f, 200, true},
    {true, 100, 31, 252, 1.1f, 200, true},
}};

struct Bar {
    float value = 0;  // whole after the floor
    float fill = 0;   // above 1 shows a full bar
};
Bar bar(const ViewRule& rule, int base, bool isHP);

// Writes one bar: the value as a whole number on the label of its first child, the fill on
// the bar's image.
void drawBar(engine::Object* bar, Bar b);

// Draws one view: bar k for stat k, hit points first, as many as there are of both.
void drawView(const ViewRule& rule, std::span<const int> baseStats, std::span<engine::Object* const> bars);

}  // namespace app::stats
