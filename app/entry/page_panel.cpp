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
constexpr float kSide = 24;
constexpr float kWidth = ui::kCanvasWidth - 2 * kSide;
}  // namespace

Object* PageBuild::section(const std::string& name, const std::string& title) const {
    Object* o = box(scene, name, page, kSide, kPanelTop, kWidth, kPanelHeight);
    panel(o, Color::white(), 28, true);
    labelAt(scene, name + "Title", o, title, kSide, 14, 320, 48, 28, kInk, ui::TextAlign::Left, true);
    return o;
}

ui::ScrollRect* PageBuild::scrollView(Object* viewport, const std::string& contentName, float x, float w) const {
    Object* content = scene.createObject(contentName, viewport);
    Transform& t = content->transform();
    t.anchorMin = t.anchorMax = {0, 0};
    t.pivot = {0.5f, 0};
    t.sizeDelta = {w, 0};
    t.localPosition = {x + w / 2, 0, 0};
    panel(viewport, Color::clear(), 0, true);
    viewport->addComponent<ui::Mask>();
    auto* scroll = viewport->addComponent<ui::ScrollRect>();
    scroll->stepSize = 120;
    scroll->content = content;
    scroll->viewport = viewport;
    return scroll;
}

int panelIndex(const std::string& tab) {
    const auto panels = pagePanels();
    for (std::size_t k = 0; k < panels.size(); ++k)
        if (tab == panels[k].tab) return static_cast<int>(k);
    return -1;
}

}  // namespace app
