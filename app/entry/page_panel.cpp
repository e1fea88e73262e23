// What the page's panels build with, and the look-up of their list.
#include "app/entry/page_panel.h"

#include "app/widgets/widgets.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace app {

using namespace engine;
using namespace app::widgets;

namespace {
// The margin is taken on both sides, so a panel stays centred on the canvas.
constexpr float kSide = 24;
constexpr float kWidth = ui::kCanvasWidth - 2 * kSide;
}  // namespace

Object* PageBuild::section(const std::string& name, language::Message title) const {
    // The name serves twice: a section called "Moves" gets a title object called "MovesTitle". The
    // title is a child of the card, so its place counts from the card's corner and it hides and
    // shows with the card.
    Object* o = &panel(scene, {.name = name,
                               .parent = page,
                               .at = {kSide, kPanelTop},
                               .size = {kWidth, kPanelHeight},
                               .radius = 28,
                               .catchesTaps = true})
                     ->object();
    label(scene, {.name = name + "Title",
                  .parent = o,
                  .text = title,
                  .at = {kSide, 14},
                  .size = {320, 48},
                  .font = 28,
                  .bold = true});
    return o;
}

// The comparison is by characters, not by pointer, so a caption built at run time also matches.
// The first match wins, and callers must check for -1 before they index with the result.
int panelIndex(const std::string& tab) {
    const auto panels = pagePanels();
    for (std::size_t k = 0; k < panels.size(); ++k)
        if (tab == panels[k].tab) return static_cast<int>(k);
    return -1;
}

}  // namespace app
