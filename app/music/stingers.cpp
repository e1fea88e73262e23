// The sectioned player's stingers: short clips on voices of their own, started on the audio
// clock at a sync point of the playing section.
#include <algorithm>

#include "app/music/music_section_player.h"
#include "engine/core/log.h"

namespace app {

using TState = MusicSectionPlayer::ETransitionState;

// The walk ends at the first entry with this name, so a later duplicate is never reached; an
// unknown name is logged and plays nothing.
void MusicSectionPlayer::PlayStinger(const std::string& name) {
    for (std::size_t i = 0; i < Stingers.size(); ++i) {
        if (Stingers[i].Name == name) {
            PlayStingerByIndex(static_cast<std::int32_t>(i));
            return;
        }
    }
    engine::log::info("Couldn't find stinger name = " + name);
}

// A bad index, or a set without voices, is dropped silently. While the section plays, the stinger
// is planned at once; while suspended it only joins the pending list, and in other states the
// request is lost.
void MusicSectionPlayer::PlayStingerByIndex(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(Stingers.size()) || stingerVoices_.empty()) return;
    switch (State()) {
        case Music::PlayState::Playing:
            // A request comes between frames: plan from the position that goes with the clock now.
            readPosition();
            scheduleStinger(index);
            return;
        case Music::PlayState::Suspended:
            if (pendingStingerCount_ < kMaxPendingStingers) pendingStingers_[pendingStingerCount_++] = index;
            return;
        default: return;  // nothing plays that it could sound over
    }
}

// Plans the clip so that its lead-in ends on the sync point. With a rate of 48000, LeadIn 0.5, c
// 100000 and sync 148000, lead is 24000: the clip starts at now + 0.5 s and the event stands at
// now + 1.0 s. currentSample_ must match the clock, as both times are offsets from it.
void MusicSectionPlayer::scheduleStinger(std::int32_t index) {
    const MusicStinger& st = Stingers[static_cast<std::size_t>(index)];
    const std::int32_t c = currentSample_;
    const std::int32_t lead = truncate32(static_cast<double>(st.LeadIn) * sampleRate_);
    std::int32_t sync = 0;
    bool found = FindSyncPoint(st.SyncType, st.SyncFactor, c, std::max(0, lead), sync);
    // A sync point at or after a planned section change lies on the entered section's grid.
    if (found && changePlanned() && sync >= entryAtSample_) found = false;
    if (!found) {
        // Without a usable sync point the request waits for issuePendingStingers to try it again;
        // a full list drops it.
        if (pendingStingerCount_ < kMaxPendingStingers) pendingStingers_[pendingStingerCount_++] = index;
        return;
    }
    int voice = -1;
    for (int v = 0; v < stingerVoices_.size(); ++v) {
        if (!stingerVoices_[v]->isPlaying()) {
            voice = v;
            break;
        }
    }
    // Unlike a missing sync point, a lack of voices does not queue the request.
    if (voice < 0) {
        engine::log::info("Stinger " + st.Name + ": every voice is playing");
        return;
    }
    const double now = engine::audio::dspTime();
    const double start = now + static_cast<double>(std::int64_t{sync} - std::max(0, lead) - c) / sampleRate_;
    stingerVoices_.startOne(voice, st.Clip, Volume * st.Volume, start);
    stingerState_[static_cast<std::size_t>(voice)] = {index, start};

    MusicEvent e;
    e.kind = MusicEvent::Kind::Stinger;
    e.dspTime = now + static_cast<double>(std::int64_t{sync} - c) / sampleRate_;
    e.outputFrame = std::llround(e.dspTime * engine::audio::outputSampleRate());
    e.sample = sync;
    const MusicMeterBySample* m = CurrentSection().MeterAtSample(sync);
    e.position = m ? m->GetTimingFromSample(sync) : Timing(-1, 0, 0);
    e.section = sectionIndex_;
    e.index = index;
    timeline_.addOneOff(e);
}

// The list is copied and emptied before the replay because scheduleStinger may append to it again.
// At most n requests come back, so they fit.
void MusicSectionPlayer::issuePendingStingers() {
    if (!pendingStingerCount_) return;
    std::int32_t waiting[kMaxPendingStingers];
    const int n = pendingStingerCount_;
    std::copy(pendingStingers_, pendingStingers_ + n, waiting);
    pendingStingerCount_ = 0;
    for (int i = 0; i < n; ++i) scheduleStinger(waiting[i]);
}

void MusicSectionPlayer::suspendStingers() { stingerVoices_.pause(); }

// A clip due at 10.4 when the suspension began at 10.0 moves to 13.4 after a pause of 3 s, keeping
// its distance of 0.4 s. The times are corrected before unPause, so that no waiting clip is
// released with its old one.
void MusicSectionPlayer::resumeStingers(double pause) {
    for (int v = 0; v < stingerVoices_.size(); ++v) {
        StingerVoice& state = stingerState_[static_cast<std::size_t>(v)];
        engine::audio::AudioSource* s = stingerVoices_[v];
        // One that had not started yet starts later by the pause.
        if (state.stinger >= 0 && s->isPlaying() && s->timeSamples() == 0 && state.startDSPTime > suspendedDSPTime_) {
            state.startDSPTime += pause;
            s->setScheduledStartTime(state.startDSPTime);
        }
    }
    stingerVoices_.unPause();
}

std::int32_t MusicSectionPlayer::StingersPlaying() const {
    std::int32_t n = 0;
    for (const engine::audio::AudioSource* s : stingerVoices_.sources())
        if (s->isPlaying()) ++n;
    return n;
}

}  // namespace app
