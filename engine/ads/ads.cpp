/*
 * Runs a local interstitial advertisement as a small state machine on game time. A valid game id
 * starts a load timer; once it has passed, show() builds the advertisement's objects, a per-frame
 * hook later reveals the close control, and close() removes the objects and starts the reload
 * timer. One State object holds the timers, the counters and the handles to the objects on screen,
 * and whether an advertisement is showing is read from its handle. install() must have run for the
 * close control to appear and for the back key to be taken.
 */
#include "engine/ads/ads.h"

#include <cctype>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace engine::ads {
namespace {

// readyAt and interstitial together give the phase: waiting or ready when readyAt is 0 or more,
// showing when the handle is set, and idle when neither holds.
struct State {
    bool initialized = false;
    bool testMode = false;
    std::string gameId;
    double readyAt = -1;  // game time at which an advertisement is loaded; -1: none coming
    double shownAt = 0;
    int initializeCount = 0;
    int shownCount = 0;
    // Handles, not raw pointers, because the objects belong to the survivors' scene; code here
    // tests them before use.
    Handle<Object> interstitial;
    Handle<Object> closeControl;
};

State& state() {
    static State s;
    return s;
}

Object* makeChild(Object* parent, const char* name, Vec2 size, Vec3 position) {
    Object* o = parent->scene()->createObject(name, parent);
    o->transform().sizeDelta = size;
    o->transform().localPosition = position;
    return o;
}

ui::Text* addLabel(Object* parent, const char* name, const std::string& text, float size, Vec2 box,
                   Vec3 position, Color color, bool bold = false) {
    Object* o = makeChild(parent, name, box, position);
    auto* t = o->addComponent<ui::Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->bold = bold;
    return t;
}

// Two house advertisements take turns: the online page and the music room.
struct Promotion {
    const char* headline;
    const char* body;
    const char* sprite;
    const char* action;
    const char* scene;
};
constexpr Promotion kPromotions[] = {
    {"Galardex Online", "Browse every monster live from the PokeAPI web service.", "Sprites/rotom",
     "Open the online dex", "Online"},
    {"Music Room", "Play with the interactive soundtrack: sections, layers, transitions on the beat.",
     "Sprites/toxtricity", "Open the music room", "MusicRoom"},
};

// Builds the objects hidden behind no flag of its own: they exist only while the advertisement
// shows. The promotion follows from shownCount, which show() raises afterwards, so the first
// showing takes entry 0, the second entry 1 and the third entry 0 again.
void buildInterstitial() {
    State& s = state();
    const Promotion& promo = kPromotions[s.shownCount % 2];
    // It lives with the survivors, so a scene change behind it does not take it away.
    Object* root = ui::createCanvas(*scenes::survivors(), "Interstitial", 1000);
    // The backdrop catches every tap, so nothing behind the advertisement is reached.
    auto* backdrop = root->addComponent<ui::Image>();
    backdrop->color = {0.05f, 0.06f, 0.1f, 0.92f};

    // Positions inside the card are offsets from its centre with y growing downwards: the badge at
    // -410 sits near the top edge at -450, the button at 330 near the bottom.
    Object* card = makeChild(root, "AdCard", {600, 900}, {0, 0, 0});
    auto* cardImage = card->addComponent<ui::Image>();
    cardImage->color = {0.97f, 0.96f, 0.93f, 1};
    cardImage->cornerRadius = 28;

    addLabel(card, "AdBadge", "Advertisement", 22, {560, 40}, {0, -410, 0}, {0.45f, 0.45f, 0.5f, 1});
    addLabel(card, "AdHeadline", promo.headline, 54, {560, 80}, {0, -330, 0}, {0.8f, 0.1f, 0.15f, 1}, true);
    Object* pictureObject = makeChild(card, "AdPicture", {408, 336}, {0, -60, 0});
    auto* picture = pictureObject->addComponent<ui::Image>();
    picture->sprite = resources::loadSprite(promo.sprite);
    picture->preserveAspect = true;
    // An Image without a sprite is a plain coloured panel, like the card itself, so a missing
    // picture is made transparent.
    if (!picture->sprite) picture->color = Color::clear();
    addLabel(card, "AdBody", promo.body, 30, {520, 120}, {0, 190, 0}, {0.15f, 0.15f, 0.2f, 1});

    Object* open = makeChild(card, "AdOpen", {460, 90}, {0, 330, 0});
    auto* openImage = open->addComponent<ui::Image>();
    openImage->color = {0.8f, 0.1f, 0.15f, 1};
    openImage->cornerRadius = 45;
    auto* openButton = open->addComponent<ui::Button>();
    openButton->targetGraphic = openImage;
    addLabel(open, "AdOpenLabel", promo.action, 32, {440, 80}, {0, 0, 0}, Color::white(), true);
    std::string sceneName = promo.scene;
    // Closing comes first, so the reload timer starts whether or not a scene follows. If the scene
    // is not registered, the tap only closes the advertisement.
    openButton->onClick.addListener([sceneName] {
        close();
        if (scenes::isRegistered(sceneName)) scenes::loadAsync(sceneName);
    });

    // Top right corner: the centre is 70 in from both edges and half the control is 48, which
    // leaves a margin of 22.
    Object* closeObject = makeChild(root, "AdClose", {96, 96}, {ui::kCanvasWidth / 2 - 70, -ui::kCanvasHeight / 2 + 70, 0});
    auto* closeImage = closeObject->addComponent<ui::Image>();
    closeImage->color = {1, 1, 1, 0.9f};
    closeImage->cornerRadius = 48;
    auto* closeButton = closeObject->addComponent<ui::Button>();
    closeButton->targetGraphic = closeImage;
    closeButton->onClick.addListener([] { close(); });
    addLabel(closeObject, "AdCloseLabel", "X", 44, {96, 96}, {0, 0, 0}, {0.1f, 0.1f, 0.15f, 1}, true);
    // Starts hidden; tick() activates it once the close delay has passed.
    closeObject->setActive(false);

    s.interstitial = Handle<Object>(root);
    s.closeControl = Handle<Object>(closeObject);
}

// Runs as a late hook each frame. For an advertisement shown at 10.0 s, the control appears in the
// first frame whose game time is 13.0 s or later.
void tick() {
    State& s = state();
    if (!s.interstitial) return;
    if (Object* closeObject = s.closeControl.get())
        if (!closeObject->activeSelf() && time::sinceStart() - s.shownAt >= kCloseDelaySeconds)
            closeObject->setActive(true);
}

}  // namespace

