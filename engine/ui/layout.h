#pragma once
#include "engine/core/object.h"

namespace engine::ui {

// Lays out its active children top to bottom. It takes over their anchors (top-left of
// the group) and positions. Laid out when something it depends on has changed (late in
// the frame) and by forceLayout(); switched off (setEnabled(false)) it leaves them alone.
class VerticalLayoutGroup : public ComponentOf<VerticalLayoutGroup> {
public:
    float spacing = 0;
    float paddingTop = 0, paddingBottom = 0, paddingLeft = 0, paddingRight = 0;
    bool childControlWidth = false;  // stretch children to the group's width
    bool childAlignCenter = true;
    ~VerticalLayoutGroup() override;
    void awake() override;
    void onDestroy() override;
    void onEnable() override { dirty_ = true; }
    void setDirty() { dirty_ = true; }
    void layoutNow();  // lays out children, then fits the height when asked
    float preferredHeight() const;
    const char* typeName() const override { return "VerticalLayoutGroup"; }
    template <class F>
    void fields(F& f) {
        f.show("spacing", spacing);
    }

private:
    friend void layoutPass(bool force);
    unsigned long long signature() const;
    unsigned long long lastSignature_ = 0;
    bool dirty_ = true;
};

// Sets the object's height to what its layout group needs.
class ContentSizeFitter : public ComponentOf<ContentSizeFitter> {
public:
    bool fitVertical = true;
    const char* typeName() const override { return "ContentSizeFitter"; }
    template <class F>
    void fields(F&) {}
};

// Recomputes every layout group and size fitter at once (an immediate layout pass).
void forceLayout();
// Lays out the groups whose children, sizes or settings changed (the late frame hook).
void layoutPass(bool force = false);

// Empties the layout pass's lists of groups and fitting texts (the engine's shut-down,
// once the world is gone).
void resetLayout();

}  // namespace engine::ui
