#include "tools/music-render/render_session.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>

#include "app/music/music_section_player.h"
#include "app/music/piece_file.h"
#include "engine/audio/audio.h"
#include "engine/audio/wav_writer.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/json/json.h"

namespace musicrender {

namespace {

using app::MusicSectionPlayer;

// Succeeds when from_chars consumes the whole text, so "1.5" passes while "1.5s", "" and "-1"
// fail. The finite test is needed because from_chars itself accepts "inf" and "nan".
bool parseNumber(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    auto r = std::from_chars(text.data(), end, out);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(out) && out >= 0;
}

// Negative whole numbers parse as well, so "-1" counts as an index and not as a name; callers
// check the range themselves. Digits too large for an int fail here and are then looked up as a
// name.
bool parseIndex(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto r = std::from_chars(text.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}

// Gives the shortest text that reads back as the same double, so 2.5 prints as "2.5" without
// trailing zeros. 32 characters are enough for any double in this form.
std::string seconds(double t) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, t);
    return std::string(buf, r.ptr);
}

const char* kindName(MusicSectionPlayer::ScheduleEvent::Kind k) {
    using K = MusicSectionPlayer::ScheduleEvent::Kind;
    switch (k) {
        case K::Start: return "start";
        case K::MoveStart: return "moveStart";
        case K::Stop: return "stop";
        case K::MoveStop: return "moveStop";
        case K::StopNow: return "stopNow";
    }
    return "";
}

const char* setName(app::ScheduleEvent::Set s) {
    switch (s) {
        case app::ScheduleEvent::Set::Music: return "music";
        case app::ScheduleEvent::Set::Transition: return "transition";
        case app::ScheduleEvent::Set::Bridge: return "bridge";
        case app::ScheduleEvent::Set::Stinger: return "stinger";
    }
    return "";
}

// What a frame line shows; a line is written when any of it changed.
struct Shown {
    std::string playState, transitionState, modeTransitionState, just, near;
    int section = 0, nextSection = 0, mode = 0, nextMode = 0, clipSet = 0;
    // A member added to Shown joins the change test by itself, but it must also be filled in
    // shownOf and written in the frame line.
    bool operator==(const Shown&) const = default;
};

// The braces fill Shown by position, five strings and then five ints, so this list must follow the
// order of the members. Two ints swapped here would still compile and would log wrong values.
Shown shownOf(const MusicSectionPlayer& p) {
    return {app::toString(p.State()),      app::toString(p.TransitionState()), app::toString(p.ModeTransitionState()),
            p.Just().ToString(),           p.Near().ToString(),               p.SectionIndex(),
            p.NextSectionIndex(),          p.ModeIndex(),                     p.NextModeIndex(),
            p.CurrentClipSet()};
}

// The index a "section", "mode" or "stinger" request names, by name or by number.
template <class List>
int indexIn(const List& list, const std::string& argument) {
    int index = -1;
    // Text that parses as a number is not tried as a name, so an entry named "2" can be reached
    // only by its position. In a list of three, "3" gives -1.
    if (parseIndex(argument, index)) return index >= 0 && index < static_cast<int>(list.size()) ? index : -1;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].Name == argument) return static_cast<int>(i);
    return -1;
}

// The problem of a request the piece cannot answer, or empty.
std::string checkRequest(const MusicSectionPlayer& piece, const Request& r, double length) {
    const std::string at = "--at " + seconds(r.time) + " " + r.what + (r.argument.empty() ? "" : " " + r.argument);
    if (r.time > length) return at + ": the time is past --seconds " + seconds(length);
    // `what` is the request's word; its plural counts the piece's entries.
    auto missing = [&](std::size_t count) {
        // Whether the argument parses as a number decides the wording: a number failed by its
        // range, other text by its name.
        int index = 0;
        if (parseIndex(r.argument, index))
            return at + ": index " + r.argument + " is out of range (the piece has " + std::to_string(count) + " " + r.what +
                   "s)";
        return at + ": the piece has no " + r.what + " named \"" + r.argument + "\"";
    };
    if (r.what == "section" && indexIn(piece.Sections, r.argument) < 0) return missing(piece.Sections.size());
    if (r.what == "mode") {
        // A piece without modes plays one default mode.
        const std::size_t modes = piece.Modes.empty() ? 1 : piece.Modes.size();
        int index = 0;
        // A numeric mode is compared with `modes` and not looked up through indexIn, because an
        // empty Modes list would turn index 0 away.
        if (parseIndex(r.argument, index) ? (index < 0 || index >= static_cast<int>(modes)) : indexIn(piece.Modes, r.argument) < 0)
            return missing(modes);
    }
    if (r.what == "stinger" && indexIn(piece.Stingers, r.argument) < 0) return missing(piece.Stingers.size());
    return {};
}

