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
    enum class Kind : std::uint8_t { SectionLeft, SectionEntered, LoopPass, Bar, Beat, Marker, Stinger };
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
};

constexpr unsigned eventBit(MusicEvent::Kind kind) { return 1u << static_cast<unsigned>(kind); }
inline constexpr unsigned kAllMusicEvents = 0x7fu;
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
                                                   {K::Stinger, "Stinger"}});
};

// The planned time line of a playing sectioned player as the events see it: the section
// that plays, the part planned after it (a loop pass or a section change) and the one just
// left, each anchored on the audio clock where its clip is at a known sample. Events are
// made from it on demand, for each listener over the span its lookahead has newly reached,
// so nothing is stored or allocated per event.
class EventTimeline {
public:
    static constexpr int kMaxListeners = 32;
    static constexpr int kMaxOneOffs = 32;

    struct Segment {
        bool active = false;
        std::uint32_t serial = 0;     // segments in play order; events are keyed by it and a sample
        std::int32_t section = -1;
        double anchorTime = 0;        // the clip is at anchorSample at this clock time
        std::int64_t anchorFrame = 0;  // and at this output frame
        std::int32_t rate = 44100;     // of its clip
        std::int32_t anchorSample = 0;
        std::int32_t from = 0;        // where its music begins (entry point, loop start, carried position)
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
        double timeOf(std::int32_t sample) const {
            return anchorTime + static_cast<double>(std::int64_t{sample} - anchorSample) / rate;
        }
    };

    // What the time line reads of the player: its sections and the rates.
    struct Source {
        const MusicSection* sections = nullptr;
        std::int32_t sampleRate = 44100;
        std::int32_t outputRate = 48000;
    };

    // A listener gets the events of `kinds` lookaheadSeconds before they sound. Answers its
    // id, or -1 when every place is taken.
    int addListener(unsigned kinds, double lookaheadSeconds, MusicEventListener listener, std::int64_t nowFrame,
                    std::int32_t outputRate);
    void removeListener(int id);
    bool hasListeners() const { return listenerCount_ > 0; }

    void start(Segment first);
    void stop();
    // A part planned after the current one, which now ends at currentEnd. Listeners that
    // had been given events from there on get those of the new plan.
    void planNext(Segment next, std::int32_t currentEnd, bool leftAtEnd, std::int32_t leftTo);
    // The plan is called off: the current part runs to its natural end again.
    void clearNext();
    // Whether the current part's natural end is the end of the piece.
    void setFinal(bool final) { current_.final = final; }
    // At the entry point: the planned part becomes the current one.
    void advance();
    // Follows the plan: the part that plays now and the one planned after it (none: its
    // natural end), each known by its serial.
    void follow(const Segment& current, const std::optional<Segment>& next);
    // After a pause: everything to come sounds later by the pause.
    void shift(double seconds, std::int32_t outputRate);
    // A single event (a stinger), given to every listener once, whenever it was planned.
    void addOneOff(const MusicEvent& e);

    // Gives each listener the events its lookahead has newly reached: those up to the output
    // frame nowFrame + its lookahead in whole frames.
    void deliver(std::int64_t nowFrame, const Source& source);

    bool playing() const { return current_.active; }
    const Segment& current() const { return current_; }
    const Segment& next() const { return next_; }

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
    };
    struct OneOff {
        MusicEvent event;
        Key key;
        std::uint32_t pending = 0;  // a bit per listener not yet given it
    };
    static constexpr int kBatch = 128;

    void rewindTo(const Key& key);
    // The segment's events after `after` up to sample upTo into the batch; scannedTo is how
    // far every event of the segment is known.
    void collectSegment(const Source& source, const Segment& g, unsigned kinds, const Key& after, std::int32_t upTo,
                        std::int32_t& scannedTo);
    // False when the batch is full of earlier events.
    bool offer(const Source& source, const Segment& g, MusicEvent::Kind kind, std::int32_t sample, const Timing& position,
               std::int32_t index, std::int32_t keyIndex, const Key& after);
    bool insert(const MusicEvent& e, const Key& key, int oneOff);

    std::array<Listener, kMaxListeners> listeners_{};
    int listenerCount_ = 0;
    std::array<OneOff, kMaxOneOffs> oneOffs_{};
    Segment previous_, current_, next_;
    std::uint32_t serial_ = 0;
    unsigned version_ = 0;
    // The batch being gathered for one listener: events, their keys and their one-off slot.
    std::array<MusicEvent, kBatch> batch_{};
    std::array<Key, kBatch> batchKeys_{};
    std::array<int, kBatch> batchOneOff_{};
    int batchSize_ = 0;
    bool batchFull_ = false;
    int running_ = -1;  // the listener whose function runs
};

}  // namespace app
