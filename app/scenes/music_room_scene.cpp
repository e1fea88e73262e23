// The music room "MusicRoom": the demo piece on the sectioned player, a button per section,
// per mode and per stinger, what both machines are doing (bridges and clip sets included),
// the layer volumes, a light that beats with the music, lamps that flash on the timed events
// as they sound, and the transport.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/music/music_debug_text.h"
#include "app/music/music_events.h"
#include "app/music/music_section_player.h"
#include "app/scenes/scenes.h"
#include "app/widgets/widgets.h"
#include "engine/audio/audio.h"
#include "engine/core/description.h"
#include "engine/core/input.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace app {

namespace {

// Builds the music room and keeps its widgets in step with a section player. The scene builder
// lays out the fixed widgets, creates the player and gives the controller pointers to both; the
// controller's start() then adds buttons and layer bars, whose number and captions come from the
// piece. Taps call the player directly, and update() reads the player's state back each frame, so
// the buttons keep no state of their own. Timed events take another path: a listener stores them
// ahead of their sound, and a later frame lights the lamp once the audio clock has reached them.
const std::string kNothing;

using namespace engine;
using namespace app::widgets;

constexpr Color kNight = hex(0x121729);
constexpr Color kStage = hex(0x1C2340);
constexpr Color kCard = hex(0x262F52);
constexpr Color kGlow = hex(0xFFC93C);
constexpr Color kPlaying = hex(0xDC0A2D);
constexpr Color kNext = hex(0x3D7BF7);
constexpr Color kIdle = hex(0x323C66);
constexpr Color kText = hex(0xF2F3F7);
constexpr Color kDim = hex(0x9AA3C7);
constexpr float kMargin = 30;
// The dots are made once, before the meter is known, and showBeat() hides the spare ones; a bar of
// more than eight beats shows only its first eight.
constexpr int kMaxBeatDots = 8;
// The room hears of events this far ahead and flashes their lamp when they sound.
constexpr double kEventLookahead = 0.1;
constexpr double kLampSeconds = 0.15;
// The order has to follow the values of MusicEvent::Kind, since showEvents() uses the kind as an
// index here, in the lamps and in their times. The names are only marked here and translated where
// they are shown.
constexpr const char* kLampNames[] = {
    language::marked("Left"), language::marked("Entered"), language::marked("Loop"),   language::marked("Bar"),
    language::marked("Beat"), language::marked("Marker"),  language::marked("Stinger")};
// Must equal the number of names above: it sizes the controller's lamp arrays and bounds the loops
// over them. A new kind of event needs a name and a higher count.
constexpr int kLamps = 7;

Color withAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

// A track's name from its clip in the first section: "groove_drums" shows as "drums".
std::string trackName(const MusicSectionPlayer& p, int track) {
    // front() needs at least one section, so this may be called only once the piece has been read;
    // buildButtons() runs after that check.
    const auto& clips = p.Sections.front().Clips;
    // A first section with fewer clips than tracks, or with an empty place among them, falls
    // through to the numbered name.
    if (track < static_cast<int>(clips.size()) && clips[track]) {
        const std::string& n = clips[track]->name;
        const auto cut = n.find_last_of('_');
        // Only the part after the last underscore is kept, and a name without one is used whole.
        return cut == std::string::npos ? n : n.substr(cut + 1);
    }
    // Tracks count from zero in code and from one on screen, so track 1 reads "track 2".
    return language::format(language::tr("track %s"), std::to_string(track + 1));
}

// Keeps the room's widgets in step with the player, once per frame.
class MusicRoomController : public ComponentOf<MusicRoomController> {
public:
    // Not owned: the player lives on its own object, and the scene builder sets this pointer after
    // adding the controller, before start() needs it.
    MusicSectionPlayer* player = nullptr;
    Object* sectionGrid = nullptr;  // the section buttons go here once the piece is read
    Object* modeGrid = nullptr;
    Object* layerPanel = nullptr;
    ui::Image* beatLight = nullptr;
    ui::Image* barRing = nullptr;
    std::vector<ui::Image*> beatDots;
    ui::Text* sectionText = nullptr;
    ui::Text* modeText = nullptr;
    ui::Text* horizontalText = nullptr;
    ui::Text* verticalText = nullptr;
    ui::Text* meterText = nullptr;
    ui::Text* stateText = nullptr;
    ui::Image* progress = nullptr;
    Object* stingerGrid = nullptr;
    // Indexed by the event's kind, like litUntil_.
    ui::Image* lamps[kLamps] = {};
    ui::Text* eventText = nullptr;

