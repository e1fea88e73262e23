#include "engine/audio/mixer.h"

#include <algorithm>
#include <cstring>

namespace engine::audio::detail {

namespace {

// One clip frame's two channels (a mono clip gives the same value twice).
template <int IC>
inline void frameAt(const float* data, std::int64_t i, float& l, float& r) {
    l = data[i * IC];
    r = IC > 1 ? data[i * IC + 1] : l;
}

template <int OC>
inline void put(float* out, int i, float l, float r, float g) {
    if constexpr (OC == 2) {
        out[2 * i] += l * g;
        out[2 * i + 1] += r * g;
    } else {
        out[i] += 0.5f * (l + r) * g;
    }
}

// Clip at the output rate: a straight copy with gain. Returns the frames rendered.
template <int IC, int OC>
int renderDirect(Voice& v, float* out, int frames, float g, float dg) {
    const AudioClip& c = *v.clip;
    const std::int64_t len = c.lengthSamples;
    const int stride = c.channels;
    std::int64_t p = v.pos >> 32;
    int done = 0;
    while (done < frames) {
        if (p >= len) {
            if (!v.loop || len == 0) break;
            p %= len;
        }
        const int run = static_cast<int>(std::min<std::int64_t>(frames - done, len - p));
        const float* s = c.data.data() + p * stride;
        float* o = out + static_cast<std::ptrdiff_t>(done) * OC;
        if (stride == IC) {
            for (int i = 0; i < run; ++i) {
                float l, r;
                frameAt<IC>(s, i, l, r);
                put<OC>(o, i, l, r, g);
                g += dg;
            }
        } else {  // more than two channels: the first two
            for (int i = 0; i < run; ++i) {
                put<OC>(o, i, s[i * stride], s[i * stride + 1], g);
                g += dg;
            }
        }
        done += run;
        p += run;
    }
    v.pos = p << 32;
    return done;
}

template <int OC>
int renderAny(Voice& v, float* out, int frames, float g, float dg) {
    if (v.table) return renderResampled(v, out, OC, frames, g, dg);
    if (v.clip->channels == 1) return renderDirect<1, OC>(v, out, frames, g, dg);
    return renderDirect<2, OC>(v, out, frames, g, dg);
}

}  // namespace

void Mixer::reset() {
    voices_.fill(Voice{});
    groupVolume_.fill(1.0f);
    frames_ = 0;
    voiceCount_ = 0;
}

float Mixer::targetGain(const Voice& v) const {
    return v.volume * (v.group >= 0 ? groupVolume_[v.group] : 1.0f);
}

void Mixer::apply(const Command& c) {
    if (c.type == Command::Type::SetGroupVolume) {
        if (c.index >= 0 && c.index < kMaxGroups) groupVolume_[c.index] = c.value;
        return;
    }
    if (c.index < 0 || c.index >= kMaxVoices) return;
    Voice& v = voices_[c.index];
    switch (c.type) {
    case Command::Type::Reset:
        v = Voice{};
        voiceCount_ = std::max(voiceCount_, c.index + 1);
        break;
    case Command::Type::SetClip:
        v.clip = c.clip;
        v.table = c.table;
        v.step = c.step;
        v.pos = 0;
        v.state = VoiceState::Stopped;
        v.paused = false;
        v.endFrame = kNever;
        break;
    case Command::Type::SetPosition:
        v.pos = std::max<std::int64_t>(0, c.frame) << 32;
        break;
    case Command::Type::PlayAt:
        if (!v.clip) break;
        v.state = VoiceState::Scheduled;
        v.startFrame = c.frame < 0 ? frames_ : c.frame;
        v.endFrame = kNever;
        v.paused = false;
        break;
    case Command::Type::SetStart:
        if (v.state == VoiceState::Stopped) break;
        v.state = VoiceState::Scheduled;
        v.startFrame = c.frame;
        break;
    case Command::Type::SetEnd:
        v.endFrame = c.frame;
        break;
    case Command::Type::Stop:
        v.state = VoiceState::Stopped;
        v.pos = 0;
        v.paused = false;
        v.endFrame = kNever;
        break;
    case Command::Type::Pause: v.paused = true; break;
    case Command::Type::UnPause: v.paused = false; break;
    case Command::Type::SetVolume: v.volume = c.value; break;
    case Command::Type::SetLoop: v.loop = c.flag; break;
    case Command::Type::SetGroup: v.group = static_cast<int>(c.frame); break;
    case Command::Type::SetGroupVolume: break;
    }
}

void Mixer::mix(float* out, int frames, int channels) {
    std::memset(out, 0, sizeof(float) * static_cast<std::size_t>(frames) * channels);
    for (int i = 0; i < voiceCount_; ++i) {
        Voice& v = voices_[i];
        if (!v.clip || v.state == VoiceState::Stopped || v.paused) continue;
        mixVoice(v, out, frames, channels);
    }
    frames_ += frames;
}

void Mixer::mixVoice(Voice& v, float* out, int frames, int channels) {
    const std::int64_t f0 = frames_;
    const std::int64_t fEnd = f0 + frames;
    std::int64_t f = f0;
    while (f < fEnd) {
        if (v.state == VoiceState::Scheduled) {
            if (std::min(v.startFrame, v.endFrame) >= fEnd) return;
            if (v.endFrame <= v.startFrame) {  // stopped before it ever started
                v.state = VoiceState::Stopped;
                v.endFrame = kNever;
                return;
            }
            f = std::max(f, v.startFrame);
            v.state = VoiceState::Playing;
            v.gain = targetGain(v);
            v.rampLeft = 0;
            continue;
        }
        const std::int64_t segEnd = std::min(fEnd, std::max(f, v.endFrame));
        const int want = static_cast<int>(segEnd - f);
        if (want > 0) {
            const int done = render(v, out + (f - f0) * channels, want, channels);
            f += done;
            if (done < want) {  // the clip ended on its own
                v.state = VoiceState::Stopped;
                v.pos = 0;
                v.endFrame = kNever;
                return;
            }
        }
        if (f >= v.endFrame) {
            v.state = VoiceState::Stopped;
            v.endFrame = kNever;
            return;
        }
    }
}

int Mixer::render(Voice& v, float* out, int frames, int channels) {
    const float target = targetGain(v);
    if (v.rampLeft == 0 && v.gain != target) {
        v.rampLeft = kRampFrames;
        v.gainStep = (target - v.gain) / kRampFrames;
    }
    int done = 0;
    while (done < frames) {
        const bool ramping = v.rampLeft > 0;
        const int chunk = ramping ? std::min(v.rampLeft, frames - done) : frames - done;
        const float dg = ramping ? v.gainStep : 0.0f;
        float* o = out + static_cast<std::ptrdiff_t>(done) * channels;
        const int got = channels == 2 ? renderAny<2>(v, o, chunk, v.gain, dg) : renderAny<1>(v, o, chunk, v.gain, dg);
        done += got;
        if (ramping) {
            v.rampLeft -= got;
            v.gain = v.rampLeft == 0 ? target : v.gain + dg * got;
        }
        if (got < chunk) break;
    }
    return done;
}

bool CommandQueue::push(const Command& c) {
    const std::uint64_t h = head_.load(std::memory_order_relaxed);
    if (h - tail_.load(std::memory_order_acquire) >= kCapacity) return false;
    ring_[h % kCapacity] = c;
    head_.store(h + 1, std::memory_order_release);
    return true;
}

bool CommandQueue::pop(Command& c) {
    const std::uint64_t t = tail_.load(std::memory_order_relaxed);
    if (t == head_.load(std::memory_order_acquire)) return false;
    c = ring_[t % kCapacity];
    tail_.store(t + 1, std::memory_order_release);
    return true;
}

void CommandQueue::clear() {
    head_.store(0, std::memory_order_relaxed);
    tail_.store(0, std::memory_order_relaxed);
}

void SnapshotExchange::publish() {
    const int old = middle_.exchange(back_ | 4, std::memory_order_acq_rel);
    back_ = old & 3;
}

const Snapshot& SnapshotExchange::latest() {
    if (middle_.load(std::memory_order_acquire) & 4) {
        const int old = middle_.exchange(front_, std::memory_order_acq_rel);
        front_ = old & 3;
    }
    return buffers_[front_];
}

void SnapshotExchange::reset() {
    for (auto& b : buffers_) b = Snapshot{};
    back_ = 0;
    front_ = 1;
    middle_.store(2, std::memory_order_relaxed);
}

}  // namespace engine::audio::detail
