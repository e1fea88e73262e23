// The sectioned player's stingers: short clips on voices of their own, started on the audio
// clock at a sync point of the plan. A stinger lands where the plan as it stood at its
// request puts its sync point; a later change of the plan that comes before it has begun
// to sound moves it to where the new plan puts it, so it lands the same however far ahead
// the frames have the plan made.
#include <algorithm>

#include "app/music/music_section_player.h"
#include "engine/core/log.h"

namespace app {

namespace {
// Whether a sample of a section is a point of a Unit, Beat or Bar grid: the entry point of a
// pass is one of its own points, which a search from the sample before it does not see when
// no meter applies there.
bool onGrid(const MusicSection& s, Music::SyncType type, std::int32_t factor, std::int32_t sample) {
    const MusicMeterBySample* m = s.MeterAtSample(sample);
    if (!m) return false;
    const Timing t = m->GetTimingFromSample(sample);
    if (s.GetSampleFromTiming(t) != sample) return false;
    const std::int32_t f = std::max<std::int32_t>(1, factor);
    switch (type) {
        case Music::SyncType::Unit: return t.Unit % f == 0;
        case Music::SyncType::Beat: return t.Unit == 0 && t.Beat % f == 0;
        case Music::SyncType::Bar: return t.Unit == 0 && t.Beat == 0 && (t.Bar - m->StartBar) % f == 0;
        default: return false;
    }
}
}  // namespace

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

void MusicSectionPlayer::PlayStingerByIndex(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(Stingers.size()) || stingerVoices_.empty()) return;
    const Music::PlayState state = State();
    // Nothing plays that it could sound over.
    if (state != Music::PlayState::Playing && state != Music::PlayState::Suspended) return;
    if (state == Music::PlayState::Playing) catchUp();  // the plan as it stands now
    StingerPlay* play = nullptr;
    for (StingerPlay& s : stingerPlays_) {
        if (s.stinger < 0) {
            play = &s;
            break;
        }
    }
    if (!play) {
        engine::log::info("Stinger " + Stingers[static_cast<std::size_t>(index)].Name + ": too many stingers wait");
        return;
    }
    *play = StingerPlay{};
    play->stinger = index;
    // While suspended it is asked for at the resume.
    if (state == Music::PlayState::Suspended) {
        play->requested = kNeverFrame;
        return;
    }
    play->requested = nowFrame();
    placeStinger(*play, true);
}

// The stinger's sync point in the plan as it stood by `asOf`: in the pass that plays at its
// request, after its lead-in from there, else in the passes after it, each from its entry
// point on; one past where a pass is left belongs to the pass after it.
bool MusicSectionPlayer::findStinger(const StingerPlay& play, std::int64_t asOf, int& passIndex,
                                     std::int32_t& sync) const {
    const MusicStinger& st = Stingers[static_cast<std::size_t>(play.stinger)];
    const std::int32_t lead = std::max(0, truncate32(static_cast<double>(st.LeadIn) * sampleRate_));
    const int count = static_cast<int>(passes_.size());
    auto planned = [&](int i) { return i < count && passes_[static_cast<std::size_t>(i)].plannedAt <= asOf; };
    int i = 0;
    for (int k = 1; planned(k); ++k) {
        const Pass& p = passes_[static_cast<std::size_t>(k)];
        if (frameOf(p, p.entrySample) > play.requested) break;
        i = k;
    }
    const Pass* first = &passes_[static_cast<std::size_t>(i)];
    std::int32_t c = play.requested < first->startFrame ? first->startSample : sampleAt(*first, play.requested);
    for (; planned(i); ++i) {
        const Pass& p = passes_[static_cast<std::size_t>(i)];
        if (&p != first) c = p.entrySample - 1;
        const bool endPlanned = p.endPlanned && planned(i + 1);
        bool found = false;
        if (&p != first && lead == 0 &&
            onGrid(Sections[static_cast<std::size_t>(p.section)], st.SyncType, st.SyncFactor, p.entrySample)) {
            sync = p.entrySample;
            found = true;
        } else {
            found = findSync(p.section, st.SyncType, st.SyncFactor, c, lead, sync, true);
        }
        if (found && !(endPlanned && sync > p.endSample)) {
            passIndex = i;
            return true;
        }
        if (!endPlanned) return false;
    }
    return false;
}

