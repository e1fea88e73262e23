#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"

namespace app {

// What a player schedules on its sources, for tools that log or check the schedule.
struct ScheduleEvent {
    enum class Kind { Start, MoveStart, Stop, MoveStop, StopNow } kind;
    const engine::audio::AudioSource* source;
    bool transitionSet;  // the source belongs to transitionMusicSources_ at that moment
    int track;
    int position;    // the clip position the source holds
    double dspTime;  // when it takes effect (the clock now for StopNow)
    enum class Set { Music, Transition, Bridge, Stinger } set = Set::Music;
};
using ScheduleObserver = std::function<void(const ScheduleEvent&)>;

// One source per track, driven together. Source i plays track i; the clips of a set fill
// its first tracks without gaps, so the walks that schedule or set volumes stop at the
// first source without a clip.
class TrackSet {
public:
    using ClipList = std::vector<engine::audio::ClipPtr>;

    // Objects named prefix + i, children of `owner`, each carrying one stopped source.
    void create(engine::Object& owner, const std::string& prefix, int count,
                const std::shared_ptr<engine::audio::MixerGroup>& group);
    // Who hears of every start and stop, and how the set is named to it.
    void observe(const ScheduleObserver* observer, ScheduleEvent::Set role) {
        observer_ = observer;
        role_ = role;
    }
    ScheduleEvent::Set role() const { return role_; }

    bool empty() const { return sources_.empty(); }
    int size() const { return static_cast<int>(sources_.size()); }
    engine::audio::AudioSource* operator[](int track) const { return sources_[static_cast<std::size_t>(track)]; }
    const std::vector<engine::audio::AudioSource*>& sources() const { return sources_; }

    // The first tracks get the clips at `position`; the others lose theirs.
    void load(const ClipList& clips, std::int32_t position);
    void clear();
    // The loaded sources from track 0 on.
    void scheduleStart(double dspTime);
    void moveStart(double dspTime);
    void scheduleStop(double dspTime);
    void moveStop(double dspTime);
    void stopPlaying();
    // One source on its own (a stinger voice): its clip from the start, at a clock time;
    // `kind` orders it among the sounds that start on the same frame (the stinger's index).
    void startOne(int track, const engine::audio::ClipPtr& clip, float volume, double dspTime, int kind);
    void setVolume(float factor, const std::vector<float>& layers);
    void setVolume(float factor);
    // Every source that holds a clip, gaps or not.
    void stopNow();
    void stopAndUnload();
    void pause();
    void unPause();

    std::int32_t position() const { return sources_[0]->timeSamples(); }
    bool leadHasClip() const { return sources_[0]->clip != nullptr; }
    bool leadPlaying() const { return sources_[0]->isPlaying(); }
    bool anyPlaying() const;
    int loadedCount() const;
    std::int32_t leadClipLength() const { return sources_[0]->clip ? sources_[0]->clip->lengthSamples : 0; }

private:
    void notify(ScheduleEvent::Kind kind, int track, double dspTime) const;

    std::vector<engine::audio::AudioSource*> sources_;
    const ScheduleObserver* observer_ = nullptr;
    ScheduleEvent::Set role_ = ScheduleEvent::Set::Music;
};

}  // namespace app
