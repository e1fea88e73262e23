#pragma once
#include "app/dex/records.h"
#include "engine/core/object.h"

namespace engine::ui {
class Button;
}  // namespace engine::ui

namespace app {

// The forms carousel: one picture per variety of the shown species; a tap on one shows it.
class FormsHandler : public engine::ComponentOf<FormsHandler> {
public:
    PokemonData pokemon;
    engine::Object* content = nullptr;
    // An object with an image and a button; its first child, hidden, is the caption of a
    // variety that has no form record yet.
    engine::Object* itemTemplate = nullptr;
    engine::Object* scroll = nullptr;        // the carousel; shown when there is more than one variety
    // The change-form button: dimmed when no variety but the species itself has a record.
    engine::ui::Button* changeForm = nullptr;

    // Lists these varieties of `species`, replacing the items shown before.
    void fill(const PokemonData& species, const std::vector<Forms>& varieties);
    // Turns the carousel to the item of variety `form`.
    void showPage(int form);

    void start() override;
    const char* typeName() const override { return "FormsHandler"; }
    template <class F>
    void fields(F& f) {
        f.show("pokemon", pokemon.N);
        f.state("varieties", [this] { return static_cast<int>(varieties_.size()); });
        f.ref("content", content);
        f.ref("itemTemplate", itemTemplate);
        f.ref("scroll", scroll);
        f.ref("changeForm", changeForm);
    }

private:
    bool filled_ = false;
    std::vector<Forms> varieties_;
};

}  // namespace app
