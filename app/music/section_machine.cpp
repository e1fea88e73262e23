// The sectioned player's plan on the audio clock: the sync point search, the passes of the
// sections (loop passes with their clip sets, section changes with their bridges, entry
// positions and fades) scheduled ahead on track sets of their own, and requests planned
// from the state of the plan at the moment they are made.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "app/music/music_section_player.h"
#include "engine/core/log.h"

namespace app {

using TState = MusicSectionPlayer::ETransitionState;

// ---- parameters of a change ---------------------------------------------------------------

MusicSectionPlayer::SectionTransitionParam::SectionTransitionParam(std::int32_t targetIndex,
                                                                   std::int32_t currentIndex,
                                                                   const MusicSectionPlayer& player)
    : SectionIndex(targetIndex) {
    // The first entry that matches wins and -1 matches any section, so a specific pair must stand
    // before a wildcard that also covers it.
    const SectionTransitionOverride* match = nullptr;
    for (const auto& o : player.SectionTransitionOverrides) {
        if ((o.FromSectionIndex == currentIndex || o.FromSectionIndex == -1) &&
            (o.ToSectionIndex == targetIndex || o.ToSectionIndex == -1)) {
            match = &o;
            break;
        }
    }
    if (match) {
        SyncType = match->SyncType;
        SyncFactor = match->SyncFactor;
        Transition = match->Transition;
        BridgeIndex = match->BridgeIndex;
        Entry = match->Entry;
    } else {
        // Without an override the two sections share the decision: the one being left says when to
        // go, the one being entered says how to fade. BridgeIndex and Entry keep their initial
        // values.
        SyncType = player.sectionAt(currentIndex).SyncType;
        SyncFactor = player.sectionAt(currentIndex).SyncFactor;
        Transition = player.sectionAt(targetIndex).Transition;
    }
    // At the exit point the left section plays its clip to the end.
    if (SyncType == Music::SyncType::ExitPoint) Transition.UseFadeOut = false;
}

MusicSectionPlayer::SectionTransitionParam::SectionTransitionParam(std::int32_t index,
                                                                   const MusicSectionPlayer& player,
                                                                   Music::SyncType syncType, std::int32_t syncFactor)
    : SectionIndex(index), SyncType(syncType), SyncFactor(syncFactor), Transition(player.sectionAt(index).Transition) {
    // This constructor skips SectionTransitionOverrides, so the rule for the exit point has to be
    // applied here again.
    if (SyncType == Music::SyncType::ExitPoint) Transition.UseFadeOut = false;
}

// ---- the sync point search ----------------------------------------------------------------

bool MusicSectionPlayer::FindSyncPoint(Music::SyncType syncType, std::int32_t syncFactor, std::int32_t currentSample,
                                       std::int32_t entryPointSample, std::int32_t& syncPointSample) const {
    return findSync(sectionIndex_, syncType, syncFactor, currentSample, entryPointSample, syncPointSample);
}

// A candidate past the section's exit point (a loop section's loop end) belongs to the next
// pass, the first one too.
bool MusicSectionPlayer::findSync(std::int32_t sectionIndex, Music::SyncType syncType, std::int32_t syncFactor,
                                  std::int32_t currentSample, std::int32_t entryPointSample, std::int32_t& syncPointSample,
                                  bool quiet) const {
    const MusicSection& section = sectionAt(sectionIndex);
    syncPointSample = currentSample;
    if (section.Meters.empty()) return false;
    auto meterAtTiming = [&](const Timing& t) {
        const MusicMeterBySample* found = nullptr;
        for (const auto& mt : section.Meters) {
            if (mt.StartBar > t.Bar) break;
            found = &mt;
        }
        return found;
    };
    const MusicMeterBySample* m = section.MeterAtSample(currentSample);
    if (!m && !section.Meters.empty()) m = &section.Meters[0];  // in the lead-in: the first meter
    const Timing present = m ? m->GetTimingFromSample(currentSample) : Timing(0, 0, 0);
    const std::int64_t limit = static_cast<std::int64_t>(currentSample) + entryPointSample;
    const std::int32_t f = std::max<std::int32_t>(1, syncFactor);

    switch (syncType) {
        case Music::SyncType::Immediate:
            syncPointSample = saturate32(limit);
            return true;
        case Music::SyncType::ExitPoint:
            syncPointSample = section.ExitPointSample();
            return syncPointSample > limit;
        case Music::SyncType::Marker: {
            const std::int32_t k = syncFactor;
            if (k >= 0 && k < static_cast<std::int32_t>(section.Markers.size()) && !section.Markers[k].Timings.empty()) {
                for (const Timing& t : section.Markers[k].Timings) {
                    syncPointSample = section.GetSampleFromTiming(t);
                    if (syncPointSample > limit) return true;
                }
                return false;
            }
            if (!quiet)
                engine::log::info("Failed to SetNextSection. " + section.Name + " section doesn't have Marker[" +
                                  std::to_string(k) + "].");
            return false;
        }
        case Music::SyncType::Unit:
        case Music::SyncType::Beat:
        case Music::SyncType::Bar: break;
    }
    if (!m) return false;

    // The next multiple of f after the present position (in 64 bits: f may be large).
    auto next = [f](std::int64_t at, std::int64_t from) { return saturate32(at + f - (at - from) % f); };
    Timing candidate = present;
    if (syncType == Music::SyncType::Unit) {
        candidate = Timing(present.Bar, present.Beat, next(present.Unit, 0));
        candidate.Fix(*m);
    } else if (syncType == Music::SyncType::Beat) {
        candidate = Timing(present.Bar, next(present.Beat, 0), 0);
        candidate.Fix(*m);
    } else {
        candidate = Timing(next(present.Bar, m->StartBar), 0, 0);
    }
    for (;;) {
        if (candidate > section.ExitPointTiming) return false;
        syncPointSample = section.GetSampleFromTiming(candidate);
        if (syncPointSample > limit) return true;
        if (syncType == Music::SyncType::Unit) {
            candidate.Add(0, 0, f, m);
        } else if (syncType == Music::SyncType::Beat) {
            candidate.Add(0, f, 0, m);
        } else {
            candidate.Add(f, 0, 0);
        }
        if (const MusicMeterBySample* meter = meterAtTiming(candidate)) m = meter;
    }
}

// ---- helpers ------------------------------------------------------------------------------

namespace {
// The equal-power curve turns a linear ramp into a quarter sine: what fades out and what
// fades in then keep their summed power.
engine::audio::GainEnvelope::Curve curveOf(Music::FadeCurve curve) {
    return curve == Music::FadeCurve::EqualPower ? engine::audio::GainEnvelope::Curve::EqualPower
                                                 : engine::audio::GainEnvelope::Curve::Linear;
}
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
std::int64_t ceilDiv(std::int64_t a, std::int64_t b) { return -floorDiv(-a, b); }
// A distance in frames or samples held where its product with a rate cannot overflow; what
// lies past it saturates to the 32-bit sample range anyway.
std::int64_t rateSafe(std::int64_t d) {
    constexpr std::int64_t kFar = std::int64_t{1} << 40;
    return std::clamp(d, -kFar, kFar);
}
}  // namespace

std::int64_t MusicSectionPlayer::frameOf(const Pass& p, std::int64_t sample) const {
    const std::int64_t d = sample - p.startSample;
    const int out = outRate();
    if (out == sampleRate_) return p.startFrame + d;
    return p.startFrame + ceilDiv(rateSafe(d) * out, sampleRate_);
}

std::int32_t MusicSectionPlayer::sampleAt(const Pass& p, std::int64_t frame) const {
    const std::int64_t d = frame - p.startFrame;
    const int out = outRate();
    if (out == sampleRate_) return saturate32(p.startSample + d);
    return saturate32(p.startSample + floorDiv(rateSafe(d) * sampleRate_, out));
}

std::int64_t MusicSectionPlayer::framesOf(std::int64_t samples) const {
    const int out = outRate();
    if (out == sampleRate_) return samples;
    return (samples * out + sampleRate_ / 2) / sampleRate_;
}

// A fade that would begin before the change is planned (a negative offset, a late ready
// step) begins where it is planned and ends where it would have: how far ahead of its time
// a plan is made does not show.
void MusicSectionPlayer::startNoEarlier(engine::audio::GainEnvelope& fade, Fade& samples, const Pass& q,
                                        std::int64_t at) const {
    if (fade.start >= at) return;
    const std::int64_t end = fade.start + fade.length;
    fade.start = at;
    fade.length = std::max<std::int64_t>(0, end - at);
    const std::int32_t s = sampleAt(q, at);
    samples.SetFade(s, std::max(0, samples.FadeEndSample() - s));
}

// Musical units depend on the meter passed in, so the same value can give different lengths for
// the left and the entered section. Clock units ignore it: 500 ms at 48000 Hz is 24000 samples.
std::int32_t MusicSectionPlayer::fadeSamples(float value, Music::TimeUnitType unit, const MusicMeterBySample& meter) const {
    switch (unit) {
        case Music::TimeUnitType::Sec: return truncate32(value * static_cast<float>(sampleRate_));
        case Music::TimeUnitType::MSec: return truncate32(value / 1000 * static_cast<float>(sampleRate_));
        case Music::TimeUnitType::Bar: return truncate32(static_cast<double>(value) * meter.SamplesPerBar);
        case Music::TimeUnitType::Beat: return truncate32(static_cast<double>(value) * meter.SamplesPerBeat);
        case Music::TimeUnitType::Unit: return truncate32(static_cast<double>(value) * meter.SamplesPerUnit);
    }
    return 0;
}

std::int32_t MusicSectionPlayer::bridgeLength(const MusicBridge& bridge, std::int32_t section, std::int32_t syncSample) const {
    const std::int32_t clipLength = bridge.Clips.empty() || !bridge.Clips[0] ? 0 : bridge.Clips[0]->lengthSamples;
    if (bridge.Length <= 0) return clipLength;
    const MusicSection& s = sectionAt(section);
    const MusicMeterBySample* m = s.MeterAtSample(syncSample);
    if (!m) m = &s.Meters[0];
    std::int32_t length = 0;
    if (bridge.LengthUnit == Music::TimeUnitType::Sec || bridge.LengthUnit == Music::TimeUnitType::MSec)
        length = truncate32(Music::TimeUtility::ConvertTime(bridge.Length, bridge.LengthUnit) * static_cast<double>(sampleRate_));
    else
        length = fadeSamples(bridge.Length, bridge.LengthUnit, *m);
    // The play position during a bridge is read from its clip: it cannot last longer.
    return std::clamp(length, 0, clipLength);
}

std::int32_t MusicSectionPlayer::carriedStart(const SectionTransitionParam& param, std::int32_t fromSection,
                                              std::int32_t entrySample) const {
    const MusicSection& target = Sections[static_cast<std::size_t>(param.SectionIndex)];
    std::int64_t p = -1;
    if (param.Entry == MusicSection::EntryType::SamePosition) {
        if (const MusicMeterBySample* m = sectionAt(fromSection).MeterAtSample(entrySample)) {
            const Timing t = m->GetTimingFromSample(entrySample);
            p = target.MeterAt(t).GetSampleFromTiming64(t);
        }
    } else if (param.Entry == MusicSection::EntryType::LastPosition) {
        p = lastLeftSample_[static_cast<std::size_t>(param.SectionIndex)];
    }
    const std::int32_t e = target.EntryPointSample();
    if (p < e) return e;  // nothing to carry over: from the entry point, without the lead-in
    if (target.TransitionType == MusicSection::AutoTransitionType::Loop) {
        const std::int64_t from = target.LoopStartSample(), length = target.LoopEndSample() - from;
        if (p >= target.LoopEndSample() && length > 0) p = from + (p - from) % length;
    } else if (p >= target.ExitPointSample()) {
        return e;
    }
    return static_cast<std::int32_t>(p);
}

std::uint32_t MusicSectionPlayer::nextRandom() {
    // An xorshift step: a state of 0 would give 0 for ever, so random_ must start from another
    // value. Each call moves the state on, so an extra draw changes all later picks.
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    return random_;
}

// A bag is shuffled from the sets in order, so that the one random state gives it again.
void MusicSectionPlayer::shuffleBag(Picker& pk, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) pk.bag[static_cast<std::size_t>(i)] = i;
    for (std::int32_t i = n - 1; i > 0; --i)
        std::swap(pk.bag[static_cast<std::size_t>(i)], pk.bag[nextRandom() % static_cast<std::uint32_t>(i + 1)]);
    // No set twice in a row across two bags.
    if (pk.bag[0] == pk.bagLast) std::swap(pk.bag[0], pk.bag[1 + nextRandom() % static_cast<std::uint32_t>(n - 1)]);
}

