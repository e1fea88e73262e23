#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/clip_loading.h"
#include "engine/core/object.h"

// The audio engine: clips, sources carried by objects, mixer groups, the audio clock and
// one output device (SDL2 or offline). Every call is for the main thread; the mixer runs
// on the device's thread (SDL2) or inside renderOffline (offline) and never waits on the
// main thread.
namespace engine::audio {

namespace detail {
class PcmFile;
}

// Interleaved frames in memory: 16-bit integers where the source is 16-bit (or 8-bit), so
// they take half the room of floats, else floats. The mixer turns 16-bit frames into
// float as it adds them (v / 32768, exact), so both sound the same.
class Samples {
public:
    enum class Format : std::uint8_t { Float, Int16 };

    Samples() = default;
    explicit Samples(std::vector<float> values) : floats_(std::move(values)) {}
    explicit Samples(std::vector<std::int16_t> values) : format_(Format::Int16), ints_(std::move(values)) {}

    Format format() const { return format_; }
    std::size_t size() const { return format_ == Format::Int16 ? ints_.size() : floats_.size(); }
    bool empty() const { return size() == 0; }
    std::size_t bytes() const { return format_ == Format::Int16 ? ints_.size() * 2 : floats_.size() * 4; }
    const float* floats() const { return floats_.data(); }
    const std::int16_t* ints() const { return ints_.data(); }
    const void* data() const {
        return format_ == Format::Int16 ? static_cast<const void*>(ints_.data()) : static_cast<const void*>(floats_.data());
    }
    float operator[](std::size_t i) const { return format_ == Format::Int16 ? ints_[i] / 32768.0f : floats_[i]; }
    std::vector<float> toFloat() const;
    // Keeps the first `values` values (a trailing partial frame goes).
    void truncate(std::size_t values);
    // Gives the memory back.
    void release();

private:
    Format format_ = Format::Float;
    std::vector<float> floats_;
    std::vector<std::int16_t> ints_;
};

// A clip's first one or two channels converted to another output rate, in the format of
// the clip's own samples; a streamed clip's conversion is written to a nameless file of its
// own (`file`) and streamed from there, unless no such file can be made.
struct ClipAtRate {
    int rate = 0;
    int channels = 0;
    std::int64_t frames = 0;
    Samples data;
    std::shared_ptr<const detail::PcmFile> file;
};

// Decoded audio, interleaved. Length and positions count frames per channel, at the
// clip's own rate, whatever rate the output runs at.
struct AudioClip {
    int sampleRate = 0;
    int channels = 0;
    int lengthSamples = 0;
    // The clip's own frames. A clip read from a file gives them back once it is converted
    // for the output (nothing plays them there) and reads them again from `file` should
    // they be wanted (another output rate, or its own); see ownSamples.
    mutable Samples data;
    std::string name;
    std::filesystem::path file;  // where it was read from; empty for a clip made in memory
    // A streamed clip holds none of its frames: a source playing it reads them from this
    // open file (kept open, so it is the file that was checked when it loaded) as it goes.
    std::shared_ptr<const detail::PcmFile> streamFile;
    bool streamed() const { return streamFile != nullptr; }
    // The sound at each output rate other than its own it was played at, made once when
    // first needed (see prepareClip) and kept while the clip lives.
    mutable std::vector<std::shared_ptr<const ClipAtRate>> converted;

    // Bytes of samples held in memory: its own frames and every conversion.
    std::size_t heldBytes() const;
};
using ClipPtr = std::shared_ptr<const AudioClip>;

// "Music/title" -> Music/title.ogg or Music/title.wav under the resources root (a path that
// names its extension is taken as it is). Decoded once and cached by path, and converted
// for the open output (prepareClip); nullptr (and a warning line) when missing or
// undecodable.
ClipPtr loadClip(const std::string& resourcePath);
// WAV (PCM 8/16/24/32-bit, float 32/64-bit) or OGG Vorbis, chosen by the file's content.
// 8- and 16-bit PCM is held in 16 bits, the rest in floats.
ClipPtr loadClipFile(const std::filesystem::path& file, ClipLoading how = ClipLoading::Auto);
ClipPtr decodeClip(const std::string& bytes, const std::string& name);
ClipPtr makeClip(int sampleRate, int channels, std::vector<float> interleaved, std::string name);
ClipPtr makeClip(int sampleRate, int channels, Samples interleaved, std::string name);
void clearClipCache();
// The clip's own frames, read again from its file when they were given back (empty, with a
// warning line, when the file no longer holds the same sound); a streamed clip reads them
// whole and holds them from then on. Main thread only.
const Samples& ownSamples(const AudioClip& clip);
// Converts a clip whose rate is not the output's (libsoxr, 20-bit quality) now rather than
// at its first play; loadClip and loadClipFile do it for every clip they load once a
// device is open (not for the default output before one is). A clip of L samples at rate
// r plays as F = round(L x R / r) frames on an output of rate R, so a loop closes on a
// whole frame (its speed is off by less than half a frame per pass). Clip sample s sounds
// from output frame ceil(s x F / L); at output frame j of its clip a source reports clip
// sample floor(j x L / F), and a position that was set reads back as set until the source
// moves on. The conversion keeps the clip's format (a 16-bit clip is rounded to 16 bits
// again), and a clip read from a file then gives its own frames back.
void prepareClip(const ClipPtr& clip);

// A named bus with a volume of its own; every source routed to it is scaled by it.
struct MixerGroup {
    std::string name;
    float volume = 1;
};
// The group of that name, made on first use; the same object for the same name.
std::shared_ptr<MixerGroup> mixerGroup(const std::string& name);

// The audio clock: frames mixed / output rate, in seconds. On the SDL2 device the main
// thread sees the clock and every source position as one picture taken at the start of
// each frame (or at update()), so a schedule computed from a position and the clock is exact.
double dspTime();
int outputSampleRate();
int outputChannels();
std::int64_t framesMixed();
// Takes a fresh picture of the mixer's clock and positions (the first audio call of each
// frame takes one too) and hands the changed fields of every source to the mixer (a
// source's own update and its calls hand over its own). The runtime calls it after each
// frame; programs that run no frames call it themselves.
void update();

// A gain that moves on the output clock, multiplied into a source's volume sample by
// sample: from output frame `start` over `length` frames v goes from 0 to 1 (a length of 0
// is a step just after `start`), and the gain is the product of two factors that v moves
// together, each from `from` to `to` on the curve: straight, or keeping the power of what
// goes and what comes (sqrt(from^2 cos^2 + to^2 sin^2) of a quarter turn). Before its
// start it is its value at 0, after its end its value at 1.
struct GainEnvelope {
    enum class Curve : std::uint8_t { Linear, EqualPower };
    std::int64_t start = 0;
    std::int64_t length = 0;
    float from = 1, to = 1;
    float from2 = 1, to2 = 1;
    Curve curve = Curve::Linear;

