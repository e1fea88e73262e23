#pragma once
// The app's music: the title theme and the sectioned demo piece for the music engine.
#include <array>
#include <string>
#include <vector>

#include "tools/music-synth/dsp.h"
#include "tools/music-synth/score.h"

namespace synth {

struct Timing {
    int bar = 0, beat = 0, unit = 0;
};

struct SectionFades {
    bool useFadeOut = false;
    double fadeOutTime = 0, fadeOutOffset = 0;
    bool useFadeIn = false;
    double fadeInTime = 0, fadeInOffset = 0;
};

inline constexpr int kStems = 4;
inline const std::array<const char*, kStems> kStemNames = {"drums", "bass", "harmony", "lead"};

// One section of the demo piece: what the piece file says of it, and its rendered stems.
struct Section {
    std::string name;
    std::string file;  // stem files are <file>_<stem>.wav
    std::vector<MeterSpec> meters;
    Timing leadIn, exitPoint, loopStart, loopEnd;
    std::string transitionType = "Loop";  // "Loop", "Transition", "End"
    int destination = 0;
    std::string syncType = "Bar";
    int syncFactor = 1;
    std::vector<std::vector<Timing>> markers;
    SectionFades fades;

    std::array<Stereo, kStems> stems;
    double seamErrorDb = -999;  // loop sections: how far the loop start is from the natural continuation
};

// 16 bars at 112 beats per minute that loop seamlessly (about 34 s), stereo, 44100 Hz.
// seamErrorDb (when given) is measured against one more pass: how far the loop's start is
// from what would naturally follow its end, relative to the peak.
Stereo composeTitle(double* seamErrorDb);
// Intro (one-bar lead-in), Groove and Dreamy (loops; Dreamy changes meter), Ending.
std::vector<Section> composeDemo(bool measureSeams);

}  // namespace synth
