#pragma once
#include <cstdint>

namespace app {

// A volume ramp over a range of samples of one clip, rising from 0 to 1 or falling from 1
// to 0 (the sectioned player's Fade).
class SampleFade {
public:
    explicit SampleFade(bool isFadeOut = false) : isFadeOut_(isFadeOut) {}
    std::int32_t FadeStartSample() const { return fadeStartSample_; }
    std::int32_t FadeEndSample() const { return fadeStartSample_ + fadeLengthSample_; }
    float GetVolume(std::int32_t currentSample) const;
    void SetFade(std::int32_t start, std::int32_t length) {
        fadeStartSample_ = start;
        fadeLengthSample_ = length;
    }
    void SetFadeIn(std::int32_t start, std::int32_t length) {
        isFadeOut_ = false;
        SetFade(start, length);
    }
    void SetFadeOut(std::int32_t start, std::int32_t length) {
        isFadeOut_ = true;
        SetFade(start, length);
    }
    void OnEntryPoint(std::int32_t newStart) { fadeStartSample_ = newStart; }

private:
    bool isFadeOut_;
    std::int32_t fadeStartSample_ = 0;
    std::int32_t fadeLengthSample_ = 0;
};

}  // namespace app
