#include "engine/audio/audio.h"

namespace engine::audio {

struct AudioSource::State {};

AudioSource::AudioSource() : state_(std::make_unique<State>()) {}
AudioSource::AudioSource(const AudioSource& other)
    : ComponentOf<AudioSource>(other), clip(other.clip), volume(other.volume), loop(other.loop),
      playOnAwake(other.playOnAwake), outputGroup(other.outputGroup), state_(std::make_unique<State>()) {}
AudioSource::~AudioSource() = default;
void AudioSource::play() {}
void AudioSource::playScheduled(double) {}
void AudioSource::setScheduledStartTime(double) {}
void AudioSource::setScheduledEndTime(double) {}
void AudioSource::stop() {}
void AudioSource::pause() {}
void AudioSource::unPause() {}
bool AudioSource::isPlaying() const { return false; }
bool AudioSource::isPaused() const { return false; }
int AudioSource::timeSamples() const { return 0; }
void AudioSource::setTimeSamples(int) {}
void AudioSource::awake() {}
void AudioSource::update() {}
void AudioSource::onDestroy() {}
void AudioSource::describe(Description&) const {}

double dspTime() { return 0; }
int outputSampleRate() { return 48000; }
int outputChannels() { return 2; }
std::int64_t framesMixed() { return 0; }
void update() {}
bool openDevice(int) { return false; }
void openOfflineDevice(int, int) {}
bool isOffline() { return true; }
void renderOffline(float* out, int frames) { for (int i = 0; i < frames * 2; ++i) out[i] = 0; }
void advanceOffline(double) {}
void closeDevice() {}

}  // namespace engine::audio
