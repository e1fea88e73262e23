#pragma once
#include <string>

#include "engine/core/object.h"

namespace engine::ui {
class Button;
class CanvasGroup;
class Dropdown;
class Image;
class Text;
}  // namespace engine::ui

namespace app {

class Fade;
class FormsHandler;
class GalarNumbers;
class MarkControls;
class PanelTabs;

// The entry page's controller: holds the page's widgets for the store, fades the page in
// and out and wires the change-form button.
class DexHandler : public engine::ComponentOf<DexHandler> {
public:
    engine::ui::Text* AbName = nullptr;
    engine::ui::Text* AbShort = nullptr;
    engine::ui::Text* AbDetail = nullptr;
    engine::ui::CanvasGroup* abPanel = nullptr;
    engine::ui::Text* Number = nullptr;
    engine::ui::Text* Name = nullptr;
    engine::ui::Text* FlavorText = nullptr;
    engine::ui::Text* Group = nullptr;
    engine::Object* Abilities = nullptr;
    engine::Object* StatsBars = nullptr;
    engine::Object* TypeBar = nullptr;
    engine::ui::Image* sprite = nullptr;
    engine::ui::Dropdown* flavorDrop = nullptr;
    engine::ui::Button* Next = nullptr;
    engine::ui::Button* Back = nullptr;
    engine::ui::Button* Base = nullptr;
    engine::ui::Button* Min = nullptr;
    engine::ui::Button* Max = nullptr;
    engine::ui::Button* ChangeForm = nullptr;
    Fade* fade = nullptr;
    std::string gameId;
    std::string mySurfacingId = "TimedAds";
    bool testMode = false;
    // The forms carousel of the page; it follows the monster shown.
    FormsHandler* forms = nullptr;
    // The tab bar with the panels under the hero, and the hero's Galar numbers.
    PanelTabs* panels = nullptr;
    GalarNumbers* galarNumbers = nullptr;
    MarkControls* marks = nullptr;  // the hero's mark controls and the note editor

    void ReturnToDexList();
    void QuitApp();
    void AbPanelExit();
    void ShowInterstitialAd();
    // The back key on the page: the mark editor, then the ability panel, then what the panel
    // shown holds open (a move's detail), then the page.
    void closeTopMost();
    bool leaving() const { return leaving_; }

    // Every this many returns to the list, the way back shows an advertisement.
    static constexpr int kReturnsPerAdvertisement = 5;
    static int returnsToList;

    void awake() override;
    void onDestroy() override;
    const char* typeName() const override { return "DexHandler"; }
    template <class F>
    void fields(F& f) {
        f.show("shown", shown_);
        f.show("leaving", leaving_);
        f.ref("AbName", AbName);
        f.ref("AbShort", AbShort);
        f.ref("AbDetail", AbDetail);
        f.ref("abPanel", abPanel);
        f.ref("Number", Number);
        f.ref("Name", Name);
        f.ref("FlavorText", FlavorText);
        f.ref("Group", Group);
        f.ref("Abilities", Abilities);
        f.ref("StatsBars", StatsBars);
        f.ref("TypeBar", TypeBar);
        f.ref("sprite", sprite);
        f.ref("flavorDrop", flavorDrop);
        f.ref("Next", Next);
        f.ref("Back", Back);
        f.ref("Base", Base);
        f.ref("Min", Min);
        f.ref("Max", Max);
        f.ref("ChangeForm", ChangeForm);
        f.ref("fade", fade);
        f.ref("forms", forms);
        f.ref("panels", panels);
        f.ref("galarNumbers", galarNumbers);
        f.ref("marks", marks);
    }

private:
    engine::Task Load();
    engine::Task ExitingScreen();
    bool shown_ = false;
    bool leaving_ = false;  // ReturnToDexList has run: one leave per page
};

}  // namespace app
