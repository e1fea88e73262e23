#include "engine/audio/audio.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "engine/audio/convert.h"
#include "engine/audio/mixer.h"
#include "engine/audio/stream.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine::audio {

using detail::Command;
using detail::kMaxGroups;
using detail::kMaxVoices;
using detail::VoiceState;

// The main thread's bookkeeping for one source: the voice it owns in the mixer, what the
// mixer was last told, and the answers to give while the device thread has not yet taken
// in the latest commands.
struct AudioSource::State {
    int registry = -1;
    int voice = -1;
    ClipPtr sentClip;  // keeps the clip alive while the mixer may read it
    detail::VoiceSound sentSound;
    // A streamed sound's frames ahead of the voice, kept alive while the mixer may read them;
    // and where a stream must be primed at the next start, when the voice was rewound.
    std::shared_ptr<detail::Stream> sentStream;
    bool primeAtStart = false;
    float sentVolume = 1;
    bool sentLoop = false;
    int sentGroup = -1;
    int sentMixOrder = 0;
    bool paused = false;
    bool mirrorPlaying = false;
    int mirrorPos = 0;
    std::uint64_t stateSeq = 0;  // last command that changed whether it plays
    std::uint64_t posSeq = 0;    // last command that set its position
    bool warnedNoVoice = false;
};

struct SourceAccess {
    static AudioSource::State& state(AudioSource& s) { return *s.state_; }
};

namespace {

enum class Device { Offline, Sdl };

struct Group {
    std::shared_ptr<MixerGroup> group;
    float sent = 1;
};

struct Engine {
    Engine() { resetState(); }
    void resetState();

    Device device = Device::Offline;
    int rate = 48000;
    int channels = 2;
    SDL_AudioDeviceID sdl = 0;

    detail::Mixer mixer;
    detail::CommandQueue queue;
    // Commands the queue had no room for, in order; they go ahead of any new one. A
    // volume, loop or group change replaces one still waiting for the same voice, so a
    // stalled device costs a bounded backlog.
    std::vector<Command> backlog;
    std::size_t backlogAt = 0;  // first command still waiting
    std::array<std::size_t, kMaxVoices + kMaxGroups> lastWaiting{};  // per voice, then group
    std::uint64_t sent = 0;  // commands handed over, queued or waiting: the newest one's number
    detail::SnapshotExchange snapshots;
    const detail::Snapshot* latched = nullptr;
    detail::Snapshot empty;
    long long latchedFrame = -1;

