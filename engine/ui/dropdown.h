#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/event.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace engine::ui {

// A drop-down list. A tap opens the option list as an overlay: objects under the root
// canvas, drawn on top, one button per option carrying a Text that shows the option
// exactly. A tap on an option selects it and closes the list; a tap elsewhere closes it.
class Dropdown : public ComponentOf<Dropdown, Selectable> {
public:
    std::vector<std::string> options;
    Text* captionText = nullptr;  // shows the selected option
    Event<int> onValueChanged;
    float itemHeight = 64;  // of one option in the open list
    Color listColor = Color::white();
    Color itemColor{0.96f, 0.97f, 0.99f, 1};
    Color selectedItemColor{0.80f, 0.87f, 0.98f, 1};
    int value() const { return value_; }
    void setValue(int v);  // calls onValueChanged when it changes
    void setValueWithoutNotify(int v);
    void clearOptions();
    void addOptions(const std::vector<std::string>& more);
    void refreshShownValue();  // the caption shows options[value], or nothing
    bool isOpen() const;
    Object* openList() const;  // the overlay's root while open, else nullptr
    void show();               // opens the list as an overlay
    void hide();
    void onTap(Vec2 p) override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;
    const char* typeName() const override { return "Dropdown"; }
    template <class F>
    void fields(F& f) {
        f.show("options", options);
        f.show("value", value_);
        f.state("open", [this] { return isOpen(); });
        f.show("interactable", interactable);
        Selectable::fields(f);
        f.ref("captionText", captionText);
        f.fresh(onValueChanged);
        f.fresh(open_);
        f.fresh(openHandle_);
    }

private:
    void select(int index);
    int value_ = 0;
    Object* open_ = nullptr;
    Handle<Object> openHandle_;
};

}  // namespace engine::ui
