/*
 * Computes the volumes of a layered mix at a given frame of the output clock from at most two
 * cross-fades: the one in force and one that takes over at the switch frame. A query picks the
 * change for its frame, turns the frame into a progress from 0 to 1 and mixes base and target
 * volumes by it. Placing a change samples the mix at its frame as the new base, so reset must come
 * first to set the number of layers and a starting mix. The sample-based fade's volume is worked
 * out here too.
 */
#include "app/music/mode_machine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace app {

using MState = EModeTransitionState;

float SampleFade::GetVolume(std::int32_t currentSample) const {
    float x;
    if (fadeLengthSample_ == 0) {
        x = currentSample > fadeStartSample_ ? 1.0f : 0.0f;  // a step just after its start
    } else {
        // Widened to 64 bits because the difference of two 32-bit samples can overflow.
        const std::int64_t into = static_cast<std::int64_t>(currentSample) - fadeStartSample_;
        x = std::clamp(static_cast<float>(into) / static_cast<float>(fadeLengthSample_), 0.0f, 1.0f);
    }
    return isFadeOut_ ? 1.0f - x : x;
}

namespace {
// From a to b; on the equal-power curve the power of the two mixes is cross-faded on a
// quarter sine and cosine, so a layer that comes in while another goes keeps the loudness.
float mix(float a, float b, double v, Music::FadeCurve curve) {
    if (curve == Music::FadeCurve::Linear || v <= 0 || v >= 1) return static_cast<float>(a + v * (b - a));
    const double angle = v * std::numbers::pi / 2;
    const double in = std::sin(angle), out = std::cos(angle);
    // Halfway from 1 to 0 this gives about 0.71 where the linear curve gives 0.5; from 1 to 1 it
    // stays at 1 throughout.
    return static_cast<float>(std::sqrt(a * a * out * out + b * b * in * in));
}
}  // namespace

double ModeMachine::progress(const Change& c, std::int64_t frame) {
    // Without a length the change is a step, and the start frame itself still counts as before it.
    if (c.length <= 0) return frame > c.start ? 1.0 : 0.0;
    return std::clamp(static_cast<double>(frame - c.start) / static_cast<double>(c.length), 0.0, 1.0);
}

void ModeMachine::reset(std::int32_t index, const std::vector<MusicMode>& modes, int numTracks) {
    numTracks_ = std::clamp(numTracks, 1, kMaxTracks);
    const MusicMode& m = modes[static_cast<std::size_t>(index)];
    Change c;
    c.from = c.to = index;
    c.baseVolume = c.targetVolume = m.TotalVolume;
    for (int i = 0; i < numTracks_; ++i) c.baseLayers[i] = c.targetLayers[i] = m.LayerVolumes[static_cast<std::size_t>(i)];
    // Far in the past, so the change counts as complete at the frames played; half the minimum
    // leaves room to shift it without overflow.
    c.start = INT64_MIN / 2;
    current_ = planned_ = c;
    switch_ = kNever;
    modeIndex_ = nextModeIndex_ = index;
    modeLayerVolumes_.assign(m.LayerVolumes.begin(), m.LayerVolumes.begin() + numTracks_);
    modeVolume_ = m.TotalVolume;
    modeFade_.SetFade(0, 0);
    scratch_.reserve(kMaxTracks);
}

void ModeMachine::values(std::int64_t frame, float& volume, std::vector<float>& layers) const {
    const Change& c = changeAt(frame);
    const double v = progress(c, frame);
    volume = mix(c.baseVolume, c.targetVolume, v, c.curve);
    layers.resize(static_cast<std::size_t>(numTracks_));
    for (int i = 0; i < numTracks_; ++i) layers[static_cast<std::size_t>(i)] = mix(c.baseLayers[i], c.targetLayers[i], v, c.curve);
}

std::int32_t ModeMachine::indexAt(std::int64_t frame) const {
    const Change& c = changeAt(frame);
    // The mode being left counts as in force until the fade is complete.
    return progress(c, frame) >= 1 ? c.to : c.from;
}

std::int32_t ModeMachine::nextIndexAt(std::int64_t frame) const { return changeAt(frame).to; }

bool ModeMachine::fadingAt(std::int64_t frame) const {
    const Change& c = changeAt(frame);
    return frame >= c.start && progress(c, frame) < 1;
}

std::int32_t ModeMachine::leaving(std::int32_t index, std::int64_t frame) const {
    const std::int32_t in = indexAt(frame);
    // Halfway through a fade from mode 0 to 1, a request for 0 leaves 1, while a request for 2
    // leaves 0.
    return index == in && fadingAt(frame) ? nextIndexAt(frame) : in;
}

void ModeMachine::place(std::int32_t to, std::int64_t at, std::int64_t now, std::int64_t start, std::int64_t length,
                        Music::FadeCurve curve, const std::vector<MusicMode>& modes) {
    Change c;
    c.from = indexAt(at);
    c.to = to;
    std::vector<float>& layers = scratch_;
    float volume = 1;
    // Must run before current_ or planned_ is overwritten: it samples the mix at that frame, even
    // part way through a fade, so the new fade begins without a jump in volume.
    values(at, volume, layers);
    c.baseVolume = volume;
    const MusicMode& m = modes[static_cast<std::size_t>(to)];
    c.targetVolume = m.TotalVolume;
    for (int i = 0; i < numTracks_; ++i) {
        c.baseLayers[i] = layers[static_cast<std::size_t>(i)];
        c.targetLayers[i] = m.LayerVolumes[static_cast<std::size_t>(i)];
    }
    c.start = std::max(start, at);
    c.length = std::max<std::int64_t>(0, length);
    c.curve = curve;
    requestedModeIndex_ = -1;
    // A change due now replaces the current one and discards a planned switch; a later one lets
    // the current fade run on until its frame.
    if (at <= now) {
        current_ = c;
        switch_ = kNever;
    } else {
        planned_ = c;
        switch_ = at;
    }
}

void ModeMachine::callOff(std::int64_t now) {
    Change c = current_;
    std::vector<float>& layers = scratch_;
    // The mix is read from the members while c is a copy, so writing its base volume here does not
    // disturb the reading.
    values(now, c.baseVolume, layers);
    c.from = c.to = indexAt(now);
    c.targetVolume = c.baseVolume;
    for (int i = 0; i < numTracks_; ++i) c.targetLayers[i] = c.baseLayers[i] = layers[static_cast<std::size_t>(i)];
    c.start = INT64_MIN / 2;
    c.length = 0;
    current_ = c;
    switch_ = kNever;
}

void ModeMachine::delay(std::int64_t frames) {
    current_.start += frames;
    planned_.start += frames;
    // kNever is the largest 64-bit value, so adding to it would overflow and lose its meaning.
    if (switch_ != kNever) switch_ += frames;
}

engine::audio::GainEnvelope ModeMachine::envelope(int track, bool planned) const {
    const Change& c = planned ? planned_ : current_;
    engine::audio::GainEnvelope e;
    e.start = c.start;
    e.length = c.length;
    e.from = c.baseVolume;
    e.to = c.targetVolume;
    if (track >= 0) {
        e.from2 = c.baseLayers[track];
        e.to2 = c.targetLayers[track];
    }
    e.curve = c.curve == Music::FadeCurve::EqualPower ? engine::audio::GainEnvelope::Curve::EqualPower
                                                      : engine::audio::GainEnvelope::Curve::Linear;
    return e;
}

}  // namespace app