// Places (or moves) a stinger on the plan as it stands: a change planned after its request
// and before it has begun to sound takes it along.
void MusicSectionPlayer::placeStinger(StingerPlay& play, bool requested) {
    const std::int64_t now = nowFrame();
    if (play.voice >= 0 && play.startFrame <= now) return;  // it sounds: it stays
    int passIndex = -1;
    std::int32_t sync = 0;
    std::int64_t asOf = play.requested;
    bool found = false;
    for (int guard = 0; guard <= kMaxPasses; ++guard) {
        found = findStinger(play, asOf, passIndex, sync);
        // The first step of the plan after asOf, if the stinger waits for it.
        std::int64_t step = kNeverFrame;
        for (const Pass& p : passes_)
            if (p.plannedAt > asOf) step = std::min(step, p.plannedAt);
        if (step == kNeverFrame) break;
        if (found) {
            const Pass& p = passes_[static_cast<std::size_t>(passIndex)];
            const MusicStinger& st = Stingers[static_cast<std::size_t>(play.stinger)];
            const std::int64_t begins =
                frameOf(p, sync) - framesOf(std::max(0, truncate32(static_cast<double>(st.LeadIn) * sampleRate_)));
            if (begins <= step) break;
        }
        asOf = step;
    }
    const MusicStinger& st = Stingers[static_cast<std::size_t>(play.stinger)];
    if (!found) {
        if (requested) {
            // For its line about a missing marker.
            const Pass& p = passes_[static_cast<std::size_t>(currentPass())];
            std::int32_t ignored = 0;
            findSync(p.section, st.SyncType, st.SyncFactor, sampleAt(p, now), 0, ignored);
        }
        if (play.voice >= 0) {  // it waits again
            stingerVoices_[play.voice]->stop();
            stingerState_[static_cast<std::size_t>(play.voice)] = StingerVoice{};
            play.voice = -1;
            timeline_.withdrawOneOff(play.event);
            play.event = -1;
        }
        return;
    }
    const Pass& pass = passes_[static_cast<std::size_t>(passIndex)];
    const std::int64_t at = frameOf(pass, sync);
    const std::int64_t startFrame =
        at - framesOf(std::max(0, truncate32(static_cast<double>(st.LeadIn) * sampleRate_)));
    if (play.voice >= 0 && play.syncFrame == at) return;
    if (play.voice < 0) {
        for (int v = 0; v < stingerVoices_.size(); ++v) {
            if (!stingerVoices_[v]->isPlaying()) {
                play.voice = v;
                break;
            }
        }
        if (play.voice < 0) {
            engine::log::info("Stinger " + st.Name + ": every voice is playing");
            play.stinger = -1;
            return;
        }
        stingerVoices_.startOne(play.voice, st.Clip, Volume * st.Volume, timeOf(startFrame), play.stinger);
    } else {
        stingerVoices_[play.voice]->setScheduledStartTime(timeOf(startFrame));
        timeline_.withdrawOneOff(play.event);
    }
    stingerState_[static_cast<std::size_t>(play.voice)] = {play.stinger, startFrame};
    play.syncFrame = at;
    play.startFrame = startFrame;

    MusicEvent e;
    e.kind = MusicEvent::Kind::Stinger;
    e.dspTime = timeOf(at);
    e.outputFrame = at;
    e.sample = sync;
    const MusicMeterBySample* m = Sections[static_cast<std::size_t>(pass.section)].MeterAtSample(sync);
    e.position = m ? m->GetTimingFromSample(sync) : Timing(-1, 0, 0);
    e.section = pass.section;
    e.index = play.stinger;
    play.event = timeline_.addOneOff(e, pass.serial);
}

// After every change of the plan: the stingers that have not begun to sound go where the
// plan now puts them, those that waited included; those that have begun are done with.
void MusicSectionPlayer::replaceStingers() {
    const std::int64_t now = nowFrame();
    for (StingerPlay& play : stingerPlays_) {
        if (play.stinger < 0 || play.requested == kNeverFrame) continue;
        if (play.voice >= 0 && play.startFrame <= now) {
            play.stinger = -1;
            continue;
        }
        placeStinger(play, false);
    }
}

void MusicSectionPlayer::suspendStingers() { stingerVoices_.pause(); }

void MusicSectionPlayer::resumeStingers(std::int64_t pauseFrames) {
    for (int v = 0; v < stingerVoices_.size(); ++v) {
        StingerVoice& state = stingerState_[static_cast<std::size_t>(v)];
        if (state.stinger >= 0) state.startFrame += pauseFrames;
        stingerVoices_[v]->delay(timeOf(pauseFrames));
    }
    const std::int64_t now = nowFrame();
    for (StingerPlay& play : stingerPlays_) {
        if (play.stinger < 0) continue;
        // Those asked for while suspended are asked for now.
        if (play.requested == kNeverFrame) {
            play.requested = now;
            continue;
        }
        play.requested += pauseFrames;
        play.syncFrame += pauseFrames;
        play.startFrame += pauseFrames;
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