    std::vector<std::pair<AudioSource::State*, AudioSource*>> owners;  // every live source
    std::vector<int> freeVoices;
    // A voice given back (or -1) and a clip let go, kept until the mixer has taken in
    // command `seq` and the voice has fallen silent, after which it reads neither.
    struct Retired {
        std::uint64_t seq = 0;
        int voice = -1;
        ClipPtr clip;
        std::shared_ptr<detail::Stream> stream;
    };
    std::vector<Retired> retired;
    std::vector<Group> groups;
    std::vector<float> scratch;
    double offlineTarget = 0;
    bool warnedFull = false;
    detail::StreamLoader loader;
    std::int64_t starvedSeen = 0;
    bool chosen = false;  // a device was opened
};

Engine& engineState() {
    static Engine* e = new Engine();  // never destroyed: sources may outlive static destruction
    return *e;
}

void Engine::resetState() {
    mixer.reset();
    queue.clear();
    backlog.clear();
    backlogAt = 0;
    sent = 0;
    snapshots.reset();
    latched = &empty;
    latchedFrame = -1;
    freeVoices.clear();
    for (int i = kMaxVoices - 1; i >= 0; --i) freeVoices.push_back(i);
    retired.clear();
    for (auto& g : groups) g.sent = 1;
    offlineTarget = 0;
    warnedFull = false;
    starvedSeen = 0;
    for (auto& [s, owner] : owners) {
        const int registry = s->registry;
        *s = AudioSource::State{};
        s->registry = registry;
    }
}

void drainBacklog(Engine& e) {
    while (e.backlogAt < e.backlog.size() && e.queue.push(e.backlog[e.backlogAt])) ++e.backlogAt;
    if (e.backlogAt < e.backlog.size()) return;
    e.backlog.clear();
    e.backlogAt = 0;
}

bool replacesWaiting(Command::Type t) {
    using T = Command::Type;
    return t == T::SetVolume || t == T::SetLoop || t == T::SetGroup || t == T::SetGroupVolume;
}

// Hands a command to the mixer: at once offline, through the queue to the device thread.
// A full queue never waits for the device thread nor drops the command: it waits on this
// side and goes first at the next chance. Returns the command's sequence number, which
// the mixer's ack reaches once it has taken it in (0 offline, where that is at once).
std::uint64_t send(Engine& e, const Command& c) {
    if (e.device == Device::Offline) {
        e.mixer.apply(c);
        return 0;
    }
    if (e.backlogAt < e.backlog.size()) drainBacklog(e);
    if (e.backlog.empty() && e.queue.push(c)) return ++e.sent;
    const std::size_t slot = c.type == Command::Type::SetGroupVolume ? kMaxVoices + c.index : c.index;
    const std::size_t last = e.lastWaiting[slot];
    if (replacesWaiting(c.type) && last >= e.backlogAt && last < e.backlog.size() && e.backlog[last].type == c.type &&
        e.backlog[last].index == c.index) {
        e.backlog[last] = c;
        return e.sent - (e.backlog.size() - 1 - last);
    }
    if (!e.warnedFull) log::warning("Audio command queue full; commands wait for the next frame");
    e.warnedFull = true;
    e.lastWaiting[slot] = e.backlog.size();
    e.backlog.push_back(c);
    return ++e.sent;
}

Command command(Command::Type type, int index) {
    Command c;
    c.type = type;
    c.index = static_cast<std::int16_t>(index);
    return c;
}

std::int64_t toFrame(const Engine& e, double dspTime) {
    const double f = std::round(dspTime * e.rate);
    if (!(f > 0)) return 0;  // also NaN
    if (f > 9.0e18) return detail::kNever;
    return static_cast<std::int64_t>(f);
}

// A clip read from a file gives its own frames back once converted for the output: at
// this rate nothing plays them, and they are read again should they be wanted.
void dropOwnSamples(const AudioClip& clip) {
    if (!clip.file.empty()) clip.data.release();
}

detail::VoiceSound soundOf(const Engine& e, const ClipPtr& clip) {
    detail::VoiceSound s;
    if (!clip) return s;
    s.clip = clip.get();
    s.clipFrames = clip->lengthSamples;
    if (const ClipAtRate* converted = detail::convertedFor(*clip, e.rate)) {
        dropOwnSamples(*clip);
        s.data = converted->file ? nullptr : converted->data.data();
        s.format = converted->file ? Samples::Format::Int16 : converted->data.format();
        s.frames = converted->frames;
        s.stride = converted->channels;
        s.file = converted->file.get();
    } else if (clip->streamFile) {
        s.format = Samples::Format::Int16;
        s.frames = clip->lengthSamples;
        s.stride = clip->channels;
        s.file = clip->streamFile.get();
    } else {
        const Samples& own = ownSamples(*clip);
        s.data = own.data();
        s.format = own.format();
        s.frames = own.empty() ? 0 : clip->lengthSamples;  // frames that cannot be read are silence
        s.stride = clip->channels;
    }
    return s;
}

int groupSlot(Engine& e, const std::shared_ptr<MixerGroup>& g) {
    if (!g) return -1;
    for (std::size_t i = 0; i < e.groups.size(); ++i)
        if (e.groups[i].group == g) return static_cast<int>(i);
    if (e.groups.size() >= static_cast<std::size_t>(kMaxGroups)) {
        log::warning("Too many mixer groups; \"" + g->name + "\" plays ungrouped");
        return -1;
    }
    e.groups.push_back({g, 1});
    return static_cast<int>(e.groups.size() - 1);
}

void syncGroups(Engine& e) {
    for (std::size_t i = 0; i < e.groups.size(); ++i) {
        Group& g = e.groups[i];
        const float v = std::isfinite(g.group->volume) ? g.group->volume : 0.0f;
        if (v == g.sent) continue;
        Command c = command(Command::Type::SetGroupVolume, static_cast<int>(i));
        c.value = v;
        send(e, c);
        g.sent = v;
    }
}

void retire(Engine& e, ClipPtr clip, std::uint64_t seq) {
    if (clip && e.device == Device::Sdl) e.retired.push_back({seq, -1, std::move(clip), nullptr});
}

void retire(Engine& e, std::shared_ptr<detail::Stream> stream, std::uint64_t seq) {
    if (stream && e.device == Device::Sdl) e.retired.push_back({seq, -1, nullptr, std::move(stream)});
}

// A stream of the source's sound from output frame `frame`, its first frames decoded now,
// so the voice sounds from that frame whenever it starts; the loader decodes the rest.
std::shared_ptr<detail::Stream> primedStream(Engine& e, const AudioSource::State& s, std::int64_t frame) {
    // The clip keeps its file (or its conversion's) open while the stream reads it.
    auto stream = std::make_shared<detail::Stream>(std::shared_ptr<const detail::PcmFile>(s.sentClip, s.sentSound.file), frame);
    stream->fill(detail::Stream::kPrime);
    e.loader.add(stream);
    if (e.device == Device::Sdl) e.loader.startThread();  // without threads, update() decodes once per frame
    return stream;
}

void keepStream(Engine& e, AudioSource::State& s, std::shared_ptr<detail::Stream> stream, std::uint64_t seq) {
    retire(e, std::move(s.sentStream), seq);
    s.sentStream = std::move(stream);
}

VoiceState voiceState(const Engine& e, int voice) {
    if (e.device == Device::Offline) return e.mixer.voice(voice).state;
    return e.latched->voices[voice].state;
}

// Gives back the voices and clips the mixer has let go of.
void collectRetired(Engine& e) {
    const bool offline = e.device == Device::Offline;
    const std::uint64_t ack = offline ? ~std::uint64_t{0} : e.latched->ack;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < e.retired.size(); ++i) {
        Engine::Retired& r = e.retired[i];
        if (r.seq > ack || (r.voice >= 0 && voiceState(e, r.voice) != VoiceState::Stopped)) {
            if (kept != i) e.retired[kept] = std::move(r);
            ++kept;
            continue;
        }
        if (r.voice >= 0) e.freeVoices.push_back(r.voice);
        r.clip.reset();
        r.stream.reset();
    }
    e.retired.resize(kept);
}