std::string validGameId(const std::string& candidate) {
    if (candidate.size() != 7) return "";
    // The cast matters: std::isdigit is undefined for negative values, which a plain char can hold
    // for bytes outside ASCII.
    for (char c : candidate)
        if (!std::isdigit(static_cast<unsigned char>(c))) return "";
    return candidate;
}

bool isInitialized() { return state().initialized; }

// May be called again. An invalid id cancels any pending load, yet the service still counts as
// initialized. A valid one starts the timer only if none is set and nothing is showing, so a
// repeated call neither restarts a running wait nor loads behind an open advertisement.
void initialize(const std::string& gameId, bool testMode) {
    State& s = state();
    s.initializeCount++;
    s.initialized = true;
    s.testMode = testMode;
    s.gameId = validGameId(gameId);
    if (s.gameId.empty()) {
        s.readyAt = -1;
        return;
    }
    if (!s.interstitial && s.readyAt < 0) s.readyAt = time::sinceStart() + kLoadSeconds;
}

bool isReady() {
    const State& s = state();
    return s.initialized && !s.interstitial && s.readyAt >= 0 && time::sinceStart() >= s.readyAt;
}

bool isShowing() { return static_cast<bool>(state().interstitial); }

// The placement id is used only in the warning; it does not select which advertisement appears.
void show(const std::string& placementId) {
    if (!isReady()) {
        log::warning("No advertisement ready for placement " + placementId);
        return;
    }
    State& s = state();
    // Clearing readyAt uses up the loaded advertisement; close() sets the next time.
    s.readyAt = -1;
    s.shownAt = time::sinceStart();
    buildInterstitial();
    s.shownCount++;
}

void close() {
    State& s = state();
    if (Object* o = s.interstitial.get()) destroy(o);
    s.interstitial.reset();
    s.closeControl.reset();
    // Without a valid id readyAt stays at -1 and nothing loads again. With one, closing at 50 s
    // makes the next advertisement ready at 70 s.
    if (!s.gameId.empty()) s.readyAt = time::sinceStart() + kReloadSeconds;
}

int initializeCount() { return state().initializeCount; }

namespace {

// The back key while the advertisement shows is the advertisement's: it closes it once its
// close control shows, and does nothing before (the app behind never sees it).
bool takeBackKey() {
    State& s = state();
    // Returning false leaves the key to others; below, true is returned even when the press does
    // nothing.
    if (!s.interstitial) return false;
    if (Object* closeObject = s.closeControl.get(); closeObject && closeObject->activeSelf()) close();
    return true;
}

}  // namespace

void install() {
    World::addLateHook(tick);
    ui::events::addBackKeyHandler(takeBackKey);
}

// Forgets the id, timers, counters and handles. It does not destroy an interstitial still on
// screen, nor remove the hooks that install() added.
void reset() {
    State& s = state();
    s = State{};
}

}  // namespace engine::ads
