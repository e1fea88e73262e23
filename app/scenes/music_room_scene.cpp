// The music room "MusicRoom": the demo piece on the sectioned player, a button per section
// and per mode, what both machines are doing, the layer volumes, a light that beats with the
// music, and the transport.
#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <string>
#include <vector>

#include "app/music/music_debug_text.h"
#include "app/music/music_section_player.h"
#include "app/scenes/dex_widgets.h"
#include "app/scenes/scenes.h"
#include "engine/audio/audio.h"
#include "engine/core/description.h"
#include "engine/core/input.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/ui/ui.h"

namespace app {

namespace {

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
constexpr int kMaxBeatDots = 8;

Color withAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

// A track's name from its clip in the first section: "groove_drums" shows as "drums".
std::string trackName(const MusicSectionPlayer& p, int track) {
    const auto& clips = p.Sections.front().Clips;
    if (track < static_cast<int>(clips.size()) && clips[track]) {
        const std::string& n = clips[track]->name;
        const auto cut = n.find_last_of('_');
        return cut == std::string::npos ? n : n.substr(cut + 1);
    }
    return "track " + std::to_string(track + 1);
}

// Keeps the room's widgets in step with the player, once per frame.
class MusicRoomController : public ComponentOf<MusicRoomController> {
public:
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

    const char* typeName() const override { return "MusicRoomController"; }

    void start() override {
        // The title theme keeps playing under the room's music otherwise; it fades rather
        // than cuts, as the title scene's own sounds do when it ends.
        if (Object* manager = findObject("PokeManager"))
            if (auto* bgm = manager->getComponent<audio::AudioSource>()) {
                bgm->pause(audio::kReleaseSeconds);
                titleMusic_ = bgm->handle();
            }
        if (!player || player->State() == Music::PlayState::Invalid) {
            if (stateText) stateText->text = "The demo piece could not be read";
            return;
        }
        buildButtons();
    }

    void onDestroy() override {
        if (auto* bgm = static_cast<audio::AudioSource*>(titleMusic_.get())) bgm->unPause(audio::kReleaseSeconds);
    }

    void update() override {
        if (input::backKeyDown()) scenes::loadAsync(kFirstScene);
        if (!player || player->State() == Music::PlayState::Invalid) return;
        showStatus();
        showBeat();
        showButtons();
        showLayers();
    }

    void describe(Description& d) const override {
        if (!player) return;
        d.add("section", player->SectionIndex());
        d.add("mode", player->ModeIndex());
        d.add("state", toString(player->State()));
    }

private:
    struct Choice {
        ui::Image* face = nullptr;
        ui::Text* caption = nullptr;
    };

    void buildButtons() {
        Scene& scene = *object().scene();
        auto grid = [&](Object* parent, const std::vector<std::string>& names, std::vector<Choice>& out,
                        const std::function<void(int)>& pick) {
            const int columns = names.size() > 4 ? 3 : 2;
            const float width = std::floor((ui::kCanvasWidth - 2 * kMargin - (columns - 1) * 16) / columns);
            for (std::size_t i = 0; i < names.size(); ++i) {
                const float x = (i % columns) * (width + 16);
                const float y = static_cast<float>(i / columns) * 92;
                auto* b = button(scene, "Choice_" + names[i], parent, x, y, width, 80, kIdle, 18, names[i], 32, kText);
                const int index = static_cast<int>(i);
                b->onClick.addListener([pick, index] { pick(index); });
                out.push_back({static_cast<ui::Image*>(b->targetGraphic), b->object().getComponentInChildren<ui::Text>()});
            }
        };
        std::vector<std::string> sections, modes;
        for (const auto& s : player->Sections) sections.push_back(s.Name);
        for (const auto& m : player->Modes) modes.push_back(m.Name);
        MusicSectionPlayer* p = player;
        grid(sectionGrid, sections, sectionButtons_, [p](int i) { p->SetHorizontalSequenceByIndex(i); });
        grid(modeGrid, modes, modeButtons_, [p](int i) { p->SetVerticalMixByIndex(i); });

        for (int t = 0; t < player->NumTracks && t < 8; ++t) {
            const float y = static_cast<float>(t) * 40;
            labelAt(scene, "LayerName", layerPanel, trackName(*player, t), 0, y, 130, 32, 24, kDim, ui::TextAlign::Left);
            Object* back = box(scene, "LayerBack", layerPanel, 140, y + 6, ui::kCanvasWidth - 2 * kMargin - 140 - 40, 20);
            panel(back, kIdle, 10);
            Object* fillObj = box(scene, "LayerFill", back, 0, 0, ui::kCanvasWidth - 2 * kMargin - 180, 20);
            auto* fill = panel(fillObj, kGlow, 10);
            fill->fillMethod = ui::FillMethod::Horizontal;
            layerFills_.push_back(fill);
        }
    }