bool acquireVoice(Engine& e, AudioSource::State& s) {
    if (e.freeVoices.empty()) collectRetired(e);
    if (e.freeVoices.empty()) {
        if (!s.warnedNoVoice) log::warning("No free audio voice; a source stays silent");
        s.warnedNoVoice = true;
        return false;
    }
    s.voice = e.freeVoices.back();
    e.freeVoices.pop_back();
    const std::uint64_t seq = send(e, command(Command::Type::Reset, s.voice));
    s.stateSeq = s.posSeq = seq;
    s.sentMixOrder = 0;
    s.mirrorPlaying = false;
    s.mirrorPos = 0;
    s.paused = false;
    return true;
}

std::int64_t fadeFrames(const Engine& e, double seconds) {
    return std::max<std::int64_t>(1, std::llround(std::min(seconds, 60.0) * e.rate));
}

// The source goes with its object: the voice fades out over kReleaseSeconds rather than
// cutting, and it and the clip are kept until the mixer is done with them.
void releaseVoice(Engine& e, AudioSource::State& s) {
    if (s.voice < 0) return;
    Command c = command(Command::Type::FadeOut, s.voice);
    c.flag = true;
    c.frame = fadeFrames(e, kReleaseSeconds);
    const std::uint64_t seq = send(e, c);
    e.retired.push_back({seq, s.voice, std::move(s.sentClip), std::move(s.sentStream)});
    s.sentClip.reset();
    s.sentStream.reset();
    s.voice = -1;
    s.mirrorPlaying = false;
    s.mirrorPos = 0;
    s.paused = false;
}

