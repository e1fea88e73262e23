#include "engine/audio/mixer.h"

#include "engine/audio/convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>

namespace engine::audio {

double GainEnvelope::progress(std::int64_t frame) const {
    if (length <= 0) return frame > start ? 1.0 : 0.0;
    return std::clamp(static_cast<double>(frame - start) / static_cast<double>(length), 0.0, 1.0);
}

double GainEnvelope::at(std::int64_t frame) const {
    const double v = progress(frame);
    if (curve == Curve::Linear || v <= 0 || v >= 1) {
        const double a = from + v * (static_cast<double>(to) - from);
        const double b = from2 + v * (static_cast<double>(to2) - from2);
        return a * b;
    }
    const double angle = v * std::numbers::pi / 2;
    const double c = std::cos(angle), s = std::sin(angle);
    const double a = std::sqrt(double{from} * from * c * c + double{to} * to * s * s);
    const double b = std::sqrt(double{from2} * from2 * c * c + double{to2} * to2 * s * s);
    return a * b;
}

}  // namespace engine::audio

namespace engine::audio::detail {

namespace {

// Adds n frames of a sound with IC channels (0: more than two, of which the first two)
// into an output of OC channels, with gain g + i x dg on frame i. The steady case has a
// loop of its own that the compiler turns into vector code. 16-bit frames come with their
// gain divided by 32768, which is exact, so they sound as their float values would.
template <int IC, int OC, class T>
void addFrames(const T* __restrict s, int stride, float* __restrict o, int n, float g, float dg, int i0 = 0) {
    if (dg != 0 && i0 != 0) {
        // A span of a ramp that began before these frames: the gains it has there, whatever
        // the buffers the span is mixed in.
        for (int i = 0; i < n; ++i) {
            const float gi = g + dg * static_cast<float>(i0 + i);
            if constexpr (OC == 2) {
                const int st = IC == 0 ? stride : IC;
                const float l = static_cast<float>(s[i * st]), r = static_cast<float>(s[i * st + (IC == 1 ? 0 : 1)]);
                o[2 * i] += l * gi;
                o[2 * i + 1] += r * gi;
            } else {
                const int st = IC == 0 ? stride : IC;
                const float l = static_cast<float>(s[i * st]);
                o[i] += (IC == 1 ? l : 0.5f * (l + static_cast<float>(s[i * st + 1]))) * gi;
            }
        }
        return;
    }
    if constexpr (IC == 2 && OC == 2) {
        if (dg == 0) {
            for (int k = 0; k < 2 * n; ++k) o[k] += static_cast<float>(s[k]) * g;
        } else {
            for (int i = 0; i < n; ++i) {
                const float gi = g + dg * static_cast<float>(i);
                o[2 * i] += static_cast<float>(s[2 * i]) * gi;
                o[2 * i + 1] += static_cast<float>(s[2 * i + 1]) * gi;
            }
        }
    } else if constexpr (IC == 1 && OC == 2) {
        if (dg == 0) {
            for (int i = 0; i < n; ++i) {
                o[2 * i] += static_cast<float>(s[i]) * g;
                o[2 * i + 1] += static_cast<float>(s[i]) * g;
            }
        } else {
            for (int i = 0; i < n; ++i) {
                const float v = static_cast<float>(s[i]) * (g + dg * static_cast<float>(i));
                o[2 * i] += v;
                o[2 * i + 1] += v;
            }
        }
    } else if constexpr (IC == 1 && OC == 1) {
        if (dg == 0) {
            for (int i = 0; i < n; ++i) o[i] += static_cast<float>(s[i]) * g;
        } else {
            for (int i = 0; i < n; ++i) o[i] += static_cast<float>(s[i]) * (g + dg * static_cast<float>(i));
        }
    } else {
        const int st = IC == 0 ? stride : IC;
        for (int i = 0; i < n; ++i) {
            const float gi = g + dg * static_cast<float>(i);
            const float l = static_cast<float>(s[i * st]), r = static_cast<float>(s[i * st + 1]);
            if constexpr (OC == 2) {
                o[2 * i] += l * gi;
                o[2 * i + 1] += r * gi;
            } else {
                o[i] += 0.5f * (l + r) * gi;  // a stereo sound folds down to the average
            }
        }
    }
}

// Mixes up to n frames of the voice from its position, wrapping when it loops. Returns
// the frames rendered: fewer when a sound that does not loop ends.
template <int IC, int OC, class T>
int renderSound(Voice& v, float* out, int n, float g, float dg, int i0) {
    const VoiceSound& snd = v.sound;
    const T* data = static_cast<const T*>(snd.data);
    if constexpr (std::is_same_v<T, std::int16_t>) {
        g *= 1.0f / 32768;
        dg *= 1.0f / 32768;
    }
    const std::int64_t len = snd.frames;
    std::int64_t p = v.pos;
    int done = 0;
    while (done < n) {
        if (p >= len) {
            if (!v.loop || len == 0) break;
            p %= len;
        }
        const int run = static_cast<int>(std::min<std::int64_t>(n - done, len - p));
        addFrames<IC, OC, T>(data + p * snd.stride, snd.stride, out + static_cast<std::ptrdiff_t>(done) * OC, run, g, dg,
                             i0 + done);
        done += run;
        p += run;
    }
    // The next buffer's frames of this voice lie on another page, where the hardware's
    // prefetcher would start over: ask for them now.
    if (p < len) {
        const T* next = data + p * snd.stride;
        const std::int64_t ahead = std::min<std::int64_t>(n, len - p) * snd.stride;
        constexpr std::int64_t kLine = 64 / sizeof(T);
        for (std::int64_t k = 0; k < ahead; k += kLine) __builtin_prefetch(next + k);
    }
    v.pos = p;
    return done;
}

template <int OC, class T>
int renderAny(Voice& v, float* out, int n, float g, float dg, int i0) {
    switch (v.sound.stride) {
        case 1: return renderSound<1, OC, T>(v, out, n, g, dg, i0);
        case 2: return renderSound<2, OC, T>(v, out, n, g, dg, i0);
        default: return renderSound<0, OC, T>(v, out, n, g, dg, i0);
    }
}

// The same for a streamed sound, from its voice's stream. A stream that is not where the
// voice is (it was rewound) skips ahead to it. Frames not yet decoded sound as silence and
// the voice keeps its time; offline they are decoded here and then.
template <int IC, int OC>
int renderStream(Voice& v, float* out, int n, float g, float dg, int i0, bool decode, std::int64_t& starved) {
    const VoiceSound& snd = v.sound;
    g *= 1.0f / 32768;
    dg *= 1.0f / 32768;
    const std::int64_t len = snd.frames;
    std::int64_t p = v.pos;
    Stream* st = v.stream;
    std::int64_t k = 0;
    if (st && len > 0) {
        k = st->consumed();
        const std::int64_t at = (st->start() + k) % len;
        k += ((p % len - at) % len + len) % len;
    }
    int done = 0;
    while (done < n) {
        if (p >= len) {
            if (!v.loop || len == 0) break;
            p %= len;
        }
        int run = static_cast<int>(std::min<std::int64_t>(n - done, len - p));
        std::int64_t ready = st ? st->readable(k) : 0;
        if (ready == 0 && st && decode) {
            st->consume(k);
            st->fill();
            ready = st->readable(k);
        }
        if (ready > 0) {
            run = static_cast<int>(std::min<std::int64_t>(run, ready));
            addFrames<IC, OC, std::int16_t>(st->at(k), snd.stride, out + static_cast<std::ptrdiff_t>(done) * OC, run, g, dg,
                                            i0 + done);
        } else {
            starved += run;
        }
        done += run;
        p += run;
        k += run;
    }
    if (st) st->consume(k);
    v.pos = p;
    return done;
}

template <int OC>
int renderVoice(Voice& v, float* out, int n, float g, float dg, int i0, bool decode, std::int64_t& starved) {
    if (v.sound.file) {
        switch (v.sound.stride) {
            case 1: return renderStream<1, OC>(v, out, n, g, dg, i0, decode, starved);
            case 2: return renderStream<2, OC>(v, out, n, g, dg, i0, decode, starved);
            default: return renderStream<0, OC>(v, out, n, g, dg, i0, decode, starved);
        }
    }
    if (v.sound.format == Samples::Format::Int16) return renderAny<OC, std::int16_t>(v, out, n, g, dg, i0);
    return renderAny<OC, float>(v, out, n, g, dg, i0);
}

}  // namespace

namespace {

const GainEnvelope& stageAt(const Voice& v, int slot, std::int64_t frame) {
    const auto k = static_cast<std::size_t>(slot);
    return v.envelope[k][frame < v.envelopeSwitch[k] ? 0 : 1];
}

// Whether an envelope's gain moves between this frame and the next, and the next frame
// after `frame` at which that can change.
bool moving(const GainEnvelope& e, std::int64_t frame) {
    if (e.from == e.to && e.from2 == e.to2) return false;
    return e.length > 0 ? frame >= e.start && frame < e.start + e.length : frame == e.start;
}
std::int64_t nextChange(const GainEnvelope& e, std::int64_t frame) {
    if (e.from == e.to && e.from2 == e.to2) return kNever;
    const std::int64_t end = e.start + std::max<std::int64_t>(e.length, 1);
    if (frame < e.start) return e.start;
    return frame < end ? end : kNever;
}

// Frames between exact points of a moving envelope, a power of two on a grid of the output
// frames: the straight line between them stays within 1e-5 of the curve (a quarter sine
// bends by (pi/2)^2 over its length, so a 256th of it is close enough), and the same frames
// are exact whatever the buffers.
constexpr std::int64_t kMaxStep = 1024;
std::int64_t stepOf(const GainEnvelope& e) {
    std::int64_t h = 1;
    while (h < kMaxStep && (h * 2) << 8 <= e.length) h *= 2;
    return h;
}
std::int64_t lastChange(const GainEnvelope& e, std::int64_t frame) {
    if (e.from == e.to && e.from2 == e.to2) return INT64_MIN;
    const std::int64_t end = e.start + std::max<std::int64_t>(e.length, 1);
    if (frame >= end) return end;
    return frame >= e.start ? e.start : INT64_MIN;
}

// The gain of the envelopes over the span of the grid that holds `frame`: its exact value
// at the span's first frame (g0), its slope per frame to the exact value after its last,
// how far into the span `frame` is (into), and how many of the n frames from there lie in
// it. False when they stay constant over those frames (slope 0, g0 their gain).
bool envelopeSpan(Voice& v, std::int64_t frame, int& n, int& into, double& g0, double& slope) {
    std::int64_t until = INT64_MAX, from = INT64_MIN, step = kMaxStep;
    bool move = false;
    for (int k = 0; k < kEnvelopeSlots; ++k) {
        const std::int64_t sw = v.envelopeSwitch[static_cast<std::size_t>(k)];
        if (sw > frame) until = std::min(until, sw);
        else from = std::max(from, sw);
        const GainEnvelope& e = stageAt(v, k, frame);
        if (moving(e, frame)) {
            move = true;
            step = std::min(step, stepOf(e));
        }
        until = std::min(until, nextChange(e, frame));
        from = std::max(from, lastChange(e, frame));
    }
    slope = 0;
    into = 0;
    if (!move) {
        g0 = envelopeGain(v, frame);
        n = static_cast<int>(std::min<std::int64_t>(n, until - frame));
        return false;
    }
    // The line's ends are on the grid (or where an envelope starts, ends or hands over),
    // wherever the buffers cut it.
    const std::int64_t cell = frame - ((frame % step) + step) % step;
    const std::int64_t begin = std::max(cell, from), end = std::min(until, cell + step);
    into = static_cast<int>(frame - begin);
    // A span's end is the next one's beginning: its gain is kept rather than made again.
    g0 = begin == v.gainAtFrame ? v.gainAt : envelopeGain(v, begin);
    v.gainAtFrame = end;
    v.gainAt = envelopeGain(v, end);
    slope = (v.gainAt - g0) / static_cast<double>(end - begin);
    n = static_cast<int>(std::min<std::int64_t>(n, end - frame));
    return true;
}

}  // namespace

double envelopeGain(const Voice& v, std::int64_t frame) {
    double g = 1;
    for (int k = 0; k < kEnvelopeSlots; ++k) g *= stageAt(v, k, frame).at(frame);
    return g;
}

std::int64_t clipPosition(const Voice& v) {
    // A position that was set is given back as the same clip sample, with no conversion to output
    // frames and back.
    if (v.heldPos >= 0) return v.heldPos;
    return clipSampleOf(v.pos, v.sound.clipFrames, v.sound.frames);
}

void Mixer::reset() {
    voices_.fill(Voice{});
    // The array starts out zeroed in the class, so voices in a group are silent until this has
    // run. The decodeStreams_ setting is left alone.
    groupVolume_.fill(1.0f);
    frames_ = 0;
    starved_ = 0;
    voiceCount_ = 0;
}

float Mixer::targetGain(const Voice& v) const {
    // A negative group means no group volume. During a fade-out level is 0, so the target is 0
    // whatever the volumes do.
    return v.volume * (v.group >= 0 ? groupVolume_[v.group] : 1.0f) * v.level;
}

namespace {
// Leaves gain and rampLeft as they are; mixVoice sets both anew when a voice starts.
void endFade(Voice& v) {
    v.level = 1;
    v.fadeEnd = Voice::FadeEnd::None;
}
}  // namespace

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
        endFade(v);
        v.sound = c.sound;
        v.stream = c.stream;
        v.pos = 0;
        v.heldPos = -1;
        v.state = VoiceState::Stopped;
        v.paused = false;
        v.endFrame = kNever;
        break;
    case Command::Type::SetPosition:
        v.heldPos = std::max<std::int64_t>(0, c.frame);
        v.pos = outputFrameOf(v.heldPos, v.sound.clipFrames, v.sound.frames);
        if (c.stream) v.stream = c.stream;
        break;
    case Command::Type::PlayAt:
        if (!v.sound.clip) break;
        if (c.stream) v.stream = c.stream;
        endFade(v);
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
        endFade(v);
        v.state = VoiceState::Stopped;
        v.stream = nullptr;  // it was ahead of where the voice stopped
        v.pos = 0;
        v.heldPos = -1;
        v.paused = false;
        v.endFrame = kNever;
        break;
    case Command::Type::Pause:
        endFade(v);
        v.paused = true;
        break;
    case Command::Type::UnPause:
        if (!v.paused) break;
        endFade(v);
        v.paused = false;
        if (c.frame > 0 && v.state == VoiceState::Playing) {  // glides in from silence
            v.gain = 0;
            v.rampLeft = static_cast<int>(std::min<std::int64_t>(c.frame, 1 << 30));
            v.gainStep = targetGain(v) / static_cast<float>(v.rampLeft);
        }
        break;
    case Command::Type::FadeOut:
        if (v.state == VoiceState::Stopped) break;
        if (v.state == VoiceState::Scheduled || v.paused) {  // silent now: no fade needed
            if (c.flag) {
                endFade(v);
                v.state = VoiceState::Stopped;
                v.endFrame = kNever;
            } else {
                v.paused = true;
            }
            break;
        }
        v.level = 0;
        v.rampLeft = static_cast<int>(std::clamp<std::int64_t>(c.frame, 1, 1 << 30));
        v.gainStep = -v.gain / static_cast<float>(v.rampLeft);
        v.fadeEnd = c.flag ? Voice::FadeEnd::Stop : Voice::FadeEnd::Pause;
        break;
    case Command::Type::SetVolume: v.volume = c.value; break;
    case Command::Type::SetLoop: v.loop = c.flag; break;
    case Command::Type::SetGroup: v.group = static_cast<int>(c.frame); break;
    case Command::Type::SetMixOrder: v.mixOrder = static_cast<int>(c.frame); break;
    case Command::Type::SetGroupVolume: break;
    case Command::Type::SetEnvelope: {
        if (c.slot >= kEnvelopeSlots) break;
        v.envelope[c.slot] = {c.envelope, c.then};
        v.envelopeSwitch[c.slot] = c.frame;
        v.gainAtFrame = kNever;
        v.enveloped = false;
        for (int k = 0; k < kEnvelopeSlots; ++k)
            for (const GainEnvelope& e : v.envelope[static_cast<std::size_t>(k)])
                if (!(e.from == 1 && e.to == 1 && e.from2 == 1 && e.to2 == 1)) v.enveloped = true;
        break;
    }
    case Command::Type::Delay: {
        const std::int64_t d = c.frame;
        if (v.state == VoiceState::Scheduled) v.startFrame += d;
        if (v.endFrame != kNever) v.endFrame += d;
        for (int k = 0; k < kEnvelopeSlots; ++k) {
            for (GainEnvelope& e : v.envelope[static_cast<std::size_t>(k)]) e.start += d;
            if (v.envelopeSwitch[static_cast<std::size_t>(k)] != kNever) v.envelopeSwitch[static_cast<std::size_t>(k)] += d;
        }
        v.gainAtFrame = kNever;
        break;
    }
    }
}

