#pragma once
#include <array>
#include <climits>
#include <cstdint>
#include <vector>

#include "app/music/fade.h"
#include "app/music/music_section.h"
#include "engine/audio/audio.h"

namespace app {

enum class EModeTransitionState { Invalid = 0, Ready = 1, Sync = 2, Fading = 3 };

// The vertical half of the sectioned player as a plan on the output clock: the mix in
// force, the cross-fade placed to the next one, and a second fade planned at a coming entry
// point for a request that waits for it. It moves volumes only; every source of the player
// carries them as an envelope that the mixer runs.
class ModeMachine {
public:
    static constexpr int kMaxTracks = 32;
    static constexpr std::int64_t kNever = INT64_MAX;

    // A cross-fade from the volumes in force at its placing to those of mode `to`.
    struct Change {
        std::int32_t from = 0, to = 0;
        float baseVolume = 1, targetVolume = 1;
        std::array<float, kMaxTracks> baseLayers{}, targetLayers{};
        std::int64_t start = 0, length = 0;
        Music::FadeCurve curve = Music::FadeCurve::Linear;
    };

    EModeTransitionState state() const { return state_; }
    std::int32_t modeIndex() const { return modeIndex_; }
    std::int32_t nextModeIndex() const { return nextModeIndex_; }
    // The request that waits for an entry point (placed there already, or not yet).
    std::int32_t requestedModeIndex() const { return switch_ != kNever ? planned_.to : requestedModeIndex_; }
    const SampleFade& fade() const { return modeFade_; }
    const std::vector<float>& layerVolumes() const { return modeLayerVolumes_; }
    float volume() const { return modeVolume_; }

    // Mode `index` in force from now on, nothing planned.
    void reset(std::int32_t index, const std::vector<MusicMode>& modes, int numTracks);
    void resetParams() {
        requestedModeIndex_ = -1;
        state_ = EModeTransitionState::Invalid;
    }
    void play() { state_ = EModeTransitionState::Ready; }
    void setPending(std::int32_t index) { requestedModeIndex_ = index; }
    // Not yet placed.
    bool hasPending() const { return requestedModeIndex_ >= 0; }
    // The mode a change placed at `frame` leaves: the one in force then, or the one being
    // faded to when `index` goes back to it.
    std::int32_t leaving(std::int32_t index, std::int64_t frame) const;
    bool fadingAt(std::int64_t frame) const;
    std::int32_t indexAt(std::int64_t frame) const;
    std::int32_t nextIndexAt(std::int64_t frame) const;
    // A change to mode `to` placed at `at` (now, or a coming entry point): from there on the
    // volumes in force at `at` hold until `start`, then move to mode `to`'s over `length`.
    void place(std::int32_t to, std::int64_t at, std::int64_t now, std::int64_t start, std::int64_t length,
               Music::FadeCurve curve, const std::vector<MusicMode>& modes);
    // The change waiting in Sync is called off at `now`: the volumes in force stay.
    void callOff(std::int64_t now);
    // Drops a change planned at an entry point from `frame` on (its plan was replaced): it
    // waits again.
    void dropPlannedFrom(std::int64_t frame) {
        if (switch_ == kNever || switch_ < frame) return;
        requestedModeIndex_ = planned_.to;
        switch_ = kNever;
    }
    void delay(std::int64_t frames);
    // Brings the shown state to `now`; `sampleOf` maps frames to the playing clip's samples.
    template <class SampleOf>
    void refresh(std::int64_t now, SampleOf sampleOf) {
        if (now >= switch_) {
            current_ = planned_;
            switch_ = kNever;
        }
        values(now, modeVolume_, modeLayerVolumes_);
        const Change& c = current_;
        modeIndex_ = indexAt(now);
        nextModeIndex_ = c.to;
        const auto start = sampleOf(c.start), end = sampleOf(c.start + c.length);
        modeFade_.SetFade(start, end - start);
        if (state_ == EModeTransitionState::Invalid) return;
        state_ = progress(c, now) >= 1 ? EModeTransitionState::Ready
                 : now < c.start       ? EModeTransitionState::Sync
                                       : EModeTransitionState::Fading;
    }
    // The mix in force at a frame of the plan.
    void values(std::int64_t frame, float& volume, std::vector<float>& layers) const;
    // The envelope of track `track` (-1: the total volume alone) now, or of the change that
    // takes over at switchFrame() (kNever: none).
    engine::audio::GainEnvelope envelope(int track, bool planned) const;
    std::int64_t switchFrame() const { return switch_; }

private:
    static double progress(const Change& c, std::int64_t frame);
    const Change& changeAt(std::int64_t frame) const { return frame >= switch_ ? planned_ : current_; }

    EModeTransitionState state_ = EModeTransitionState::Invalid;
    Change current_, planned_;
    std::int64_t switch_ = kNever;
    int numTracks_ = 1;
    std::int32_t modeIndex_ = 0;
    std::int32_t nextModeIndex_ = 0;
    std::int32_t requestedModeIndex_ = -1;
    SampleFade modeFade_{false};
    std::vector<float> modeLayerVolumes_;
    float modeVolume_ = 1.0f;
    std::vector<float> scratch_;  // room for a mix, kept so that a request allocates nothing
};

template <>
struct EnumNames<EModeTransitionState> {
    using S = EModeTransitionState;
    static constexpr auto names =
        namesInOrder<S>({{S::Invalid, "Invalid"}, {S::Ready, "Ready"}, {S::Sync, "Sync"}, {S::Fading, "Fading"}});
};

}  // namespace app