std::int32_t MusicSectionPlayer::pickClipSet(std::int32_t section) {
    const MusicSection& s = Sections[static_cast<std::size_t>(section)];
    const std::int32_t n = s.ClipSetCount();
    if (n <= 1 || section >= static_cast<std::int32_t>(pickers_.size())) return 0;
    Picker& pk = pickers_[static_cast<std::size_t>(section)];
    std::int32_t k = 0;
    switch (s.VariationOrder) {
        case MusicSection::PickOrder::InOrder:
            k = pk.next;
            pk.next = (k + 1) % n;
            break;
        case MusicSection::PickOrder::Shuffle:
            if (pk.drawn >= n) {
                pk.bagSeed = random_;
                pk.bagLast = pk.last;
                shuffleBag(pk, n);
                pk.drawn = 0;
            }
            k = pk.bag[static_cast<std::size_t>(pk.drawn++)];
            break;
        case MusicSection::PickOrder::Random: {
            float total = 0;
            for (std::int32_t i = 0; i < n; ++i) total += std::max(0.0f, s.ClipSetWeight(i));
            float r = static_cast<float>(nextRandom() >> 8) / 16777216.0f * total;
            k = n - 1;
            for (std::int32_t i = 0; i < n; ++i) {
                r -= std::max(0.0f, s.ClipSetWeight(i));
                if (r < 0) {
                    k = i;
                    break;
                }
            }
            break;
        }
    }
    pk.beforeLast = pk.last;
    pk.last = k;
    return k;
}