    const char* typeName() const override { return "MusicRoomController"; }

    void start() override {
        // The title theme keeps playing under the room's music otherwise; it fades rather
        // than cuts, as the title scene's own sounds do when it ends.
        if (Object* manager = findObject("PokeManager"))
            if (auto* bgm = manager->getComponent<audio::AudioSource>()) {
                bgm->pause(audio::kReleaseSeconds);
                // Kept as a handle and not as a pointer, because the theme's object may be gone by
                // the time the room closes.
                titleMusic_ = bgm->handle();
            }
        // Leaves before any button or listener is made. update() makes the same test each frame,
        // so the rest of the controller can count on a readable piece.
        if (!player || player->State() == Music::PlayState::Invalid) {
            if (stateText) stateText->text = language::tr("The demo piece could not be read");
            return;
        }
        buildButtons();
        // The listener only stores the event; lamps and text wait for showEvents(), as the sound
        // is still up to kEventLookahead seconds away. It captures this, which is why onDestroy()
        // has to remove it.
        listener_ = player->AddEventListener(kAllMusicEvents, kEventLookahead, [this](const MusicEvent& e) {
            coming_[comingAt_] = e;
            // Wraps round after the last of the 32 places, so a new event takes the oldest place,
            // shown or not.
            comingAt_ = (comingAt_ + 1) % static_cast<int>(std::size(coming_));
        });
    }

    void onDestroy() override {
        // The handle gives null when no theme was found in start() or when it has gone since;
        // otherwise the theme fades back in over the same time it took to fade out.
        if (auto* bgm = static_cast<audio::AudioSource*>(titleMusic_.get())) bgm->unPause(audio::kReleaseSeconds);
        // A listener left behind would write into a destroyed controller. The id is still -1 when
        // start() stopped early, and then there is nothing to remove.
        if (player && listener_ >= 0) player->RemoveEventListener(listener_);
    }

    void update() override {
        // Read before the player is tested, so the back key leaves the room even when the piece
        // could not be read.
        if (input::backKeyDown()) scenes::loadAsync(kFirstScene);
        if (!player || player->State() == Music::PlayState::Invalid) return;
        showStatus();
        showBeat();
        showButtons();
        showLayers();
        showEvents();
    }

    template <class F>
    void fields(F& f) {
        // Reports the player's position in the piece as plain values; without a player nothing is
        // added.
        f.state([this](Description& d) {
            if (!player) return;
            d.add("section", player->SectionIndex());
            d.add("mode", player->ModeIndex());
            d.add("state", toString(player->State()));
        });
        f.ref("player", player);
        f.ref("sectionGrid", sectionGrid);
        f.ref("modeGrid", modeGrid);
        f.ref("layerPanel", layerPanel);
        f.ref("beatLight", beatLight);
        f.ref("barRing", barRing);
        f.ref("beatDots", beatDots);
        f.ref("sectionText", sectionText);
        f.ref("modeText", modeText);
        f.ref("horizontalText", horizontalText);
        f.ref("verticalText", verticalText);
        f.ref("meterText", meterText);
        f.ref("stateText", stateText);
        f.ref("progress", progress);
        f.ref("stingerGrid", stingerGrid);
        f.ref("lamps", lamps);
        f.ref("eventText", eventText);
        // What start() builds and hears: a copy builds its own.
        f.fresh(sectionButtons_);
        f.fresh(modeButtons_);
        f.fresh(stingerButtons_);
        f.fresh(layerFills_);
        f.fresh(titleMusic_);
        // A copy must start with no listener: with the original's id it would remove the
        // original's listener when destroyed.
        f.fresh(listener_, -1);
        f.fresh(coming_);
        f.fresh(comingAt_);
        f.fresh(litUntil_);
    }

private:
    // The parts of a button that belong to one choice. Its index in the vector is the index of the
    // section, mode or stinger in the player's list, and showButtons() relies on that.
    struct Choice {
        ui::Image* face = nullptr;
        ui::Text* caption = nullptr;
    };

