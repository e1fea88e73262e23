/*
 * Turns the object tree into the flat command list that the renderer draws. buildDrawList takes
 * the canvases in drawing order and sends each through a DrawPass, which walks it depth first and
 * hands alpha, clip and turn down from parent to child. At each object the enabled components
 * enter themselves in a DrawParts, from which the pass makes the commands, a parent's before its
 * children's. drawFrame and saveScreenshot share one list, which buildDrawList clears before
 * filling.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/render.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dissolve.h"
#include "engine/ui/draw.h"
#include "engine/ui/draw_parts.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_internal.h"

namespace engine::ui {

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// A turn about z spins the drawing about the pivot; a turn about x or y foreshortens it
// (the cosine of the angle; a back side shows mirrored).
render::Turn turnOf(const Object& o) {
    const Vec3 e = o.transform().localEulerAngles;
    if (e.x == 0 && e.y == 0 && e.z == 0) return {};
    const Vec3 p = o.position();
    const float cz = std::cos(e.z * kDegToRad), sz = std::sin(e.z * kDegToRad);
    // A y angle of 60 halves the width (cosine 0.5); one of 180 gives -1, the mirrored back.
    const float fx = std::cos(e.y * kDegToRad), fy = std::cos(e.x * kDegToRad);
    // diag(fx, fy) * R(z); R(z) turns counter-clockwise as seen, in y-down coordinates.
    render::Turn t;
    t.a = fx * cz;
    t.c = fx * sz;
    t.b = -fy * sz;
    t.d = fy * cz;
    // The shift that keeps the pivot p in place: it maps to M * p + (p - M * p) = p. For z = 90, a
    // = 0 and b = -1, so a point 1 to the right of the pivot lands 1 above it.
    t.tx = p.x - (t.a * p.x + t.c * p.y);
    t.ty = p.y - (t.b * p.x + t.d * p.y);
    t.turned = true;
    return t;
}

bool visibleIn(const Rect& r, const Rect& clip) {
    return r.w > 0 && r.h > 0 && clip.w > 0 && clip.h > 0 && r.overlaps(clip);
}

// One walk over the canvases. Only the output list and the scale are members; alpha, clip and turn
// travel as arguments, so what one branch changes can't leak into its siblings.
class DrawPass {
public:
    // A scale of zero or less becomes 1, since addText divides by it.
    DrawPass(render::DrawList& out, float pixelsPerUnit) : out_(out), scale_(pixelsPerUnit > 0 ? pixelsPerUnit : 1) {}

    void object(const Object& o, float alpha, const Rect& clip, const render::Turn& parentTurn) {
        if (!o.activeSelf()) return;
        DrawParts parts;
        for (const auto& owned : o.components()) {
            const Component* c = owned.get();
            if (!c->destroyed() && c->enabled()) c->addDrawParts(parts);
        }
        // Groups multiply down the tree: 0.5 inside 0.5 draws at 0.25.
        if (parts.group) alpha *= std::clamp(parts.group->alpha, 0.0f, 1.0f);
        if (alpha <= 0) return;  // nothing below shows

        const render::Turn turn = turnOf(o);
        const render::Turn m = turn.turned ? (parentTurn.turned ? parentTurn.after(turn) : turn) : parentTurn;
        // A mask may hide its own image and still clip the children.
        const Image* image = parts.image && (!parts.mask || parts.mask->showMaskGraphic) ? parts.image : nullptr;
        const bool hasGraphic = image || parts.text;
        Rect rect{};
        Rect bounds{};
        if (hasGraphic || parts.mask) {
            rect = o.worldRect();
            bounds = m.bounds(rect);
        }
        if (hasGraphic) {
            if (visibleIn(bounds, clip)) {
                if (image) addImage(*image, parts.dissolve, rect, alpha, m);
                if (parts.text) addText(*parts.text, o, rect, alpha, m);
            } else {
                // Counts objects, not commands: an image and a text on one object add one. The
                // children are still visited, since they may lie outside their parent's rectangle.
                ++out_.culled;
            }
        }
        if (o.children().empty()) return;
        const Rect inner = parts.mask ? detail::intersect(clip, bounds) : clip;
        if (inner.w <= 0 || inner.h <= 0) return;  // a mask with nothing showing hides every child
        // The clip is already cut down to the outer one. The early returns lie above this line, so
        // each PushClip gets its PopClip.
        if (parts.mask) add(render::DrawKind::PushClip).rect = inner;
        for (const Object* child : o.children()) object(*child, alpha, inner, m);
        if (parts.mask) add(render::DrawKind::PopClip);
    }

private:
    render::DrawCommand& add(render::DrawKind kind) {
        render::DrawCommand& cmd = out_.commands.emplace_back();
        cmd.kind = kind;
        return cmd;
    }

    void addImage(const Image& image, const Dissolve* dissolve, const Rect& rect, float alpha, const render::Turn& m) {
        Color c = image.drawColor();
        c.a *= alpha;
        if (c.a <= 0) return;
        const float fill = image.fillMethod == FillMethod::Horizontal ? std::clamp(image.fillAmount, 0.0f, 1.0f) : 1.0f;
        if (fill <= 0) return;
        const Sprite* sprite = image.sprite.get();
        if (!sprite || !sprite->picture || sprite->w <= 0 || sprite->h <= 0) {
            if (image.sprite) return;  // a sprite that failed to load draws nothing
            const bool rounded = image.cornerRadius > 0 && !m.turned;
            render::DrawCommand& cmd = add(rounded ? render::DrawKind::RoundedRect : render::DrawKind::Rect);
            // A flat box is filled by narrowing it: 200 wide at 0.25 becomes 50. A picture keeps
            // its full rect and passes fill on to the renderer.
            cmd.rect = {rect.x, rect.y, rect.w * fill, rect.h};
            cmd.color = c;
            if (rounded)
                cmd.radius = image.cornerRadius;
            else
                cmd.turn = m;
            return;
        }
        // Dissolve acts on pictures only; the flat boxes have returned by now.
        const float progress = dissolve ? dissolve->progress : 0;
        if (progress >= 1) return;
        render::DrawCommand& cmd = add(render::DrawKind::Picture);
        cmd.rect = rect;
        cmd.color = c;
        cmd.turn = m;
        cmd.sprite = sprite;
        cmd.fit = image.fitOpaque        ? render::PictureFit::Opaque
                  : image.preserveAspect ? render::PictureFit::Aspect
                                         : render::PictureFit::Stretch;
        cmd.fill = fill;
        if (progress > 0) {
            cmd.dissolve = progress;
            cmd.dissolveEdge = dissolve->edgeColor;
        }
    }

    void addText(const Text& text, const Object& o, const Rect& rect, float alpha, const render::Turn& m) {
        Color c = text.drawColor();
        c.a *= alpha;
        // An empty text goes on when it has a caret, so an empty input field can still show one.
        if (c.a <= 0 || (text.text.empty() && !text.caret) || text.fontSize <= 0) return;
        // The lines laid out in canvas units, drawn at the output's pixels: a window of any
        // size shows the text as the layout pass measured it.
        const TextLayout& laid = text.layout();
        const int pixelSize = static_cast<int>(std::lround(static_cast<float>(laid.pixelSize) * scale_));
        if (laid.pixelSize < 1 || pixelSize < 1) return;
        render::DrawCommand& cmd = add(render::DrawKind::Text);
        cmd.rect = rect;
        cmd.color = c;
        cmd.turn = m;
        cmd.text = laid.shown;
        cmd.pixelSize = pixelSize;
        cmd.textWidth = static_cast<float>(laid.width);
        cmd.bold = text.bold;
        cmd.align = text.alignment;
        // 7 percent of the scaled font size, but at least two output pixels. For an unscaled
        // object with font size 32 at scale 0.5 that is max(4, 2.24) = 4 canvas units.
        if (text.caret) cmd.caretWidth = std::max(2.0f / scale_, text.fontSize * std::fabs(o.lossyScale().y) * 0.07f);
    }

    render::DrawList& out_;
    float scale_;
};

render::DrawList& frameList() {
    static render::DrawList list;
    return list;
}

}  // namespace

// The first component to get here takes the slot; later ones of the same kind leave it alone. The
// four methods below work alike.
void Image::addDrawParts(DrawParts& parts) const {
    if (!parts.image) parts.image = this;
}
void Text::addDrawParts(DrawParts& parts) const {
    if (!parts.text) parts.text = this;
}
void Mask::addDrawParts(DrawParts& parts) const {
    if (!parts.mask) parts.mask = this;
}
void CanvasGroup::addDrawParts(DrawParts& parts) const {
    if (!parts.group) parts.group = this;
}
void Dissolve::addDrawParts(DrawParts& parts) const {
    if (!parts.dissolve) parts.dissolve = this;
}

void buildDrawList(render::DrawList& out, float pixelsPerUnit) {
    out.clear();
    // Kept between calls for its storage, which rules out building two lists at the same time on
    // different threads.
    static std::vector<Object*> canvases;
    canvasesInDrawOrder(canvases);
    const Rect canvasRect{0, 0, kCanvasWidth, kCanvasHeight};
    DrawPass pass(out, pixelsPerUnit);
    for (const Object* canvas : canvases)
        if (canvas->activeInHierarchy()) pass.object(*canvas, 1.0f, canvasRect, {});
}

void drawFrame(render::Renderer& renderer) {
    render::DrawList& list = frameList();
    buildDrawList(list, renderer.frameMapping().scale);
    renderer.drawFrame(list);
}

bool saveScreenshot(render::Renderer& renderer, const std::string& path) {
    if (renderer.headless()) return renderer.saveScreenshot(path);
    render::DrawList& list = frameList();
    buildDrawList(list, renderer.frameMapping().scale);
    return renderer.saveScreenshot(path, &list);
}

}  // namespace engine::ui
