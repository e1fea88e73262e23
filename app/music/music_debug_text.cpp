#include "app/music/music_debug_text.h"

#include "app/music/music_base.h"

namespace app {

void MusicDebugText::awake() {
    music_ = object().getComponent<MusicBase>();
    // Lets show() notice a destroyed player before it touches the raw pointer.
    musicHandle_ = music_ ? music_->handle() : engine::Handle<engine::Component>();
    show();
}

void MusicDebugText::update() { show(); }

void MusicDebugText::show() {
    // Without a player on its object it stays inert.
    if (!music_ || !musicHandle_) return;
    shown_ = music_->ToString();
    if (Text3D) Text3D(shown_);
    if (TextUI) TextUI(shown_);
}

}  // namespace app