    void buildButtons() {
        Scene& scene = *object().scene();
        // Up to four a row, two rows at most; the captions shrink to fit their buttons.
        auto grid = [&](Object* parent, const std::vector<std::string>& names, std::vector<Choice>& out,
                        const std::function<void(int)>& pick) {
            // Names past the eighth get no button.
            const int shown = std::min<int>(static_cast<int>(names.size()), 8);
            // Up to four names share one row; more are split over two, the upper one taking the
            // odd button: 5 names give (5 + 1) / 2 = 3 columns, 8 give 4. The lower bound of 1
            // keeps the width below from dividing by zero when there are no names.
            const int columns = std::max(1, std::min(4, shown > 4 ? (shown + 1) / 2 : shown));
            // What the margins and the 16-wide gaps leave is shared out evenly; rounding down
            // keeps the row from running over the right margin.
            const float width = std::floor((ui::kCanvasWidth - 2 * kMargin - (columns - 1) * 16) / columns);
            // More buttons than columns means two rows: 34 + 4 + 34 = 72, the height of a button
            // shelf in kShelves. A single row may use 68.
            const float rowHeight = shown > columns ? 34 : 68;
            for (int i = 0; i < shown; ++i) {
                const float x = static_cast<float>(i % columns) * (width + 16);
                const float y = static_cast<float>(i / columns) * (rowHeight + 4);
                const std::string& name = names[static_cast<std::size_t>(i)];
                auto* b = button(scene, {.name = "Choice_" + name,
                                         .parent = parent,
                                         .at = {x, y},
                                         .size = {width, rowHeight},
                                         .color = kIdle,
                                         .radius = 16,
                                         .text = msg(name),
                                         .font = shown > columns ? 22.0f : 26.0f,
                                         .textColor = kText});
                // Both are captured by value: pick refers to a function that ends with the call to
                // grid, while the tap comes much later.
                b->onClick.addListener([pick, i] { pick(i); });
                out.push_back(
                    {static_cast<ui::Image*>(b->targetGraphic), b->object().getComponentInChildren<ui::Text>()});
            }
        };
        std::vector<std::string> sections, modes, stingers;
        for (const auto& s : player->Sections) sections.push_back(s.Name);
        for (const auto& m : player->Modes) modes.push_back(m.Name);
        for (const auto& st : player->Stingers) stingers.push_back(st.Name);
        // A local copy lets the tap handlers hold the player itself and not this controller.
        MusicSectionPlayer* p = player;
        grid(sectionGrid, sections, sectionButtons_, [p](int i) { p->SetHorizontalSequenceByIndex(i); });
        grid(modeGrid, modes, modeButtons_, [p](int i) { p->SetVerticalMixByIndex(i); });
        grid(stingerGrid, stingers, stingerButtons_, [p](int i) { p->PlayStingerByIndex(i); });

        // Four rows of 34 fill the 136 of the layer shelf, so tracks past the fourth get no bar.
        for (int t = 0; t < player->NumTracks && t < 4; ++t) {
            const float y = static_cast<float>(t) * 34;
            label(scene, {.name = "LayerName",
                          .parent = layerPanel,
                          .text = trackName(*player, t),
                          .at = {0, y},
                          .size = {130, 30},
                          .font = 22,
                          .color = kDim});
            constexpr float barW = ui::kCanvasWidth - 2 * kMargin - 180;
            auto* back = panel(scene, {.name = "LayerBack",
                                       .parent = layerPanel,
                                       .at = {140, y + 7},
                                       .size = {barW, 16},
                                       .color = kIdle,
                                       .radius = 8});
            // A child of the track with the same size and no offset, so it covers the track
            // exactly and the fill amount alone decides how much shows.
            auto* fill = panel(
                scene,
                {.name = "LayerFill", .parent = &back->object(), .size = {barW, 16}, .color = kGlow, .radius = 8});
            fill->fillMethod = ui::FillMethod::Horizontal;
            // The index here is the track number, which showLayers() uses to find the volume.
            layerFills_.push_back(fill);
        }
    }

