#include "engine/audio/audio.h"

namespace engine::audio {

ClipPtr loadClip(const std::string&) { return nullptr; }
ClipPtr loadClipFile(const std::filesystem::path&) { return nullptr; }
ClipPtr decodeClip(const std::string&, const std::string&) { return nullptr; }
ClipPtr makeClip(int sampleRate, int channels, std::vector<float> interleaved, std::string name) {
    auto c = std::make_shared<AudioClip>();
    c->sampleRate = sampleRate;
    c->channels = channels;
    c->lengthSamples = channels > 0 ? static_cast<int>(interleaved.size() / channels) : 0;
    c->data = std::move(interleaved);
    c->name = std::move(name);
    return c;
}
void clearClipCache() {}
bool writeWav(const std::filesystem::path&, const float*, std::int64_t, int, int) { return false; }
std::shared_ptr<MixerGroup> mixerGroup(const std::string& name) {
    return std::make_shared<MixerGroup>(MixerGroup{name, 1});
}

}  // namespace engine::audio