void MusicSectionPlayer::returnClipSet(std::int32_t, std::int32_t) {}

// ---- the plan -----------------------------------------------------------------------------

int MusicSectionPlayer::currentPass() const {
    const std::int64_t now = nowFrame();
    int c = 0;
    for (int i = 1; i < static_cast<int>(passes_.size()); ++i) {
        const Pass& p = passes_[static_cast<std::size_t>(i)];
        if (frameOf(p, p.entrySample) > now) break;
        c = i;
    }
    return c;
}

int MusicSectionPlayer::freeSet() {
    const std::int64_t now = nowFrame();
    for (std::size_t k = 0; k < sets_.size(); ++k) {
        if (setBusyUntil_[k] > now) continue;
        bool used = false;
        for (const Pass& p : passes_) used = used || p.set == static_cast<int>(k) || p.bridgeSet == static_cast<int>(k);
        if (!used) return static_cast<int>(k);
    }
    // More passes are planned ahead than the sets made so far hold (short loops, few frames).
    sets_.emplace_back();
    setBusyUntil_.push_back(0);
    const int k = static_cast<int>(sets_.size()) - 1;
    sets_.back().create(object(), "audioSource_p" + std::to_string(k) + "_", NumTracks, OutputMixerGroup);
    sets_.back().observe(&scheduleObserver, ScheduleEvent::Set::Transition);
    return k;
}

void MusicSectionPlayer::applyModeEnvelopes(TrackSet& set, bool bridge) const {
    const std::int64_t sw = modes_.switchFrame();
    const double switchTime = sw == ModeMachine::kNever ? -1 : timeOf(sw);
    const bool single = bridge && set.loadedCount() == 1 && NumTracks > 1;
    for (int i = 0; i < set.size(); ++i) {
        const int track = single ? -1 : i;
        engine::audio::AudioSource* s = set[i];
        if (switchTime < 0) s->setEnvelope(0, modes_.envelope(track, false));
        else s->setEnvelope(0, modes_.envelope(track, false), modes_.envelope(track, true), switchTime);
    }
}

