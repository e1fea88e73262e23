#include "app/music/music_events.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "app/music/music_section.h"

namespace app {

using Kind = MusicEvent::Kind;

namespace {

std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The last sample of a segment's clip that sounds by the output frame `frame`.
std::int32_t sampleAt(const EventTimeline::Segment& g, std::int64_t frame, std::int32_t rate, std::int32_t outRate) {
    const std::int64_t d = frame - g.anchorFrame;
    if (d > (std::int64_t{1} << 40)) return INT32_MAX;
    if (d < -(std::int64_t{1} << 40)) return INT32_MIN;
    return saturate32(g.anchorSample + (rate == outRate ? d : floorDiv(d * rate, outRate)));
}

// The output frame at which a sample of a segment's clip sounds.
std::int64_t frameOf(const EventTimeline::Segment& g, std::int32_t sample, std::int32_t rate, std::int32_t outRate) {
    const std::int64_t d = std::int64_t{sample} - g.anchorSample;
    return g.anchorFrame + (rate == outRate ? d : -floorDiv(-d * outRate, rate));
}

Timing positionAt(const MusicSection& s, std::int32_t sample) {
    if (const MusicMeterBySample* m = s.MeterAtSample(sample)) return m->GetTimingFromSample(sample);
    return Timing(s.Meters.empty() ? 0 : s.Meters[0].StartBar, 0, 0);
}

}  // namespace

int EventTimeline::addListener(unsigned kinds, double lookaheadSeconds, MusicEventListener listener, std::int64_t now,
                               std::int32_t outputRate) {
    for (int i = 0; i < kMaxListeners; ++i) {
        Listener& l = listeners_[static_cast<std::size_t>(i)];
        if (l.active || i == running_) continue;
        l.active = true;
        l.kinds = kinds & kAllMusicEvents;
        l.lookahead = std::isfinite(lookaheadSeconds) ? std::clamp(lookaheadSeconds, 0.0, 3600.0) : 0.0;
        l.fn = std::move(listener);
        // What sounds from now on; nothing already played.
        l.cursor = Key{};
        if (current_.active)
            l.cursor = Key{current_.serial, sampleAt(current_, now - 1, current_.rate, outputRate), INT_MAX, INT32_MAX};
        for (OneOff& o : oneOffs_) o.pending &= ~(1u << i);
        ++listenerCount_;
        return i;
    }
    return -1;
}

void EventTimeline::removeListener(int id) {
    if (id < 0 || id >= kMaxListeners || !listeners_[static_cast<std::size_t>(id)].active) return;
    listeners_[static_cast<std::size_t>(id)].active = false;  // its function may be running: it stays until reused
    for (OneOff& o : oneOffs_) o.pending &= ~(1u << id);
    --listenerCount_;
}

void EventTimeline::start(Segment first) {
    previous_ = next_ = Segment{};
    current_ = first;
    current_.active = true;
    if (!current_.serial) current_.serial = ++serial_;
    for (Listener& l : listeners_) l.cursor = Key{current_.serial, INT32_MIN, -1, 0};
    for (OneOff& o : oneOffs_) o.pending = 0;
    ++version_;
}

void EventTimeline::stop() {
    previous_ = current_ = next_ = Segment{};
    for (OneOff& o : oneOffs_) o.pending = 0;
    ++version_;
}

void EventTimeline::rewindTo(const Key& key) {
    for (Listener& l : listeners_)
        if (l.active && !(l.cursor < key)) l.cursor = key;
}

void EventTimeline::planNext(Segment next, std::int32_t currentEnd, bool leftAtEnd, std::int32_t leftTo) {
    if (!current_.active) return;
    Key from{current_.serial, currentEnd, -1, 0};
    // What the old plan put after its end is redone too.
    if (current_.endPlanned) from = std::min(from, Key{current_.serial, current_.end, -1, 0});
    current_.endPlanned = true;
    current_.end = currentEnd;
    current_.leftAtEnd = leftAtEnd;
    current_.leftTo = leftTo;
    next_ = next;
    next_.active = true;
    if (!next_.serial) next_.serial = ++serial_;
    rewindTo(from);
    ++version_;
}

void EventTimeline::clearNext() {
    if (current_.active && current_.endPlanned) rewindTo(Key{current_.serial, current_.end, -1, 0});
    current_.endPlanned = false;
    current_.leftAtEnd = false;
    next_ = Segment{};
    ++version_;
}

void EventTimeline::advance() {
    if (!next_.active) return;
    previous_ = current_;
    current_ = next_;
    next_ = Segment{};
}

void EventTimeline::follow(const Segment& current, const std::optional<Segment>& next) {
    if (!current_.active) return;
    if (current.serial != current_.serial) {
        if (next_.active && next_.serial == current.serial) {
            advance();
        } else {
            previous_ = current_;
            current_ = current;
            current_.active = true;
            next_ = Segment{};
        }
    }
    if (!next) {
        if (next_.active || current_.endPlanned) clearNext();
        return;
    }
    if (next_.active && next_.serial == next->serial) return;
    const bool left = next->section != current.section || next->startKind != MusicEvent::Kind::LoopPass;
    planNext(*next, current.end, left, left ? next->section : -1);
}

void EventTimeline::shift(double seconds, std::int32_t outputRate) {
    for (Segment* g : {&previous_, &current_, &next_}) {
        g->anchorTime += seconds;
        g->anchorFrame += std::llround(seconds * outputRate);
    }
    for (OneOff& o : oneOffs_) {
        o.event.dspTime += seconds;
        o.event.outputFrame = std::llround(o.event.dspTime * outputRate);
    }
}

void EventTimeline::addOneOff(const MusicEvent& e) {
    std::uint32_t mask = 0;
    for (int i = 0; i < kMaxListeners; ++i)
        if (listeners_[static_cast<std::size_t>(i)].active) mask |= 1u << i;
    if (!mask) return;
    for (OneOff& o : oneOffs_) {
        if (o.pending) continue;
        o.event = e;
        o.key = Key{current_.serial, e.sample, static_cast<int>(e.kind), e.index};
        o.pending = mask;
        return;
    }
}

bool EventTimeline::insert(const MusicEvent& e, const Key& key, int oneOff) {
    if (batchSize_ == kBatch) {
        batchFull_ = true;
        if (!(key < batchKeys_[kBatch - 1])) return false;
        --batchSize_;  // the latest one gives way; a later round gathers it again
    }
    int at = batchSize_;
    while (at > 0 && key < batchKeys_[static_cast<std::size_t>(at - 1)]) {
        batch_[static_cast<std::size_t>(at)] = batch_[static_cast<std::size_t>(at - 1)];
        batchKeys_[static_cast<std::size_t>(at)] = batchKeys_[static_cast<std::size_t>(at - 1)];
        batchOneOff_[static_cast<std::size_t>(at)] = batchOneOff_[static_cast<std::size_t>(at - 1)];
        --at;
    }
    batch_[static_cast<std::size_t>(at)] = e;
    batchKeys_[static_cast<std::size_t>(at)] = key;
    batchOneOff_[static_cast<std::size_t>(at)] = oneOff;
    ++batchSize_;
    return true;
}

bool EventTimeline::offer(const Source& source, const Segment& g, Kind kind, std::int32_t sample, const Timing& position,
                          std::int32_t index, std::int32_t keyIndex, const Key& after) {
    const Key key{g.serial, sample, static_cast<int>(kind), keyIndex};
    if (!(after < key)) return true;
    MusicEvent e;
    e.kind = kind;
    e.outputFrame = frameOf(g, sample, source.sampleRate, source.outputRate);
    e.dspTime = static_cast<double>(e.outputFrame) / source.outputRate;
    e.sample = sample;
    e.position = position;
    e.section = g.section;
    e.index = index;
    return insert(e, key, -1);
}

void EventTimeline::collectSegment(const Source& source, const Segment& g, unsigned kinds, const Key& after,
                                   std::int32_t upTo, std::int32_t& scannedTo) {
    const MusicSection& s = source.sections[g.section];
    const std::int32_t end = g.endPlanned ? g.end : s.PassEndSample();
    const bool endKnown = g.endPlanned || g.final;
    const bool leftHere = g.endPlanned ? g.leftAtEnd : g.final;
    scannedTo = std::min(upTo, endKnown ? end : end - 1);
    if (after.serial > g.serial) return;

    if ((kinds & eventBit(g.startKind)) && g.from <= upTo)
        offer(source, g, g.startKind, g.from, positionAt(s, g.from), g.startIndex, 0, after);

    std::int32_t a = g.from;
    if (after.serial == g.serial) a = std::max(a, after.sample);
    const std::int32_t b = saturate32(std::min<std::int64_t>(upTo, std::int64_t{end} - 1));
    if (a <= b && (kinds & (eventBit(Kind::Bar) | eventBit(Kind::Beat))) && !s.Meters.empty()) {
        const MusicMeterBySample* m = s.MeterAtSample(a);
        Timing t = m ? m->GetTimingFromSample(a) : Timing(s.Meters[0].StartBar, 0, 0);
        t.Unit = 0;
        for (int guard = 0; guard < 1 << 16; ++guard) {
            const MusicMeterBySample& mt = s.MeterAt(t);
            const int beats = std::max(1, (mt.UnitPerBar + mt.UnitPerBeat - 1) / std::max(1, mt.UnitPerBeat));
            if (t.Beat >= beats) {
                t = Timing(t.Bar + 1, 0, 0);
                continue;
            }
            const std::int64_t at = mt.GetSampleFromTiming64(t);
            if (at > b) break;
            if (at >= a) {
                const auto sample = static_cast<std::int32_t>(at);
                bool kept = true;
                if (t.Beat == 0 && (kinds & eventBit(Kind::Bar)))
                    kept = offer(source, g, Kind::Bar, sample, t, g.clipSet, 0, after);
                if (kept && (kinds & eventBit(Kind::Beat))) kept = offer(source, g, Kind::Beat, sample, t, g.clipSet, 0, after);
                if (!kept) break;  // the batch is full of earlier events
            }
            t.Beat += 1;
            if (guard + 1 == 1 << 16) batchFull_ = true;  // more than one round can take: go on next round
        }
    }
    if (kinds & eventBit(Kind::Marker)) {
        const auto& markers = s.MarkerSamples();
        const std::int32_t last = endKnown ? std::min(upTo, end) : b;
        auto it = std::lower_bound(markers.begin(), markers.end(), a,
                                   [](const MusicSection::MarkerSample& m, std::int32_t v) { return m.sample < v; });
        for (; it != markers.end() && it->sample <= last; ++it) {
            if (it->sample == end && !endKnown) break;
            if (!offer(source, g, Kind::Marker, it->sample, it->timing, it->marker,
                       static_cast<std::int32_t>(it - markers.begin()), after))
                break;
        }
    }
    if (endKnown && leftHere && end <= upTo && (kinds & eventBit(Kind::SectionLeft)))
        offer(source, g, Kind::SectionLeft, end, positionAt(s, end), g.leftTo, 0, after);
}

void EventTimeline::deliver(std::int64_t now, const Source& source) {
    if (!listenerCount_ || !current_.active) return;
    for (int i = 0; i < kMaxListeners; ++i) {
        Listener& l = listeners_[static_cast<std::size_t>(i)];
        if (!l.active) continue;
        // Everything that sounds up to this output frame, the frame itself included.
        const std::int64_t horizon = now + std::llround(l.lookahead * source.outputRate);
        // Each round gathers the first events after the cursor; a callback that changes the
        // plan, or a full batch, makes another round.
        for (int round = 0; round < 256 && l.active; ++round) {
            batchSize_ = 0;
            batchFull_ = false;
            Key scanned = l.cursor;
            bool open = true;  // every earlier segment was known to its end
            for (const Segment* g : {&previous_, &current_, &next_}) {
                if (!g->active || g->section < 0) continue;
                const std::int32_t upTo = sampleAt(*g, horizon, source.sampleRate, source.outputRate);
                std::int32_t scannedTo = upTo;
                collectSegment(source, *g, l.kinds, l.cursor, upTo, scannedTo);
                if (open) {
                    const Key reached{g->serial, scannedTo, INT_MAX, INT32_MAX};
                    if (scanned < reached) scanned = reached;
                    const MusicSection& s = source.sections[g->section];
                    const std::int32_t end = g->endPlanned ? g->end : s.PassEndSample();
                    open = g->endPlanned && upTo >= end;
                }
            }
            for (int k = 0; k < kMaxOneOffs; ++k) {
                const OneOff& o = oneOffs_[static_cast<std::size_t>(k)];
                if ((o.pending & (1u << i)) && o.event.outputFrame <= horizon && (l.kinds & eventBit(o.event.kind)))
                    insert(o.event, o.key, k);
            }
            const unsigned version = version_;
            bool replanned = false;
            running_ = i;
            for (int k = 0; k < batchSize_; ++k) {
                const MusicEvent e = batch_[static_cast<std::size_t>(k)];
                if (const int o = batchOneOff_[static_cast<std::size_t>(k)]; o >= 0)
                    oneOffs_[static_cast<std::size_t>(o)].pending &= ~(1u << i);
                else
                    l.cursor = batchKeys_[static_cast<std::size_t>(k)];
                l.fn(e);
                if (!l.active) break;
                if (version_ != version) {
                    replanned = true;
                    break;
                }
            }
            running_ = -1;
            if (!l.active || replanned || batchFull_) continue;
            if (l.cursor < scanned) l.cursor = scanned;
            break;
        }
    }
}

}  // namespace app