// Hands the source's plain fields to the mixer where they changed. false: it has no voice.
bool syncFields(Engine& e, AudioSource& src) {
    AudioSource::State& s = SourceAccess::state(src);
    if (s.voice < 0 && !acquireVoice(e, s)) return false;
    if (src.clip != s.sentClip) {
        Command c = command(Command::Type::SetClip, s.voice);
        c.sound = soundOf(e, src.clip);
        const std::uint64_t seq = send(e, c);
        retire(e, std::move(s.sentClip), seq);
        keepStream(e, s, nullptr, seq);
        s.sentClip = src.clip;
        s.sentSound = c.sound;
        s.primeAtStart = c.sound.file != nullptr;
        s.stateSeq = s.posSeq = seq;
        s.mirrorPlaying = false;
        s.mirrorPos = 0;
        s.paused = false;
    }
    const float volume = std::isfinite(src.volume) ? src.volume : 0.0f;
    if (volume != s.sentVolume) {
        Command c = command(Command::Type::SetVolume, s.voice);
        c.value = volume;
        send(e, c);
        s.sentVolume = volume;
    }
    if (src.loop != s.sentLoop) {
        Command c = command(Command::Type::SetLoop, s.voice);
        c.flag = src.loop;
        send(e, c);
        s.sentLoop = src.loop;
    }
    if (src.mixOrder != s.sentMixOrder) {
        Command c = command(Command::Type::SetMixOrder, s.voice);
        c.frame = src.mixOrder;
        send(e, c);
        s.sentMixOrder = src.mixOrder;
    }
    const int group = groupSlot(e, src.outputGroup);
    if (group != s.sentGroup) {
        if (group >= 0) syncGroups(e);
        Command c = command(Command::Type::SetGroup, s.voice);
        c.frame = group;
        send(e, c);
        s.sentGroup = group;
    }
    return true;
}

void syncAll(Engine& e) {
    for (auto& [state, owner] : e.owners) syncFields(e, *owner);
    syncGroups(e);
}

// SDL2 device: hands over what waits, takes the newest picture of the mixer and frees
// what it no longer reads. No source is synced here: queries take pictures too.
void takePicture(Engine& e) {
    if (e.device != Device::Sdl) return;
    drainBacklog(e);
    e.latched = &e.snapshots.latest();
    collectRetired(e);
    if (e.latched->starved > e.starvedSeen) {
        if (e.starvedSeen == 0)
            log::warning("Streamed audio fell behind the output: " + std::to_string(e.latched->starved) +
                         " frames sounded as silence");
        e.starvedSeen = e.latched->starved;
    }
}

// The first audio call of each frame takes a new picture; the rest of the frame sees it.
void ensureFresh(Engine& e) {
    if (e.device != Device::Sdl) return;
    const long long frame = time::frameCount();
    if (frame == e.latchedFrame) return;
    e.latchedFrame = frame;
    takePicture(e);
}

void SDLCALL deviceCallback(void* userdata, Uint8* stream, int len) {
    Engine& e = *static_cast<Engine*>(userdata);
    Command c;
    for (std::uint64_t n = 0; n < detail::CommandQueue::kCapacity && e.queue.pop(c); ++n) e.mixer.apply(c);
    auto* out = reinterpret_cast<float*>(stream);
    const int frames = len / static_cast<int>(sizeof(float) * e.channels);
    e.mixer.mix(out, frames, e.channels);
    for (int i = 0; i < frames * e.channels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    detail::Snapshot& s = e.snapshots.back();
    s.frames = e.mixer.frames();
    s.starved = e.mixer.starvedFrames();
    s.ack = e.queue.popped();
    s.voiceCount = e.mixer.voiceCount();
    for (int i = 0; i < s.voiceCount; ++i) {
        const detail::Voice& v = e.mixer.voice(i);
        s.voices[i].pos = static_cast<std::int32_t>(std::min<std::int64_t>(detail::clipPosition(v), INT32_MAX));
        s.voices[i].state = v.state;
    }
    e.snapshots.publish();
}

void closeSdl(Engine& e) {
    if (e.sdl) SDL_CloseAudioDevice(e.sdl);
    e.sdl = 0;
    e.device = Device::Offline;
    e.loader.stopThread();
    e.mixer.setDecodeStreams(true);
}

// A start, with a stream primed from the start of the sound if the voice was rewound.
void sendStart(Engine& e, AudioSource::State& s, Command& c) {
    std::shared_ptr<detail::Stream> stream;
    if (s.primeAtStart && s.sentSound.file) {
        stream = primedStream(e, s, 0);
        c.stream = stream.get();
    }
    s.primeAtStart = false;
    s.stateSeq = send(e, c);
    if (stream) keepStream(e, s, std::move(stream), s.stateSeq);
}

}  // namespace

