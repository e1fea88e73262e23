/*
 * Drives a row of audio sources as one: clips are loaded into the first sources, then starts and
 * stops are scheduled on the audio clock and can be moved later. The methods share sources_, where
 * holding a clip is what marks a source as in use. create has to run before anything indexes a
 * source, and load before the scheduling calls, which pass over sources without a clip. Scheduled
 * and immediate starts and stops are also reported to the observer, if one is set.
 */
#include "app/music/track_set.h"

#include "engine/core/scene.h"

namespace app {

using engine::audio::AudioSource;

namespace {
// Sounds that start on the same frame are mixed passes first, then bridges, then stingers,
// each by track (a stinger by its index), whichever set or voice carries them.
int mixOrderOf(ScheduleEvent::Set role, int track) {
    // The bands stay apart while track numbers are below 64: bridge track 2 gives 66, stinger 5
    // gives 133. Music and Transition share a band, so a pass mixes the same whichever of the two
    // sets carries it.
    switch (role) {
        case ScheduleEvent::Set::Music:
        case ScheduleEvent::Set::Transition: return track;
        case ScheduleEvent::Set::Bridge: return 64 + track;
        case ScheduleEvent::Set::Stinger: return 128 + track;
    }
    return track;
}
}  // namespace

void TrackSet::create(engine::Object& owner, const std::string& prefix, int count,
                      const std::shared_ptr<engine::audio::MixerGroup>& group) {
    sources_.assign(static_cast<std::size_t>(count), nullptr);
    for (int i = 0; i < count; ++i) {
        engine::Object* o = owner.scene()->createObject(prefix + std::to_string(i), &owner);
        auto* s = o->addComponent<AudioSource>();
        s->outputGroup = group;
        s->playOnAwake = false;
        s->loop = false;
        sources_[static_cast<std::size_t>(i)] = s;
    }
}

int TrackSet::loadedCount() const {
    // Counts up to the first gap: with clips on sources 0, 1 and 3 the result is 2.
    int n = 0;
    while (n < size() && sources_[static_cast<std::size_t>(n)]->clip) ++n;
    return n;
}

void TrackSet::notify(ScheduleEvent::Kind kind, int track, double dspTime) const {
    // Both the pointer and the function it points to may be empty; either way nothing is reported.
    if (!observer_ || !*observer_) return;
    const AudioSource* s = sources_[static_cast<std::size_t>(track)];
    (*observer_)({kind, s, role_ == ScheduleEvent::Set::Transition, track, s->timeSamples(), dspTime, role_});
}

void TrackSet::load(const ClipList& clips, std::int32_t position) {
    for (int i = 0; i < size(); ++i) {
        AudioSource* s = sources_[static_cast<std::size_t>(i)];
        // Clips beyond the number of sources are dropped without a message.
        if (i < static_cast<int>(clips.size())) {
            s->clip = clips[static_cast<std::size_t>(i)];
            s->mixOrder = mixOrderOf(role_, i);
            s->setTimeSamples(position);
        } else {
            s->clip = nullptr;
        }
    }
}

void TrackSet::clear() {
    for (AudioSource* s : sources_) s->clip = nullptr;
}

void TrackSet::scheduleStart(double dspTime) {
    for (int i = 0, n = loadedCount(); i < n; ++i) {
        sources_[static_cast<std::size_t>(i)]->playScheduled(dspTime);
        notify(ScheduleEvent::Kind::Start, i, dspTime);
    }
}

void TrackSet::moveStart(double dspTime) {
    for (int i = 0; i < size(); ++i) {
        AudioSource* s = sources_[static_cast<std::size_t>(i)];
        // Unlike scheduleStart, a gap does not end this walk; the source is just skipped.
        if (!s->clip) continue;
        s->setScheduledStartTime(dspTime);
        notify(ScheduleEvent::Kind::MoveStart, i, dspTime);
    }
}

void TrackSet::scheduleStop(double dspTime) {
    for (int i = 0, n = loadedCount(); i < n; ++i) {
        sources_[static_cast<std::size_t>(i)]->setScheduledEndTime(dspTime);
        notify(ScheduleEvent::Kind::Stop, i, dspTime);
    }
}

void TrackSet::moveStop(double dspTime) {
    for (int i = 0; i < size(); ++i) {
        AudioSource* s = sources_[static_cast<std::size_t>(i)];
        if (!s->clip) continue;
        s->setScheduledEndTime(dspTime);
        notify(ScheduleEvent::Kind::MoveStop, i, dspTime);
    }
}

void TrackSet::stopPlaying() {
    for (int i = 0, n = loadedCount(); i < n; ++i) {
        AudioSource* s = sources_[static_cast<std::size_t>(i)];
        if (!s->isPlaying()) continue;
        // Reported before the stop, so the event carries the position the source held while it was
        // still playing.
        notify(ScheduleEvent::Kind::StopNow, i, engine::audio::dspTime());
        s->stop();
    }
}

void TrackSet::startOne(int track, const engine::audio::ClipPtr& clip, float volume, double dspTime, int kind) {
    AudioSource* s = sources_[static_cast<std::size_t>(track)];
    s->clip = clip;
    // The order comes from kind, not from the voice: stinger 5 on voice 1 gets 133, while the
    // event below reports track 1.
    s->mixOrder = mixOrderOf(role_, kind);
    s->setTimeSamples(0);
    s->volume = volume;
    s->playScheduled(dspTime);
    notify(ScheduleEvent::Kind::Start, track, dspTime);
}

void TrackSet::setVolume(float factor, const std::vector<float>& layers) {
    // layers needs an entry for each loaded track, as the index is not checked. A factor of 0.5 on
    // a layer of 0.8 gives 0.4.
    for (int i = 0, n = loadedCount(); i < n; ++i)
        sources_[static_cast<std::size_t>(i)]->volume = factor * layers[static_cast<std::size_t>(i)];
}

void TrackSet::setVolume(float factor) {
    for (int i = 0, n = loadedCount(); i < n; ++i) sources_[static_cast<std::size_t>(i)]->volume = factor;
}

void TrackSet::stopNow() {
    for (int i = 0; i < size(); ++i) {
        AudioSource* s = sources_[static_cast<std::size_t>(i)];
        if (!s->clip) continue;
        notify(ScheduleEvent::Kind::StopNow, i, engine::audio::dspTime());
        s->stop();
    }
}

void TrackSet::stopAndUnload() {
    // Stopping comes first because stopNow skips sources without a clip; after clear it would find
    // none to stop.
    stopNow();
    clear();
}

void TrackSet::pause() {
    for (AudioSource* s : sources_)
        if (s->clip) s->pause();
}

void TrackSet::unPause() {
    for (AudioSource* s : sources_)
        if (s->clip) s->unPause();
}

bool TrackSet::anyPlaying() const {
    for (const AudioSource* s : sources_)
        if (s->isPlaying()) return true;
    return false;
}

}  // namespace app
