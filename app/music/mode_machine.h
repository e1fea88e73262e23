#pragma once
#include <cstdint>
#include <vector>

#include "app/music/fade.h"
#include "app/music/music_section.h"

namespace app {

class MusicSectionPlayer;

enum class EModeTransitionState { Invalid = 0, Ready = 1, Sync = 2, Fading = 3 };

// The vertical half of the sectioned player: which mode is in force, the cross-fade from
// one mix to the next at a sync point of the playing section, and the pending request.
// It moves volumes only; the player applies them to its sources.
class ModeMachine {
public:
    // What a step needs of the player: its settings, its sync search and the play position.
    struct Context {
        const MusicSectionPlayer& player;
        std::int32_t currentSample;
        std::int32_t sampleRate;
    };

    EModeTransitionState state() const { return state_; }
    std::int32_t modeIndex() const { return modeIndex_; }
    std::int32_t nextModeIndex() const { return nextModeIndex_; }
    std::int32_t requestedModeIndex() const { return requestedModeIndex_; }
    const SampleFade& fade() const { return modeFade_; }
    const std::vector<float>& layerVolumes() const { return modeLayerVolumes_; }
    float volume() const { return modeVolume_; }

    // The current mode's volumes in force (ResetModeLayerVolumes).
    void resetVolumes(const MusicMode& current, int numTracks);
    // Mode 0, nothing requested, not playing.
    void resetParams();
    void play() { state_ = EModeTransitionState::Ready; }
    // Outside play a request takes effect at once.
    void select(std::int32_t index) { modeIndex_ = nextModeIndex_ = index; }
    void setPending(std::int32_t index) { requestedModeIndex_ = index; }
    bool hasPending() const { return requestedModeIndex_ >= 0; }

    // A request while playing. True when the volumes in force changed.
    bool request(std::int32_t index, const Context& c);
    // Places a change, or keeps it pending. True when the volumes in force changed.
    bool SetMode(std::int32_t index, const Context& c);
    // The per-frame step. True when the volumes in force changed.
    bool UpdateVerticalState(const Context& c);
    // A change under way goes on at the same audio-clock instant in another clip.
    void shiftFade(std::int32_t by);

private:
    EModeTransitionState state_ = EModeTransitionState::Invalid;
    std::int32_t modeIndex_ = 0;
    std::int32_t nextModeIndex_ = 0;
    std::int32_t requestedModeIndex_ = -1;
    SampleFade modeFade_{false};
    std::vector<float> modeLayerVolumes_;
    std::vector<float> modeLayerBaseVolumes_;
    float modeVolume_ = 1.0f;
    float modeBaseVolume_ = 1.0f;
    Music::FadeCurve curve_ = Music::FadeCurve::Linear;  // of the change under way
};

template <>
struct EnumNames<EModeTransitionState> {
    using S = EModeTransitionState;
    static constexpr auto names =
        namesInOrder<S>({{S::Invalid, "Invalid"}, {S::Ready, "Ready"}, {S::Sync, "Sync"}, {S::Fading, "Fading"}});
};

}  // namespace app