    void showStatus() {
        const MusicSectionPlayer& p = *player;
        // What comes next; a request that waits shows on its button and in the state line.
        std::string section = p.CurrentSection().Name;
        // A negative index means no next section, and the current one coming again is no change,
        // so neither gets an arrow. Only then is a waiting request looked at, so at most one arrow
        // is shown.
        if (p.NextSectionIndex() >= 0 && p.NextSectionIndex() != p.SectionIndex())
            section += "  \u2192  " + p.NextSection().Name;
        else if (p.RequestedTransition())
            section += "  \u2192  " + p.Sections[p.RequestedTransition()->SectionIndex].Name;
        set(sectionText, section);
        std::string mode = p.CurrentMode().Name;
        // Here the request goes first: a mode that was asked for hides the one already lined up as
        // next.
        if (p.RequestedModeIndex() >= 0)
            mode += "  \u2192  " + p.Modes[p.RequestedModeIndex()].Name;
        else if (p.NextModeIndex() != p.ModeIndex())
            mode += "  \u2192  " + p.NextMode().Name;
        set(modeText, mode);
        const bool sectionWaits = p.RequestedTransition().has_value();
        // With kNothing a string as well, the conditions below choose between two existing
        // strings.
        const std::string& waiting = language::tr(", waiting");
        set(horizontalText, language::format(language::tr("Sections: %s"), toString(p.TransitionState())) +
                                (sectionWaits ? waiting : kNothing));
        set(verticalText, language::format(language::tr("Modes: %s"), toString(p.ModeTransitionState())) +
                              (p.RequestedModeIndex() >= 0 ? waiting : kNothing));
        // Without a meter at the current position there is no pass or clip set to tell; while the
        // music plays this is shown as the lead-in, otherwise the line is cleared.
        if (const MusicMeter* m = p.CurrentMeter()) {
            const int sets = p.CurrentSection().ClipSetCount();
            // NumRepeat() counts from zero, so the first time through reads as pass 1.
            const std::string pass = std::to_string(p.NumRepeat() + 1);
            if (sets > 1)
                set(meterText, language::format(language::tr("%1$s  pass %2$s  set %3$s"),
                                                {m->ToString(), pass,
                                                 std::to_string(p.CurrentClipSet() + 1) + "/" + std::to_string(sets)}));
            else
                set(meterText, language::format(language::tr("%1$s  pass %2$s"), {m->ToString(), pass}));
        } else {
            set(meterText, p.IsPlaying() ? language::tr("lead-in") : kNothing);
        }
        set(stateText, toString(p.State()));
        const MusicSection& s = p.CurrentSection();
        // Progress runs from entry to exit point and leaves out what lies before and after. With
        // entry at 1000 and exit at 5000, sample 3000 gives 2000 / 4000 = 0.5. The lower bound of
        // 1 avoids dividing by zero when the two points coincide.
        const float span = static_cast<float>(std::max(1, s.ExitPointSample() - s.EntryPointSample()));
        if (progress) progress->setFill(static_cast<float>(p.CurrentSample() - s.EntryPointSample()) / span);
    }

