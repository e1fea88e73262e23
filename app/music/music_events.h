#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/music/enum_names.h"
#include "app/music/timing.h"

namespace app {

class MusicSection;

// A moment of the music, handed to listeners before it sounds.
struct MusicEvent {
    // In the order in which events of the same instant are delivered.
    enum class Kind : std::uint8_t { SectionLeft, SectionEntered, LoopPass, Bar, Beat, Marker, Stinger, Cancelled };
    Kind kind = Kind::Beat;
    double dspTime = 0;            // when it sounds on the audio clock
    std::int64_t outputFrame = 0;  // the output frame of that instant
    std::int32_t sample = 0;       // the position in the section's clip
    Timing position;               // the musical position in the section
    std::int32_t section = -1;
    // Marker: the marker's number; Stinger: the stinger's index; LoopPass: the number of the
    // pass (1 for the first repeat); SectionEntered: the section left (-1 at the first);
    // SectionLeft: the section entered (-1 when nothing follows); Bar, Beat: the clip set.
    std::int32_t index = 0;
    // Cancelled: the kind of the event given before that the plan no longer has (the other
    // fields are that event's own).
    Kind cancelled = Kind::Beat;
};

constexpr unsigned eventBit(MusicEvent::Kind kind) { return 1u << static_cast<unsigned>(kind); }
inline constexpr unsigned kAllMusicEvents = 0xffu;
using MusicEventListener = std::function<void(const MusicEvent&)>;

template <>
struct EnumNames<MusicEvent::Kind> {
    using K = MusicEvent::Kind;
    static constexpr auto names = namesInOrder<K>({{K::SectionLeft, "SectionLeft"},
                                                   {K::SectionEntered, "SectionEntered"},
                                                   {K::LoopPass, "LoopPass"},
                                                   {K::Bar, "Bar"},
                                                   {K::Beat, "Beat"},
                                                   {K::Marker, "Marker"},
                                                   {K::Stinger, "Stinger"},
                                                   {K::Cancelled, "Cancelled"}});
};

// The planned time line of a playing sectioned player as the events see it: every pass of
// the plan, each anchored on the audio clock where its clip is at a known sample, and the
// passes already played whose events some listener has still to get. Events are made from
// it on demand, for each listener over the span its lookahead has newly reached, so nothing
// is stored or allocated per event.
class EventTimeline {
public:
    static constexpr int kMaxListeners = 32;
    static constexpr int kMaxOneOffs = 32;
    static constexpr int kMaxSegments = 64;

    struct Segment {
        std::uint32_t serial = 0;  // segments in play order; events are keyed by it and a sample
        std::int32_t section = -1;
        double anchorTime = 0;         // the clip is at anchorSample at this clock time
        std::int64_t anchorFrame = 0;  // and at this output frame
        std::int32_t anchorSample = 0;
        std::int32_t from = 0;  // where its music begins (entry point, loop start, carried position)
        MusicEvent::Kind startKind = MusicEvent::Kind::SectionEntered;
        std::int32_t startIndex = -1;  // see MusicEvent::index
        std::int32_t clipSet = 0;
        // Where it ends when that is planned (exclusive), and whether a SectionLeft goes there.
        bool endPlanned = false;
        std::int32_t end = 0;
        bool leftAtEnd = false;
        std::int32_t leftTo = -1;
        // Nothing follows its natural end (an End section): the time line is complete there.
        bool final = false;
    };

    // What the time line reads of the player: its sections and the rates.
    struct Source {
        const MusicSection* sections = nullptr;
        std::int32_t sampleRate = 44100;
        std::int32_t outputRate = 48000;
    };

    // A listener gets the events of `kinds` lookaheadSeconds before they sound. Answers its
    // id, or -1 when every place is taken.
    int addListener(unsigned kinds, double lookaheadSeconds, MusicEventListener listener, std::int64_t nowFrame);
    void removeListener(int id);
    bool hasListeners() const { return listenerCount_ > 0; }

