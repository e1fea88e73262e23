#include "tools/music-render/render_session.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>

#include "app/music/music_section_player.h"
#include "app/music/piece_file.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/json/json.h"

namespace musicrender {

namespace {

bool parseNumber(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    auto r = std::from_chars(text.data(), end, out);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(out) && out >= 0;
}

bool parseIndex(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto r = std::from_chars(text.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}

using app::MusicSectionPlayer;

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

// What a frame line shows; a line is written when any of it changed.
struct Shown {
    std::string playState, transitionState, modeTransitionState, just, near;
    int section = 0, nextSection = 0, mode = 0, nextMode = 0;
    bool operator==(const Shown&) const = default;
};

Shown shownOf(const MusicSectionPlayer& p) {
    return {app::toString(p.State()),      app::toString(p.TransitionState()), app::toString(p.ModeTransitionState()),
            p.Just().ToString(),           p.Near().ToString(),               p.SectionIndex(),
            p.NextSectionIndex(),          p.ModeIndex(),                     p.NextModeIndex()};
}

void apply(MusicSectionPlayer& p, const Request& r) {
    int index = 0;
    if (r.what == "section") {
        if (parseIndex(r.argument, index)) p.SetHorizontalSequenceByIndex(index);
        else p.SetHorizontalSequence(r.argument);
    } else if (r.what == "mode") {
        if (parseIndex(r.argument, index)) p.SetVerticalMixByIndex(index);
        else p.SetVerticalMix(r.argument);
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

std::string parseRequest(const std::vector<std::string>& values, Request& out) {
    if (values.size() < 2) return "--at needs a time and a request";
    if (!parseNumber(values[0], out.time)) return "--at: \"" + values[0] + "\" is not a time in seconds";
    out.what = values[1];
    if (out.what == "section" || out.what == "mode") {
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
    // The piece's own rate: read it once to learn the rate of its first clip.
    MusicSectionPlayer probe;
    if (!app::readPieceFile(session.piece, probe)) {
        result.error = "cannot read the piece";
        return result;
    }
    const auto& firstClip = probe.Sections.front().Clips.front();
    if (!firstClip) {
        result.error = "the piece's first section has no first clip";
        return result;
    }
    const int rate = firstClip->sampleRate;
    result.sampleRate = rate;

    std::ofstream events;
    if (session.events) {
        events.open(*session.events, std::ios::binary);
        if (!events) {
            result.error = "cannot write " + session.events->string();
            return result;
        }
    }

    engine::World::reset();
    engine::audio::openOfflineDevice(rate, 2);
    MusicSectionPlayer* player = nullptr;
    long long frameIndex = 0;
    const std::string pieceFile = session.piece.string();
    auto onSchedule = [&](const MusicSectionPlayer::ScheduleEvent& e) {
        if (!events) return;
        engine::json::Writer w;
        w.beginObject();
        w.key("frame"), w.value(static_cast<long long>(frameIndex));
        w.key("event"), w.value(kindName(e.kind));
        w.key("set"), w.value(e.transitionSet ? "transition" : "music");
        w.key("source"), w.value(e.source->object().name());
        w.key("track"), w.value(e.track);
        w.key("clip"), w.value(e.source->clip ? e.source->clip->name : std::string());
        w.key("position"), w.value(e.position);
        w.key("dspTime"), w.value(e.dspTime);
        w.key("outputFrame"), w.value(static_cast<long long>(std::llround(e.dspTime * rate)));
        w.endObject();
        events << w.text() << '\n';
    };
    engine::scenes::registerScene("MusicRender", [&](engine::Scene& scene) {
        engine::Object* o = scene.createObject(session.piece.stem().string());
        player = o->addComponent<MusicSectionPlayer>();
        player->PieceFile = pieceFile;
        player->scheduleObserver = onSchedule;
    });
    engine::scenes::load("MusicRender");
    if (!player || player->State() == app::Music::PlayState::Invalid) {
        result.error = "the player did not become ready";
        engine::World::reset();
        return result;
    }
    if (!player->PlayOnStart) player->Play();

    std::vector<Request> pending = session.requests;
    std::stable_sort(pending.begin(), pending.end(), [](const Request& a, const Request& b) { return a.time < b.time; });
    std::size_t nextRequest = 0;
    const long long totalFrames = static_cast<long long>(std::ceil(session.seconds * session.fps));
    const long long totalSamples = std::llround(session.seconds * rate);
    result.mix.reserve(static_cast<std::size_t>(totalSamples) * 2);
    std::optional<Shown> last;
    for (frameIndex = 0; frameIndex < totalFrames; ++frameIndex) {
        const double t = static_cast<double>(frameIndex) / session.fps;
        while (nextRequest < pending.size() && pending[nextRequest].time <= t) apply(*player, pending[nextRequest++]);
        engine::World::frame(1.0f / session.fps);
        const Shown now = shownOf(*player);
        if (events && (!last || !(now == *last))) {
            engine::json::Writer w;
            w.beginObject();
            w.key("frame"), w.value(static_cast<long long>(frameIndex));
            w.key("time"), w.value(t);
            w.key("dspTime"), w.value(engine::audio::dspTime());
            w.key("currentSample"), w.value(player->CurrentSample());
            w.key("state"), w.value(now.playState);
            w.key("section"), w.value(now.section);
            w.key("nextSection"), w.value(now.nextSection);
            w.key("mode"), w.value(now.mode);
            w.key("nextMode"), w.value(now.nextMode);
            w.key("transitionState"), w.value(now.transitionState);
            w.key("modeTransitionState"), w.value(now.modeTransitionState);
            w.key("just"), w.value(now.just);
            w.key("near"), w.value(now.near);
            w.endObject();
            events << w.text() << '\n';
        }
        last = now;
        const long long upTo = std::min(totalSamples, std::llround(static_cast<double>(frameIndex + 1) * rate / session.fps));
        const long long n = upTo - result.frames;
        if (n > 0) {
            const std::size_t at = result.mix.size();
            result.mix.resize(at + static_cast<std::size_t>(n) * 2);
            engine::audio::renderOffline(result.mix.data() + at, static_cast<int>(n));
            result.frames += n;
        }
    }
    engine::World::reset();
    if (!engine::audio::writeWav(session.out, result.mix.data(), result.frames, 2, rate)) {
        result.error = "cannot write " + session.out.string();
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace musicrender