// ---- sources ----

AudioSource::AudioSource() : state_(std::make_unique<State>()) {
    Engine& e = engineState();
    state_->registry = static_cast<int>(e.owners.size());
    e.owners.emplace_back(state_.get(), this);
}

AudioSource::AudioSource(const AudioSource& other)
    : ComponentOf<AudioSource>(other),
      clip(other.clip),
      volume(other.volume),
      loop(other.loop),
      playOnAwake(other.playOnAwake),
      outputGroup(other.outputGroup),
      mixOrder(other.mixOrder),
      state_(std::make_unique<State>()) {
    Engine& e = engineState();
    state_->registry = static_cast<int>(e.owners.size());
    e.owners.emplace_back(state_.get(), this);
}

AudioSource::~AudioSource() {
    Engine& e = engineState();
    releaseVoice(e, *state_);
    const int i = state_->registry;
    if (i >= 0 && i < static_cast<int>(e.owners.size())) {
        e.owners[i] = e.owners.back();
        e.owners[i].first->registry = i;
        e.owners.pop_back();
    }
}

void AudioSource::awake() {
    if (playOnAwake && clip) play();
}

void AudioSource::update() {
    Engine& e = engineState();
    ensureFresh(e);
    syncFields(e, *this);
}

void AudioSource::onDestroy() {
    releaseVoice(engineState(), *state_);
}

void AudioSource::play() {
    Engine& e = engineState();
    ensureFresh(e);
    if (!syncFields(e, *this) || !clip) return;
    Command c = command(Command::Type::PlayAt, state_->voice);
    c.frame = -1;
    sendStart(e, *state_, c);
    state_->mirrorPlaying = true;
    state_->paused = false;
}

void AudioSource::playScheduled(double time) {
    Engine& e = engineState();
    ensureFresh(e);
    if (!syncFields(e, *this) || !clip) return;
    Command c = command(Command::Type::PlayAt, state_->voice);
    c.frame = toFrame(e, time);
    sendStart(e, *state_, c);
    state_->mirrorPlaying = true;
    state_->paused = false;
}

void AudioSource::setScheduledStartTime(double time) {
    Engine& e = engineState();
    ensureFresh(e);
    if (!syncFields(e, *this) || !clip) return;
    Command c = command(Command::Type::SetStart, state_->voice);
    c.frame = toFrame(e, time);
    send(e, c);
}

void AudioSource::setScheduledEndTime(double time) {
    Engine& e = engineState();
    ensureFresh(e);
    if (!syncFields(e, *this) || !clip) return;
    Command c = command(Command::Type::SetEnd, state_->voice);
    c.frame = toFrame(e, time);
    send(e, c);
}

void AudioSource::stop() {
    Engine& e = engineState();
    ensureFresh(e);
    if (!syncFields(e, *this)) return;
    const std::uint64_t seq = send(e, command(Command::Type::Stop, state_->voice));
    state_->stateSeq = state_->posSeq = seq;
    keepStream(e, *state_, nullptr, seq);  // the voice is rewound: the next start primes anew
    state_->primeAtStart = state_->sentSound.file != nullptr;
    state_->mirrorPlaying = false;
    state_->mirrorPos = 0;
    state_->paused = false;
}

void AudioSource::pause(double fadeSeconds) {
    Engine& e = engineState();
    ensureFresh(e);
    if (!syncFields(e, *this) || !isPlaying()) return;
    if (fadeSeconds > 0) {
        Command c = command(Command::Type::FadeOut, state_->voice);
        c.frame = fadeFrames(e, fadeSeconds);
        send(e, c);
    } else {
        send(e, command(Command::Type::Pause, state_->voice));
    }
    state_->paused = true;
}