    // Play begins: the plan follows with setPlan.
    void start(const Source& source);
    void stop();
    // The plan as it stands now, its segments in play order. Segments before the first are
    // kept while a listener has events of them to come. Events given that the new plan no
    // longer has (a pass called off, an end moved) are withdrawn at once: each listener that
    // got one and listens to Cancelled gets a Cancelled event for it, and the events of the
    // new plan from there on follow.
    void setPlan(const Segment* segments, int count);
    // After a pause: everything to come sounds later by the pause.
    void shift(double seconds);
    // A single event (a stinger) on the segment `serial`, given to every listener once,
    // whenever it was planned. Answers its id (-1: no listener, or no room).
    int addOneOff(const MusicEvent& e, std::uint32_t serial);
    // Calls a single event off: the listeners that got it get a Cancelled event.
    void withdrawOneOff(int id);

    // Gives each listener the events its lookahead has newly reached: those up to the output
    // frame nowFrame + its lookahead in whole frames, that frame included.
    void deliver(std::int64_t nowFrame);

    bool playing() const { return playing_; }
    int segmentCount() const { return segmentCount_; }
    const Segment& segment(int i) const { return segments_[static_cast<std::size_t>(i)]; }

private:
    struct Key {
        std::uint32_t serial = 0;
        std::int32_t sample = 0;
        int order = 0;
        std::int32_t index = 0;
        bool operator<(const Key& o) const {
            if (serial != o.serial) return serial < o.serial;
            if (sample != o.sample) return sample < o.sample;
            if (order != o.order) return order < o.order;
            return index < o.index;
        }
    };
    struct Listener {
        bool active = false;
        unsigned kinds = 0;
        double lookahead = 0;  // seconds
        MusicEventListener fn;
        Key cursor;  // the last event given, or the point up to which all were
        // Events given from cancelFrom up to cancelTo that the plan no longer has.
        bool cancelling = false;
        Key cancelFrom, cancelTo;
    };
    struct OneOff {
        MusicEvent event;
        Key key;
        std::uint32_t pending = 0;  // a bit per listener not yet given it
        std::uint32_t given = 0;    // a bit per listener given it
        std::uint32_t cancel = 0;   // a bit per listener to tell it was called off
    };
    static constexpr int kBatch = 128;

    std::int32_t sampleAt(const Segment& g, std::int64_t frame) const;
    std::int64_t frameOf(const Segment& g, std::int32_t sample) const;
    std::int32_t endOf(const Segment& g) const;
    bool endKnown(const Segment& g) const { return g.endPlanned || g.final; }
    // The events of `segments` after `after`, in a segment up to its sample upTo (the one of
    // serial lastSerial up to lastSample), into the batch; scannedTo is how far every event
    // of the segment is known.
    void collect(const Segment* segments, int count, unsigned kinds, const Key& after, std::int64_t horizon,
                 std::uint32_t lastSerial, std::int32_t lastSample);
    void collectSegment(const Segment& g, unsigned kinds, const Key& after, std::int32_t upTo, std::int32_t& scannedTo);
    // False when the batch is full of earlier events.
    bool offer(const Segment& g, MusicEvent::Kind kind, std::int32_t sample, const Timing& position, std::int32_t index,
               std::int32_t keyIndex, const Key& after);
    bool insert(const MusicEvent& e, const Key& key, int oneOff);
    // Listener i gets a Cancelled event for each event of `segments` after `from` up to `to`.
    void withdraw(int i, const Segment* segments, int count, const Key& from, const Key& to);
    void dropPlayed();

    std::array<Listener, kMaxListeners> listeners_{};
    int listenerCount_ = 0;
    std::array<OneOff, kMaxOneOffs> oneOffs_{};
    Source source_;
    bool playing_ = false;
    std::array<Segment, kMaxSegments> segments_{};
    int segmentCount_ = 0;
    std::uint32_t planFirst_ = 0;  // the first serial of the plan; those before are played
    // The plan some listener was given events of that a change called off, kept until their
    // Cancelled events are out.
    std::array<Segment, kMaxSegments> withdrawnSegments_{};
    int withdrawn_ = 0;
    unsigned version_ = 0;
    // The batch being gathered for one listener: events, their keys and their one-off slot.
    std::array<MusicEvent, kBatch> batch_{};
    std::array<Key, kBatch> batchKeys_{};
    std::array<int, kBatch> batchOneOff_{};
    int batchSize_ = 0;
    bool batchFull_ = false;
    Key scanned_;       // how far the last gathering knew every event
    int running_ = -1;  // the listener whose function runs
};

}  // namespace app
