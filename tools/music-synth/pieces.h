#pragma once
// The app's music: the title theme and the sectioned demo piece for the music engine.
#include <array>
#include <string>
#include <vector>

#include "app/music/piece_records.h"
#include "tools/music-synth/dsp.h"
#include "tools/music-synth/score.h"

namespace synth {

struct Timing {
    int bar = 0, beat = 0, unit = 0;
};

inline constexpr int kStems = 4;
inline const std::array<const char*, kStems> kStemNames = {"drums", "bass", "harmony", "lead"};

// Another clip set of a section: the stems it plays of its own, the section's for the rest.
struct Variation {
    std::string suffix;  // its own stems are <file>_<stem>_<suffix>.wav
    std::array<bool, kStems> own{};
    std::array<Stereo, kStems> stems;
    float weight = 1;
};

// One section of the demo piece: what the piece file says of it, and its rendered stems.
struct Section {
    std::string name;
    std::string file;  // stem files are <file>_<stem>.wav
    std::vector<MeterSpec> meters;
    Timing leadIn, exitPoint, loopStart, loopEnd;
    app::AutoTransitionType transitionType = app::AutoTransitionType::Loop;
    int destination = 0;
    app::SyncType syncType = app::SyncType::Bar;
    int syncFactor = 1;
    std::vector<std::vector<Timing>> markers;
    app::SectionFadesRecord fades;
    std::vector<Variation> variations;
    app::PickOrder variationOrder = app::PickOrder::InOrder;

    std::array<Stereo, kStems> stems;
    double seamErrorDb = -999;  // loop sections: how far the loop start is from the natural continuation
    bool loops() const { return transitionType == app::AutoTransitionType::Loop; }
};

// A short clip played over the demo piece.
struct Stinger {
    std::string name;
    std::string file;
    Stereo clip;
    app::SyncType syncType = app::SyncType::Beat;
    double leadIn = 0;  // seconds before the sync point
    float volume = 1;
};

// A transition segment of the demo piece: a stem per track, a length in bars of the left section.
struct Bridge {
    std::string name;
    std::string file;  // stems are <file>_<stem>.wav
    std::array<Stereo, kStems> stems;
    double bars = 1;
};

// 16 bars at 112 beats per minute that loop seamlessly (about 34 s), stereo, 44100 Hz.
// seamErrorDb (when given) is measured against one more pass: how far the loop's start is
// from what would naturally follow its end, relative to the peak.
Stereo composeTitle(double* seamErrorDb);
// Intro (one-bar lead-in), Groove (a loop with two variations) and Dreamy (a loop that
// changes meter), Ending.
std::vector<Section> composeDemo(bool measureSeams);
// "Hit" on a beat, "Fanfare" with a one-beat pickup before a bar line.
std::vector<Stinger> composeStingers();
// "GrooveToDreamy": one bar at the Groove's tempo that leads into the Dreamy section.
std::vector<Bridge> composeBridges();
// The piece file of the demo: its sections, modes, rules, stingers and bridges.
app::PieceRecord demoPiece(const std::vector<Section>& sections, const std::vector<Stinger>& stingers,
                           const std::vector<Bridge>& bridges);

}  // namespace synth
