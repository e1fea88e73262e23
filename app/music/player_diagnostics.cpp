// What the sectioned player shows of itself: source object names and the tree dump.
#include <cstdio>

#include "app/music/music_section_player.h"
#include "engine/core/description.h"

namespace app {

using TState = MusicSectionPlayer::ETransitionState;

// Labels musicSources_ with the current section and transitionMusicSources_ with the section on
// the other side of a transition. Both lists need at least NumTracks entries; with musicSources_
// null or empty, names stay as they were.
void MusicSectionPlayer::UpdateSourceObjectNames() {
    if (!musicSources_ || musicSources_->empty()) return;
    char buf[256];
    for (int i = 0; i < NumTracks; ++i) {
        engine::audio::AudioSource* s = (*musicSources_)[i];
        if (s->clip) {
            // Track 1 of a section named Intro at layer volume 0.5 becomes "Intro[1] Playing
            // (0.50)"; snprintf cuts longer text to 255 bytes.
            std::snprintf(buf, sizeof buf, "%s[%d] Playing (%.2f)", CurrentSection().Name.c_str(), i,
                          static_cast<double>(modes_.layerVolumes()[static_cast<std::size_t>(i)]));
            s->object().setName(buf);
        } else {
            s->object().setName("_no track_");
        }
    }
    // Synced and PreEntry show the section to come, PostEntry the one left behind; any other
    // state, or a negative index, keeps this null, so every transition source gets the
    // placeholder.
    const MusicSection* other = nullptr;
    if (transitionState_ == TState::Synced || transitionState_ == TState::PreEntry) {
        if (nextSectionIndex_ >= 0) other = &NextSection();
    } else if (transitionState_ == TState::PostEntry) {
        if (prevSectionIndex_ >= 0) other = &PrevSection();
    }
    for (int i = 0; i < NumTracks; ++i) {
        engine::audio::AudioSource* s = (*transitionMusicSources_)[i];
        if (other && s->clip) {
            std::snprintf(buf, sizeof buf, "%s[%d] %s", other->Name.c_str(), i, toString(transitionState_));
            s->object().setName(buf);
        } else {
            s->object().setName("_no track_");
        }
    }
}

// Indices are added raw, so a negative nextSection means there is none.
void MusicSectionPlayer::describeState(engine::Description& d) const {
    d.add("state", toString(State()));
    d.add("section", sectionIndex_);
    d.add("nextSection", nextSectionIndex_);
    d.add("mode", modes_.modeIndex());
    d.add("nextMode", modes_.nextModeIndex());
    d.add("transitionState", toString(transitionState_));
    d.add("modeTransitionState", toString(modes_.state()));
    d.add("just", just_.ToString());
    d.add("clipSet", musicClipSet_);
    d.add("bridge", bridgeIndex_);
    d.add("stingers", StingersPlaying());
}

}  // namespace app
