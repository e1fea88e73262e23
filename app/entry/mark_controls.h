#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "app/entry/page_panel.h"

namespace engine::ui {
class Button;
class Image;
class InputField;
class Text;
}  // namespace engine::ui

namespace app {

namespace collection {
class Store;
}

// The hero's mark controls for the monster or form shown: caught and caught shiny under the
// form button, favourite at the top right, the note under the types. Each shows its mark
// (filled once set) and a tap sets or clears it at once; a shiny catch is a catch. The note
// control opens the note editor over the page.
class MarkControls : public engine::ComponentOf<MarkControls, PagePart> {
public:
    enum Control { Caught, Shiny, Favourite, Note, kControls };
    std::array<engine::ui::Button*, kControls> buttons{};
    // The note editor: its shade, the field, and the line naming the monster.
    engine::Object* editor = nullptr;
    engine::ui::InputField* noteField = nullptr;
    engine::ui::Text* editorTitle = nullptr;

    // Makes the controls in the hero; then, once everything else of the page is built, the
    // note editor over it.
    static MarkControls* build(engine::Scene& scene, engine::Object* hero);
    void buildEditor(engine::Scene& scene, engine::Object* page);

    void draw(const ShownMonster& monster) override;
    void update() override;
    // A tap on control c.
    void toggle(Control c);
    // The note editor: opened on the shown monster's note, saved or put away.
    void openEditor();
    void saveNote();
    void closeEditor();
    bool editorOpen() const;
    int shownId() const { return shownId_; }

    const char* typeName() const override { return "MarkControls"; }
    template <class F>
    void fields(F& f) {
        for (auto*& b : buttons) f.ref("buttons", b);
        f.ref("editor", editor);
        f.ref("noteField", noteField);
        f.ref("editorTitle", editorTitle);
        f.show("shownId", shownId_);
        f.keep("store", store_);
        f.fresh(drawnRevision_);
        f.fresh(drawnId_);
    }

private:
    void redraw();

    collection::Store* store_ = nullptr;
    int shownId_ = 0;
    std::string shownName_;
    std::uint64_t drawnRevision_ = ~std::uint64_t(0);
    int drawnId_ = -1;
};

}  // namespace app
