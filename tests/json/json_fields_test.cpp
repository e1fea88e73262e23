// A record's fields as the mapping learns them from its type: their count, names and
// order, nested records, optionals and lists, and the member types that change the mapping
// (Unmapped, Deferred).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json/json.h"

namespace json = engine::json;

namespace shapes {

enum class Mood { calm, bold };

bool readJson(const json::Value& v, Mood& out) {
    if (v.asString() == "calm") return out = Mood::calm, true;
    if (v.asString() == "bold") return out = Mood::bold, true;
    return false;
}
void writeJson(json::Writer& w, Mood m) { w.value(m == Mood::calm ? "calm" : "bold"); }

struct One {
    int bs = 0;
};

// A member named as its type, one-letter keys, digits and underscores.
struct Type {
    std::string name;
};
struct Slot {
    Type type;
    int slot = 0;
};

struct Mixed {
    int id = 0;
    std::string N;
    std::vector<One> St;
    std::optional<int> maybe;
    Slot T;
    std::vector<std::optional<std::string>> clips;
    double base_stat2 = 0;
    bool isH = false;
    std::int64_t big = 0;
    Mood mood = Mood::calm;
    std::vector<std::vector<int>> chart;
    float x = 0, y = 0, w = 0, h = 0;
};

// The state a program keeps beside an answer's fields.
struct Answer {
    int id = 0;
    json::Unmapped<std::vector<int>> seen;
    std::string name;
    json::Unmapped<bool> Loaded = false;
    json::Unmapped<std::shared_ptr<int>> picture;
};

struct Line {
    std::string v;
    std::string e;
};
struct Species {
    json::Deferred<std::vector<Line>> texts;
    std::string G;
};

}  // namespace shapes

namespace {

// A record of a file's own, as the tools and the loaders declare them.
struct Local {
    std::string name;
    double x = 0;
};

}  // namespace

template <class T, std::size_t N>
std::vector<std::string_view> namesOf() {
    static_assert(json::fieldCount<T> == N);
    return {json::fieldNames<T>.begin(), json::fieldNames<T>.end()};
}

TEST(JsonFields, CountsAndNamesComeFromTheMembersInOrder) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ((namesOf<shapes::One, 1>()), (V{"bs"}));
    EXPECT_EQ((namesOf<shapes::Slot, 2>()), (V{"type", "slot"}));
    EXPECT_EQ((namesOf<Local, 2>()), (V{"name", "x"}));
    EXPECT_EQ((namesOf<shapes::Mixed, 15>()), (V{"id", "N", "St", "maybe", "T", "clips", "base_stat2", "isH", "big",
                                                 "mood", "chart", "x", "y", "w", "h"}));
    EXPECT_EQ((namesOf<shapes::Answer, 5>()), (V{"id", "seen", "name", "Loaded", "picture"}));
    EXPECT_EQ((namesOf<shapes::Species, 2>()), (V{"texts", "G"}));
    static_assert(json::fieldNames<shapes::Mixed>[4] == "T");  // known at compile time
}

TEST(JsonFields, TheMembersAreReachedThroughTheirReferences) {
    shapes::Mixed m;
    auto members = json::fieldsOf(m);
    std::get<0>(members) = 7;
    std::get<1>(members) = "seven";
    std::get<14>(members) = 2.5f;
    EXPECT_EQ(m.id, 7);
    EXPECT_EQ(m.N, "seven");
    EXPECT_EQ(m.h, 2.5f);
    EXPECT_EQ(&std::get<4>(members).type.name, &m.T.type.name);

    const shapes::Mixed& view = m;
    std::vector<std::string> seen;
    json::forEachField(view, [&](std::string_view key, const auto&) { seen.emplace_back(key); });
    EXPECT_EQ(seen.size(), 15u);
    EXPECT_EQ(seen.front(), "id");
    EXPECT_EQ(seen.back(), "h");
}

