// Texts from the data files at the sizes a hostile file can give them: the list and the
// page draw, the ability panel opens and the tree dump is written, each in bounded time
// and memory, and every cut text says so once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/entry/dex_handler.h"
#include "engine/core/log.h"
#include "engine/json/json.h"
#include "engine/render/render.h"
#include "engine/runtime/tree_dump.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/draw.h"
#include "engine/ui/text.h"
#include "tests/dex/dex_fixture.h"

namespace dextest {
namespace {

using namespace engine;

std::string jsonString(std::string_view text) { return json::quote(text); }

// Words of a flavour text, repeated to n bytes.
std::string words(std::size_t n) {
    std::string s;
    while (s.size() < n) s += "It be\xC2\xAD" "comes pleas\xC2\xAD" "ant to watch. ";
    return s;
}

int linesAbout(const std::string& object) {
    int n = 0;
    for (const auto& line : log::lines())
        n += line.text.rfind("The text of " + object + " (", 0) == 0 && line.text.find("is drawn from its first") != std::string::npos;
    return n;
}

TEST_F(DexTest, HugeTextsOfTheDataFilesAreDrawnCutWithOneLineEach) {
    FixtureData d = FixtureData::standard();
    d.members[1] = FixtureData::record(1, std::string(64u << 10, 'n'), {"grass"}, {45, 49, 49, 65, 65, 45},
                                       R"([{"n":"overgrow","id":2,"isH":false}])");
    d.species[0] = "{\"FTE\":[{\"v\":\"Red\",\"e\":" + jsonString(words(10u << 20)) + "},{\"v\":\"Blue\",\"e\":" +
                   jsonString(std::string(1u << 20, 'x')) + "}],\"varieties\":[{\"id\":1,\"n\":\"mon1\"}],\"G\":" +
                   jsonString(std::string(1u << 20, 'g')) + "}";
    d.abilities[1] = "{\"id\":2,\"effect_entries\":{\"effect\":" + jsonString(words(5u << 20)) +
                     ",\"short_effect\":" + jsonString(words(1u << 20)) + "}}";
    useFixture(d);
    auto renderer = render::Renderer::createHeadless();
    ASSERT_NE(renderer, nullptr);
    openDex();

    const auto started = std::chrono::steady_clock::now();
    ui::drawFrame(*renderer);
    openPage("001");
    ui::drawFrame(*renderer);
    tap("Ability0");
    frame();
    ui::drawFrame(*renderer);
    auto* page = findObject("DexHandler")->getComponent<app::DexHandler>();
    ASSERT_TRUE(page->abPanel->object().activeSelf());
    store().DropChange(1);
    frame();
    ui::drawFrame(*renderer);
    const std::string dump = runtime::treeDumpJson();
    for (int i = 0; i < 30; ++i) {
        frame();
        ui::drawFrame(*renderer);
    }
    // Whole seconds would mean the texts were laid out or drawn whole.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));

    for (const char* cut : {"CardName", "Name", "Group", "AbShort", "AbDetail"}) EXPECT_EQ(linesAbout(cut), 1) << cut;
    EXPECT_EQ(linesAbout("FlavorText"), 2) << "one for each version's text";
    for (ui::Text* t : {page->Name, page->Group, page->FlavorText, page->AbShort, page->AbDetail}) {
        const ui::TextLayout& l = t->layout();
        EXPECT_TRUE(l.capped) << t->object().name();
        EXPECT_TRUE(l.ellipsis) << t->object().name();
        EXPECT_FALSE(l.overflow) << t->object().name();
        EXPECT_LE(l.height, 6000) << t->object().name();
    }
    EXPECT_LT(dump.size(), 4u << 20) << "the dump holds the texts as far as they are drawn";
}

}  // namespace
}  // namespace dextest