    void showBeat() {
        // Both units are raised to at least 1, because perBeat divides below and both serve as
        // cycle lengths.
        const int perBeat = std::max(1, Music::CurrentUnitPerBeat());
        const int perBar = std::max(1, Music::CurrentUnitPerBar());
        // Without playing music and a valid meter both waves are 0, so light and ring rest at
        // their faintest instead of freezing in mid-beat.
        const bool on = player->IsPlaying() && player->HasValidMeter();
        const float pulse = on ? Music::MusicalCos(static_cast<float>(perBeat), 0, 0, 1) : 0;
        const float swell = on ? Music::MusicalCos(static_cast<float>(perBar), 0, 0, 1) : 0;
        // Squaring sharpens the flash: at a pulse of 0.5 the alpha is 0.2 + 0.8 * 0.25 = 0.4, and
        // it reaches 1 only at the full pulse. The ring below follows its wave directly and so
        // swells more gently.
        if (beatLight) beatLight->color = withAlpha(kGlow, 0.2f + 0.8f * pulse * pulse);
        if (barRing) barRing->color = withAlpha(kPlaying, 0.15f + 0.6f * swell);
        // Rounded up so that a last, shorter beat gets its dot: 7 units a bar at 2 a beat give (7
        // + 1) / 2 = 4 dots.
        const int beats = (perBar + perBeat - 1) / perBeat;
        for (int i = 0; i < static_cast<int>(beatDots.size()); ++i) {
            // Set every frame, as the meter can change during the piece and with it the number of
            // dots.
            beatDots[i]->object().setActive(i < beats);
            const bool lit = on && player->Just().Beat == i;
            beatDots[i]->color = lit ? kGlow : kIdle;
        }
    }

    void showButtons() {
        const MusicSectionPlayer& p = *player;
        for (int i = 0; i < static_cast<int>(sectionButtons_.size()); ++i) {
            // A request is optional and has to be tested before its section is read.
            const bool waiting = p.RequestedTransition() && p.RequestedTransition()->SectionIndex == i;
            const bool next = p.NextSectionIndex() == i && p.NextSectionIndex() != p.SectionIndex();
            // The playing colour wins over the others, so a request for the section already
            // playing leaves its button as it is.
            sectionButtons_[i].face->color = i == p.SectionIndex() ? kPlaying : (next || waiting ? kNext : kIdle);
        }
        for (int i = 0; i < static_cast<int>(modeButtons_.size()); ++i) {
            const bool next = (p.NextModeIndex() == i && i != p.ModeIndex()) || p.RequestedModeIndex() == i;
            modeButtons_[i].face->color = i == p.ModeIndex() ? kPlaying : (next ? kNext : kIdle);
        }
        // A stinger's button stays lit while one of its voices is scheduled or sounding.
        for (std::size_t i = 0; i < stingerButtons_.size(); ++i) {
            bool sounding = false;
            // Voices are matched by clip, not by stinger, so two stingers sharing a clip light up
            // together.
            for (const audio::AudioSource* v : p.StingerSources())
                sounding = sounding || (v->isPlaying() && v->clip == p.Stingers[i].Clip);
            stingerButtons_[i].face->color = sounding ? kNext : kIdle;
        }
    }

    // Each event's lamp lights when its sample sounds: the listener heard of it ahead.
    void showEvents() {
        // Read once, so that all events and lamps of this frame are judged by the same moment of
        // the audio clock.
        const double now = audio::dspTime();
        for (MusicEvent& e : coming_) {
            // Passes over empty places and events still to sound; the latter stay stored and are
            // looked at again next frame.
            if (e.section < 0 || e.dspTime > now) continue;
            const int kind = static_cast<int>(e.kind);
            // Counts from this frame and not from the event's own time, so a lamp lit by a late
            // frame still stays on for the full kLampSeconds. A repeat within that time just
            // extends it.
            litUntil_[kind] = now + kLampSeconds;
            // Bars and beats light only their lamps. They come so often that they would push the
            // rarer events out of the text line.
            if (e.kind != MusicEvent::Kind::Beat && e.kind != MusicEvent::Kind::Bar) {
                std::string text = language::tr(kLampNames[kind]) + "  ";
                // The meaning of index depends on the kind: for a stinger it is a place in the
                // player's list, for a marker a number shown as it is. The remaining kinds are
                // named by their section.
                if (e.kind == MusicEvent::Kind::Stinger)
                    text += player->Stingers[static_cast<std::size_t>(e.index)].Name;
                else if (e.kind == MusicEvent::Kind::Marker)
                    text += language::format(language::tr("Marker %s"), std::to_string(e.index));
                else
                    text += player->Sections[static_cast<std::size_t>(e.section)].Name;
                set(eventText, language::format(language::tr("%1$s  at %2$s"), {text, e.position.ToString()}));
            }
            // Empties the place, so the event is not shown again on the next frame.
            e.section = -1;  // shown
        }
        // Runs after the events are taken in, so a lamp lights in the same frame; this loop also
        // turns it off once its time has passed.
        for (int k = 0; k < kLamps; ++k)
            if (lamps[k]) lamps[k]->color = now < litUntil_[k] ? kPlaying : kIdle;
    }