void Mixer::mix(float* out, int frames, int channels) {
    std::memset(out, 0, sizeof(float) * static_cast<std::size_t>(frames) * channels);
    int n = 0;
    for (int i = 0; i < voiceCount_; ++i) {
        const Voice& v = voices_[i];
        if (!v.sound.clip || v.state == VoiceState::Stopped || v.paused) continue;
        order_[static_cast<std::size_t>(n++)] = static_cast<std::int16_t>(i);
    }
    std::sort(order_.begin(), order_.begin() + n, [this](std::int16_t a, std::int16_t b) {
        const Voice &x = voices_[a], &y = voices_[b];
        if (x.startFrame != y.startFrame) return x.startFrame < y.startFrame;
        if (x.mixOrder != y.mixOrder) return x.mixOrder < y.mixOrder;
        return a < b;
    });
    for (int k = 0; k < n; ++k) mixVoice(voices_[order_[static_cast<std::size_t>(k)]], out, frames, channels);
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
        std::int64_t segEnd = std::min(fEnd, std::max(f, v.endFrame));
        if (v.fadeEnd != Voice::FadeEnd::None) segEnd = std::min(segEnd, f + v.rampLeft);
        const int want = static_cast<int>(segEnd - f);
        int done = 0;
        if (want > 0) {
            done = render(v, out + (f - f0) * channels, want, channels, f);
            f += done;
            if (done > 0) v.heldPos = -1;
        }
        if (f >= v.endFrame) {  // a scheduled stop keeps the position it reached
            endFade(v);
            v.state = VoiceState::Stopped;
            v.endFrame = kNever;
            return;
        }
        // The clip ended on its own: it stops playing in the buffer where it ends, also
        // when its last frame is the buffer's last.
        if (done < want || (!v.loop && v.pos >= v.sound.frames)) {
            endFade(v);
            v.state = VoiceState::Stopped;
            v.pos = 0;
            v.heldPos = -1;
            v.endFrame = kNever;
            return;
        }
        if (v.fadeEnd != Voice::FadeEnd::None && v.rampLeft == 0) {  // a fade-out reached silence
            const bool stop = v.fadeEnd == Voice::FadeEnd::Stop;
            v.fadeEnd = Voice::FadeEnd::None;
            if (stop) {
                v.level = 1;
                v.state = VoiceState::Stopped;
                v.endFrame = kNever;
            } else {
                v.paused = true;
            }
            return;
        }
    }
}

