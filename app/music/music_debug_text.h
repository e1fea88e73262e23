#pragma once
#include <functional>
#include <string>

#include "engine/core/object.h"

namespace app {

class MusicBase;

// Shows the just position of the player on its own object as text, once per frame.
// The two displays are whatever the scene wires: a world-space label and a UI label.
class MusicDebugText : public engine::ComponentOf<MusicDebugText> {
public:
    using TextDisplay = std::function<void(const std::string&)>;
    TextDisplay Text3D;
    TextDisplay TextUI;

    void awake() override;
    void update() override;
    const char* typeName() const override { return "MusicDebugText"; }
    // The displays are the scene's wiring and the player is found at awake: a copy finds its own.
    template <class F>
    void fields(F& f) {
        f.show("text", shown_);
        f.fresh(Text3D);
        f.fresh(TextUI);
        f.fresh(music_);
        f.fresh(musicHandle_);
    }

    const std::string& shownText() const { return shown_; }

private:
    void show();
    MusicBase* music_ = nullptr;
    engine::Handle<engine::Component> musicHandle_;
    std::string shown_;
};

}  // namespace app