    void showStatus() {
        const MusicSectionPlayer& p = *player;
        std::string section = p.CurrentSection().Name;
        if (p.NextSectionIndex() >= 0 && p.NextSectionIndex() != p.SectionIndex())
            section += "  \u2192  " + p.NextSection().Name;
        else if (p.RequestedTransition())
            section += "  \u2192  " + p.Sections[p.RequestedTransition()->SectionIndex].Name + " (waiting)";
        set(sectionText, section);
        std::string mode = p.CurrentMode().Name;
        if (p.NextModeIndex() != p.ModeIndex()) mode += "  \u2192  " + p.NextMode().Name;
        if (p.RequestedModeIndex() >= 0) mode += "  \u2192  " + p.Modes[p.RequestedModeIndex()].Name + " (waiting)";
        set(modeText, mode);
        set(horizontalText, std::string("Sections: ") + toString(p.TransitionState()));
        set(verticalText, std::string("Modes: ") + toString(p.ModeTransitionState()));
        if (const MusicMeter* m = p.CurrentMeter()) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "%s   repeat %d", m->ToString().c_str(), p.NumRepeat());
            set(meterText, buf);
        } else {
            set(meterText, p.IsPlaying() ? "lead-in" : "");
        }
        set(stateText, toString(p.State()));
        const MusicSection& s = p.CurrentSection();
        const float span = static_cast<float>(std::max(1, s.ExitPointSample() - s.EntryPointSample()));
        if (progress) progress->setFill(static_cast<float>(p.CurrentSample() - s.EntryPointSample()) / span);
    }

    void showBeat() {
        const int perBeat = std::max(1, Music::CurrentUnitPerBeat());
        const int perBar = std::max(1, Music::CurrentUnitPerBar());
        const bool on = player->IsPlaying() && player->HasValidMeter();
        const float pulse = on ? Music::MusicalCos(static_cast<float>(perBeat), 0, 0, 1) : 0;
        const float swell = on ? Music::MusicalCos(static_cast<float>(perBar), 0, 0, 1) : 0;
        if (beatLight) beatLight->color = withAlpha(kGlow, 0.2f + 0.8f * pulse * pulse);
        if (barRing) barRing->color = withAlpha(kPlaying, 0.15f + 0.6f * swell);
        const int beats = (perBar + perBeat - 1) / perBeat;
        for (int i = 0; i < static_cast<int>(beatDots.size()); ++i) {
            beatDots[i]->object().setActive(i < beats);
            const bool lit = on && player->Just().Beat == i;
            beatDots[i]->color = lit ? kGlow : kIdle;
        }
    }

    void showButtons() {
        const MusicSectionPlayer& p = *player;
        for (int i = 0; i < static_cast<int>(sectionButtons_.size()); ++i) {
            const bool waiting = p.RequestedTransition() && p.RequestedTransition()->SectionIndex == i;
            const bool next = p.NextSectionIndex() == i && p.NextSectionIndex() != p.SectionIndex();
            sectionButtons_[i].face->color = i == p.SectionIndex() ? kPlaying : (next || waiting ? kNext : kIdle);
        }
        for (int i = 0; i < static_cast<int>(modeButtons_.size()); ++i) {
            const bool next = (p.NextModeIndex() == i && i != p.ModeIndex()) || p.RequestedModeIndex() == i;
            modeButtons_[i].face->color = i == p.ModeIndex() ? kPlaying : (next ? kNext : kIdle);
        }
    }

    void showLayers() {
        const auto& layers = player->ModeLayerVolumes();
        for (std::size_t t = 0; t < layerFills_.size() && t < layers.size(); ++t)
            layerFills_[t]->setFill(std::clamp(layers[t] * player->ModeVolume(), 0.0f, 1.0f));
    }

    static void set(ui::Text* t, const std::string& s) {
        if (t && t->text != s) t->text = s;
    }

    std::vector<Choice> sectionButtons_;
    std::vector<Choice> modeButtons_;
    std::vector<ui::Image*> layerFills_;
    Handle<Component> titleMusic_;
};

Object* circle(Scene& scene, const std::string& name, Object* parent, float x, float y, float size, Color color,
               ui::Image** image) {
    Object* o = box(scene, name, parent, x, y, size, size);
    *image = panel(o, color, size / 2);
    return o;
}

