#pragma once

namespace engine::ui {
// Registers the scene "EngineDemo": a title, a button counting its taps, a drop-down, an
// input field echoed into a label and a scroll view of 1000 items with the occlusion helper.
void registerEngineDemo();
}  // namespace engine::ui
