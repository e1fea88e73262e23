// Every enumeration of the music engine has each of its enumerators named once in its table,
// under the enumerator's own name, and nothing else: the compiler is asked which values of the
// enumeration are enumerators and how they are spelt, so an enumerator added without a name
// (or a name without one) shows here.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/music/mode_machine.h"
#include "app/music/music.h"
#include "app/music/music_events.h"
#include "app/music/music_section_player.h"
#include "app/music/piece_records.h"

namespace {

// The function's own name as the compiler writes it holds V: "app::SyncType::Bar" for an
// enumerator, "(app::SyncType)6" for a value that none has (g++ and clang alike).
template <auto V>
constexpr std::string_view spelt() {
    const std::string_view f = __PRETTY_FUNCTION__;
    const std::size_t at = f.find("V = ") + 4;
    return f.substr(at, f.find_first_of(";]", at) - at);
}

// For each value 0 .. 31: the enumerator's name, or empty when the value has none.
template <class E, std::size_t... I>
std::vector<std::string> enumeratorsOf(std::index_sequence<I...>) {
    auto name = [](std::string_view s) {
        return s.front() == '(' ? std::string() : std::string(s.substr(s.rfind("::") + 2));
    };
    return {name(spelt<static_cast<E>(I)>())...};
}

template <class E>
class EnumNamesTest : public ::testing::Test {};

using NamedEnums =
    ::testing::Types<app::SyncType, app::TimeUnitType, app::FadeCurve, app::AutoTransitionType, app::EntryType,
                     app::PickOrder, engine::audio::ClipLoading, app::Music::PlayState, app::EModeTransitionState,
                     app::MusicSectionPlayer::ETransitionState, app::MusicEvent::Kind>;
TYPED_TEST_SUITE(EnumNamesTest, NamedEnums);

TYPED_TEST(EnumNamesTest, EveryEnumeratorHasItsOwnNameOnce) {
    using E = TypeParam;
    const std::vector<std::string> enumerators = enumeratorsOf<E>(std::make_index_sequence<32>());
    const auto& names = app::EnumNames<E>::names;
    for (std::size_t v = 0; v < enumerators.size(); ++v) {
        SCOPED_TRACE("value " + std::to_string(v));
        const std::string shown = app::toString(static_cast<E>(v));
        EXPECT_EQ(shown, enumerators[v]);
        if (enumerators[v].empty()) continue;
        E read{};
        ASSERT_TRUE(app::fromString(enumerators[v], read));
        EXPECT_EQ(static_cast<std::size_t>(read), v);
    }
    std::size_t count = 0;
    for (const std::string& e : enumerators) count += e.empty() ? 0 : 1;
    EXPECT_EQ(names.size(), count);
}

TEST(EnumNames, ANameIsReadOnlyAsWrittenInFull) {
    struct Case {
        const char* text;
        bool read;
    };
    const Case cases[] = {{"ExitPoint", true},   {"exitpoint", false}, {"EXITPOINT", false}, {"Exit", false},
                          {"ExitPoint ", false}, {"", false},          {"3", false}};
    for (const Case& c : cases) {
        app::SyncType out = app::SyncType::Beat;
        EXPECT_EQ(app::fromString(c.text, out), c.read) << '"' << c.text << '"';
        EXPECT_EQ(out, c.read ? app::SyncType::ExitPoint : app::SyncType::Beat) << "a name not read leaves the value";
    }
}

TEST(EnumNames, PieceFilesWriteEnumerationsByTheirNames) {
    app::StingerRecord stinger;
    stinger.SyncType = app::SyncType::ExitPoint;
    engine::json::Writer w;
    w.write(stinger);
    EXPECT_NE(w.text().find(R"("SyncType":"ExitPoint")"), std::string::npos) << w.text();
    app::PieceRecord piece;
    piece.ClipLoading = engine::audio::ClipLoading::Streamed;
    EXPECT_NE(app::writePieceText(piece).find(R"("ClipLoading": "Streamed")"), std::string::npos);
}

}  // namespace