// The words tested here are the seven that parseRequest accepts; any other word falls through and
// does nothing.
void apply(MusicSectionPlayer& p, const Request& r) {
    if (r.what == "section") {
        p.SetHorizontalSequenceByIndex(indexIn(p.Sections, r.argument));
    } else if (r.what == "mode") {
        p.SetVerticalMixByIndex(indexIn(p.Modes, r.argument));
    } else if (r.what == "stinger") {
        p.PlayStingerByIndex(indexIn(p.Stingers, r.argument));
    } else if (r.what == "suspend") {
        p.Suspend();
    } else if (r.what == "resume") {
        p.Resume();
    } else if (r.what == "stop") {
        p.Stop();
    } else if (r.what == "play") {
        p.Play();
    }
}

}  // namespace

// `out` is filled while the values are checked, so after an error it can hold part of a request.
// Use it only when the returned text is empty.
std::string parseRequest(const std::vector<std::string>& values, Request& out) {
    if (values.size() < 2) return "--at needs a time and a request";
    if (!parseNumber(values[0], out.time)) return "--at: \"" + values[0] + "\" is not a time in seconds";
    out.what = values[1];
    if (out.what == "section" || out.what == "mode" || out.what == "stinger") {
        if (values.size() != 3) return "--at " + values[0] + " " + out.what + " needs a name or an index";
        out.argument = values[2];
        return {};
    }
    if (out.what == "suspend" || out.what == "resume" || out.what == "stop" || out.what == "play") {
        if (values.size() != 2) return "--at " + values[0] + " " + out.what + " takes nothing more";
        return {};
    }
    return "--at: unknown request \"" + out.what + "\"";
}

