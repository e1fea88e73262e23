/*
 * Works out musical events (section starts, bars, beats, markers, exits) from a plan of clip
 * segments and hands them to listeners, each up to its own lookahead. The plan's events are not
 * stored: deliver has collect compute those after a listener's cursor, in key order of serial,
 * sample, kind and index, into one small shared batch. setPlan compares the old plan with the new
 * and sets back every cursor that has passed the first difference, noting the range to call off.
 * One-off events sit in slots instead, with one bit per listener for pending, given and cancel.
 * start has to come before setPlan and deliver, which do nothing while stopped.
 */
#include "app/music/music_events.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "app/music/music_section.h"

namespace app {

using Kind = MusicEvent::Kind;

namespace {

// Rounds toward minus infinity where plain division rounds toward zero: -7 / 2 gives -3, and the
// remainder with differing signs takes off 1 more, giving -4. Frames before an anchor need this to
// land on the sample below.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Where no meter is found for the sample, the position falls back to the start of the first
// meter's bar, or to bar 0 in a section without meters.
Timing positionAt(const MusicSection& s, std::int32_t sample) {
    if (const MusicMeterBySample* m = s.MeterAtSample(sample)) return m->GetTimingFromSample(sample);
    return Timing(s.Meters.empty() ? 0 : s.Meters[0].StartBar, 0, 0);
}

// While neither end is planned, end, leftAtEnd and leftTo are not compared, only the final flag.
// Once planned, a changed leftTo counts as a different end even at the same sample, since the
// SectionLeft event carries it.
bool sameEnd(const EventTimeline::Segment& a, const EventTimeline::Segment& b) {
    if (a.endPlanned != b.endPlanned || a.final != b.final) return false;
    if (!a.endPlanned) return true;
    return a.end == b.end && a.leftAtEnd == b.leftAtEnd && a.leftTo == b.leftTo;
}

}  // namespace

// The last sample of a segment's clip that sounds by the output frame `frame`.
std::int32_t EventTimeline::sampleAt(const Segment& g, std::int64_t frame) const {
    const std::int64_t d = frame - g.anchorFrame;
    // Beyond 2^40 frames the result saturates before the multiplication: d * rate could otherwise
    // overflow 64 bits, as withdraw passes a horizon of INT64_MAX / 4.
    if (d > (std::int64_t{1} << 40)) return INT32_MAX;
    if (d < -(std::int64_t{1} << 40)) return INT32_MIN;
    const int rate = source_.sampleRate, out = source_.outputRate;
    return saturate32(g.anchorSample + (rate == out ? d : floorDiv(d * rate, out)));
}

// The output frame at which a sample of a segment's clip sounds.
std::int64_t EventTimeline::frameOf(const Segment& g, std::int32_t sample) const {
    const std::int64_t d = std::int64_t{sample} - g.anchorSample;
    const int rate = source_.sampleRate, out = source_.outputRate;
    // Rounds up, as the counterpart of the rounding down in sampleAt, so that sampleAt(frameOf(x))
    // never falls short of x. With 44100 Hz clips on a 48000 Hz output, sample 1 after the anchor
    // gives frame 2 (1.09 rounded up), and frame 2 gives back sample 1 (1.84 rounded down).
    return g.anchorFrame + (rate == out ? d : -floorDiv(-d * out, rate));
}

// Without a planned end the segment is taken to run to the end of its section's pass.
std::int32_t EventTimeline::endOf(const Segment& g) const {
    return g.endPlanned ? g.end : source_.sections[g.section].PassEndSample();
}

// Returns the slot number, which is also the listener's bit in the one-off masks, or -1 when no
// slot is free.
int EventTimeline::addListener(unsigned kinds, double lookaheadSeconds, MusicEventListener listener, std::int64_t now) {
    for (int i = 0; i < kMaxListeners; ++i) {
        Listener& l = listeners_[static_cast<std::size_t>(i)];
        // The slot whose callback is running is passed over even if it was just removed: filling
        // it would replace the function while it executes.
        if (l.active || i == running_) continue;
        l = Listener{};
        l.active = true;
        l.kinds = kinds & kAllMusicEvents;
        // NaN and infinity become 0, the rest is held to between 0 and 3600 seconds.
        l.lookahead = std::isfinite(lookaheadSeconds) ? std::clamp(lookaheadSeconds, 0.0, 3600.0) : 0.0;
        l.fn = std::move(listener);
        // What sounds from now on; nothing already played.
        for (int k = 0; k < segmentCount_; ++k) {
            const Segment& g = segments_[static_cast<std::size_t>(k)];
            if (frameOf(g, g.from) > now - 1) break;
            // INT_MAX and INT32_MAX sort behind any event at that sample, so all up to frame now -
            // 1 counts as past while an event at frame now is still delivered. The last segment
            // that has begun sets the final cursor.
            l.cursor = Key{g.serial, sampleAt(g, now - 1), INT_MAX, INT32_MAX};
        }
        // Bits left here would belong to the slot's former user. One-offs added earlier are
        // therefore not delivered to the new listener.
        for (OneOff& o : oneOffs_) {
            o.pending &= ~(1u << i);
            o.given &= ~(1u << i);
            o.cancel &= ~(1u << i);
        }
        ++listenerCount_;
        return i;
    }
    return -1;
}

void EventTimeline::removeListener(int id) {
    if (id < 0 || id >= kMaxListeners || !listeners_[static_cast<std::size_t>(id)].active) return;
    listeners_[static_cast<std::size_t>(id)].active = false;  // its function may be running: it stays until reused
    // The bits must go, because addOneOff reuses a slot only when all three masks are empty.
    for (OneOff& o : oneOffs_) {
        o.pending &= ~(1u << id);
        o.given &= ~(1u << id);
        o.cancel &= ~(1u << id);
    }
    --listenerCount_;
}

void EventTimeline::start(const Source& source) {
    source_ = source;
    playing_ = true;
    segmentCount_ = 0;
    withdrawn_ = 0;
    for (Listener& l : listeners_) {
        l.cursor = Key{};
        l.cancelling = false;
    }
    for (OneOff& o : oneOffs_) o = OneOff{};
    // Tells a deliver loop that is in the middle of a batch, with a callback that led here, that
    // the rest of its batch is stale.
    ++version_;
}

// Drops segments, one-offs and pending cancellations together, so listeners get no Cancelled
// events for what they were given ahead.
void EventTimeline::stop() {
    playing_ = false;
    segmentCount_ = 0;
    withdrawn_ = 0;
    for (Listener& l : listeners_) l.cancelling = false;
    for (OneOff& o : oneOffs_) o = OneOff{};
    ++version_;
}

// Takes the plan from its first serial onward, in ascending serial order. Held segments with lower
// serials count as played and are kept in front of it; those from that serial on are replaced.
void EventTimeline::setPlan(const Segment* segments, int count) {
    if (!playing_) return;
    count = std::min(count, kMaxSegments);
    const std::uint32_t first = count > 0 ? segments[0].serial : UINT32_MAX;
    // The first event the new plan may differ in: a segment called off, or whose end moved.
    Key from{UINT32_MAX, INT32_MAX, INT_MAX, INT32_MAX};
    int kept = 0;
    for (int k = 0, n = 0; k < segmentCount_; ++k) {
        const Segment& g = segments_[static_cast<std::size_t>(k)];
        if (g.serial < first) {
            ++kept;
            continue;
        }
        while (n < count && segments[n].serial < g.serial) ++n;
        // A segment that is missing or anchored at another frame differs as a whole, so the key
        // lies before its first possible event. The search can stop here, as later segments have
        // greater keys.
        if (n == count || segments[n].serial != g.serial || segments[n].anchorFrame != g.anchorFrame) {
            from = std::min(from, Key{g.serial, INT32_MIN, -1, 0});
            break;
        }
        if (!sameEnd(g, segments[n])) {
            // With only the end moved, events before the earlier of the two ends hold in both
            // plans. If the end goes from 96000 to 48000, the difference starts at 48000; kind -1
            // puts the key ahead of all events on that sample.
            from = std::min(from, Key{g.serial, std::min(endOf(g), endOf(segments[n])), -1, 0});
            break;
        }
    }
    bool anyGiven = false;
    for (const Listener& l : listeners_) anyGiven = anyGiven || (l.active && !(l.cursor < from));
    if (anyGiven) {
        // The plan they were given stays at hand until their Cancelled events are out; a
        // later change before then differs from it only where this one already did.
        if (!withdrawn_) {
            std::copy(segments_.begin(), segments_.begin() + segmentCount_, withdrawnSegments_.begin());
            withdrawn_ = segmentCount_;
        }
        // The range to call off runs from the first difference to where the cursor stood. A cursor
        // at sample 90000 with a difference at 48000 goes back to 48000, so the new plan's events
        // from there on are collected. If a range is already noted, only its start may move
        // earlier; its end keeps the first cursor, which belongs to the withdrawn plan.
        for (Listener& l : listeners_) {
            if (!l.active || l.cursor < from) continue;
            if (l.cancelling) {
                l.cancelFrom = std::min(l.cancelFrom, from);
            } else {
                l.cancelling = true;
                l.cancelFrom = from;
                l.cancelTo = l.cursor;
            }
            l.cursor = from;
        }
        ++version_;
    }
    // The played segments that are kept (the latest of them when there is no room), then the plan.
    const int keep = std::min(kept, kMaxSegments - count);
    if (keep < kept) std::copy(segments_.begin() + (kept - keep), segments_.begin() + kept, segments_.begin());
    std::copy(segments, segments + count, segments_.begin() + keep);
    segmentCount_ = keep + count;
    // dropPlayed leaves segments from this serial on alone, since the next setPlan has to compare
    // against them.
    planFirst_ = first;
}

void EventTimeline::shift(double seconds) {
    const std::int64_t frames = std::llround(seconds * source_.outputRate);
    for (int k = 0; k < segmentCount_; ++k) {
        segments_[static_cast<std::size_t>(k)].anchorTime += seconds;
        segments_[static_cast<std::size_t>(k)].anchorFrame += frames;
    }
    for (int k = 0; k < withdrawn_; ++k) {
        withdrawnSegments_[static_cast<std::size_t>(k)].anchorTime += seconds;
        withdrawnSegments_[static_cast<std::size_t>(k)].anchorFrame += frames;
    }
    for (OneOff& o : oneOffs_) {
        o.event.dspTime += seconds;
        o.event.outputFrame += frames;
    }
}

// Marks the event as pending for the listeners active now and returns its slot, or -1 when there
// is no listener or no free slot. The serial places it among the plan's events within a batch.
int EventTimeline::addOneOff(const MusicEvent& e, std::uint32_t serial) {
    std::uint32_t mask = 0;
    for (int i = 0; i < kMaxListeners; ++i)
        if (listeners_[static_cast<std::size_t>(i)].active) mask |= 1u << i;
    if (!mask) return -1;
    for (int k = 0; k < kMaxOneOffs; ++k) {
        OneOff& o = oneOffs_[static_cast<std::size_t>(k)];
        if (o.pending || o.given || o.cancel) continue;
        o.event = e;
        o.key = Key{serial, e.sample, static_cast<int>(e.kind), e.index};
        o.pending = mask;
        return k;
    }
    return -1;
}

// Listeners that already got the event move to the cancel mask, from which deliver sends them a
// Cancelled copy; for those still pending the bit is simply dropped.
void EventTimeline::withdrawOneOff(int id) {
    if (id < 0 || id >= kMaxOneOffs) return;
    OneOff& o = oneOffs_[static_cast<std::size_t>(id)];
    o.cancel |= o.given;
    o.given = 0;
    o.pending = 0;
}

// Keeps the batch sorted by key and holding the earliest events found. False means the batch is
// full of events no later than this one, so a caller scanning forward can stop.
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

bool EventTimeline::offer(const Segment& g, Kind kind, std::int32_t sample, const Timing& position, std::int32_t index,
                          std::int32_t keyIndex, const Key& after) {
    const Key key{g.serial, sample, static_cast<int>(kind), keyIndex};
    // An event at or before the cursor is skipped but reported as kept, so that the scan goes on
    // to later ones.
    if (!(after < key)) return true;
    MusicEvent e;
    e.kind = kind;
    e.outputFrame = frameOf(g, sample);
    e.dspTime = static_cast<double>(e.outputFrame) / source_.outputRate;
    e.sample = sample;
    e.position = position;
    e.section = g.section;
    e.index = index;
    return insert(e, key, -1);
}

void EventTimeline::collectSegment(const Segment& g, unsigned kinds, const Key& after, std::int32_t upTo,
                                   std::int32_t& scannedTo) {
    const MusicSection& s = source_.sections[g.section];
    const std::int32_t end = endOf(g);
    const bool known = endKnown(g);
    const bool leftHere = g.endPlanned ? g.leftAtEnd : g.final;
    // The end sample counts as scanned only when the end is known; otherwise an event on it could
    // still come, and the cursor must not pass it.
    scannedTo = std::min(upTo, known ? end : end - 1);
    if (after.serial > g.serial) return;

    if ((kinds & eventBit(g.startKind)) && g.from <= upTo)
        offer(g, g.startKind, g.from, positionAt(s, g.from), g.startIndex, 0, after);

    std::int32_t a = g.from;
    // Resumes on the cursor's own sample, not one after it, since other kinds may remain there;
    // offer filters out what was given.
    if (after.serial == g.serial) a = std::max(a, after.sample);
    // A bar or beat exactly on the end is left out here, as the end sample is no longer part of
    // this pass.
    const std::int32_t b = saturate32(std::min<std::int64_t>(upTo, std::int64_t{end} - 1));
    if (a <= b && (kinds & (eventBit(Kind::Bar) | eventBit(Kind::Beat))) && !s.Meters.empty()) {
        const MusicMeterBySample* m = s.MeterAtSample(a);
        Timing t = m ? m->GetTimingFromSample(a) : Timing(s.Meters[0].StartBar, 0, 0);
        // Backs up to the start of the beat; if that lies before a, the check below skips it.
        t.Unit = 0;
        for (int guard = 0; guard < 1 << 16; ++guard) {
            const MusicMeterBySample& mt = s.MeterAt(t);
            // Rounds up so that a short last beat counts: 14 units per bar with 4 per beat gives
            // (14 + 3) / 4 = 4 beats. The inner max keeps a zero UnitPerBeat from dividing by
            // zero.
            const int beats = std::max(1, (mt.UnitPerBar + mt.UnitPerBeat - 1) / std::max(1, mt.UnitPerBeat));
            if (t.Beat >= beats) {
                t = Timing(t.Bar + 1, 0, 0);
                // Goes round again rather than on, because the new bar may fall under another
                // meter with another number of beats.
                continue;
            }
            const std::int64_t at = mt.GetSampleFromTiming64(t);
            if (at > b) break;
            if (at >= a) {
                const auto sample = static_cast<std::int32_t>(at);
                bool kept = true;
                if (t.Beat == 0 && (kinds & eventBit(Kind::Bar)))
                    kept = offer(g, Kind::Bar, sample, t, g.clipSet, 0, after);
                if (kept && (kinds & eventBit(Kind::Beat))) kept = offer(g, Kind::Beat, sample, t, g.clipSet, 0, after);
                if (!kept) break;  // the batch is full of earlier events
            }
            t.Beat += 1;
            if (guard + 1 == 1 << 16) batchFull_ = true;  // more than one round can take: go on next round
        }
    }
    if (kinds & eventBit(Kind::Marker)) {
        const auto& markers = s.MarkerSamples();
        // Unlike bars and beats, a marker right on the end counts, provided the end is known.
        const std::int32_t last = known ? std::min(upTo, end) : b;
        auto it = std::lower_bound(markers.begin(), markers.end(), a,
                                   [](const MusicSection::MarkerSample& m, std::int32_t v) { return m.sample < v; });
        for (; it != markers.end() && it->sample <= last; ++it) {
            if (it->sample == end && !known) break;
            // The key takes the marker's place in the sorted list, so two markers on one sample
            // stay distinct, while the event itself carries the marker's own index.
            if (!offer(g, Kind::Marker, it->sample, it->timing, it->marker,
                       static_cast<std::int32_t>(it - markers.begin()), after))
                break;
        }
    }
    if (known && leftHere && end <= upTo && (kinds & eventBit(Kind::SectionLeft)))
        offer(g, Kind::SectionLeft, end, positionAt(s, end), g.leftTo, 0, after);
}

// Fills the batch with the first events after the given key, bounded by the horizon and by a last
// serial and sample. scanned_ ends as the key up to which nothing more can turn up.
void EventTimeline::collect(const Segment* segments, int count, unsigned kinds, const Key& after, std::int64_t horizon,
                            std::uint32_t lastSerial, std::int32_t lastSample) {
    batchSize_ = 0;
    batchFull_ = false;
    scanned_ = after;
    bool open = true;  // every earlier segment was known to its end
    for (int k = 0; k < count; ++k) {
        const Segment& g = segments[k];
        if (g.section < 0 || g.serial > lastSerial) continue;
        std::int32_t upTo = sampleAt(g, horizon);
        if (g.serial == lastSerial) upTo = std::min(upTo, lastSample);
        std::int32_t scannedTo = upTo;
        collectSegment(g, kinds, after, upTo, scannedTo);
        if (!open) continue;
        const Key reached{g.serial, scannedTo, INT_MAX, INT32_MAX};
        if (scanned_ < reached) scanned_ = reached;
        // scanned_ may move into the next segment only when this one's end is planned and reached;
        // otherwise the cursor would jump over events still to come at the end.
        open = g.endPlanned && upTo >= endOf(g);
    }
}

// Recomputes from the withdrawn plan what the listener was given after from and up to to, and
// sends each event again as Cancelled with its former kind in cancelled. Stingers are left out
// because one-offs are called off through their own masks.
void EventTimeline::withdraw(int i, const Segment* segments, int count, const Key& from, const Key& to) {
    Listener& l = listeners_[static_cast<std::size_t>(i)];
    const unsigned kinds = l.kinds & ~(eventBit(Kind::Cancelled) | eventBit(Kind::Stinger));
    Key after = from;
    for (int round = 0; round < 1 << 12 && l.active; ++round) {
        collect(segments, count, kinds, after, INT64_MAX / 4, to.serial, to.sample);
        bool more = false;
        for (int k = 0; k < batchSize_ && l.active; ++k) {
            const Key& key = batchKeys_[static_cast<std::size_t>(k)];
            if (to < key) break;
            MusicEvent e = batch_[static_cast<std::size_t>(k)];
            e.cancelled = e.kind;
            e.kind = Kind::Cancelled;
            after = key;
            more = true;
            l.fn(e);
        }
        if (!more || !batchFull_) break;
    }
}

void EventTimeline::deliver(std::int64_t now) {
    if (!listenerCount_ || !playing_) return;
    for (int i = 0; i < kMaxListeners; ++i) {
        Listener& l = listeners_[static_cast<std::size_t>(i)];
        if (!l.active) continue;
        // Reserves the slot against addListener while its callbacks run.
        running_ = i;
        // First what was given and is called off.
        if (l.cancelling) {
            l.cancelling = false;
            if (l.kinds & eventBit(Kind::Cancelled))
                withdraw(i, withdrawnSegments_.data(), withdrawn_, l.cancelFrom, l.cancelTo);
        }
        for (int k = 0; k < kMaxOneOffs && l.active; ++k) {
            OneOff& o = oneOffs_[static_cast<std::size_t>(k)];
            if (!(o.cancel & (1u << i))) continue;
            o.cancel &= ~(1u << i);
            if (!(l.kinds & eventBit(Kind::Cancelled))) continue;
            MusicEvent e = o.event;
            e.cancelled = e.kind;
            e.kind = Kind::Cancelled;
            l.fn(e);
        }
        // Everything that sounds up to this output frame, the frame itself included.
        const std::int64_t horizon = now + std::llround(l.lookahead * source_.outputRate);
        // Each round gathers the first events after the cursor; a callback that changes the
        // plan, or a full batch, makes another round.
        for (int round = 0; round < 256 && l.active; ++round) {
            collect(segments_.data(), segmentCount_, l.kinds, l.cursor, horizon, UINT32_MAX, INT32_MAX);
            // Copied before any callback runs, since this member is shared by all collecting.
            const Key scanned = scanned_;
            for (int k = 0; k < kMaxOneOffs; ++k) {
                // The cursor plays no part for one-offs: the pending bit alone decides, so one
                // whose key lies behind the cursor is still delivered.
                const OneOff& o = oneOffs_[static_cast<std::size_t>(k)];
                if ((o.pending & (1u << i)) && o.event.outputFrame <= horizon && (l.kinds & eventBit(o.event.kind)))
                    insert(o.event, o.key, k);
            }
            const unsigned version = version_;
            bool replanned = false;
            for (int k = 0; k < batchSize_; ++k) {
                const MusicEvent e = batch_[static_cast<std::size_t>(k)];
                if (const int o = batchOneOff_[static_cast<std::size_t>(k)]; o >= 0) {
                    OneOff& one = oneOffs_[static_cast<std::size_t>(o)];
                    one.pending &= ~(1u << i);
                    one.given |= 1u << i;
                } else {
                    // Moved before the call, so that a setPlan made inside the callback sees this
                    // event as already given.
                    l.cursor = batchKeys_[static_cast<std::size_t>(k)];
                }
                l.fn(e);
                if (!l.active) break;
                if (version_ != version) {
                    replanned = true;
                    break;
                }
            }
            if (!l.active || replanned || batchFull_) continue;
            // With the batch exhausted, the cursor also skips the stretch that held no events,
            // which spares the next call from scanning it again.
            if (l.cursor < scanned) l.cursor = scanned;
            break;
        }
        running_ = -1;
    }
    withdrawn_ = 0;
    dropPlayed();
}

// Played segments stay while a listener has events of them to come.
void EventTimeline::dropPlayed() {
    int drop = 0;
    // Drops from the front only, stopping at the first segment that a cursor has not yet left or
    // that belongs to the plan; the last one held is kept in any case.
    while (drop < segmentCount_ - 1) {
        const Segment& g = segments_[static_cast<std::size_t>(drop)];
        bool wanted = false;
        for (const Listener& l : listeners_) wanted = wanted || (l.active && l.cursor.serial <= g.serial);
        if (wanted || g.serial >= planFirst_) break;
        ++drop;
    }
    if (!drop) return;
    std::copy(segments_.begin() + drop, segments_.begin() + segmentCount_, segments_.begin());
    segmentCount_ -= drop;
}

}  // namespace app