int Mixer::render(Voice& v, float* out, int frames, int channels, std::int64_t at) {
    const float target = targetGain(v);
    if (v.rampLeft == 0 && v.gain != target) {
        v.rampLeft = kRampFrames;
        v.gainStep = (target - v.gain) / kRampFrames;
    }
    int done = 0;
    while (done < frames) {
        const bool ramping = v.rampLeft > 0;
        int chunk = ramping ? std::min(v.rampLeft, frames - done) : frames - done;
        float g = v.gain;
        float dg = ramping ? v.gainStep : 0.0f;
        int into = 0;
        if (v.enveloped) {
            // The envelopes' exact gain at the ends of their span of the grid, a straight
            // line between (the player's volume glide, when one runs, scales it).
            double e0 = 1, slope = 0;
            if (envelopeSpan(v, at + done, chunk, into, e0, slope)) {
                g = static_cast<float>(static_cast<double>(v.gain) * e0);
                dg = static_cast<float>(static_cast<double>(v.gain) * slope);
            } else {
                g = static_cast<float>(v.gain * e0);
                dg = static_cast<float>(dg * e0);
            }
        }
        float* o = out + static_cast<std::ptrdiff_t>(done) * channels;
        const int got = channels == 2 ? renderVoice<2>(v, o, chunk, g, dg, into, decodeStreams_, starved_)
                                      : renderVoice<1>(v, o, chunk, g, dg, into, decodeStreams_, starved_);
        const float staticStep = ramping ? v.gainStep : 0.0f;
        done += got;
        if (ramping) {
            v.rampLeft -= got;
            v.gain = v.rampLeft == 0 ? target : v.gain + staticStep * got;
        }
        if (got < chunk) break;
    }
    return done;
}