Result render(const Session& session) {
    Result result;
    engine::World::reset();
    engine::scenes::registerScene("MusicRender", [](engine::Scene&) {});
    engine::Scene* scene = engine::scenes::load("MusicRender");
    engine::Object* o = scene->createObject(session.piece.stem().string());
    o->setActive(false);
    auto* player = o->addComponent<MusicSectionPlayer>();
    if (!app::readPieceFile(session.piece, *player)) {
        result.error = "cannot read the piece";
        engine::World::reset();
        return result;
    }
    for (const Request& r : session.requests) {
        if (std::string problem = checkRequest(*player, r, session.seconds); !problem.empty()) {
            result.error = problem;
            result.badArgument = true;
            engine::World::reset();
            return result;
        }
    }
    if (session.seed) player->RandomSeed = *session.seed;
    const int pieceRate = player->Sections.front().Clips.front()->sampleRate;
    const int rate = session.rate > 0 ? session.rate : pieceRate;
    result.sampleRate = rate;

    std::ofstream events;
    if (session.events) {
        events.open(*session.events, std::ios::binary);
        if (!events) {
            result.error = "cannot write " + session.events->string();
            engine::World::reset();
            return result;
        }
    }
    engine::audio::WavWriter wav;
    if (const engine::Status opened = wav.open(session.out, 2, rate); !opened.ok()) {
        result.error = "cannot write " + session.out.string() + ": " + opened.message();
        engine::World::reset();
        return result;
    }

    engine::audio::openOfflineDevice(rate, 2);
    long long frameIndex = 0;
    player->scheduleObserver = [&](const MusicSectionPlayer::ScheduleEvent& e) {
        if (!events) return;
        engine::json::Writer w;
        w.beginObject();
        w.key("frame"), w.value(frameIndex);
        w.key("event"), w.value(kindName(e.kind));
        w.key("set"), w.value(setName(e.set));
        w.key("source"), w.value(e.source->object().name());
        w.key("track"), w.value(e.track);
        w.key("clip"), w.value(e.source->clip ? e.source->clip->name : std::string());
        w.key("position"), w.value(e.position);
        w.key("dspTime"), w.value(e.dspTime);
        w.key("outputFrame"), w.value(static_cast<long long>(std::llround(e.dspTime * rate)));
        w.endObject();
        events << w.text() << '\n';
    };
    if (events) {
        player->AddEventListener(app::kAllMusicEvents, session.lookahead, [&](const app::MusicEvent& e) {
            engine::json::Writer w;
            w.beginObject();
            w.key("frame"), w.value(frameIndex);
            w.key("music"), w.value(app::toString(e.kind));
            if (e.kind == app::MusicEvent::Kind::Cancelled) w.key("cancelled"), w.value(app::toString(e.cancelled));
            w.key("section"), w.value(e.section);
            w.key("position"), w.value(e.position.ToString());
            w.key("index"), w.value(e.index);
            w.key("sample"), w.value(e.sample);
            w.key("dspTime"), w.value(e.dspTime);
            w.key("outputFrame"), w.value(static_cast<long long>(e.outputFrame));
            w.endObject();
            events << w.text() << '\n';
        });
    }
    o->setActive(true);
    if (player->State() == app::Music::PlayState::Invalid) {
        result.error = "the player did not become ready";
        engine::World::reset();
        return result;
    }
    if (!player->PlayOnStart) player->Play();  // one that plays on start does so in the first frame

    std::vector<Request> pending = session.requests;
    std::stable_sort(pending.begin(), pending.end(), [](const Request& a, const Request& b) { return a.time < b.time; });
    std::size_t nextRequest = 0;
    const long long totalFrames = static_cast<long long>(std::ceil(session.seconds * session.fps));
    const long long totalSamples = std::llround(session.seconds * rate);
    std::vector<float> block;
    std::optional<Shown> last;
    for (frameIndex = 0; frameIndex < totalFrames; ++frameIndex) {
        const double t = static_cast<double>(frameIndex) / session.fps;
        while (nextRequest < pending.size() && pending[nextRequest].time <= t) apply(*player, pending[nextRequest++]);
        engine::World::frame(1.0f / session.fps);
        if (events) {
            const Shown now = shownOf(*player);
            if (!last || !(now == *last)) {
                engine::json::Writer w;
                w.beginObject();
                w.key("frame"), w.value(frameIndex);
                w.key("time"), w.value(t);
                w.key("dspTime"), w.value(engine::audio::dspTime());
                w.key("currentSample"), w.value(player->CurrentSample());
                w.key("state"), w.value(now.playState);
                w.key("section"), w.value(now.section);
                w.key("nextSection"), w.value(now.nextSection);
                w.key("mode"), w.value(now.mode);
                w.key("nextMode"), w.value(now.nextMode);
                w.key("clipSet"), w.value(now.clipSet);
                w.key("transitionState"), w.value(now.transitionState);
                w.key("modeTransitionState"), w.value(now.modeTransitionState);
                w.key("just"), w.value(now.just);
                w.key("near"), w.value(now.near);
                w.endObject();
                events << w.text() << '\n';
            }
            last = now;
        }
        const long long upTo = std::min(totalSamples, std::llround(static_cast<double>(frameIndex + 1) * rate / session.fps));
        const long long n = upTo - result.frames;
        if (n > 0) {
            block.resize(static_cast<std::size_t>(n) * 2);
            engine::audio::renderOffline(block.data(), static_cast<int>(n));
            wav.write(block.data(), n);
            result.frames += n;
        }
    }
    engine::World::reset();
    if (const engine::Status closed = wav.close(); !closed.ok()) {
        result.error = "cannot write " + session.out.string() + ": " + closed.message();
        return result;
    }
    if (events && !events.flush()) {
        result.error = "cannot write " + session.events->string();
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace musicrender