void buildMusicRoom(Scene& scene) {
    Object* canvas = ui::createCanvas(scene, "Canvas");
    panel(box(scene, "Background", canvas, 0, 0, ui::kCanvasWidth, ui::kCanvasHeight), kNight);

    labelAt(scene, "Title", canvas, "Music Room", 0, 36, ui::kCanvasWidth, 70, 50, kText, ui::TextAlign::Center, true);
    auto* back = button(scene, "ReturnButton", canvas, kMargin, 40, 130, 62, kCard, 16, "Title", 28, kText);
    back->onClick.addListener([] { scenes::loadAsync(kFirstScene); });

    // The stage: a light that beats, a ring that swells over the bar, and what plays.
    Object* stage = box(scene, "Stage", canvas, kMargin, 130, ui::kCanvasWidth - 2 * kMargin, 330);
    panel(stage, kStage, 24);
    auto* controller = scene.createObject("MusicRoom")->addComponent<MusicRoomController>();
    circle(scene, "BarRing", stage, 24, 24, 220, kPlaying, &controller->barRing);
    circle(scene, "BeatLight", stage, 44, 44, 180, kGlow, &controller->beatLight);
    for (int i = 0; i < kMaxBeatDots; ++i) {
        ui::Image* dot = nullptr;
        circle(scene, "BeatDot" + std::to_string(i), stage, 24 + i * 28, 270, 20, kIdle, &dot);
        controller->beatDots.push_back(dot);
    }
    const float textX = 272, textW = ui::kCanvasWidth - 2 * kMargin - textX - 20;
    controller->sectionText = labelAt(scene, "SectionText", stage, "", textX, 28, textW, 44, 32, kText, ui::TextAlign::Left, true);
    controller->modeText = labelAt(scene, "ModeText", stage, "", textX, 78, textW, 40, 28, kGlow, ui::TextAlign::Left);
    controller->horizontalText = labelAt(scene, "HorizontalState", stage, "", textX, 130, textW, 34, 24, kDim, ui::TextAlign::Left);
    controller->verticalText = labelAt(scene, "VerticalState", stage, "", textX, 166, textW, 34, 24, kDim, ui::TextAlign::Left);
    ui::Text* position = labelAt(scene, "Position", stage, "", textX, 204, textW, 44, 34, kText, ui::TextAlign::Left, true);
    controller->meterText = labelAt(scene, "Meter", stage, "", textX, 250, textW, 30, 22, kDim, ui::TextAlign::Left);
    Object* bar = box(scene, "Progress", stage, 24, 302, ui::kCanvasWidth - 2 * kMargin - 48, 10);
    panel(bar, kIdle, 5);
    controller->progress = panel(box(scene, "ProgressFill", bar, 0, 0, ui::kCanvasWidth - 2 * kMargin - 48, 10), kPlaying, 5);
    controller->progress->fillMethod = ui::FillMethod::Horizontal;

    // The player, reading the demo piece; it starts playing on its own.
    Object* playerObj = scene.createObject("Demo");
    auto* player = playerObj->addComponent<MusicSectionPlayer>();
    if (auto file = resources::resolve("Music/demo/demo", ".json")) player->PieceFile = file->string();
    else player->PieceFile = (resources::root() / "Music/demo/demo.json").string();
    auto* debug = playerObj->addComponent<MusicDebugText>();
    debug->TextUI = [h = Handle<Component>(position)](const std::string& s) {
        if (auto* t = static_cast<ui::Text*>(h.get())) t->text = "Bar " + s;
    };
    controller->player = player;

    labelAt(scene, "LayersTitle", canvas, "Layers", kMargin, 478, 300, 36, 26, kDim, ui::TextAlign::Left, true);
    controller->layerPanel = box(scene, "Layers", canvas, kMargin, 520, ui::kCanvasWidth - 2 * kMargin, 160);

    labelAt(scene, "SectionsTitle", canvas, "Sections", kMargin, 690, 300, 36, 26, kDim, ui::TextAlign::Left, true);
    controller->sectionGrid = box(scene, "Sections", canvas, kMargin, 732, ui::kCanvasWidth - 2 * kMargin, 190);
    labelAt(scene, "ModesTitle", canvas, "Modes", kMargin, 922, 300, 36, 26, kDim, ui::TextAlign::Left, true);
    controller->modeGrid = box(scene, "Modes", canvas, kMargin, 964, ui::kCanvasWidth - 2 * kMargin, 190);

    // Transport.
    const char* names[] = {"Play", "Suspend", "Resume", "Stop"};
    const float w = 150, gap = (ui::kCanvasWidth - 2 * kMargin - 4 * w) / 3;
    for (int i = 0; i < 4; ++i) {
        auto* b = button(scene, std::string(names[i]) + "Button", canvas, kMargin + i * (w + gap), 1160, w, 76, kCard, 18,
                         names[i], 27, kText);
        switch (i) {
            case 0: b->onClick.addListener([player] { player->Play(); }); break;
            case 1: b->onClick.addListener([player] { player->Suspend(); }); break;
            case 2: b->onClick.addListener([player] { player->Resume(); }); break;
            default: b->onClick.addListener([player] { player->Stop(); }); break;
        }
    }
    controller->stateText = labelAt(scene, "PlayState", canvas, "", kMargin, 1242, ui::kCanvasWidth - 2 * kMargin, 28,
                                    22, kDim, ui::TextAlign::Center);
}

}  // namespace

void registerMusicRoomScene() { scenes::registerScene("MusicRoom", buildMusicRoom); }

}  // namespace app