void MusicSectionPlayer::applyModeEnvelopes() {
    const std::int64_t now = nowFrame();
    for (std::size_t k = 0; k < sets_.size(); ++k) {
        bool bridge = false, used = setBusyUntil_[k] > now;
        for (const Pass& p : passes_) {
            used = used || p.set == static_cast<int>(k) || p.bridgeSet == static_cast<int>(k);
            bridge = bridge || p.bridgeSet == static_cast<int>(k);
        }
        if (used) applyModeEnvelopes(sets_[k], bridge);
    }
}

void MusicSectionPlayer::applyFades(const Pass& p) {
    if (p.set < 0) return;
    TrackSet& set = sets_[static_cast<std::size_t>(p.set)];
    for (int i = 0; i < set.size(); ++i) {
        set[i]->setEnvelope(1, p.fadeIn);
        set[i]->setEnvelope(2, p.fadeOut);
    }
}

// The pass's clips on a free set, started on the clock; its fades and the mix in force.
void MusicSectionPlayer::loadPass(Pass& q) {
    ++planVersion_;
    q.set = freeSet();
    TrackSet& set = sets_[static_cast<std::size_t>(q.set)];
    set.observe(&scheduleObserver, passes_.size() == 1 ? ScheduleEvent::Set::Music : ScheduleEvent::Set::Transition);
    set.load(Sections[static_cast<std::size_t>(q.section)].ClipSet(q.clipSet), q.startSample);
    set.setVolume(Volume);
    applyModeEnvelopes(set, false);
    applyFades(q);
    set.scheduleStart(timeOf(q.startFrame));
    setBusyUntil_[static_cast<std::size_t>(q.set)] = frameOf(q, set.leadClipLength());
}

EventTimeline::Segment MusicSectionPlayer::segmentOf(const Pass& p) const {
    EventTimeline::Segment g;
    g.serial = p.serial;
    g.section = p.section;
    g.anchorTime = timeOf(p.startFrame);
    g.anchorFrame = p.startFrame;
    g.anchorSample = p.startSample;
    g.from = p.entrySample;
    g.startKind = p.loopNumber > 0 ? MusicEvent::Kind::LoopPass : MusicEvent::Kind::SectionEntered;
    g.startIndex = p.loopNumber > 0 ? p.loopNumber : p.fromSection;
    g.clipSet = p.clipSet;
    g.final = Sections[static_cast<std::size_t>(p.section)].TransitionType == MusicSection::AutoTransitionType::End;
    if (p.endPlanned) {
        g.endPlanned = true;
        g.end = p.endSample;
    }
    return g;
}

void MusicSectionPlayer::extend() {
    if (passes_.empty()) return;
    const std::int64_t horizon = nowFrame() + std::llround(static_cast<double>(planAhead_) * outRate());
    for (int guard = 0; guard < kMaxPasses; ++guard) {
        const Pass& last = passes_.back();
        if (last.endPlanned || last.settled || last.readyFrame > horizon) break;
        if (static_cast<int>(passes_.size()) >= kMaxPasses) break;
        planAfter(static_cast<int>(passes_.size()) - 1);
    }
}

// The ready step of a pass, at its ready frame: the pending request, else what follows the
// section by its kind.
void MusicSectionPlayer::planAfter(int index) {
    Pass& l = passes_[static_cast<std::size_t>(index)];
    const std::int32_t c = sampleAt(l, l.readyFrame);
    if (requenstedTransition_ && pendingUntil_ == kNeverFrame) {
        // A request made before an entry point leaves the section entered there: its sync and
        // fades are those of that pair, not of the section that was playing when it was made.
        if (requestedFromIndex_ != l.section) {
            const std::int32_t target = requenstedTransition_->SectionIndex;
            requenstedTransition_.emplace(target, l.section, *this);
            requestedFromIndex_ = l.section;
        }
        if (requenstedTransition_->SectionIndex == l.section) {
            requenstedTransition_.reset();
        } else if (placeChange(index, *requenstedTransition_, c, l.readyFrame, true)) {
            pendingUntil_ = passes_[static_cast<std::size_t>(index)].readyFrame;
            return;
        }
    }
    Pass& last = passes_[static_cast<std::size_t>(index)];
    const MusicSection& s = Sections[static_cast<std::size_t>(last.section)];
    switch (s.TransitionType) {
        case MusicSection::AutoTransitionType::End: last.settled = true; break;
        case MusicSection::AutoTransitionType::Loop: planLoop(index); break;
        case MusicSection::AutoTransitionType::Transition:
        {
            const SectionTransitionParam automatic(s.TransitionDestinationIndex, *this, Music::SyncType::ExitPoint, 1);
            if (placeChange(index, automatic, c, passes_[static_cast<std::size_t>(index)].readyFrame, false)) break;
            // Too close to its exit point for the destination's lead-in: it waits, silent.
            passes_[static_cast<std::size_t>(index)].settled = true;
            requenstedTransition_ = automatic;
            requestedFromIndex_ = s.TransitionDestinationIndex;
            pendingUntil_ = kNeverFrame;
            break;
        }
    }
}

