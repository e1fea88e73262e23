#pragma once

namespace engine::ui {

class Image;
class Text;
class Mask;
class CanvasGroup;
class Dissolve;

// What an object's enabled components make of its drawing; the first of each kind counts.
struct DrawParts {
    const Image* image = nullptr;
    const Text* text = nullptr;
    const Mask* mask = nullptr;
    const CanvasGroup* group = nullptr;
    const Dissolve* dissolve = nullptr;
};

}  // namespace engine::ui
