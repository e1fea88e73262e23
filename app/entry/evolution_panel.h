#pragma once
#include <vector>

#include "app/entry/page_panel.h"

namespace engine::ui {
class ScrollRect;
class Text;
}  // namespace engine::ui

namespace app {

// The evolution chain of the monster shown (a regional form's own, else its species'),
// branches side by side, each member a card (a button with a mark, picture, name and
// method) under the arrow from the row above, in a scroll content. Every member opens its
// page.
class EvolutionPanel : public engine::ComponentOf<EvolutionPanel, PagePanel> {
public:
    static constexpr const char* kTab = language::marked("Evolution");
    static PagePanel* build(const PageBuild& b);

    engine::ui::ScrollRect* chainScroll = nullptr;
    engine::Object* chainContent = nullptr;
    std::vector<engine::Object*> members;
    std::vector<engine::Object*> arrows;
    engine::ui::Text* chainNote = nullptr;
    // A card is wide (picture beside the words) when the row leaves it this much room, tall
    // (picture above) otherwise.
    float wideCardWidth = 280, wideCardHeight = 112, tallCardHeight = 196, memberGap = 12, arrowHeight = 34;

    // The chain members drawn last: their species, the form shown (0 for the species'
    // default) and whether a tap opens them.
    struct Member {
        int species = 0;
        int pokemon = 0;
        bool tappable = false;
        bool marked = false;
    };
    const std::vector<Member>& drawnMembers() const { return drawn_; }
    // A tap on member k: the page moves to it, in the list or outside it.
    void openMember(int k) const;

    void draw(const ShownMonster& monster) override;
    const char* typeName() const override { return "EvolutionPanel"; }
    template <class F>
    void fields(F& f) {
        f.ref("chainScroll", chainScroll);
        f.ref("chainContent", chainContent);
        f.ref("members", members);
        f.ref("arrows", arrows);
        f.ref("chainNote", chainNote);
    }

private:
    std::vector<Member> drawn_;
};

}  // namespace app