namespace {
template <class Undo, class Picker>
void saveUndo(Undo& u, std::uint32_t random, const Picker& pk) {
    u.random = random;
    u.next = pk.next;
    u.drawn = pk.drawn;
    u.last = pk.last;
    u.beforeLast = pk.beforeLast;
    u.bagSeed = pk.bagSeed;
    u.bagLast = pk.bagLast;
}
}  // namespace

void MusicSectionPlayer::planLoop(int index) {
    Pass& l = passes_[static_cast<std::size_t>(index)];
    const MusicSection& s = Sections[static_cast<std::size_t>(l.section)];
    Pass q;
    q.section = l.section;
    q.serial = ++serial_;
    if (static_cast<std::size_t>(q.section) < pickers_.size())
        saveUndo(q.undo, random_, pickers_[static_cast<std::size_t>(q.section)]);
    q.undo.lastLeft = -2;
    q.clipSet = pickClipSet(q.section);
    q.startFrame = frameOf(l, s.LoopEndSample());
    q.startSample = q.entrySample = s.LoopStartSample();
    q.readyFrame = q.startFrame;
    q.plannedAt = l.readyFrame;
    q.loopNumber = l.loopNumber + 1;
    q.fromSection = l.section;
    // A fade-in that outlasts the pass goes on over the next one.
    if (l.fadeIn.start + l.fadeIn.length > q.startFrame) q.fadeIn = l.fadeIn;
    l.endPlanned = true;
    l.endSample = l.leaveSample = s.LoopEndSample();
    l.stopFrame = q.startFrame;
    sets_[static_cast<std::size_t>(l.set)].scheduleStop(timeOf(l.stopFrame));
    setBusyUntil_[static_cast<std::size_t>(l.set)] = l.stopFrame;
    passes_.push_back(q);
    loadPass(passes_.back());
    resolveAtEntry(static_cast<int>(passes_.size()) - 1);
}

// Planned at output frame `at` (a request's time, or the ready step's), from the position c
// the pass has then.
bool MusicSectionPlayer::placeChange(int index, const SectionTransitionParam& param, std::int32_t c, std::int64_t at,
                                     bool fromPending) {
    const Pass& l0 = passes_[static_cast<std::size_t>(index)];
    const MusicSection& target = Sections[static_cast<std::size_t>(param.SectionIndex)];
    const std::int32_t e = target.EntryPointSample();
    const bool hasBridge = param.BridgeIndex >= 0 && param.BridgeIndex < static_cast<std::int32_t>(Bridges.size());
    const MusicBridge* bridge = hasBridge ? &Bridges[static_cast<std::size_t>(param.BridgeIndex)] : nullptr;
    // What must sound before the sync point: the entered section's lead-in, less the bridge
    // that plays before its entry point. An entry mid-way has no lead-in.
    const bool carried = param.Entry != MusicSection::EntryType::Start;
    std::int32_t length = bridge ? bridgeLength(*bridge, l0.section, c) : 0;
    std::int32_t sync = 0;
    if (!findSync(l0.section, param.SyncType, param.SyncFactor, c, std::max(0, (carried ? 0 : e) - length), sync))
        return false;
    if (bridge) length = bridgeLength(*bridge, l0.section, sync);  // in the meter where it starts
    const std::int32_t entryAt = saturate32(std::int64_t{sync} + length);

    Pass q;
    q.section = param.SectionIndex;
    q.serial = ++serial_;
    q.fromSection = l0.section;
    q.fromPending = fromPending;
    q.plannedAt = at;
    q.change = param;
    if (static_cast<std::size_t>(q.section) < pickers_.size())
        saveUndo(q.undo, random_, pickers_[static_cast<std::size_t>(q.section)]);
    q.undo.lastLeft = lastLeftSample_[static_cast<std::size_t>(l0.section)];
    q.startSample = carried ? carriedStart(param, l0.section, entryAt) : 0;
    q.entrySample = carried ? q.startSample : e;
    q.startFrame = frameOf(l0, std::int64_t{entryAt} - (q.entrySample - q.startSample));
    q.clipSet = pickClipSet(q.section);
    // Where the left section is left, for a later LastPosition entry.
    lastLeftSample_[static_cast<std::size_t>(l0.section)] = sync;

    Pass& l = passes_[static_cast<std::size_t>(index)];
    l.endPlanned = true;
    l.endSample = entryAt;
    l.leaveSample = sync;
    const MusicSection::TransitionParams& fades = param.Transition;
    const TrackSet& leftSet = sets_[static_cast<std::size_t>(l.set)];
    const std::int64_t leftClipEnd = frameOf(l, leftSet.leadClipLength());
    // Left at its exit point it plays its clip to the end, else it stops at the sync point.
    l.stopFrame = param.SyncType == Music::SyncType::ExitPoint ? leftClipEnd : frameOf(l, sync);
    if (fades.UseFadeOut) {
        const MusicSection& from = Sections[static_cast<std::size_t>(l.section)];
        const MusicMeterBySample* m = from.MeterAtSample(sync);
        const MusicMeterBySample& out = m ? *m : from.Meters[0];
        const std::int32_t startS = saturate32(std::int64_t{q.entrySample} + fadeSamples(fades.FadeOutOffset, fades.FadeUnit, out));
        const std::int32_t lengthS = fadeSamples(fades.FadeOutTime, fades.FadeUnit, out);
        l.fadeOutSamples.SetFade(startS, lengthS);
        l.fadeOut.start = frameOf(q, startS);
        l.fadeOut.length = framesOf(lengthS);
        l.fadeOut.from = 1;
        l.fadeOut.to = 0;
        l.fadeOut.curve = curveOf(fades.FadeCurve);
        startNoEarlier(l.fadeOut, l.fadeOutSamples, q, at);
        // Once faded to nothing the left section stops.
        l.stopFrame = l.fadeOut.start + std::max<std::int64_t>(l.fadeOut.length, 1);
    }
    if (fades.UseFadeIn) {
        const MusicMeterBySample& in = target.Meters[0];
        const std::int32_t startS = saturate32(std::int64_t{q.startSample} + fadeSamples(fades.FadeInOffset, fades.FadeUnit, in));
        const std::int32_t lengthS = fadeSamples(fades.FadeInTime, fades.FadeUnit, in);
        q.fadeInSamples.SetFade(startS, lengthS);
        q.fadeIn.start = frameOf(q, startS);
        q.fadeIn.length = framesOf(lengthS);
        q.fadeIn.from = 0;
        q.fadeIn.to = 1;
        q.fadeIn.curve = curveOf(fades.FadeCurve);
        startNoEarlier(q.fadeIn, q.fadeInSamples, q, at);
    }
    TrackSet& left = sets_[static_cast<std::size_t>(l.set)];
    if (l.stopFrame != kNeverFrame) left.scheduleStop(timeOf(l.stopFrame));
    setBusyUntil_[static_cast<std::size_t>(l.set)] = std::min(l.stopFrame, leftClipEnd);
    for (int i = 0; i < left.size(); ++i) left[i]->setEnvelope(2, l.fadeOut);

    // The entered section is ready once its fade-in is done and the left one has fallen
    // silent, but no later than the end of its pass, so that its next pass follows in time.
    const std::int64_t entryFrame = frameOf(q, q.entrySample);
    std::int64_t ready = std::max(entryFrame, std::min(l.stopFrame, leftClipEnd));
    if (fades.UseFadeIn) ready = std::max(ready, q.fadeIn.start + q.fadeIn.length);
    ready = std::min(ready, frameOf(q, std::max(q.entrySample, target.PassEndSample())));
    q.readyFrame = std::max(ready, entryFrame);

    if (bridge) {
        q.bridge = param.BridgeIndex;
        q.bridgeSet = freeSet();
        TrackSet& set = sets_[static_cast<std::size_t>(q.bridgeSet)];
        set.observe(&scheduleObserver, ScheduleEvent::Set::Bridge);
        set.load(bridge->Clips, 0);
        for (int i = 0; i < set.size(); ++i) {
            set[i]->volume = Volume;
            set[i]->setEnvelope(1, engine::audio::GainEnvelope{});
            set[i]->setEnvelope(2, engine::audio::GainEnvelope{});
        }
        applyModeEnvelopes(set, true);
        q.bridgeStartFrame = frameOf(l, sync);
        set.scheduleStart(timeOf(q.bridgeStartFrame));
        setBusyUntil_[static_cast<std::size_t>(q.bridgeSet)] = q.bridgeStartFrame + framesOf(set.leadClipLength());
    }
    passes_.push_back(q);
    loadPass(passes_.back());
    resolveAtEntry(static_cast<int>(passes_.size()) - 1);
    return true;
}