void AudioSource::unPause(double fadeSeconds) {
    Engine& e = engineState();
    ensureFresh(e);
    if (!syncFields(e, *this) || !state_->paused) return;
    Command c = command(Command::Type::UnPause, state_->voice);
    c.frame = fadeSeconds > 0 ? fadeFrames(e, fadeSeconds) : 0;
    send(e, c);
    state_->paused = false;
}

void AudioSource::setEnvelope(int slot, const GainEnvelope& envelope) {
    setEnvelope(slot, envelope, envelope, -1);
}

void AudioSource::setEnvelope(int slot, const GainEnvelope& envelope, const GainEnvelope& then, double switchTime) {
    Engine& e = engineState();
    ensureFresh(e);
    if (slot < 0 || slot >= kEnvelopeSlots || !syncFields(e, *this)) return;
    Command c = command(Command::Type::SetEnvelope, state_->voice);
    c.slot = static_cast<std::uint8_t>(slot);
    c.envelope = envelope;
    c.then = then;
    c.frame = switchTime < 0 ? detail::kNever : toFrame(e, switchTime);
    send(e, c);
}

void AudioSource::delay(double seconds) {
    Engine& e = engineState();
    ensureFresh(e);
    if (!(seconds > 0) || !syncFields(e, *this)) return;
    Command c = command(Command::Type::Delay, state_->voice);
    c.frame = std::llround(std::min(seconds, 1.0e9) * e.rate);
    send(e, c);
}

bool AudioSource::isPlaying() const {
    Engine& e = engineState();
    ensureFresh(e);
    const State& s = *state_;
    if (s.voice < 0 || clip != s.sentClip || !clip) return false;
    if (e.device == Device::Offline) return e.mixer.voice(s.voice).state != VoiceState::Stopped;
    if (e.latched->ack < s.stateSeq) return s.mirrorPlaying;
    return e.latched->voices[s.voice].state != VoiceState::Stopped;
}

bool AudioSource::isPaused() const {
    return state_->paused && isPlaying();
}

int AudioSource::timeSamples() const {
    Engine& e = engineState();
    ensureFresh(e);
    const State& s = *state_;
    if (s.voice < 0 || clip != s.sentClip || !clip) return 0;
    if (e.device == Device::Offline) return static_cast<int>(detail::clipPosition(e.mixer.voice(s.voice)));
    if (e.latched->ack < s.posSeq) return s.mirrorPos;
    return e.latched->voices[s.voice].pos;
}

void AudioSource::setTimeSamples(int sample) {
    Engine& e = engineState();
    ensureFresh(e);
    if (!syncFields(e, *this) || !clip) return;
    Command c = command(Command::Type::SetPosition, state_->voice);
    c.frame = std::max(0, sample);
    std::shared_ptr<detail::Stream> stream;
    if (state_->sentSound.file) {  // a seek primes a stream from there
        stream = primedStream(e, *state_, detail::outputFrameOf(c.frame, state_->sentSound.clipFrames, state_->sentSound.frames));
        c.stream = stream.get();
        state_->primeAtStart = false;
    }
    state_->posSeq = send(e, c);
    if (stream) keepStream(e, *state_, std::move(stream), state_->posSeq);
    state_->mirrorPos = std::max(0, sample);
}

// ---- groups and the clock ----

std::shared_ptr<MixerGroup> mixerGroup(const std::string& name) {
    Engine& e = engineState();
    for (const Group& g : e.groups)
        if (g.group->name == name) return g.group;
    auto g = std::make_shared<MixerGroup>(MixerGroup{name, 1});
    groupSlot(e, g);
    return g;
}

double dspTime() {
    Engine& e = engineState();
    ensureFresh(e);
    return static_cast<double>(framesMixed()) / e.rate;
}

std::int64_t framesMixed() {
    Engine& e = engineState();
    ensureFresh(e);
    return e.device == Device::Sdl ? e.latched->frames : e.mixer.frames();
}

int outputSampleRate() { return engineState().rate; }

void prepareClip(const ClipPtr& clip) {
    if (clip && detail::convertedFor(*clip, engineState().rate)) dropOwnSamples(*clip);
}
int outputChannels() { return engineState().channels; }

void update() {
    Engine& e = engineState();
    e.latchedFrame = time::frameCount();
    takePicture(e);
    syncAll(e);
    if (e.device == Device::Sdl && !e.loader.threaded()) e.loader.fillAll();
}

