// The scene "Online": the page of the web service client.
#include <array>
#include <string>

#include "app/online/poke_api.h"
#include "engine/core/scene.h"
#include "engine/ui/ui.h"

namespace app {
namespace {

using engine::Color;
using engine::Object;
using engine::Scene;
namespace ui = engine::ui;

constexpr Color kPage{0.96f, 0.96f, 0.98f, 1};
constexpr Color kHeader{0.80f, 0.18f, 0.20f, 1};
constexpr Color kButton{0.27f, 0.42f, 0.75f, 1};
constexpr Color kBarBack{0.86f, 0.87f, 0.90f, 1};
constexpr Color kBar{0.35f, 0.72f, 0.45f, 1};

// Places an object by its top-left corner inside its parent's rectangle.
Object* place(Scene& scene, const std::string& name, Object* parent, float x, float y, float w, float h) {
    Object* o = scene.createObject(name, parent);
    auto& t = o->transform();
    t.anchorMin = {0, 0};
    t.anchorMax = {0, 0};
    t.pivot = {0, 0};
    t.localPosition = {x, y, 0};
    t.sizeDelta = {w, h};
    return o;
}

// Fills the parent's rectangle.
Object* stretch(Scene& scene, const std::string& name, Object* parent) {
    Object* o = scene.createObject(name, parent);
    auto& t = o->transform();
    t.anchorMin = {0, 0};
    t.anchorMax = {1, 1};
    t.sizeDelta = {0, 0};
    t.localPosition = {0, 0, 0};
    return o;
}

ui::Text* addText(Object* o, const std::string& text, float size, ui::TextAlign align,
                  Color color = Color::black(), bool bold = false) {
    auto* t = o->addComponent<ui::Text>();
    t->text = text;
    t->fontSize = size;
    t->alignment = align;
    t->color = color;
    t->bold = bold;
    return t;
}

ui::Image* addImage(Object* o, Color color, float cornerRadius = 0) {
    auto* image = o->addComponent<ui::Image>();
    image->color = color;
    image->cornerRadius = cornerRadius;
    return image;
}

ui::Button* makeButton(Scene& scene, const std::string& name, Object* parent, float x, float y, float w,
                       float h, const std::string& label, float fontSize = 34) {
    Object* o = place(scene, name, parent, x, y, w, h);
    auto* image = addImage(o, kButton, 14);
    auto* button = o->addComponent<ui::Button>();
    button->targetGraphic = image;
    addText(stretch(scene, "Label", o), label, fontSize, ui::TextAlign::Center, Color::white(), true);
    return button;
}

Object* makeSpinner(Scene& scene, Object* parent, float cx, float cy) {
    Object* spinner = place(scene, "LoadingSpinner", parent, cx - 40, cy - 40, 80, 80);
    constexpr int kDots = 8;
    for (int i = 0; i < kDots; ++i) {
        Object* dot = scene.createObject("Dot" + std::to_string(i), spinner);
        dot->transform().sizeDelta = {14, 14};
        Color c = kHeader;
        c.a = 0.25f + 0.75f * static_cast<float>(kDots - i) / kDots;
        addImage(dot, c, 5)->raycastTarget = false;
    }
    auto* spin = spinner->addComponent<Spinner>();
    spin->radius = 28;
    return spinner;
}

void setupOnlineScene(Scene& scene) {
    Object* canvas = ui::createCanvas(scene, "Canvas");
    addImage(stretch(scene, "Background", canvas), kPage)->raycastTarget = false;

    Object* header = place(scene, "Header", canvas, 0, 0, 720, 110);
    addImage(header, kHeader)->raycastTarget = false;
    addText(place(scene, "Title", header, 180, 0, 360, 110), "Online Dex", 44, ui::TextAlign::Center,
            Color::white(), true);
    auto* back = makeButton(scene, "ReturnButton", header, 20, 20, 150, 70, "Title", 32);
    auto* quit = makeButton(scene, "QuitButton", header, 550, 20, 150, 70, "Quit", 32);

    Object* manager = scene.createObject("PokeApi", canvas);
    auto* api = manager->addComponent<PokeApi>();

    api->pokeNumber = addText(place(scene, "pokeNumber", canvas, 40, 125, 320, 50), "", 36,
                              ui::TextAlign::Left, Color{0.35f, 0.35f, 0.40f, 1});
    api->pokeName = addText(place(scene, "pokeName", canvas, 40, 175, 640, 70), "", 54, ui::TextAlign::Left,
                            Color::black(), true);

    Object* sprite = place(scene, "pokeSprite", canvas, 30, 250, 340, 290);
    api->pokeSprite = addImage(sprite, Color::white());
    api->pokeSprite->preserveAspect = true;
    api->pokeSprite->raycastTarget = false;
    sprite->setActive(false);

    addText(place(scene, "AbilitiesTitle", canvas, 390, 255, 290, 40), "Abilities", 28, ui::TextAlign::Left,
            Color{0.35f, 0.35f, 0.40f, 1});
    Object* abilities = place(scene, "abilityPanel", canvas, 390, 300, 290, 190);
    api->abilityPanel = abilities;
    for (int k = 0; k < 3; ++k) {
        Object* row = place(scene, "Ability" + std::to_string(k), abilities, 0, k * 62.0f, 290, 54);
        addImage(row, Color::white(), 12)->raycastTarget = false;
        addText(stretch(scene, "Label", row), "", 28, ui::TextAlign::Center);
        row->setActive(false);
    }

    Object* types = place(scene, "typeImages", canvas, 390, 490, 290, 64);
    for (int k = 0; k < 2; ++k) {
        Object* place64 = place(scene, "typeImage" + std::to_string(k), types, k * 76.0f, 0, 64, 64);
        auto* icon = addImage(place64, Color::white());
        icon->preserveAspect = true;
        icon->raycastTarget = false;
        place64->setActive(false);
        api->typeImages.push_back(icon);
    }

    api->PokeDescription = addText(place(scene, "PokeDescription", canvas, 40, 560, 640, 130), "", 26,
                                   ui::TextAlign::TopLeft);

    static constexpr std::array<const char*, 6> kStatNames = {"HP", "Attack", "Defense", "Sp. Atk", "Sp. Def",
                                                              "Speed"};
    Object* stats = place(scene, "statsBars", canvas, 40, 700, 640, 300);
    for (int k = 0; k < 6; ++k) {
        Object* row = place(scene, "StatRow" + std::to_string(k), stats, 0, k * 50.0f, 640, 44);
        addText(place(scene, "StatName", row, 0, 0, 150, 44), kStatNames[k], 28, ui::TextAlign::Right,
                Color{0.30f, 0.30f, 0.35f, 1});
        addImage(place(scene, "BarBack", row, 170, 4, 470, 36), kBarBack, 8)->raycastTarget = false;
        Object* bar = place(scene, "statsBar" + std::to_string(k), row, 170, 4, 470, 36);
        auto* fill = addImage(bar, kBar, 8);
        fill->fillMethod = ui::FillMethod::Horizontal;
        fill->setFill(0);
        fill->raycastTarget = false;
        Object* value = place(scene, "Value", bar, 14, 0, 200, 36);
        addText(value, "", 28, ui::TextAlign::Left, Color::black(), true);
        api->statsBars.push_back(fill);
    }

    auto* base = makeButton(scene, "BaseButton", canvas, 40, 1010, 200, 70, "Base");
    auto* min = makeButton(scene, "MinButton", canvas, 260, 1010, 200, 70, "Min");
    auto* max = makeButton(scene, "MaxButton", canvas, 480, 1010, 200, 70, "Max");

    auto* previous = makeButton(scene, "BackPokemon", canvas, 40, 1120, 300, 110, "< Back", 40);
    auto* next = makeButton(scene, "NextPokemon", canvas, 380, 1120, 300, 110, "Next >", 40);
    api->moveButtons = {previous, next};

    api->loadingSpinner = makeSpinner(scene, canvas, 640, 150);

    back->onClick.addListener([api] { api->ReturnToTitle(); });
    quit->onClick.addListener([api] { api->QuitApp(); });
    base->onClick.addListener([api] { api->DrawBaseStats(); });
    min->onClick.addListener([api] { api->DrawMinStats(); });
    max->onClick.addListener([api] { api->DrawMaxStats(); });
    previous->onClick.addListener([api] { api->BackPokemon(); });
    next->onClick.addListener([api] { api->NextPokemon(); });
}

}  // namespace

void registerOnlineScene() { engine::scenes::registerScene("Online", setupOnlineScene); }

}  // namespace app