// What waits for the entry point of a pass is placed there: the pending mode request and
// the stingers that found no sync point before it.
void MusicSectionPlayer::resolveAtEntry(int index) {
    if (modes_.hasPending()) planMode(modes_.requestedModeIndex(), index);
}

void MusicSectionPlayer::releasePass(Pass& p, bool stopNow) {
    if (p.set >= 0) {
        TrackSet& set = sets_[static_cast<std::size_t>(p.set)];
        if (stopNow) set.stopNow();
        setBusyUntil_[static_cast<std::size_t>(p.set)] = 0;
    }
    if (p.bridgeSet >= 0) {
        sets_[static_cast<std::size_t>(p.bridgeSet)].stopNow();
        setBusyUntil_[static_cast<std::size_t>(p.bridgeSet)] = 0;
    }
    p.set = p.bridgeSet = -1;
}

// Every pass after `index` is called off: their sources stop, their picks are given back,
// and the pass at `index` runs to its natural end again.
void MusicSectionPlayer::truncateAfter(int index) {
    ++planVersion_;
    std::int64_t cutFrom = kNeverFrame;
    while (static_cast<int>(passes_.size()) > index + 1) {
        Pass& q = passes_.back();
        cutFrom = frameOf(q, q.entrySample);
        releasePass(q, true);
        if (static_cast<std::size_t>(q.section) < pickers_.size()) {
            Picker& pk = pickers_[static_cast<std::size_t>(q.section)];
            random_ = q.undo.random;
            pk.next = q.undo.next;
            pk.last = q.undo.last;
            pk.beforeLast = q.undo.beforeLast;
            if (pk.bagSeed != q.undo.bagSeed || pk.bagLast != q.undo.bagLast) {
                const std::uint32_t keep = random_;
                random_ = pk.bagSeed = q.undo.bagSeed;
                pk.bagLast = q.undo.bagLast;
                const std::int32_t n = Sections[static_cast<std::size_t>(q.section)].ClipSetCount();
                if (n > 1 && q.undo.drawn < n) shuffleBag(pk, n);
                random_ = keep;
            }
            pk.drawn = q.undo.drawn;
        }
        if (q.undo.lastLeft != -2 && q.fromSection >= 0)
            lastLeftSample_[static_cast<std::size_t>(q.fromSection)] = q.undo.lastLeft;
        if (q.fromPending) pendingUntil_ = kNeverFrame;
        passes_.pop_back();
    }
    Pass& l = passes_[static_cast<std::size_t>(index)];
    if (l.endPlanned || l.settled) {
        TrackSet& set = sets_[static_cast<std::size_t>(l.set)];
        l.endPlanned = l.settled = false;
        if (l.stopFrame != kNeverFrame) set.moveStop(9.0e12);  // the playing section goes on to its clip's end
        l.stopFrame = kNeverFrame;
        l.fadeOut = engine::audio::GainEnvelope{};
        l.fadeOutSamples.SetFade(0, 0);
        for (int i = 0; i < set.size(); ++i) set[i]->setEnvelope(2, l.fadeOut);
        setBusyUntil_[static_cast<std::size_t>(l.set)] = frameOf(l, set.leadClipLength());
    }
    modes_.dropPlannedFrom(cutFrom);
}