    void showLayers() {
        const auto& layers = player->ModeLayerVolumes();
        // Bounded by both lists: there are at most four bars, and the player may report a
        // different number of layers.
        for (std::size_t t = 0; t < layerFills_.size() && t < layers.size(); ++t)
            layerFills_[t]->setFill(std::clamp(layers[t] * player->ModeVolume(), 0.0f, 1.0f));
    }

    static void set(ui::Text* t, const std::string& s) {
        // A missing widget is skipped, and an unchanged text is left alone, as this is called
        // every frame with mostly the same words.
        if (t && t->text != s) t->text = s;
    }

    std::vector<Choice> sectionButtons_;
    std::vector<Choice> modeButtons_;
    std::vector<Choice> stingerButtons_;
    std::vector<ui::Image*> layerFills_;
    Handle<Component> titleMusic_;
    int listener_ = -1;
    // Events heard ahead and not shown yet (section -1: an empty place).
    MusicEvent coming_[32] = {};
    // Where the listener writes next; showEvents() does not use it and scans every place.
    int comingAt_ = 0;
    // Times on the audio clock; a lamp is lit while the clock is below its entry, so 0 leaves it
    // dark from the start.
    double litUntil_[kLamps] = {};
};

// The stage's texts beside the light, one under the other.
struct StageLine {
    const char* name;
    float y, h, font;
    Color color;
    bool bold;
    ui::Text* MusicRoomController::*shows;  // none: the player's position, written by its debug text
};
// Only the line without a member goes to the player's debug text. A further line with none would
// replace it as the target, because the builder keeps just the last.
constexpr StageLine kStageLines[] = {
    {"SectionText", 28, 44, 32, kText, true, &MusicRoomController::sectionText},
    {"ModeText", 78, 40, 28, kGlow, false, &MusicRoomController::modeText},
    {"HorizontalState", 130, 34, 24, kDim, false, &MusicRoomController::horizontalText},
    {"VerticalState", 166, 34, 24, kDim, false, &MusicRoomController::verticalText},
    {"Position", 204, 44, 34, kText, true, nullptr},
    {"Meter", 250, 30, 22, kDim, false, &MusicRoomController::meterText},
};

// The rows under the stage, each a title over its place: the layers' bars and the grids
// of buttons the controller fills once the piece is read.
struct Shelf {
    const char* name;
    float y, h;
    Object* MusicRoomController::*place;
};
// Each y must clear the shelf above: Layers ends at 474 + 36 + 136 = 646, before Sections at 650,
// and Stingers at 878 + 36 + 72 = 986, before the events at 992.
constexpr Shelf kShelves[] = {
    {language::marked("Layers"), 474, 136, &MusicRoomController::layerPanel},
    {language::marked("Sections"), 650, 72, &MusicRoomController::sectionGrid},
    {language::marked("Modes"), 764, 72, &MusicRoomController::modeGrid},
    {language::marked("Stingers"), 878, 72, &MusicRoomController::stingerGrid},
};
constexpr float kTitleHeight = 36;  // a shelf's title above its place

ui::Text* shelfTitle(Scene& scene, Object* canvas, const std::string& name, float y) {
    return label(scene, {.name = name + "Title",
                         .parent = canvas,
                         .text = msg(name),
                         .at = {kMargin, y},
                         .size = {300, 34},
                         .font = 24,
                         .color = kDim,
                         .bold = true});
}

// The position is the corner of the enclosing square, not the centre; a radius of half the side
// rounds the square into a circle.
ui::Image* circle(Scene& scene, const std::string& name, Object* parent, Vec2 at, float size, Color color) {
    return panel(scene,
                 {.name = name, .parent = parent, .at = at, .size = {size, size}, .color = color, .radius = size / 2});
}

void buildMusicRoom(Scene& scene) {
    constexpr float inner = ui::kCanvasWidth - 2 * kMargin;
    Object* canvas = ui::createCanvas(scene, "Canvas");
    panel(scene, {.name = "Background", .parent = canvas, .size = kScreen, .color = kNight});

    label(scene, {.name = "Title",
                  .parent = canvas,
                  .text = msg("Music Room"),
                  .at = {0, 36},
                  .size = {ui::kCanvasWidth, 70},
                  .font = 50,
                  .color = kText,
                  .align = TextAlign::Center,
                  .bold = true});
    auto* back = button(scene, {.name = "ReturnButton",
                                .parent = canvas,
                                .at = {kMargin, 40},
                                .size = {130, 62},
                                .color = kCard,
                                .radius = 16,
                                .text = msg("Title"),
                                .font = 28,
                                .textColor = kText});
    back->onClick.addListener([] { scenes::loadAsync(kFirstScene); });

    // The stage: a light that beats, a ring that swells over the bar, and what plays.
    Object* stage = &panel(scene, {.name = "Stage",
                                   .parent = canvas,
                                   .at = {kMargin, 130},
                                   .size = {inner, 330},
                                   .color = kStage,
                                   .radius = 24})
                         ->object();
    // Added before the widgets it drives, so that the steps below can fill its pointers as they
    // go. This counts on start() running only after the builder is done.
    auto* controller = scene.createObject("MusicRoom")->addComponent<MusicRoomController>();
    // Made before the light so that it lies beneath. Both share a centre: 24 + 110 = 134 for the
    // ring and 44 + 90 = 134 for the light.
    controller->barRing = circle(scene, "BarRing", stage, {24, 24}, 220, kPlaying);
    controller->beatLight = circle(scene, "BeatLight", stage, {44, 44}, 180, kGlow);
    // Dots 20 wide stand 28 apart, so the eighth ends at 24 + 7 * 28 + 20 = 240, clear of the
    // texts that begin at 272.
    for (int i = 0; i < kMaxBeatDots; ++i)
        controller->beatDots.push_back(
            circle(scene, "BeatDot" + std::to_string(i), stage, {24 + i * 28.0f, 270}, 20, kIdle));
    constexpr float textX = 272, textW = inner - textX - 20;
    // Takes the one stage line that has no controller member; the debug text writes to it further
    // down.
    ui::Text* position = nullptr;
    for (const StageLine& line : kStageLines) {
        ui::Text* text = label(scene, {.name = line.name,
                                       .parent = stage,
                                       .at = {textX, line.y},
                                       .size = {textW, line.h},
                                       .font = line.font,
                                       .color = line.color,
                                       .bold = line.bold});
        (line.shows ? controller->*line.shows : position) = text;
    }
    Object* bar = &panel(scene, {.name = "Progress",
                                 .parent = stage,
                                 .at = {24, 302},
                                 .size = {inner - 48, 10},
                                 .color = kIdle,
                                 .radius = 5})
                       ->object();
    controller->progress =
        panel(scene, {.name = "ProgressFill", .parent = bar, .size = {inner - 48, 10}, .color = kPlaying, .radius = 5});
    controller->progress->fillMethod = ui::FillMethod::Horizontal;

    // The player, reading the demo piece; it starts playing on its own.
    Object* playerObj = scene.createObject("Demo");
    auto* player = playerObj->addComponent<MusicSectionPlayer>();
    // Either way PieceFile gets a path. If the piece cannot be read from it, start() says so in
    // the state line.
    if (auto file = resources::resolve("Music/demo/demo", ".json"))
        player->PieceFile = file->string();
    else
        player->PieceFile = (resources::root() / "Music/demo/demo.json").string();
    auto* debug = playerObj->addComponent<MusicDebugText>();
    // Holds a handle, since the text and the player are on different objects and the text may be
    // destroyed first; the position is then dropped.
    debug->TextUI = [h = Handle<Component>(position)](const std::string& s) {
        if (auto* t = static_cast<ui::Text*>(h.get())) t->text = language::format(language::tr("Bar %s"), s);
    };
    controller->player = player;

    for (const Shelf& shelf : kShelves) {
        shelfTitle(scene, canvas, shelf.name, shelf.y);
        // Stores the empty box in the member the table names, which is where buildButtons() later
        // puts its children.
        controller->*shelf.place = box(
            scene,
            {.name = shelf.name, .parent = canvas, .at = {kMargin, shelf.y + kTitleHeight}, .size = {inner, shelf.h}});
    }

    // A lamp per kind of timed event, lit as each one sounds, and what the last one was.
    constexpr float eventsY = 992, lampGap = 8;
    shelfTitle(scene, canvas, language::marked("Events"), eventsY);
    // Seven lamps have six gaps of 8 between them; the rest is divided evenly and rounded down so
    // the last lamp stays within the margin.
    const float lampW = std::floor((inner - (kLamps - 1) * lampGap) / kLamps);
    for (int k = 0; k < kLamps; ++k) {
        // The loop index is the event kind that showEvents() will look up, so lamps have to be
        // stored in the order of their names.
        controller->lamps[k] = panel(scene, {.name = std::string("Lamp") + kLampNames[k],
                                             .parent = canvas,
                                             .at = {kMargin + k * (lampW + lampGap), eventsY + kTitleHeight},
                                             .size = {lampW, 40},
                                             .color = kIdle,
                                             .radius = 12});
        label(scene, {.name = "LampName",
                      .parent = &controller->lamps[k]->object(),
                      .text = msg(kLampNames[k]),
                      .font = 18,
                      .color = kText,
                      .align = TextAlign::Center});
    }
    controller->eventText = label(
        scene,
        {.name = "LastEvent", .parent = canvas, .at = {kMargin, 1074}, .size = {inner, 34}, .font = 22, .color = kDim});

    // Transport.
    struct Transport {
        // Serves as the caption and, with "Button" added, as the object's name.
        const char* name;
        void (MusicSectionPlayer::*act)();
    };
    constexpr Transport transport[] = {{language::marked("Play"), &MusicSectionPlayer::Play},
                                       {language::marked("Suspend"), &MusicSectionPlayer::Suspend},
                                       {language::marked("Resume"), &MusicSectionPlayer::Resume},
                                       {language::marked("Stop"), &MusicSectionPlayer::Stop}};
    // The gap takes what four buttons leave, divided by the three spaces between them, so the
    // first and last buttons touch the margins.
    constexpr float w = 150, gap = (inner - 4 * w) / 3;
    for (int i = 0; i < 4; ++i) {
        auto* b = button(scene, {.name = std::string(transport[i].name) + "Button",
                                 .parent = canvas,
                                 .at = {kMargin + i * (w + gap), 1160},
                                 .size = {w, 76},
                                 .color = kCard,
                                 .radius = 18,
                                 .text = msg(transport[i].name),
                                 .font = 27,
                                 .textColor = kText});
        // The member pointer is copied out because the table ends with this function, while the
        // handler lives on with the button.
        b->onClick.addListener([player, act = transport[i].act] { (player->*act)(); });
    }
    controller->stateText = label(scene, {.name = "PlayState",
                                          .parent = canvas,
                                          .at = {kMargin, 1242},
                                          .size = {inner, 28},
                                          .font = 22,
                                          .color = kDim,
                                          .align = TextAlign::Center});
}

}  // namespace

// Only hands over the builder under its scene name; no widget or player is made here.
void registerMusicRoomScene() { scenes::registerScene("MusicRoom", buildMusicRoom); }

}  // namespace app
