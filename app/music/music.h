#pragma once
#include <string>
#include <vector>

#include "app/music/music_enums.h"
#include "app/music/timing.h"
#include "engine/core/object.h"

namespace app {

class MusicBase;

// The static facade over every player: it remembers the player that played last (the
// current one), plays players by name and answers musical queries about the current one,
// with a neutral answer when there is none.
class Music {
public:
    Music() = delete;

    enum class PlayState { Invalid = 0, Ready = 1, Playing = 2, Suspended = 3, Finished = 4 };
    using SyncType = app::SyncType;
    using TimeUnitType = app::TimeUnitType;
    using FadeCurve = app::FadeCurve;

    class TimeUtility {
    public:
        // The tempo ConvertTime assumes when no current player has a meter.
        static inline float DefaultBPM = 120;
        static float ConvertTime(float time, TimeUnitType from, TimeUnitType to = TimeUnitType::Sec);
    };

    // Queries about the current player.
    static MusicBase* Current();
    static std::string CurrentMusicName();
    static bool IsPlaying();
    static bool IsPlayingOrSuspended();
    static PlayState State();
    static OptionalTiming Just();
    static OptionalTiming Near();
    static bool IsJustChanged();
    static bool IsNearChanged();
    static bool IsFormerHalf();
    static double SecFromJust();
    static double UnitFromJust();
    static bool HasValidMeter();
    static const MusicMeter* CurrentMeter();
    static double CurrentTempo();
    static int CurrentUnitPerBar();
    static int CurrentUnitPerBeat();
    static std::string CurrentSequenceName();
    static int CurrentSequenceIndex();
    static int NumRepeat();
    static float MusicalTime();
    static int JustTotalUnits();
    static int NearTotalUnits();

    template <class Pred>
    static bool IsJustChangedWhen(Pred&& pred);
    static bool IsJustChangedBar();
    static bool IsJustChangedBeat();
    static bool IsJustChangedAt(int bar = 0, int beat = 0, int unit = 0);
    static bool IsJustChangedAt(const Timing& t);
    template <class Pred>
    static bool IsNearChangedWhen(Pred&& pred);
    static bool IsNearChangedBar();
    static bool IsNearChangedBeat();
    static bool IsNearChangedAt(int bar, int beat = 0, int unit = 0);
    static bool IsNearChangedAt(const Timing& t);

    static float MusicalCos(float cycle = 16, float offset = 0, float min = 0, float max = 1);

    // Commands.
    static void Play(const std::string& musicName);
    static void PlayFrom(const std::string& musicName, const Timing& seekTiming, int sequenceIndex = 0);
    static void Suspend();
    static void Resume();
    static void Stop();
    static void SetHorizontalSequence(const std::string& name);
    static void SetHorizontalSequenceByIndex(int index);
    static void SetVerticalMix(const std::string& name);
    static void SetVerticalMixByIndex(int index);
    // A stinger of the current player, played over the music at its next sync point.
    static void PlayStinger(const std::string& name);

    // Called by the players themselves.
    static void RegisterMusic(MusicBase* music);
    static void OnPlay(MusicBase* music);
    static void OnFinish(MusicBase* music);

private:
    static MusicBase* find(const std::string& musicName);

    static inline engine::Handle<MusicBase> current_;
    // In order of registration; never pruned: a destroyed player's handle simply reads as gone.
    static inline std::vector<engine::Handle<MusicBase>> musicList_;
};

template <>
struct EnumNames<Music::PlayState> {
    using S = Music::PlayState;
    static constexpr auto names = namesInOrder<S>({{S::Invalid, "Invalid"},
                                                   {S::Ready, "Ready"},
                                                   {S::Playing, "Playing"},
                                                   {S::Suspended, "Suspended"},
                                                   {S::Finished, "Finished"}});
};

}  // namespace app

// The template queries are defined in music_base.h, beside the player they ask.