// ---- requests -----------------------------------------------------------------------------

// A section request while playing, planned from the state of the plan now.
void MusicSectionPlayer::planRequest(std::int32_t index) {
    const std::int64_t now = nowFrame();
    const int ci = currentPass();
    Pass& p = passes_[static_cast<std::size_t>(ci)];
    const bool hasNext = ci + 1 < static_cast<int>(passes_.size());
    const std::int64_t nextStart = hasNext ? std::min(passes_[static_cast<std::size_t>(ci) + 1].startFrame,
                                                      passes_[static_cast<std::size_t>(ci) + 1].bridgeSet >= 0
                                                          ? passes_[static_cast<std::size_t>(ci) + 1].bridgeStartFrame
                                                          : kNeverFrame)
                                           : kNeverFrame;
    auto waitFor = [&](int pass, std::int32_t from) {
        requenstedTransition_.emplace(index, from, *this);
        requestedFromIndex_ = from;
        pendingUntil_ = kNeverFrame;
        truncateAfter(pass);
        extend();
    };
    // Before the ready step of the pass that plays (its intro, its entry fades, the left
    // section's tail), and while the next one's lead-in or bridge sounds, it waits.
    if (now < p.readyFrame) {
        if (index == p.section && ci > 0) {
            requenstedTransition_.reset();
            return;
        }
        waitFor(ci, p.section);
        return;
    }
    if (now >= nextStart) {
        waitFor(ci + 1, p.section);
        return;
    }
    if (index == p.section) {
        requenstedTransition_.reset();
        pendingUntil_ = kNeverFrame;
        // The planned change is undone and the section's own continuation planned again.
        if (hasNext && passes_[static_cast<std::size_t>(ci) + 1].section != p.section) {
            truncateAfter(ci);
            extend();
        }
        return;
    }
    const SectionTransitionParam param(index, p.section, *this);
    std::int32_t sync = 0;
    const std::int32_t c = sampleAt(p, now);
    const MusicSection& target = Sections[static_cast<std::size_t>(index)];
    const bool carried = param.Entry != MusicSection::EntryType::Start;
    const bool hasBridge = param.BridgeIndex >= 0 && param.BridgeIndex < static_cast<std::int32_t>(Bridges.size());
    const std::int32_t length = hasBridge ? bridgeLength(Bridges[static_cast<std::size_t>(param.BridgeIndex)], p.section, c) : 0;
    if (!findSync(p.section, param.SyncType, param.SyncFactor, c, std::max(0, (carried ? 0 : target.EntryPointSample()) - length),
                  sync, true)) {
        // Not in this pass: it waits for the ready step of the next one.
        if (hasNext) {
            waitFor(ci + 1, p.section);
        } else {
            requenstedTransition_.emplace(index, p.section, *this);
            requestedFromIndex_ = p.section;
            pendingUntil_ = kNeverFrame;
        }
        // The search again, for its line about a missing marker.
        findSync(p.section, param.SyncType, param.SyncFactor, c, 0, sync);
        return;
    }
    truncateAfter(ci);
    requenstedTransition_.reset();
    pendingUntil_ = kNeverFrame;
    placeChange(ci, param, c, now, false);
    extend();
}

// A mode change placed now (atPass -1: a request) or at the entry point of pass atPass (the
// pending request, which waits for it).
void MusicSectionPlayer::planMode(std::int32_t index, int atPass) {
    const std::int64_t now = nowFrame();
    const bool request = atPass < 0;
    const int pi = request ? currentPass() : atPass;
    const Pass& p = passes_[static_cast<std::size_t>(pi)];
    const std::int64_t at = request ? now : frameOf(p, p.entrySample);
    const std::int32_t c = request ? (now < p.startFrame ? p.startSample : sampleAt(p, now)) : p.entrySample;
    const std::int32_t from = modes_.leaving(index, at);
    const MusicMode::TransitionParams* params = &ModeTransitionParam;
    for (const auto& o : ModeTransitionOverrides) {
        if ((o.FromModeIndex == from || o.FromModeIndex == -1) && (o.ToModeIndex == index || o.ToModeIndex == -1)) {
            params = &o.Transition;
            break;
        }
    }
    const auto rate = static_cast<float>(sampleRate_);
    // Truncated like a cast, but a length of many bars of a slow meter stays defined.
    const std::int32_t offset = params->SyncType == Music::SyncType::Immediate ? 0 : truncate32(params->FadeOffsetSec() * rate);
    const std::int32_t lead = offset > 0 ? 0 : saturate32(-std::int64_t{offset});
    std::int32_t sync = 0;
    if (request) modes_.dropPlannedFrom(now);
    if (!findSync(p.section, params->SyncType, params->SyncFactor, c, lead, sync)) {
        modes_.setPending(index);
        // Placed at the entry point of the pass planned next, when there is one.
        if (request && pi + 1 < static_cast<int>(passes_.size())) planMode(index, pi + 1);
        return;
    }
    const std::int64_t start = std::max(at, frameOf(p, std::int64_t{sync} + offset));
    modes_.place(index, at, now, start, framesOf(truncate32(params->FadeTimeSec() * rate)), params->FadeCurve, Modes);
    applyModeEnvelopes();
}

