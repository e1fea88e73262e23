#pragma once
// The enumerations that the piece files name, with their names. Music and MusicSection take
// them in as their own (Music::SyncType, MusicSection::EntryType, ...).
#include "app/music/enum_names.h"
#include "engine/audio/clip_loading.h"

namespace app {

enum class SyncType { Immediate = 0, Unit = 1, Beat = 2, Bar = 3, Marker = 4, ExitPoint = 5 };
enum class TimeUnitType { Sec = 0, MSec = 1, Bar = 2, Beat = 3, Unit = 4 };
// How a fade moves from one volume to the other: straight, or keeping the summed power
// of what fades out and what fades in (a sine and cosine quarter).
enum class FadeCurve { Linear = 0, EqualPower = 1 };
// What follows when a section plays to its end.
enum class AutoTransitionType { Loop = 0, Transition = 1, End = 2 };
// Where an entered section starts: at its start (its lead-in, then its entry point), at
// the musical position the music has reached (bar, beat and unit carried over, wrapped
// into its loop), or where it was last left.
enum class EntryType { Start = 0, SamePosition = 1, LastPosition = 2 };
// How a section with variations picks the clip set of each pass.
enum class PickOrder { InOrder = 0, Shuffle = 1, Random = 2 };

template <>
struct EnumNames<SyncType> {
    static constexpr auto names = namesInOrder<SyncType>({{SyncType::Immediate, "Immediate"},
                                                          {SyncType::Unit, "Unit"},
                                                          {SyncType::Beat, "Beat"},
                                                          {SyncType::Bar, "Bar"},
                                                          {SyncType::Marker, "Marker"},
                                                          {SyncType::ExitPoint, "ExitPoint"}});
};

template <>
struct EnumNames<TimeUnitType> {
    static constexpr auto names = namesInOrder<TimeUnitType>({{TimeUnitType::Sec, "Sec"},
                                                              {TimeUnitType::MSec, "MSec"},
                                                              {TimeUnitType::Bar, "Bar"},
                                                              {TimeUnitType::Beat, "Beat"},
                                                              {TimeUnitType::Unit, "Unit"}});
};

template <>
struct EnumNames<FadeCurve> {
    static constexpr auto names =
        namesInOrder<FadeCurve>({{FadeCurve::Linear, "Linear"}, {FadeCurve::EqualPower, "EqualPower"}});
};

template <>
struct EnumNames<AutoTransitionType> {
    static constexpr auto names = namesInOrder<AutoTransitionType>({{AutoTransitionType::Loop, "Loop"},
                                                                    {AutoTransitionType::Transition, "Transition"},
                                                                    {AutoTransitionType::End, "End"}});
};

template <>
struct EnumNames<EntryType> {
    static constexpr auto names = namesInOrder<EntryType>({{EntryType::Start, "Start"},
                                                           {EntryType::SamePosition, "SamePosition"},
                                                           {EntryType::LastPosition, "LastPosition"}});
};

template <>
struct EnumNames<PickOrder> {
    static constexpr auto names = namesInOrder<PickOrder>(
        {{PickOrder::InOrder, "InOrder"}, {PickOrder::Shuffle, "Shuffle"}, {PickOrder::Random, "Random"}});
};

template <>
struct EnumNames<engine::audio::ClipLoading> {
    using L = engine::audio::ClipLoading;
    static constexpr auto names = namesInOrder<L>({{L::Auto, "Auto"}, {L::Held, "Held"}, {L::Streamed, "Streamed"}});
};

}  // namespace app
