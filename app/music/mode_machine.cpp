#include "app/music/mode_machine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/music/music_section_player.h"

namespace app {

using MState = EModeTransitionState;

float SampleFade::GetVolume(std::int32_t currentSample) const {
    float x;
    if (fadeLengthSample_ == 0) {
        x = currentSample > fadeStartSample_ ? 1.0f : 0.0f;  // a step just after its start
    } else {
        const std::int64_t into = static_cast<std::int64_t>(currentSample) - fadeStartSample_;
        x = std::clamp(static_cast<float>(into) / static_cast<float>(fadeLengthSample_), 0.0f, 1.0f);
    }
    return isFadeOut_ ? 1.0f - x : x;
}

void ModeMachine::resetVolumes(const MusicMode& current, int numTracks) {
    modeLayerVolumes_.assign(current.LayerVolumes.begin(), current.LayerVolumes.begin() + numTracks);
    modeLayerBaseVolumes_ = modeLayerVolumes_;
    modeVolume_ = current.TotalVolume;
}

void ModeMachine::resetParams() {
    modeIndex_ = 0;
    nextModeIndex_ = 0;
    requestedModeIndex_ = -1;
    state_ = MState::Invalid;
}

bool ModeMachine::request(std::int32_t index, const Context& c) {
    if (index == modeIndex_ && state_ != MState::Fading) {
        requestedModeIndex_ = -1;
        if (state_ == MState::Sync) {
            nextModeIndex_ = index;
            state_ = MState::Ready;
        }
        return false;
    }
    return SetMode(index, c);
}

bool ModeMachine::SetMode(std::int32_t index, const Context& c) {
    const MusicSectionPlayer& p = c.player;
    const std::int32_t from = index == modeIndex_ && state_ == MState::Fading ? nextModeIndex_ : modeIndex_;
    const MusicMode::TransitionParams* params = &p.ModeTransitionParam;
    for (const auto& o : p.ModeTransitionOverrides) {
        if ((o.FromModeIndex == from || o.FromModeIndex == -1) && (o.ToModeIndex == index || o.ToModeIndex == -1)) {
            params = &o.Transition;
            break;
        }
    }
    const auto rate = static_cast<float>(c.sampleRate);
    // Truncated like a cast, but a length of many bars of a slow meter stays defined.
    const std::int32_t offset = params->SyncType == Music::SyncType::Immediate ? 0 : truncate32(params->FadeOffsetSec() * rate);
    const std::int32_t lead = offset > 0 ? 0 : saturate32(-std::int64_t{offset});
    std::int32_t sync = 0;
    if (!p.FindSyncPoint(params->SyncType, params->SyncFactor, c.currentSample, lead, sync)) {
        requestedModeIndex_ = index;
        return false;
    }
    modeBaseVolume_ = modeVolume_;
    modeLayerBaseVolumes_ = modeLayerVolumes_;
    modeFade_.SetFade(std::max(c.currentSample, saturate32(std::int64_t{sync} + offset)), truncate32(params->FadeTimeSec() * rate));
    nextModeIndex_ = index;
    requestedModeIndex_ = -1;
    curve_ = params->FadeCurve;
    state_ = c.currentSample >= modeFade_.FadeStartSample() ? MState::Fading : MState::Sync;
    return true;
}

namespace {
// From a to b with the power of the two mixes cross-faded on a quarter sine and cosine,
// so a layer that comes in while another goes keeps the loudness of the whole.
float equalPower(float a, float b, float v) {
    const double angle = static_cast<double>(v) * std::numbers::pi / 2;
    const double in = std::sin(angle), out = std::cos(angle);
    return static_cast<float>(std::sqrt(a * a * out * out + b * b * in * in));
}
}  // namespace

bool ModeMachine::UpdateVerticalState(const Context& c) {
    if (state_ == MState::Sync && c.currentSample >= modeFade_.FadeStartSample()) state_ = MState::Fading;
    if (state_ != MState::Fading) return false;
    const float v = modeFade_.GetVolume(c.currentSample);
    const MusicMode& next = c.player.Modes[static_cast<std::size_t>(nextModeIndex_)];
    if (curve_ == Music::FadeCurve::EqualPower && v < 1) {
        modeVolume_ = equalPower(modeBaseVolume_, next.TotalVolume, v);
        for (std::size_t i = 0; i < modeLayerVolumes_.size(); ++i)
            modeLayerVolumes_[i] = equalPower(modeLayerBaseVolumes_[i], next.LayerVolumes[i], v);
    } else {
        modeVolume_ = modeBaseVolume_ + v * (next.TotalVolume - modeBaseVolume_);
        for (std::size_t i = 0; i < modeLayerVolumes_.size(); ++i)
            modeLayerVolumes_[i] = modeLayerBaseVolumes_[i] + v * (next.LayerVolumes[i] - modeLayerBaseVolumes_[i]);
    }
    if (v >= 1) {
        state_ = MState::Ready;
        modeIndex_ = nextModeIndex_;
    }
    return true;
}

void ModeMachine::shiftFade(std::int32_t by) {
    if (state_ == MState::Fading || state_ == MState::Sync) modeFade_.OnEntryPoint(modeFade_.FadeStartSample() + by);
}

}  // namespace app