TEST(JsonFields, ARecordIsWrittenInDeclarationOrderWithNestedRecordsOptionalsAndLists) {
    shapes::Mixed m;
    m.id = 3;
    m.N = "ab";
    m.St = {{1}, {2}};
    m.T = {{"fire"}, 1};
    m.clips = {"a.wav", std::nullopt};
    m.base_stat2 = 0.5;
    m.isH = true;
    m.big = -9007199254740993LL;
    m.mood = shapes::Mood::bold;
    m.chart = {{1, 2}, {}};
    m.w = 16;
    EXPECT_EQ(json::toText(m),
              R"({"id":3,"N":"ab","St":[{"bs":1},{"bs":2}],"maybe":null,"T":{"type":{"name":"fire"},"slot":1},)"
              R"("clips":["a.wav",null],"base_stat2":0.5,"isH":true,"big":-9007199254740993,"mood":"bold",)"
              R"("chart":[[1,2],[]],"x":0,"y":0,"w":16,"h":0})");
}

TEST(JsonFields, ARecordIsReadByItsMembersNames) {
    shapes::Mixed m;
    m.y = 4;
    ASSERT_TRUE(json::fromText(R"({"h": 9, "T": {"slot": 2, "type": {"name": "ice"}}, "maybe": 5, "St": [{"bs": 8}],
        "clips": [null, "b.wav"], "chart": [[4]], "mood": "bold", "N": "cd", "id": 11, "other": 1})",
                               m)
                    .ok());
    EXPECT_EQ(m.id, 11);
    EXPECT_EQ(m.N, "cd");
    ASSERT_EQ(m.St.size(), 1u);
    EXPECT_EQ(m.St[0].bs, 8);
    EXPECT_EQ(m.maybe, 5);
    EXPECT_EQ(m.T.type.name, "ice");
    EXPECT_EQ(m.T.slot, 2);
    EXPECT_EQ(m.clips, (std::vector<std::optional<std::string>>{std::nullopt, "b.wav"}));
    EXPECT_EQ(m.chart, (std::vector<std::vector<int>>{{4}}));
    EXPECT_EQ(m.mood, shapes::Mood::bold);
    EXPECT_EQ(m.h, 9.0f);
    EXPECT_EQ(m.y, 4.0f);  // absent: kept

    // The place of a fault is named by the members' names.
    const struct {
        const char* text;
        const char* key;
    } faults[] = {
        {R"({"T": {"type": {"name": 3}}})", "T.type.name"},
        {R"({"St": [{"bs": 1}, {"bs": true}]})", "St[1].bs"},
        {R"({"clips": ["a", 2]})", "clips[1]"},
        {R"({"chart": [[1], [2, "x"]]})", "chart[1][1]"},
        {R"({"base_stat2": "half"})", "base_stat2"},
    };
    for (const auto& f : faults) {
        shapes::Mixed fresh;
        auto err = json::fromText(f.text, fresh);
        ASSERT_FALSE(err.ok()) << f.text;
        EXPECT_EQ(err.error().field, f.key) << f.text;
    }
}

TEST(JsonFields, UnmappedMembersAreNeitherReadNorWritten) {
    shapes::Answer a;
    a.seen = std::vector<int>{1, 2};
    a.Loaded = true;
    a.picture = std::make_shared<int>(5);
    ASSERT_TRUE(json::fromText(R"({"id": 4, "seen": [9], "name": "x", "Loaded": false, "picture": 1})", a).ok());
    EXPECT_EQ(a.id, 4);
    EXPECT_EQ(a.name, "x");
    EXPECT_EQ(a.seen, (std::vector<int>{1, 2}));
    EXPECT_TRUE(a.Loaded);
    ASSERT_TRUE(a.picture);
    EXPECT_EQ(*a.picture, 5);
    EXPECT_EQ(json::toText(a), R"({"id":4,"name":"x"})");

    // A wrong value under an unmapped member's key is no fault either.
    EXPECT_TRUE(json::fromText(R"({"Loaded": {"deep": []}, "seen": "no"})", a).ok());

    // They still behave as the values they hold.
    a.picture = nullptr;
    EXPECT_TRUE(a.picture == nullptr);
    a.Loaded = false;
    EXPECT_FALSE(a.Loaded);
    a.seen.push_back(3);
    EXPECT_EQ(a.seen.size(), 3u);
}