// ---- devices ----

#ifdef __EMSCRIPTEN__
// The browser mixes on the page's own thread, between frames: a longer buffer rides out a
// slow frame. Its output runs at the rate the app's music is made at, which SDL converts
// to the hardware's as it plays (no clip is converted at load).
constexpr int kDeviceRate = 44100;
constexpr int kMinDeviceFrames = 2048, kMaxDeviceFrames = 4096;
constexpr int kDeviceChanges = 0;
#else
constexpr int kDeviceRate = 48000;
constexpr int kMinDeviceFrames = 64, kMaxDeviceFrames = 1024;
constexpr int kDeviceChanges = SDL_AUDIO_ALLOW_FREQUENCY_CHANGE;
#endif

bool openDevice(int bufferFrames) {
    Engine& e = engineState();
    closeDevice();
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log::warning(std::string("No audio output: ") + SDL_GetError());
        return false;
    }
    int frames = kMinDeviceFrames;
    while (frames * 2 <= std::clamp(bufferFrames, kMinDeviceFrames, kMaxDeviceFrames)) frames *= 2;
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = kDeviceRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(frames);
    want.callback = deviceCallback;
    want.userdata = &e;
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, kDeviceChanges);
    if (id == 0) {
        log::warning(std::string("No audio output: ") + SDL_GetError());
        return false;
    }
    e.rate = have.freq;
    e.channels = 2;
    e.resetState();
    e.mixer.setDecodeStreams(false);  // the device's thread never waits for a file
    e.sdl = id;
    e.device = Device::Sdl;
    e.chosen = true;
    SDL_PauseAudioDevice(id, 0);
    return true;
}

void openOfflineDevice(int sampleRate, int channels) {
    Engine& e = engineState();
    closeSdl(e);
    e.rate = std::clamp(sampleRate, 1000, 768000);
    e.channels = std::clamp(channels, 1, 2);
    e.resetState();
    e.chosen = true;
}

bool isOffline() { return engineState().device == Device::Offline; }

void renderOffline(float* interleavedOut, int frames) {
    Engine& e = engineState();
    if (frames <= 0) return;
    if (e.device != Device::Offline) {
        std::fill(interleavedOut, interleavedOut + static_cast<std::size_t>(frames) * e.channels, 0.0f);
        return;
    }
    syncAll(e);
    e.mixer.mix(interleavedOut, frames, e.channels);
    if (!e.retired.empty()) collectRetired(e);
}

void advanceOffline(double seconds) {
    Engine& e = engineState();
    if (e.device != Device::Offline || !(seconds > 0)) return;
    e.offlineTarget = std::max(e.offlineTarget, static_cast<double>(e.mixer.frames()) / e.rate) + seconds;
    std::int64_t left = std::llround(e.offlineTarget * e.rate) - e.mixer.frames();
    constexpr int kChunk = 4096;
    e.scratch.resize(static_cast<std::size_t>(kChunk) * e.channels);
    while (left > 0) {
        const int n = static_cast<int>(std::min<std::int64_t>(left, kChunk));
        renderOffline(e.scratch.data(), n);
        left -= n;
    }
}

void closeDevice() {
    Engine& e = engineState();
    e.chosen = false;
    const bool wasSdl = e.device == Device::Sdl;
    closeSdl(e);
    if (wasSdl) {
        e.rate = 48000;
        e.channels = 2;
        e.resetState();
    }
}

bool detail::outputChosen() { return engineState().chosen; }

void detail::decodeStreamsOffline(bool decode) {
    Engine& e = engineState();
    if (e.device == Device::Offline) e.mixer.setDecodeStreams(decode);
}

void detail::fillStreams() { engineState().loader.fillAll(); }

std::int64_t detail::starvedFrames() {
    Engine& e = engineState();
    return e.device == Device::Sdl ? e.latched->starved : e.mixer.starvedFrames();
}

void detail::holdDevice(bool held) {
    Engine& e = engineState();
    if (e.device != Device::Sdl) return;
    if (held) SDL_LockAudioDevice(e.sdl);
    else SDL_UnlockAudioDevice(e.sdl);
}

}  // namespace engine::audio
