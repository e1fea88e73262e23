// The sectioned player's stingers: short clips on voices of their own, started on the audio
// clock at a sync point of the playing section.
#include <algorithm>

#include "app/music/music_section_player.h"
#include "engine/core/log.h"

namespace app {

using TState = MusicSectionPlayer::ETransitionState;

void MusicSectionPlayer::PlayStinger(const std::string& name) {
    for (std::size_t i = 0; i < Stingers.size(); ++i) {
        if (Stingers[i].Name == name) {
            PlayStingerByIndex(static_cast<std::int32_t>(i));
            return;
        }
    }
    engine::log::info("Couldn't find stinger name = " + name);
}

void MusicSectionPlayer::PlayStingerByIndex(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(Stingers.size()) || stingerVoices_.empty()) return;
    switch (State()) {
        case Music::PlayState::Playing: {
            // Planned from the state of the plan now.
            catchUp();
            const int ci = currentPass();
            const Pass& p = passes_[static_cast<std::size_t>(ci)];
            const std::int64_t now = nowFrame();
            if (!scheduleStinger(index, ci, now < p.startFrame ? p.startSample : sampleAt(p, now)) &&
                pendingStingerCount_ < kMaxPendingStingers)
                pendingStingers_[pendingStingerCount_++] = index;
            return;
        }
        case Music::PlayState::Suspended:
            if (pendingStingerCount_ < kMaxPendingStingers) pendingStingers_[pendingStingerCount_++] = index;
            return;
        default: return;  // nothing plays that it could sound over
    }
}

// The stinger's sync point in pass `passIndex` after its sample c; one at or after the
// entry point of the pass planned next lies on that pass's grid, its entry point included.
bool MusicSectionPlayer::scheduleStinger(std::int32_t index, int passIndex, std::int32_t c) {
    const MusicStinger& st = Stingers[static_cast<std::size_t>(index)];
    const std::int32_t lead = std::max(0, truncate32(static_cast<double>(st.LeadIn) * sampleRate_));
    const Pass* pass = &passes_[static_cast<std::size_t>(passIndex)];
    std::int32_t sync = 0;
    bool found = findSync(pass->section, st.SyncType, st.SyncFactor, c, lead, sync, true);
    if (pass->endPlanned && (!found || sync >= pass->endSample)) {
        found = false;
        if (passIndex + 1 < static_cast<int>(passes_.size())) {
            pass = &passes_[static_cast<std::size_t>(passIndex) + 1];
            found = findSync(pass->section, st.SyncType, st.SyncFactor, pass->entrySample - 1, lead, sync, true);
        }
    }
    if (!found) {
        findSync(pass->section, st.SyncType, st.SyncFactor, c, lead, sync);  // for its line about a missing marker
        return false;
    }
    int voice = -1;
    for (int v = 0; v < stingerVoices_.size(); ++v) {
        if (!stingerVoices_[v]->isPlaying()) {
            voice = v;
            break;
        }
    }
    if (voice < 0) {
        engine::log::info("Stinger " + st.Name + ": every voice is playing");
        return true;
    }
    const std::int64_t at = frameOf(*pass, sync);
    const std::int64_t startFrame = at - framesOf(lead);
    stingerVoices_.startOne(voice, st.Clip, Volume * st.Volume, timeOf(startFrame), index);
    stingerState_[static_cast<std::size_t>(voice)] = {index, startFrame};

    MusicEvent e;
    e.kind = MusicEvent::Kind::Stinger;
    e.dspTime = timeOf(at);
    e.outputFrame = at;
    e.sample = sync;
    const MusicMeterBySample* m = Sections[static_cast<std::size_t>(pass->section)].MeterAtSample(sync);
    e.position = m ? m->GetTimingFromSample(sync) : Timing(-1, 0, 0);
    e.section = pass->section;
    e.index = index;
    timeline_.addOneOff(e);
    return true;
}

void MusicSectionPlayer::issuePendingStingers(int passIndex) {
    if (!pendingStingerCount_) return;
    std::int32_t waiting[kMaxPendingStingers];
    const int n = pendingStingerCount_;
    std::copy(pendingStingers_, pendingStingers_ + n, waiting);
    pendingStingerCount_ = 0;
    const std::int32_t c = passes_[static_cast<std::size_t>(passIndex)].entrySample - 1;
    for (int i = 0; i < n; ++i)
        if (!scheduleStinger(waiting[i], passIndex, c) && pendingStingerCount_ < kMaxPendingStingers)
            pendingStingers_[pendingStingerCount_++] = waiting[i];
}

void MusicSectionPlayer::suspendStingers() { stingerVoices_.pause(); }

void MusicSectionPlayer::resumeStingers(std::int64_t pauseFrames) {
    for (int v = 0; v < stingerVoices_.size(); ++v) {
        StingerVoice& state = stingerState_[static_cast<std::size_t>(v)];
        if (state.stinger >= 0) state.startFrame += pauseFrames;
        stingerVoices_[v]->delay(timeOf(pauseFrames));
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