bool CommandQueue::push(const Command& c) {
    const std::uint64_t h = head_.load(std::memory_order_relaxed);
    // Both counters only grow, and their difference is the number of commands waiting: head 8195
    // and tail 3 make 8192, which is full. The acquire pairs with pop's release, so a slot is
    // reused only after its command was copied out.
    if (h - tail_.load(std::memory_order_acquire) >= kCapacity) return false;
    ring_[h % kCapacity] = c;
    // Stored after the slot is written, with release, so the consumer cannot see the new count
    // before the command.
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
    // Sequence numbers start over as well, so one taken before the clear no longer matches popped.
    head_.store(0, std::memory_order_relaxed);
    tail_.store(0, std::memory_order_relaxed);
}

void SnapshotExchange::publish() {
    // back_, front_ and the index in middle_ are always three different buffers, since they are
    // only swapped. From the reset state, middle_ becomes 0 | 4 and back_ becomes 2. The new back
    // buffer still holds old contents, so the writer has to fill it again.
    const int old = middle_.exchange(back_ | 4, std::memory_order_acq_rel);
    back_ = old & 3;
}

const Snapshot& SnapshotExchange::latest() {
    // With no new snapshot, the same one is returned again. If another is published between this
    // test and the exchange, the exchange takes the newer one. The returned reference holds until
    // the next call, which may give its buffer back to the mixer.
    if (middle_.load(std::memory_order_acquire) & 4) {
        const int old = middle_.exchange(front_, std::memory_order_acq_rel);
        front_ = old & 3;
    }
    return buffers_[front_];
}

void SnapshotExchange::reset() {
    for (auto& b : buffers_) b = Snapshot{};
    // The three indices must differ. The relaxed store orders nothing between threads, so neither
    // side may be using the exchange during a reset.
    back_ = 0;
    front_ = 1;
    middle_.store(2, std::memory_order_relaxed);
}

}  // namespace engine::audio::detail