TEST(JsonFields, ADeferredListReadWithoutItsDocumentIsMappedAtOnce) {
    shapes::Species s;
    ASSERT_TRUE(json::fromText(R"({"texts": [{"v": "Red", "e": "one"}, null, {"v": "Blue"}], "G": "Seed"})", s).ok());
    EXPECT_FALSE(s.texts.pending());
    ASSERT_EQ(s.texts.get().size(), 3u);
    EXPECT_EQ(s.texts.get()[0].e, "one");
    EXPECT_EQ(s.texts.get()[1].v, "");  // null: an element with its defaults
    EXPECT_EQ(s.texts.get()[2].v, "Blue");
    EXPECT_EQ(s.G, "Seed");
    EXPECT_EQ(json::toText(s), R"({"texts":[{"v":"Red","e":"one"},{"v":"","e":""},{"v":"Blue","e":""}],"G":"Seed"})");
}

TEST(JsonFields, ADeferredListWaitsInItsDocumentUntilItIsAskedFor) {
    auto doc = std::make_shared<json::Document>();
    ASSERT_TRUE(json::parse(std::string(R"({"texts": [{"v": "Red", "e": "one", "note": 5}, {"v": "Blue", "e": "two"}],
                                           "G": "Seed"})"),
                            *doc)
                    .ok());
    std::weak_ptr<const json::Document> watch = doc;
    const json::KeptDocument kept = std::move(doc);
    shapes::Species s;
    ASSERT_TRUE(json::read(kept->root(), s, kept).ok());
    EXPECT_TRUE(s.texts.pending());
    EXPECT_EQ(s.G, "Seed");
    shapes::Species copy = s;  // a copy waits on the same document
    EXPECT_TRUE(copy.texts.pending());

    ASSERT_EQ(s.texts.get().size(), 2u);
    EXPECT_EQ(s.texts.get()[1].e, "two");
    EXPECT_FALSE(s.texts.pending());
    EXPECT_EQ(json::toText(copy), R"({"texts":[{"v":"Red","e":"one"},{"v":"Blue","e":"two"}],"G":"Seed"})");
    EXPECT_FALSE(copy.texts.pending());
    EXPECT_FALSE(watch.expired());  // still held by `kept`
}

TEST(JsonFields, ADeferredListThatMightNotMapIsMappedAtOnceWithItsFault) {
    // Each of these cannot wait: its fault, or what it holds, must show at reading.
    const struct {
        const char* texts;
        const char* key;  // the fault's place; empty: none
        std::size_t size;
    } cases[] = {
        {R"({"v": "Red"})", "texts", 0},                 // not a list
        {R"([{"v": "Red"}, 3])", "texts[1]", 1},         // an element that is no object
        {R"([{"v": "Red", "e": 5}])", "texts[0].e", 0},  // a text field that is no text
        {R"([{"v": "Red", "e": "x", "v": 1}])", "", 1},  // a second "v" that is no text
    };
    for (const auto& c : cases) {
        auto doc = std::make_shared<json::Document>();
        ASSERT_TRUE(json::parse(std::string(R"({"G": "g", "texts": )") + c.texts + "}", *doc).ok()) << c.texts;
        const json::KeptDocument kept = std::move(doc);
        shapes::Species s;
        auto err = json::read(kept->root(), s, kept);
        if (*c.key) {
            ASSERT_FALSE(err.ok()) << c.texts;
            EXPECT_EQ(err.error().field, c.key) << c.texts;
        } else {
            EXPECT_TRUE(err.ok()) << c.texts;
        }
        EXPECT_FALSE(s.texts.pending()) << c.texts;
        EXPECT_EQ(s.texts.get().size(), c.size) << c.texts;
    }

    // Null and absence leave the list as it is, with nothing to wait for.
    for (const char* text : {R"({"texts": null})", R"({"G": "only"})"}) {
        auto doc = std::make_shared<json::Document>();
        ASSERT_TRUE(json::parse(std::string(text), *doc).ok());
        const json::KeptDocument kept = std::move(doc);
        shapes::Species s;
        s.texts.edit().push_back({"Kept", "k"});
        ASSERT_TRUE(json::read(kept->root(), s, kept).ok()) << text;
        EXPECT_FALSE(s.texts.pending()) << text;
        ASSERT_EQ(s.texts.get().size(), 1u) << text;
        EXPECT_EQ(s.texts.get()[0].v, "Kept") << text;
    }
}