// ---- the state of the plan at the clock's present -----------------------------------------

void MusicSectionPlayer::catchUp() {
    if (passes_.empty()) return;
    const std::int64_t now = nowFrame();
    if (now >= pendingUntil_) {
        requenstedTransition_.reset();
        pendingUntil_ = kNeverFrame;
    }
    // Passes long gone: keep the one before the current pass (its tail, PrevSection).
    int ci = currentPass();
    while (ci >= 2) {
        passes_.erase(passes_.begin());
        --ci;
    }
    extend();
    refreshQueries();
}

void MusicSectionPlayer::refreshQueries() {
    const std::int64_t now = nowFrame();
    const int ci = currentPass();
    const Pass& p = passes_[static_cast<std::size_t>(ci)];
    const Pass* q = ci + 1 < static_cast<int>(passes_.size()) ? &passes_[static_cast<std::size_t>(ci) + 1] : nullptr;
    const Pass* before = ci > 0 ? &passes_[static_cast<std::size_t>(ci) - 1] : nullptr;
    const MusicSection& s = Sections[static_cast<std::size_t>(p.section)];
    sectionIndex_ = p.section;
    prevSectionIndex_ = before ? before->section : prevSectionIndex_;
    musicClipSet_ = p.clipSet;
    currentSample_ = now < p.startFrame ? p.startSample : sampleAt(p, now);
    musicSources_ = &sets_[static_cast<std::size_t>(p.set)];
    transitionMusicSources_ = &sets_[p.set == 1 ? 0 : 1];
    bridgeIndex_ = -1;
    if (q) {
        nextSectionIndex_ = q->section;
        transitionMusicSources_ = &sets_[static_cast<std::size_t>(q->set)];
        syncScheduledDSPTime_ = timeOf(q->startFrame);
        endScheduledDSPTime_ = p.stopFrame == kNeverFrame ? 0 : timeOf(p.stopFrame);
        bridgeIndex_ = q->bridge;
        if (q->change) {
            transitionFadeIn_ = q->fadeInSamples;
            transitionFadeOut_ = p.fadeOutSamples;
        }
    } else {
        switch (s.TransitionType) {
            case MusicSection::AutoTransitionType::End: nextSectionIndex_ = -1; break;
            case MusicSection::AutoTransitionType::Transition: nextSectionIndex_ = s.TransitionDestinationIndex; break;
            case MusicSection::AutoTransitionType::Loop: nextSectionIndex_ = p.section; break;
        }
        syncScheduledDSPTime_ = 0;
        endScheduledDSPTime_ = 0;
    }
    if (now < p.readyFrame) {
        transitionState_ = ci == 0 && p.change == std::nullopt ? TState::Intro : TState::PostEntry;
        if (before) transitionMusicSources_ = &sets_[static_cast<std::size_t>(before->set >= 0 ? before->set : 0)];
        if (p.change) {
            transitionFadeIn_ = p.fadeInSamples;
            if (before) transitionFadeOut_ = before->fadeOutSamples;
        }
    } else if (q && now >= q->startFrame) {
        transitionState_ = TState::PreEntry;
    } else if (q && q->bridgeSet >= 0 && now >= q->bridgeStartFrame) {
        transitionState_ = TState::Bridge;
    } else if (q) {
        transitionState_ = TState::Synced;
    } else if (s.TransitionType == MusicSection::AutoTransitionType::End && currentSample_ > s.ExitPointSample()) {
        transitionState_ = TState::Outro;
    } else {
        transitionState_ = TState::Ready;
    }
    currentSampleMeter_ = s.MeterAtSample(currentSample_);
    currentMeter_ = currentSampleMeter_;
    modes_.refresh(now, [&](std::int64_t frame) { return sampleAt(p, frame); });
    syncTimeline();
    if (stingersPlacedAt_ != planVersion_) {
        stingersPlacedAt_ = planVersion_;
        replaceStingers();
    }
}

// The time line of the events follows the plan, every pass of it.
void MusicSectionPlayer::syncTimeline() {
    const int n = std::min(static_cast<int>(passes_.size()), kMaxPasses);
    for (int i = 0; i < n; ++i) {
        EventTimeline::Segment& g = planSegments_[static_cast<std::size_t>(i)];
        g = segmentOf(passes_[static_cast<std::size_t>(i)]);
        if (i + 1 < n && g.endPlanned) {
            const Pass& next = passes_[static_cast<std::size_t>(i) + 1];
            g.leftAtEnd = next.section != g.section || next.loopNumber == 0;
            g.leftTo = g.leftAtEnd ? next.section : -1;
        }
    }
    timeline_.setPlan(planSegments_.data(), n);
}

}  // namespace app
