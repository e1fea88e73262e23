#pragma once
// The mixer's side of the audio engine: voices, groups and the commands that change them.
// Only one thread touches a Mixer at a time: the SDL2 callback while a device runs, the
// main thread otherwise (offline).
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>

#include "engine/audio/audio.h"
#include "engine/audio/stream.h"

namespace engine::audio::detail {

inline constexpr int kMaxVoices = 512;
inline constexpr int kMaxGroups = 64;
inline constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
inline constexpr int kRampFrames = 64;  // volume changes while sounding glide over this many frames

enum class VoiceState : std::uint8_t { Stopped, Scheduled, Playing };

// What a voice plays: the clip's own frames when it is at the output rate, else its
// conversion; either way frames at the output rate, `stride` values apart, as floats or
// as 16-bit integers.
struct VoiceSound {
    const AudioClip* clip = nullptr;
    const void* data = nullptr;
    Samples::Format format = Samples::Format::Float;
    std::int64_t frames = 0;
    std::int64_t clipFrames = 0;  // the clip's length in its own samples, for positions
    int stride = 1;
    // Streamed (data is null): 16-bit frames in this file, read through the voice's stream.
    const PcmFile* file = nullptr;
};

struct Voice {
    VoiceSound sound;
    Stream* stream = nullptr;  // a streamed sound's frames ahead of the voice
    std::int64_t pos = 0;       // output frame within the sound
    std::int64_t heldPos = -1;  // clip sample last set, reported as it is until the voice moves
    std::int64_t startFrame = 0;
    std::int64_t endFrame = kNever;
    VoiceState state = VoiceState::Stopped;
    bool paused = false;
    bool loop = false;
    int group = -1;
    int mixOrder = 0;
    float volume = 1;
    float level = 1;  // 0 from a fade-out on
    float gain = 0;   // applied now; glides to volume x group volume x level
    float gainStep = 0;
    int rampLeft = 0;
    // What happens when the glide under way ends: a fade-out pauses or stops the voice.
    enum class FadeEnd : std::uint8_t { None, Pause, Stop } fadeEnd = FadeEnd::None;
    // Envelope slots: envelope[k][0] until envelopeSwitch[k], then envelope[k][1].
    std::array<std::array<GainEnvelope, 2>, kEnvelopeSlots> envelope{};
    std::array<std::int64_t, kEnvelopeSlots> envelopeSwitch{kNever, kNever, kNever};
    bool enveloped = false;  // some slot holds anything but a constant 1
    std::int64_t gainAtFrame = kNever;  // the envelopes' gain last made, and its frame
    double gainAt = 1;
};

struct Command {
    enum class Type : std::uint8_t {
        Reset, SetClip, SetPosition, PlayAt, SetStart, SetEnd, Stop, Pause, UnPause, FadeOut,
        SetVolume, SetLoop, SetGroup, SetGroupVolume, SetEnvelope, Delay, SetMixOrder
    };
    Type type = Type::Reset;
    std::int16_t index = 0;  // voice, or group for SetGroupVolume
    bool flag = false;
    float value = 0;
    // PlayAt/SetStart/SetEnd: output frame (-1: now); SetPosition: clip sample; FadeOut and
    // UnPause: frames of the fade (flag: a fade-out stops rather than pauses); SetEnvelope:
    // the frame from which `then` takes over (kNever: none); Delay: frames
    std::int64_t frame = 0;
    std::uint8_t slot = 0;  // SetEnvelope
    GainEnvelope envelope, then;
    VoiceSound sound;        // SetClip
    Stream* stream = nullptr;  // SetPosition, PlayAt: a stream primed where the voice plays from
};

// The clip sample a voice is at.
std::int64_t clipPosition(const Voice& v);
// The product of a voice's envelopes at an output frame.
double envelopeGain(const Voice& v, std::int64_t frame);

class Mixer {
public:
    void reset();
    void apply(const Command& c);
    // Mixes the next frames into out (overwritten), advancing the clock.
    void mix(float* out, int frames, int channels);

    std::int64_t frames() const { return frames_; }
    // Offline the mixer runs on the main thread and decodes what a stream lacks itself; on a
    // device's thread it never waits for a file, and what is not decoded yet sounds as silence.
    void setDecodeStreams(bool decode) { decodeStreams_ = decode; }
    std::int64_t starvedFrames() const { return starved_; }
    const Voice& voice(int i) const { return voices_[i]; }
    int voiceCount() const { return voiceCount_; }  // one past the highest voice ever reset

private:
    void mixVoice(Voice& v, float* out, int frames, int channels);
    int render(Voice& v, float* out, int frames, int channels, std::int64_t at);
    float targetGain(const Voice& v) const;

    std::array<Voice, kMaxVoices> voices_{};
    std::array<std::int16_t, kMaxVoices> order_{};  // the sounding voices in the order they are added
    std::array<float, kMaxGroups> groupVolume_{};
    std::int64_t frames_ = 0;
    int voiceCount_ = 0;
    bool decodeStreams_ = true;
    std::int64_t starved_ = 0;  // frames of streamed voices played as silence
};

// Single-producer, single-consumer ring of commands: the main thread pushes, the mixer's
// thread pops. Command k (from 1) has the sequence number k.
class CommandQueue {
public:
    static constexpr std::uint64_t kCapacity = 8192;
    bool push(const Command& c);  // false when full
    bool pop(Command& c);
    std::uint64_t pushed() const { return head_.load(std::memory_order_relaxed); }
    std::uint64_t popped() const { return tail_.load(std::memory_order_acquire); }
    void clear();  // only while no consumer runs

private:
    std::array<Command, kCapacity> ring_{};
    alignas(64) std::atomic<std::uint64_t> head_{0};
    alignas(64) std::atomic<std::uint64_t> tail_{0};
};

// What the main thread sees of the mixer: the clock, the commands taken in, and every
// voice's state and position, all from the end of one mixed buffer.
struct VoiceView {
    std::int32_t pos = 0;
    VoiceState state = VoiceState::Stopped;
};
struct Snapshot {
    std::int64_t frames = 0;
    std::int64_t starved = 0;
    std::uint64_t ack = 0;
    int voiceCount = 0;
    std::array<VoiceView, kMaxVoices> voices{};
};

// Triple buffer: the mixer publishes without waiting, the main thread takes the newest.
class SnapshotExchange {
public:
    Snapshot& back() { return buffers_[back_]; }
    void publish();                 // mixer thread
    const Snapshot& latest();       // main thread
    void reset();

private:
    std::array<Snapshot, 3> buffers_{};
    int back_ = 0;
    int front_ = 1;
    std::atomic<int> middle_{2};  // index, plus 4 when it holds a picture the main thread has not taken
};

// For tests: holds the SDL2 device's thread as a stalled sound card would, or lets it go.
void holdDevice(bool held);
// For tests: the offline device leaves streams to their priming and to fillStreams (the
// loader's pass), as a device's thread does, rather than decoding what they lack itself.
// Until the next device opens.
void decodeStreamsOffline(bool decode);
void fillStreams();
// Frames of streamed sources that sounded as silence because they were not decoded in time.
std::int64_t starvedFrames();

}  // namespace engine::audio::detail
