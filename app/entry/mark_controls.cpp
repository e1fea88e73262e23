/*
 * Draws four mark buttons in the hero and writes taps on them to the collection store. build makes
 * the buttons and buildEditor the note editor, and their click handlers hold a plain pointer to
 * the component. draw takes the store, id and name from the page, after which toggle and saveNote
 * change the store and redraw turns its marks into colours. update compares the store's revision
 * and the shown id with those last drawn. draw closes an open editor without saving, and until it
 * has supplied a store the buttons do nothing.
 */
#include "app/entry/mark_controls.h"

#include "app/collection/store.h"
#include "app/list/card_list.h"
#include "app/widgets/widgets.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"

namespace app {

using namespace engine;
using namespace app::widgets;

namespace {

struct Look {
    const char* glyph;
    const char* caption;
    Color on;  // the control's colour once set
};
// Indexed by MarkControls::Control, so the entries must stay in that enum's order: Caught, Shiny,
// Favourite, Note. build and redraw both look a control up here by its number.
const std::array<Look, MarkControls::kControls> kLooks = {{
    {"\u2713", language::marked("Caught"), kRed},
    {"\u2605", language::marked("Shiny"), hex(0xE0A100)},
    {"\u2665", language::marked("Favourite"), hex(0xD6336C)},
    {"\u270E", language::marked("Note"), kInk},
}};

}  // namespace

// The holder object carries just the component; the buttons are children of the hero itself, so
// the positions below are in the hero's coordinates.
MarkControls* MarkControls::build(Scene& scene, Object* hero) {
    const float heroWidth = hero->transform().sizeDelta.x;
    Object* holder = box(scene, {.name = "MarkControls", .parent = hero});
    auto* marks = holder->addComponent<MarkControls>();
    // Beside the name and the category, in the hero's free corners.
    const std::array<Vec2, kControls> at = {{{18, 280}, {18, 346}, {heroWidth - 98, 18}, {heroWidth - 98, 350}}};
    const std::array<Vec2, kControls> size = {{{80, 60}, {80, 58}, {80, 80}, {80, 56}}};
    for (int c = 0; c < kControls; ++c) {
        auto* b = button(scene, {.name = std::string("Mark") + kLooks[c].caption,
                                 .parent = hero,
                                 .at = at[c],
                                 .size = size[c],
                                 .color = kSoft,
                                 .radius = 20});
        // redraw finds both labels as direct children of the button, so they must stay directly
        // under it to change colour.
        label(scene, {.name = "MarkGlyph",
                      .parent = &b->object(),
                      .text = kLooks[c].glyph,
                      .at = {0, 2},
                      .size = {size[c].x, size[c].y - 20},
                      .font = 26,
                      .color = kMuted,
                      .align = TextAlign::Center,
                      .bold = true});
        label(scene, {.name = "MarkCaption",
                      .parent = &b->object(),
                      .text = msg(kLooks[c].caption),
                      .at = {2, size[c].y - 22},
                      .size = {size[c].x - 4, 18},
                      .font = 14,
                      .color = kMuted,
                      .align = TextAlign::Center,
                      .bold = true,
                      .minFont = 11});
        b->onClick.addListener([marks, c] { marks->toggle(static_cast<Control>(c)); });
        marks->buttons[c] = b;
    }
    return marks;
}

void MarkControls::buildEditor(Scene& scene, Object* page) {
    MarkControls* marks = this;
    // The note editor over the page: a card with the field, Save and Cancel; a tap on the
    // shade puts it away unsaved.
    constexpr float cardW = ui::kCanvasWidth - 96, cardH = 560, boxH = 300;
    // The shade is a canvas-sized button, and its object is what editor points to, so hiding it
    // hides the card and everything built under it.
    auto* shade = button(scene, {.name = "NoteEditor",
                                 .parent = page,
                                 .size = {ui::kCanvasWidth, ui::kCanvasHeight},
                                 .color = hex(0x0B0F1A, 0.55f)});
    shade->onClick.addListener([marks] { marks->closeEditor(); });
    Object* card = &panel(scene, {.name = "NoteCard",
                                  .parent = &shade->object(),
                                  .at = {48, 240},
                                  .size = {cardW, cardH},
                                  .radius = 32,
                                  .catchesTaps = true})
                        ->object();
    card->addComponent<ui::Button>();  // taps on the card keep it open
    marks->editorTitle = label(scene, {.name = "NoteTitle",
                                       .parent = card,
                                       .at = {32, 24},
                                       .size = {cardW - 64, 52},
                                       .font = 34,
                                       .bold = true,
                                       .minFont = 22});
    Object* fieldBox = &panel(scene, {.name = "NoteBox",
                                      .parent = card,
                                      .at = {32, 96},
                                      .size = {cardW - 64, boxH},
                                      .color = kSoft,
                                      .radius = 20})
                            ->object();
    auto* field = fieldBox->addComponent<ui::InputField>();
    field->placeholder = label(scene, {.name = "NotePlaceholder",
                                       .parent = fieldBox,
                                       .text = msg("Where, when, how…"),
                                       .at = {20, 16},
                                       .size = {cardW - 104, 40},
                                       .font = 28,
                                       .color = kMuted});
    field->textComponent = label(scene, {.name = "NoteText",
                                         .parent = fieldBox,
                                         .at = {20, 16},
                                         .size = {cardW - 104, boxH - 32},
                                         .font = 28,
                                         .align = TextAlign::TopLeft,
                                         .wrap = true,
                                         .minFont = 14});
    marks->noteField = field;
    // Two buttons share the card's width: margins of 32 at both ends and a gap of 24 make the 88
    // taken off before halving. Save therefore starts at 32 + 24 = 56 plus one button's width.
    auto* cancel = button(scene, {.name = "NoteCancel",
                                  .parent = card,
                                  .at = {32, cardH - 112},
                                  .size = {(cardW - 88) / 2, 72},
                                  .color = kSoft,
                                  .radius = 36,
                                  .text = msg("Cancel"),
                                  .font = 28,
                                  .textColor = kInk});
    cancel->onClick.addListener([marks] { marks->closeEditor(); });
    auto* save = button(scene, {.name = "NoteSave",
                                .parent = card,
                                .at = {56 + (cardW - 88) / 2, cardH - 112},
                                .size = {(cardW - 88) / 2, 72},
                                .color = kInk,
                                .radius = 36,
                                .text = msg("Save"),
                                .font = 28});
    save->onClick.addListener([marks] { marks->saveNote(); });
    marks->editor = &shade->object();
    marks->editor->setActive(false);
}

// The editor is closed because shownId_ has already moved on: a Save after this point would put
// the former monster's text on the new one.
void MarkControls::draw(const ShownMonster& m) {
    store_ = m.listed.userData;
    shownId_ = m.shown.id;
    shownName_ = m.shown.N;
    if (editorOpen()) closeEditor();
    redraw();
}

void MarkControls::update() {
    if (store_ && (store_->revision() != drawnRevision_ || shownId_ != drawnId_)) redraw();
}

// Notes what it is about to draw first, so update stays quiet until the next change. A null mark
// means the store gave nothing for this id and counts as four unset marks.
void MarkControls::redraw() {
    drawnRevision_ = store_ ? store_->revision() : 0;
    drawnId_ = shownId_;
    const collection::Mark* m = store_ ? store_->markOf(shownId_) : nullptr;
    // In Control order, like kLooks. A note counts as set when its text is not empty, so a mark
    // whose note was cleared shows the control unset.
    const std::array<bool, kControls> set = {m && m->caught, m && m->shiny, m && m->favourite, m && !m->note.empty()};
    for (int c = 0; c < kControls; ++c) {
        ui::Button* b = buttons[c];
        if (!b) continue;
        b->interactable = store_ != nullptr;
        if (auto* face = b->object().getComponent<ui::Image>()) face->color = set[c] ? kLooks[c].on : kSoft;
        for (Object* child : b->object().children())
            if (auto* text = child->getComponent<ui::Text>()) text->color = set[c] ? Color::white() : kMuted;
    }
}

// Ids of 0 or below are refused; shownId_ is 0 until the first draw. A missing mark reads as
// unset, so the first tap on an unmarked monster sets the mark.
void MarkControls::toggle(Control c) {
    if (!store_ || shownId_ <= 0) return;
    const collection::Mark* m = store_->markOf(shownId_);
    switch (c) {
        case Caught: store_->setMark(shownId_, collection::MarkField::Caught, !(m && m->caught)); break;
        // Turning shiny on also turns caught on when it was not, while turning it off sends no
        // change for caught.
        case Shiny: {
            const bool on = !(m && m->shiny);
            store_->setMark(shownId_, collection::MarkField::Shiny, on);
            if (on && !(m && m->caught)) store_->setMark(shownId_, collection::MarkField::Caught, true);
            break;
        }
        case Favourite: store_->setMark(shownId_, collection::MarkField::Favourite, !(m && m->favourite)); break;
        // Nothing has changed in the store yet, so this leaves without a redraw; saveNote does it
        // later.
        case Note: openEditor(); return;
        case kControls: return;
    }
    redraw();
}

bool MarkControls::editorOpen() const { return editor && editor->activeSelf(); }

// Fills the field from the store at each opening, so text abandoned by Cancel or a tap on the
// shade does not come back.
void MarkControls::openEditor() {
    if (!editor || !noteField || !store_) return;
    const collection::Mark* m = store_->markOf(shownId_);
    if (editorTitle) editorTitle->text = language::format(language::tr("Note on %s"), shownName_);
    editor->setActive(true);
    noteField->setText(m ? m->note : std::string());
    noteField->activateInputField();
}

void MarkControls::saveNote() {
    if (store_ && noteField && shownId_ > 0) {
        const collection::Mark* m = store_->markOf(shownId_);
        // Writes just on a difference, with a missing mark read as an empty note: Save on an empty
        // field of an unmarked monster leaves the store alone. Emptying an existing note does
        // count as a difference and passes on the empty text.
        if ((m ? m->note : std::string()) != noteField->text()) store_->setNote(shownId_, noteField->text());
    }
    closeEditor();
    redraw();
}

// Leaves the store untouched, and both pointers are checked, so it can run before buildEditor.
void MarkControls::closeEditor() {
    if (noteField) noteField->deactivateInputField();
    if (editor) editor->setActive(false);
}

}  // namespace app
