// The entry page "DexJSON": picture, number, name, category, types and Galar numbers at the
// top; below it one panel at a time, chosen by the tabs of the top bar: About (the flavour
// text with its game versions, the six stat bars with their three views, the ability
// buttons), the matchups, the evolution chain and the moves; the ability panel over all.
// Loaded over the list; the store fills it.
#include "app/common/fade.h"
#include "app/entry/dex_handler.h"
#include "app/entry/forms_handler.h"
#include "app/entry/galar_numbers.h"
#include "app/entry/mark_controls.h"
#include "app/entry/page_panel.h"
#include "app/entry/panel_tabs.h"
#include "app/widgets/widgets.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_snap.h"

namespace app {

namespace {

using namespace engine;
using namespace app::widgets;

// Margin left and right of the page's cards. It comes off twice, so a card set at x = kSide with
// width kWidth ends 24 units short of the right edge too.
constexpr float kSide = 24;
constexpr float kWidth = ui::kCanvasWidth - 2 * kSide;
constexpr Vec2 kScreen{ui::kCanvasWidth, ui::kCanvasHeight};

// The hero card: forms, picture with its arrows, types, number, name, category and the
// Galar numbers.
void buildHero(Scene& scene, Object* page, DexHandler& h) {
    // The coordinates of everything below count from the hero's own corner, not the page's, so
    // moving kHeroTop carries the whole card along. Each control that must be driven later is
    // stored in the handler as it is made.
    Object* hero = &panel(scene, {.name = "Hero",
                                  .parent = page,
                                  .at = {kSide, kHeroTop},
                                  .size = {kWidth, kHeroHeight},
                                  .radius = 28,
                                  .catchesTaps = true})
                        ->object();
    // Made before the picture so that it lies behind it. Subtracting half the width centres it:
    // 320 / 2 = 160. The radius is half the height of 250, which turns both ends into half
    // circles.
    panel(scene, {.name = "PictureHalo",
                  .parent = hero,
                  .at = {kWidth / 2 - 160, 20},
                  .size = {320, 250},
                  .color = kSoft,
                  .radius = 125});
    // Sits in the halo with 12 units free above and below: the halo spans y 20 to 270, the picture
    // 32 to 258. A change to one of the two boxes needs the same change in the other to stay
    // centred.
    h.sprite = picture(
        scene, {.name = "sprite", .parent = hero, .at = {kWidth / 2 - 115, 32}, .size = {230, 226}, .fitOpaque = true});
    h.Back = button(scene, {.name = "Back",
                            .parent = hero,
                            .at = {18, 112},
                            .size = {80, 80},
                            .color = kSoft,
                            .radius = 40,
                            .text = "\u2039",
                            .font = 52,
                            .textColor = kInk});
    // Mirror of Back: that one spans x 18 to 98, this one starts at kWidth - 98 and is 80 wide, so
    // it also ends 18 units from the card's edge.
    h.Next = button(scene, {.name = "Next",
                            .parent = hero,
                            .at = {kWidth - 98, 112},
                            .size = {80, 80},
                            .color = kSoft,
                            .radius = 40,
                            .text = "\u203A",
                            .font = 52,
                            .textColor = kInk});

    // The height is that of two icons and one gap: 64 + 12 + 64 = 140. The bar starts at y 206, 14
    // below the end of the Next arrow at 192, and its left edge at kWidth - 82 stays clear of the
    // name, which ends at kWidth - 100.
    Object* typeBar = box(scene, {.name = "TypeBar", .parent = hero, .at = {kWidth - 82, 206}, .size = {64, 140}});
    column(typeBar, {.spacing = 12});
    // Both icons exist from the start but are switched off, so no empty picture shows before there
    // is a type to fill in. They get no position of their own because the column places them.
    for (int k = 0; k < 2; ++k)
        picture(scene, {.name = "TypeIcon" + std::to_string(k), .parent = typeBar, .size = {64, 64}})
            ->object()
            .setActive(false);
    // The handler gets the bar alone; the icons are its children, in the order made here.
    h.TypeBar = typeBar;

    // Must be made before the carousel is wired up, since the forms handler further down is given
    // this same button.
    h.ChangeForm = button(scene, {.name = "ChangeForm",
                                  .parent = hero,
                                  .at = {18, 212},
                                  .size = {120, 56},
                                  .color = kInk,
                                  .radius = 28,
                                  .text = msg("Form"),
                                  .font = 24});
    // The carousel of the varieties, an item per variety made from the template.
    constexpr Vec2 formSize{120, 90};
    // Fits the gap above the Back arrow: it ends at y 14 + 90 = 104 and the arrow begins at 112.
    Object* formsObj = box(scene, {.name = "Forms", .parent = hero, .at = {18, 14}, .size = formSize});
    auto* forms = formsObj->addComponent<FormsHandler>();
    Object* carousel = &panel(scene, {.name = "FormsCarousel",
                                      .parent = formsObj,
                                      .size = formSize,
                                      .color = kSoft,
                                      .radius = 20,
                                      .catchesTaps = true})
                            ->object();
    // Cuts off whatever part of the row of items reaches past the card, so that one item's width
    // shows at a time. This works only for objects under the carousel, hence the content box is
    // made as its child.
    carousel->addComponent<ui::Mask>();
    auto* snap = carousel->addComponent<ui::HorizontalScrollSnap>();
    snap->content = box(scene, {.name = "FormsContent", .parent = carousel, .size = formSize});
    // The template hangs beside the carousel, not inside the content, so it does not count as one
    // of the items to scroll through.
    Object* item =
        &picture(scene,
                 {.name = "FormItem", .parent = formsObj, .size = formSize, .fitOpaque = true, .catchesTaps = true})
             ->object();
    item->addComponent<ui::Button>();
    // Strip along the lower edge of the item, with 4 units free at the left, right and bottom: 4 +
    // 112 + 4 = 120 and 60 + 26 + 4 = 90.
    Object* note = &panel(scene, {.name = "FormNote",
                                  .parent = item,
                                  .at = {4, 60},
                                  .size = {112, 26},
                                  .color = hex(0x1D2130, 0.8f),
                                  .radius = 13})
                        ->object();
    label(scene, {.name = "FormNoteLabel",
                  .parent = note,
                  .text = msg("No data yet"),
                  .font = 15,
                  .color = Color::white(),
                  .align = TextAlign::Center});
    // The note is switched off on its own, besides the item that holds it: activating an item then
    // still leaves its note hidden until the note is activated as well.
    note->setActive(false);
    item->setActive(false);
    forms->content = snap->content;
    forms->itemTemplate = item;
    forms->scroll = carousel;
    forms->changeForm = h.ChangeForm;
    h.forms = forms;

    // Centred by half its width, 112 / 2 = 56. It ends at y 276 + 38 = 314, exactly where the
    // name's box begins.
    Object* numberPill = &panel(scene, {.name = "NumberPill",
                                        .parent = hero,
                                        .at = {kWidth / 2 - 56, 276},
                                        .size = {112, 38},
                                        .color = kInk,
                                        .radius = 19})
                              ->object();
    h.Number = label(scene, {.name = "Number",
                             .parent = numberPill,
                             .text = "000",
                             .font = 25,
                             .color = Color::white(),
                             .align = TextAlign::Center,
                             .bold = true});
    // The 100 units kept free on both sides hold the centred name clear of the type bar at the
    // right.
    h.Name = label(scene, {.name = "Name",
                           .parent = hero,
                           .at = {100, 314},
                           .size = {kWidth - 200, 58},
                           .font = 48,
                           .align = TextAlign::Center,
                           .bold = true});
    h.Group = label(scene, {.name = "Group",
                            .parent = hero,
                            .at = {100, 370},
                            .size = {kWidth - 200, 34},
                            .font = 26,
                            .color = kMuted,
                            .align = TextAlign::Center});
    h.galarNumbers = GalarNumbers::build(scene, hero);
    // Kept in the handler because buildPage needs it again to build the note editor once the other
    // layers stand.
    h.marks = MarkControls::build(scene, hero);
}

// The ability panel over everything; a tap outside the card or on Close shuts it. The
// short and the full effect scroll together between the head and the close control.
void buildAbilityPanel(Scene& scene, Object* page, DexHandler& h) {
    // Covers the whole screen, so the shade takes each tap that misses the card. The handler holds
    // the canvas group that sits on this object.
    Object* shadeObj = box(scene, {.name = "abPanel", .parent = page, .size = kScreen});
    h.abPanel = shadeObj->addComponent<ui::CanvasGroup>();
    auto* shade = shadeObj->addComponent<ui::Button>();
    panel(shadeObj, {.color = hex(0x0B0F1A, 0.55f), .catchesTaps = true});
    // The handler is captured by reference, so it has to live as long as the buttons of the page
    // do.
    shade->onClick.addListener([&h] { h.AbPanelExit(); });
    // The hero's arrows stay uncovered: a tap there lands on the shade and closes the panel.
    constexpr float cardW = ui::kCanvasWidth - 96, cardY = 320, cardH = 800, headH = 110, footH = 112;
    Object* card = &panel(scene, {.name = "AbCard",
                                  .parent = shadeObj,
                                  .at = {48, cardY},
                                  .size = {cardW, cardH},
                                  .radius = 32,
                                  .catchesTaps = true})
                        ->object();
    card->addComponent<ui::Button>();  // taps on the card itself keep the panel open
    // The strip laid over the bottom of the head is 40 high, more than the radius of 32, so it
    // hides both lower curves completely. A larger radius needs a taller strip.
    Object* head =
        &panel(scene, {.name = "AbHead", .parent = card, .size = {cardW, headH}, .color = kRed, .radius = 32})
             ->object();
    // Only the head's top corners are round: its lower half meets the card square.
    panel(scene, {.name = "AbHeadBase", .parent = head, .at = {0, headH - 40}, .size = {cardW, 40}, .color = kRed});
    h.AbName = label(scene, {.name = "AbName",
                             .parent = head,
                             .at = {32, 24},
                             .size = {cardW - 64, 64},
                             .font = 42,
                             .color = Color::white(),
                             .bold = true});

    // Takes what the head and foot leave of the card: 800 - 110 - 112 = 578 units, from y 110 to
    // 688. Long effects scroll within this and never push the close control away.
    const ScrollView effects = scrollView(scene, {.name = "AbEffects",
                                                  .parent = card,
                                                  .at = {0, headH},
                                                  .size = {cardW, cardH - headH - footH},
                                                  .content = "AbEffectsContent",
                                                  .step = 120,
                                                  .topWhenShown = true});
    // The content grows with its children, which gives the scroll view its length. The paddings of
    // 32 on each side match the cardW - 64 used as width by the children.
    column(effects.content, {.spacing = 18,
                             .paddingTop = 22,
                             .paddingBottom = 22,
                             .paddingLeft = 32,
                             .paddingRight = 32,
                             .controlWidth = true,
                             .alignCenter = false,
                             .fit = true});
    // The height of 40 is only a start: the text wraps at the card's width and the label then
    // takes the height it needs, moving the rule and the full effect down.
    h.AbShort = label(scene, {.name = "AbShort",
                              .parent = effects.content,
                              .size = {cardW - 64, 40},
                              .font = 28,
                              .align = TextAlign::TopLeft,
                              .bold = true,
                              .wrap = true,
                              .fitHeight = true});
    panel(scene, {.name = "AbRule", .parent = effects.content, .size = {cardW - 64, 2}, .color = kLine});
    h.AbDetail = label(scene, {.name = "AbDetail",
                               .parent = effects.content,
                               .size = {cardW - 64, 40},
                               .font = 24,
                               .color = kMuted,
                               .align = TextAlign::TopLeft,
                               .wrap = true,
                               .fitHeight = true});

    panel(scene,
          {.name = "AbFootRule", .parent = card, .at = {32, cardH - footH}, .size = {cardW - 64, 2}, .color = kLine});
    // The foot's 112 units split into 22 above the button, 68 for the button and 22 below it.
    auto* close = button(scene, {.name = "AbClose",
                                 .parent = card,
                                 .at = {cardW / 2 - 110, cardH - footH + 22},
                                 .size = {220, 68},
                                 .color = kInk,
                                 .radius = 34,
                                 .text = msg("Close"),
                                 .font = 28});
    // Same exit as a tap on the shade, so both ways of closing go through the handler.
    close->onClick.addListener([&h] { h.AbPanelExit(); });
    // Switched off only after everything is built, so the handler's pointers to the labels are set
    // while the panel is still hidden.
    shadeObj->setActive(false);
}

// The page: the back control and the hero over the backdrop; the tab bar and the panels
// under the hero; the ability panel and the note editor over all.
void buildPage(Scene& scene, DexHandler& h) {
    Object* canvas = ui::createCanvas(scene, "PageCanvas", 10);
    Object* page = box(scene, {.name = "DexPage", .parent = canvas, .size = kScreen});
    // The page starts fully transparent, so nothing of the unfilled labels shows until the alpha
    // is raised. The fade sits on the same object as this group.
    page->addComponent<ui::CanvasGroup>()->alpha = 0;
    auto* fade = page->addComponent<Fade>();
    fade->timeIn = 1;
    fade->timeOut = 1;
    h.fade = fade;

    // Backdrop of the full screen, made first so that it lies behind the rest. It catches taps in
    // the gaps between the cards, which would otherwise reach the list under this page. Its name
    // differs from the hero's "sprite" only in the capital letter, which matters for any search by
    // name.
    panel(scene, {.name = "Sprite", .parent = page, .size = kScreen, .catchesTaps = true});
    auto* backToList = button(scene, {.name = "BackToList",
                                      .parent = page,
                                      .at = {kSide, 22},
                                      .size = {172, 64},
                                      .radius = 32,
                                      .text = msg("\u2039  List"),
                                      .font = 30,
                                      .textColor = kInk});
    backToList->onClick.addListener([&h] { h.ReturnToDexList(); });

    // The order of these four calls counts. The hero comes first because it sets h.marks, used by
    // the last call; the ability panel follows the tabs so that it covers them, and the note
    // editor comes on top of both.
    buildHero(scene, page, h);
    h.panels = PanelTabs::build({.scene = scene, .page = page, .handler = h});
    buildAbilityPanel(scene, page, h);
    h.marks->buildEditor(scene, page);
}

// The handler is made before the page because the builders write their controls into it and the
// buttons' listeners refer to it. It has an object of its own outside the page, so hiding the page
// object would not switch it off.
void buildDexJson(Scene& scene) {
    Object* handlerObj = scene.createObject("DexHandler");
    auto* handler = handlerObj->addComponent<DexHandler>();
    buildPage(scene, *handler);
}

}  // namespace

// Only ties the name to the build function; no object is made here. It has to run before the scene
// is asked for by that name.
void registerDexJsonScene() { scenes::registerScene("DexJSON", buildDexJson); }

}  // namespace app
