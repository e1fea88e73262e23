// The entry page "DexJSON": picture, number, name, category, types and Galar numbers at the
// top; below it one panel at a time, chosen by the tabs of the top bar: About (the flavour
// text with its game versions, the six stat bars with their three views, the ability
// buttons), the matchups, the evolution chain and the moves; the ability panel over all.
// Loaded over the list; the store fills it.
#include <memory>

#include "app/common/fade.h"
#include "app/entry/dex_handler.h"
#include "app/entry/forms_handler.h"
#include "app/entry/galar_numbers.h"
#include "app/entry/page_panel.h"
#include "app/entry/panel_tabs.h"
#include "app/widgets/widgets.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scroll_snap.h"
#include "engine/ui/text.h"

namespace app {

namespace {

using namespace engine;
using namespace app::widgets;

constexpr float kSide = 24;
constexpr float kWidth = ui::kCanvasWidth - 2 * kSide;

Object* section(Scene& scene, const std::string& name, Object* parent, float y, float h) {
    Object* o = box(scene, name, parent, kSide, y, kWidth, h);
    panel(o, Color::white(), 28, true);
    return o;
}

void buildPage(Scene& scene, DexHandler& h) {
    Object* canvas = ui::createCanvas(scene, "PageCanvas", 10);
    Object* page = box(scene, "DexPage", canvas, 0, 0, ui::kCanvasWidth, ui::kCanvasHeight);
    auto* group = page->addComponent<ui::CanvasGroup>();
    group->alpha = 0;
    auto* fade = page->addComponent<Fade>();
    fade->timeIn = 1;
    fade->timeOut = 1;
    h.fade = fade;

    Object* background = box(scene, "Sprite", page, 0, 0, ui::kCanvasWidth, ui::kCanvasHeight);
    auto* backdrop = panel(background, Color::white(), 0, true);
    backdrop->preserveAspect = false;

    auto* backToList = button(scene, "BackToList", page, kSide, 22, 172, 64, Color::white(), 32, "\u2039  List", 30, kInk);
    backToList->onClick.addListener([&h] { h.ReturnToDexList(); });

    // The hero card: forms, picture with its arrows, types, number, name, category and the
    // Galar numbers.
    Object* hero = section(scene, "Hero", page, kHeroTop, kHeroHeight);
    Object* halo = box(scene, "PictureHalo", hero, kWidth / 2 - 160, 20, 320, 250);
    panel(halo, kSoft, 125);
    Object* spriteObj = box(scene, "sprite", hero, kWidth / 2 - 115, 32, 230, 226);
    h.sprite = picture(spriteObj, nullptr);
    h.sprite->fitOpaque = true;  // the figure fills its place whatever the box picture's margins
    h.Back = button(scene, "Back", hero, 18, 112, 80, 80, kSoft, 40, "\u2039", 52, kInk);
    h.Next = button(scene, "Next", hero, kWidth - 98, 112, 80, 80, kSoft, 40, "\u203A", 52, kInk);

    Object* typeBar = box(scene, "TypeBar", hero, kWidth - 82, 206, 64, 140);
    auto* typeLayout = typeBar->addComponent<ui::VerticalLayoutGroup>();
    typeLayout->spacing = 12;
    for (int k = 0; k < 2; ++k) {
        Object* icon = box(scene, "TypeIcon" + std::to_string(k), typeBar, 0, 0, 64, 64);
        picture(icon, nullptr);
        icon->setActive(false);
    }
    h.TypeBar = typeBar;

    h.ChangeForm = button(scene, "ChangeForm", hero, 18, 212, 120, 56, kInk, 28, "Form", 24);
    Object* formsObj = box(scene, "Forms", hero, 18, 14, 120, 90);
    auto* forms = formsObj->addComponent<FormsHandler>();
    Object* carousel = box(scene, "FormsCarousel", formsObj, 0, 0, 120, 90);
    panel(carousel, kSoft, 20, true);
    carousel->addComponent<ui::Mask>();
    auto* snap = carousel->addComponent<ui::HorizontalScrollSnap>();
    Object* formsContent = box(scene, "FormsContent", carousel, 0, 0, 120, 90);
    snap->content = formsContent;
    Object* item = box(scene, "FormItem", formsObj, 0, 0, 120, 90);
    auto* itemPicture = picture(item, nullptr);
    itemPicture->raycastTarget = true;
    itemPicture->fitOpaque = true;
    item->addComponent<ui::Button>();
    Object* note = box(scene, "FormNote", item, 4, 60, 112, 26);
    panel(note, hex(0x1D2130, 0.8f), 13);
    label(scene, "FormNoteLabel", note, "No data yet", 15, Color::white(), ui::TextAlign::Center, false);
    note->setActive(false);
    item->setActive(false);
    forms->content = formsContent;
    forms->itemTemplate = item;
    forms->scroll = carousel;
    forms->changeForm = h.ChangeForm;
    h.forms = forms;

    Object* numberPill = box(scene, "NumberPill", hero, kWidth / 2 - 56, 276, 112, 38);
    panel(numberPill, kInk, 19);
    h.Number = label(scene, "Number", numberPill, "000", 25, Color::white(), ui::TextAlign::Center, true);
    h.Name = labelAt(scene, "Name", hero, "", 100, 314, kWidth - 200, 58, 48, kInk, ui::TextAlign::Center, true);
    h.Group = labelAt(scene, "Group", hero, "", 100, 370, kWidth - 200, 34, 26, kMuted, ui::TextAlign::Center, false);

    h.galarNumbers = GalarNumbers::build(scene, hero);

    // The tab bar and the panels under the hero.
    h.panels = PanelTabs::build({.scene = scene, .page = page, .handler = h});

    // The ability panel over everything; a tap outside the card or on Close shuts it. The
    // short and the full effect scroll together between the head and the close control.
    Object* panelObj = box(scene, "abPanel", page, 0, 0, ui::kCanvasWidth, ui::kCanvasHeight);
    h.abPanel = panelObj->addComponent<ui::CanvasGroup>();
    auto* shade = panelObj->addComponent<ui::Button>();
    panel(panelObj, hex(0x0B0F1A, 0.55f), 0, true);
    shade->onClick.addListener([&h] { h.AbPanelExit(); });
    // The hero's arrows stay uncovered: a tap there lands on the shade and closes the panel.
    constexpr float cardW = ui::kCanvasWidth - 96, cardY = 320, cardH = 800, headH = 110, footH = 112;
    Object* abCard = box(scene, "AbCard", panelObj, 48, cardY, cardW, cardH);
    panel(abCard, Color::white(), 32, true);
    abCard->addComponent<ui::Button>();  // taps on the card itself keep the panel open
    Object* abHead = box(scene, "AbHead", abCard, 0, 0, cardW, headH);
    panel(abHead, kRed, 32);
    // Only the head's top corners are round: its lower half meets the card square.
    panel(box(scene, "AbHeadBase", abHead, 0, headH - 40, cardW, 40), kRed, 0);
    h.AbName = labelAt(scene, "AbName", abHead, "", 32, 24, cardW - 64, 64, 42, Color::white(), ui::TextAlign::Left, true);

    Object* effects = box(scene, "AbEffects", abCard, 0, headH, cardW, cardH - headH - footH);
    panel(effects, Color::clear(), 0, true);
    effects->addComponent<ui::Mask>();
    auto* effectsScroll = effects->addComponent<ui::ScrollRect>();
    effectsScroll->stepSize = 120;
    effectsScroll->topWhenShown = true;
    Object* content = scene.createObject("AbEffectsContent", effects);
    {
        Transform& t = content->transform();
        t.anchorMin = t.anchorMax = {0, 0};
        t.pivot = {0.5f, 0};
        t.sizeDelta = {cardW, 0};
        t.localPosition = {cardW / 2, 0, 0};
    }
    auto* column = content->addComponent<ui::VerticalLayoutGroup>();
    column->paddingTop = 22;
    column->paddingBottom = 22;
    column->paddingLeft = column->paddingRight = 32;
    column->spacing = 18;
    column->childControlWidth = true;
    column->childAlignCenter = false;
    content->addComponent<ui::ContentSizeFitter>();
    effectsScroll->content = content;
    effectsScroll->viewport = effects;
    h.AbShort = labelAt(scene, "AbShort", content, "", 0, 0, cardW - 64, 40, 28, kInk, ui::TextAlign::TopLeft, true);
    h.AbShort->wrap = true;
    h.AbShort->fitHeight = true;
    panel(box(scene, "AbRule", content, 0, 0, cardW - 64, 2), kLine);
    h.AbDetail = labelAt(scene, "AbDetail", content, "", 0, 0, cardW - 64, 40, 24, kMuted, ui::TextAlign::TopLeft);
    h.AbDetail->wrap = true;
    h.AbDetail->fitHeight = true;
    scrollBar(scene, effects, effectsScroll);

    panel(box(scene, "AbFootRule", abCard, 32, cardH - footH, cardW - 64, 2), kLine);
    auto* close = button(scene, "AbClose", abCard, cardW / 2 - 110, cardH - footH + 22, 220, 68, kInk, 34, "Close", 28);
    close->onClick.addListener([&h] { h.AbPanelExit(); });
    panelObj->setActive(false);
}

void buildDexJson(Scene& scene) {
    Object* handlerObj = scene.createObject("DexHandler");
    auto* handler = handlerObj->addComponent<DexHandler>();
    buildPage(scene, *handler);
}

}  // namespace

void registerDexJsonScene() {
    scenes::registerScene("DexJSON", buildDexJson);
}

}  // namespace app
