/*
 * Stacks the children of vertical groups and fits the heights of texts and groups, working from
 * two global lists. A pass sizes the texts, lays out the groups from the deepest outwards, and
 * repeats the groups if a new width changed a text's height. A group is laid out when it is dirty
 * or when the hash of its inputs differs from the one stored after its last layout. The lists hold
 * bare pointers, so whatever is registered must be taken off before it dies.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_internal.h"

namespace engine::ui {

namespace {

// Groups on objects that have woken; the late hook lays out the dirty ones.
std::vector<VerticalLayoutGroup*>& registry() {
    // The vector is never deleted, so a group destroyed while the program exits can still
    // unregister.
    static auto* groups = new std::vector<VerticalLayoutGroup*>;
    return *groups;
}

void unregisterGroup(VerticalLayoutGroup* g) { std::erase(registry(), g); }

std::vector<Text*>& fittingTexts() {
    static auto* texts = new std::vector<Text*>;
    return *texts;
}

// Gives every fitting text's object the height of its laid-out text, its top kept in
// place; true when one changed.
bool fitTexts() {
    bool changed = false;
    for (Text* t : fittingTexts()) {
        if (t->destroyed() || !t->enabled() || !t->object().activeInHierarchy()) continue;
        Object& o = t->object();
        const TextLayout& l = t->layout();
        const float scaleY = std::fabs(o.lossyScale().y);
        // The laid-out height is divided by the world scale to get a local one: 60 at scale 2
        // gives 30. Empty text or a zero scale gives 0.
        const float wanted = l.shown.empty() || scaleY <= 0 ? 0.0f : static_cast<float>(l.height) / scaleY;
        const float current = o.rectSize().y;
        // The tolerance keeps rounding from counting as a change, which would cost a second round
        // of groups.
        if (std::fabs(current - wanted) < 0.01f) continue;
        Transform& tr = o.transform();
        const float stretchShare = tr.anchorMax.y - tr.anchorMin.y;
        const float parentHeight = o.parent() ? o.parent()->rectSize().y : kCanvasHeight;
        // sizeDelta is what is added to the stretched share of the parent: with anchors 0 to 1, a
        // parent of 200 and a wanted height of 50, it is -150.
        tr.sizeDelta.y = wanted - stretchShare * parentHeight;
        // y grows downwards: at pivot 0.5 and scale 1, growing from 20 to 30 moves the pivot down
        // by 5.
        tr.localPosition.y += tr.pivot.y * (wanted - current);
        changed = true;
    }
    return changed;
}

int depthOf(const Object& o) {
    int d = 0;
    for (const Object* p = o.parent(); p; p = p->parent()) ++d;
    return d;
}

// Word-wise FNV-style mixing: the signature is taken every frame over every child.
struct Hasher {
    unsigned long long h = 1469598103934665603ull;
    void word(unsigned long long w) { h = (h ^ w) * 1099511628211ull; }
    void add(float f) {
        unsigned int bits;
        std::memcpy(&bits, &f, sizeof bits);
        word(bits);
    }
    void add(Vec2 v) {
        unsigned int a, b;
        std::memcpy(&a, &v.x, sizeof a);
        std::memcpy(&b, &v.y, sizeof b);
        word((static_cast<unsigned long long>(a) << 32) | b);
    }
    void add(bool b) { word(b ? 0x9e3779b97f4a7c15ull : 0x632be59bd9b4e019ull); }
    void add(const void* ptr) { word(reinterpret_cast<std::uintptr_t>(ptr)); }
};

ContentSizeFitter* fitterOf(const Object& o) {
    auto* f = o.getComponent<ContentSizeFitter>();
    return f && f->enabled() && f->fitVertical ? f : nullptr;
}

}  // namespace

VerticalLayoutGroup::~VerticalLayoutGroup() { unregisterGroup(this); }

void VerticalLayoutGroup::awake() {
    dirty_ = true;
    if (std::find(registry().begin(), registry().end(), this) == registry().end()) registry().push_back(this);
}

void VerticalLayoutGroup::onDestroy() { unregisterGroup(this); }

// Hashes what layoutNow() reads, with the child pointers in order, so adding, removing or
// reordering children shows. Positions and the group's own height are left out: moving a child by
// hand does not start a layout. A new setting that affects the layout must be added here, or
// changing it goes unnoticed until the group is dirty.
unsigned long long VerticalLayoutGroup::signature() const {
    Hasher h;
    const Object& self = object();
    h.add(self.rectSize().x);
    h.add(spacing);
    h.add(paddingTop);
    h.add(paddingBottom);
    h.add(paddingLeft);
    h.add(paddingRight);
    h.add(childControlWidth);
    h.add(childAlignCenter);
    h.add(static_cast<const void*>(fitterOf(self)));
    for (const Object* c : self.children()) {
        h.add(static_cast<const void*>(c));
        h.add(c->activeSelf());
        if (!c->activeSelf()) continue;
        const Transform& t = c->transform();
        h.add(t.sizeDelta);
        h.add(t.anchorMin);
        h.add(t.anchorMax);
        h.add(t.pivot);
        h.add(Vec2{t.localScale.x, t.localScale.y});
    }
    return h.h;
}

// Spacing counts only between shown children: two of height 40, spacing 10 and paddings of 5 give
// 100. With none shown, the paddings remain.
float VerticalLayoutGroup::preferredHeight() const {
    float total = paddingTop + paddingBottom;
    int shown = 0;
    for (const Object* c : object().children()) {
        if (!c->activeSelf()) continue;
        total += c->rectSize().y * c->transform().localScale.y;
        ++shown;
    }
    if (shown > 1) total += spacing * static_cast<float>(shown - 1);
    return total;
}

void VerticalLayoutGroup::layoutNow() {
    Object& self = object();
    const float width = self.rectSize().x;
    const float inner = width - paddingLeft - paddingRight;
    float y = paddingTop;
    bool first = true;
    for (Object* c : self.children()) {
        if (!c->activeSelf()) continue;  // hidden children take no room
        Transform& t = c->transform();
        // Read before the anchors collapse to a point, because a stretched child's size depends on
        // them; as sizeDelta it then keeps the same size.
        Vec2 size = c->rectSize();
        // Undoes the child's scale: an inner width of 200 at scale 0.5 needs a size of 400.
        if (childControlWidth) size.x = inner / (t.localScale.x != 0 ? t.localScale.x : 1);
        t.anchorMin = t.anchorMax = {0, 0};
        t.sizeDelta = size;
        const float w = size.x * t.localScale.x;
        const float h = size.y * t.localScale.y;
        if (!first) y += spacing;
        first = false;
        const float x = childAlignCenter ? paddingLeft + (inner - w) / 2 : paddingLeft;
        t.localPosition.x = x + t.pivot.x * w;
        // The position is that of the pivot: a child 40 high with its top at 10 and pivot 0.5 goes
        // to 30.
        t.localPosition.y = y + t.pivot.y * h;
        y += h;
    }
    if (fitterOf(self)) {
        Transform& t = self.transform();
        const float height = preferredHeight();
        const float stretchShare = t.anchorMax.y - t.anchorMin.y;
        const float parentHeight = self.parent() ? self.parent()->rectSize().y : kCanvasHeight;
        t.sizeDelta.y = height - stretchShare * parentHeight;
    }
    // Taken after the writes above; otherwise the group's own changes would look like new input in
    // the next pass.
    lastSignature_ = signature();
    dirty_ = false;
}

namespace detail {
void registerFittingText(Text* t) {
    auto& texts = fittingTexts();
    if (std::find(texts.begin(), texts.end(), t) == texts.end()) texts.push_back(t);
}
void unregisterFittingText(Text* t) { std::erase(fittingTexts(), t); }
}  // namespace detail

void resetLayout() {
    // Swapping with an empty vector also frees the storage, which clear() would keep.
    std::vector<VerticalLayoutGroup*>().swap(registry());
    std::vector<Text*>().swap(fittingTexts());
}

void layoutPass(bool force) {
    const auto layoutGroups = [](bool all) {
        auto& groups = registry();
        // Inner groups first: their fitted heights feed the groups around them.
        std::sort(groups.begin(), groups.end(), [](VerticalLayoutGroup* a, VerticalLayoutGroup* b) {
            return depthOf(a->object()) > depthOf(b->object());
        });
        for (std::size_t i = 0; i < groups.size(); ++i) {
            VerticalLayoutGroup* g = groups[i];
            if (g->destroyed()) continue;
            if (!g->enabled()) {
                g->dirty_ = true;  // switched back on, it lays out again
                continue;
            }
            // The dirty flag and old signature stay as they are, so a change made while hidden is
            // picked up once the group is active again.
            if (!g->object().activeInHierarchy()) continue;
            if (all || g->dirty_ || g->signature() != g->lastSignature_) g->layoutNow();
        }
    };
    // Texts go first so that the groups stack the heights the texts need now.
    fitTexts();
    layoutGroups(force);
    // A group that gave a text another width changes the height that text needs.
    if (fitTexts()) layoutGroups(false);
}

void forceLayout() { layoutPass(true); }

}  // namespace engine::ui