    static GainEnvelope constant(float value) {
        GainEnvelope e;
        e.from = e.to = value;
        return e;
    }
    // v at an output frame, and the gain there.
    double progress(std::int64_t frame) const;
    double at(std::int64_t frame) const;
    bool operator==(const GainEnvelope&) const = default;
};
// The envelope slots every source has; each holds a constant 1 until it is set.
inline constexpr int kEnvelopeSlots = 3;

// How long a source takes to fall silent when its object goes (with its scene, say):
// long enough not to click, short enough to be over at once.
inline constexpr double kReleaseSeconds = 0.005;

// A source of sound carried by an object. Its clip, volume, loop flag and group are
// plain fields; changes reach the mixer at the next call on the source, its update, or
// the next update() (assigning another clip stops the source and rewinds it).
class AudioSource : public ComponentOf<AudioSource> {
public:
    AudioSource();
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    ClipPtr clip;
    float volume = 1;
    bool loop = false;
    bool playOnAwake = false;
    std::shared_ptr<MixerGroup> outputGroup;
    // The mixer adds the sources in the order of their start frames, and those that start on
    // the same frame by this number, then by voice: float sums depend on their order, and so
    // a mix sounds the same sample for sample whichever sources carry its sounds.
    int mixOrder = 0;

    // Plays from the position it holds, now (at the start of the next mixed buffer).
    void play();
    // Plays from the position it holds, from output frame round(time x rate); a time
    // already past starts at once. Clears a scheduled stop and a pause.
    void playScheduled(double dspTime);
    // Moves the start of a scheduled source; on a playing one it schedules anew.
    void setScheduledStartTime(double dspTime);
    // Stops at output frame round(time x rate) (that frame is silent). A later call
    // replaces the earlier time. The position stays where it stopped.
    void setScheduledEndTime(double dspTime);
    // Stops now and rewinds to 0.
    void stop();
    // Freezes the source: its position, and its scheduled start and stop wait with it
    // (their times are not moved). With a fade, it glides to silence over that many
    // seconds first (its position moving on meanwhile); unPause with a fade glides in
    // from silence. Without one, both take effect on the exact frame.
    void pause(double fadeSeconds = 0);
    void unPause(double fadeSeconds = 0);
    // The envelope in a slot (0 to kEnvelopeSlots - 1) from now on; with a second one, that
    // one takes over from the clock time `switchTime` on. Kept through clip changes, starts
    // and stops until set again.
    void setEnvelope(int slot, const GainEnvelope& envelope);
    void setEnvelope(int slot, const GainEnvelope& envelope, const GainEnvelope& then, double switchTime);
    // Moves everything scheduled on the source later by that many seconds: a start that
    // has not sounded, the stop, the envelopes (after a pause of the music, say).
    void delay(double seconds);

    // From the moment it is scheduled (or played) until it stops or its clip ends; a
    // paused source still counts as playing.
    bool isPlaying() const;
    bool isPaused() const;
    // The clip frame the mixer is at, on the same picture as dspTime(). A scheduled
    // source keeps the position it was given until its start.
    int timeSamples() const;
    void setTimeSamples(int sample);

    void awake() override;
    void update() override;
    void onDestroy() override;
    const char* typeName() const override { return "AudioSource"; }
    template <class F>
    void fields(F& f) {
        f.state("clip", [this] { return clip ? clip->name : std::string(); });
        f.state("playing", [this] { return isPlaying(); });
        f.state("timeSamples", [this] { return timeSamples(); });
        f.show("volume", volume);
        f.show("loop", loop);
        f.state("outputGroup", [this] { return outputGroup ? std::optional(outputGroup->name) : std::nullopt; });
    }

    struct State;  // the engine's bookkeeping for this source

private:
    friend struct SourceAccess;
    std::unique_ptr<State> state_;
};

// Devices. Opening one closes the one before, rewinds the clock to 0 and stops every source.
// Before any device is opened the engine behaves as an offline device of 48000 Hz stereo.
bool openDevice(int bufferFrames = 512);  // SDL2 output; false (and a warning line) when none
void openOfflineDevice(int sampleRate = 48000, int channels = 2);
bool isOffline();
// Offline device: mixes the next frames into interleavedOut (overwritten), advancing the clock.
void renderOffline(float* interleavedOut, int frames);
// Offline device: mixes and discards audio up to the clock time reached after seconds more
// (kept as an exact running total, so many small steps do not drift).
void advanceOffline(double seconds);
void closeDevice();

}  // namespace engine::audio
