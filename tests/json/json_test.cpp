/*
 * Checks a JSON layer in both directions: text into records or a navigable tree, and records or
 * direct writer calls into text. The mapping tests read small texts into sample::Outer, whose
 * fields cover the kinds of value tried here, then look at the fields, or at the path and message
 * of the error. The document and parse tests call json::parse first and read the tree through
 * root(), where a missing part yields an invalid Value or the caller's fallback. Two of the writer
 * tests parse their own output again, so writer and reader are held against each other.
 */
#include "engine/json/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace json = engine::json;

namespace sample {

enum class Colour { red, green };

// The comma operator assigns and yields true in one expression. Any other text returns false with
// out untouched, which is how "blue" becomes an error naming the field colour.
bool readJson(const json::Value& v, Colour& out) {
    if (v.asString() == "red") return out = Colour::red, true;
    if (v.asString() == "green") return out = Colour::green, true;
    return false;
}
// Writes the same two words readJson accepts, so a colour survives the round trip.
void writeJson(json::Writer& w, Colour c) { w.value(c == Colour::red ? "red" : "green"); }

// The default of 0 matters: an empty object in a list of these must still give an element with a
// defined value.
struct Stat {
    int bs = 0;
};

// Member order is part of what the tests rely on: the writer puts text before count, and the brace
// initialisers below fill them in that order.
struct Inner {
    std::string text;
    int count = 0;
};

// The fields double as the mapping's test table. Their order counts: when two fields are wrong,
// the one declared first is reported, so moving id below name would change the expected error.
struct Outer {
    int id = 0;
    std::int64_t big = 0;
    bool flag = false;
    float ratio = 0;
    double precise = 0;
    std::string name;
    std::vector<Stat> stats;
    std::vector<std::string> words;
    std::vector<int> numbers;
    Inner inner;
    // An empty optional is written as null and null read back empties it, so absence survives a
    // round trip without a special value.
    std::optional<Inner> maybe;
    std::optional<int> maybeInt;
    Colour colour = Colour::red;
    std::vector<Colour> colours;
};

}  // namespace sample

using sample::Outer;

TEST(JsonMapping, OverwritesPresentKeysAndLeavesAbsentOnesIgnoringUnknown) {
    Outer o;
    // Fields are given values before reading so the checks can tell a key that was absent (name
    // keeps "kept") from one that was read (id goes from 7 to 12).
    o.id = 7;
    o.name = "kept";
    o.inner = {"inner kept", 3};
    o.stats = {{1}, {2}, {3}};
    // The unknown keys hold a nested object and a plain value, at the top and inside inner, to
    // show that both are skipped at either depth. The null shows that a list accepts null as well
    // as an array.
    ASSERT_TRUE(json::fromText(R"({"id": 12, "unknown": {"deep": [1, 2]}, "inner": {"count": 9, "other": true},
                                    "stats": [{"bs": 45}], "numbers": null})",
                               o)
                    .ok());
    EXPECT_EQ(o.id, 12);
    EXPECT_EQ(o.name, "kept");
    EXPECT_EQ(o.inner.text, "inner kept");  // a nested record is overwritten field by field
    EXPECT_EQ(o.inner.count, 9);
    ASSERT_EQ(o.stats.size(), 1u);  // an array replaces the list
    EXPECT_EQ(o.stats[0].bs, 45);
    EXPECT_TRUE(o.numbers.empty());
}

TEST(JsonMapping, FillsEveryKindOfField) {
    Outer o;
    ASSERT_TRUE(json::fromText(R"({"id": -3, "big": 9007199254740993, "flag": true, "ratio": 0.5, "precise": 3.0e-3,
        "name": "Mr. Rime \u00e9", "words": ["a", "", "c"], "numbers": [3, 1, 2], "maybe": {"text": "x"},
        "maybeInt": 4, "colour": "green", "colours": ["green", "red"], "stats": [{"bs": 1}, {}, {"bs": 3}]})",
                               o)
                    .ok());
    EXPECT_EQ(o.id, -3);
    EXPECT_EQ(o.big, 9007199254740993LL);
    EXPECT_TRUE(o.flag);
    EXPECT_FLOAT_EQ(o.ratio, 0.5f);
    EXPECT_DOUBLE_EQ(o.precise, 0.003);
    EXPECT_EQ(o.name, "Mr. Rime \xC3\xA9");
    EXPECT_EQ(o.words, (std::vector<std::string>{"a", "", "c"}));
    EXPECT_EQ(o.numbers, (std::vector<int>{3, 1, 2}));
    ASSERT_TRUE(o.maybe);
    EXPECT_EQ(o.maybe->text, "x");
    EXPECT_EQ(o.maybeInt, 4);
    EXPECT_EQ(o.colour, sample::Colour::green);
    EXPECT_EQ(o.colours, (std::vector<sample::Colour>{sample::Colour::green, sample::Colour::red}));
    ASSERT_EQ(o.stats.size(), 3u);
    EXPECT_EQ(o.stats[1].bs, 0);  // an element without the key gets the default
    EXPECT_EQ(o.stats[2].bs, 3);

    // Reads into the same record again, so the nulls have filled optionals to clear.
    ASSERT_TRUE(json::fromText(R"({"maybe": null, "maybeInt": null, "id": 5.0})", o).ok());
    EXPECT_FALSE(o.maybe);
    EXPECT_FALSE(o.maybeInt);
    EXPECT_EQ(o.id, 5);  // an integral number written with a fraction still fits an int
}

TEST(JsonMapping, WrongTypeIsAnErrorNamingTheKey) {
    struct Case {
        const char* text;
        const char* key;
    };
    // No value is converted to fit: "12" is not an int, 1 is not a bool and 2.5 is not rounded.
    // 3000000000 is past the int limit of 2147483647, and 1e300 is past 64 bits. The expected key
    // is a path from the root, with list positions counted from zero, so the second element of
    // stats gives stats[1].bs.
    const Case cases[] = {
        {R"({"id": "12"})", "id"},
        {R"({"id": 2.5})", "id"},
        {R"({"id": 3000000000})", "id"},
        {R"({"big": 1e300})", "big"},
        {R"({"flag": 1})", "flag"},
        {R"({"name": 5})", "name"},
        {R"({"ratio": "0.5"})", "ratio"},
        {R"({"stats": {"bs": 1}})", "stats"},
        {R"({"stats": [{"bs": 1}, {"bs": "x"}]})", "stats[1].bs"},
        {R"({"words": ["a", 2]})", "words[1]"},
        {R"({"inner": [1]})", "inner"},
        {R"({"inner": {"count": true}})", "inner.count"},
        {R"({"maybe": {"text": 1}})", "maybe.text"},
        {R"({"colour": "blue"})", "colour"},
        {R"({"colours": ["red", 7]})", "colours[1]"},
    };
    for (const auto& c : cases) {
        // A new record for each case keeps values from an earlier failure out of the next one.
        Outer o;
        auto err = json::fromText(c.text, o);
        ASSERT_FALSE(err.ok()) << c.text;
        EXPECT_EQ(err.error().field, c.key) << c.text;
        EXPECT_NE(err.message().find(std::string("\"") + c.key + "\""), std::string::npos) << err.message();
    }
    Outer o;
    // A fault at the root has no key to name, so the wording of the message is checked instead.
    auto err = json::fromText("[1, 2]", o);
    ASSERT_FALSE(err.ok());
    EXPECT_NE(err.message().find("expected an object"), std::string::npos) << err.message();
}

TEST(JsonMapping, TheFirstOfARepeatedKeyCountsAndErrorsFollowTheFieldOrder) {
    Outer o;
    ASSERT_TRUE(json::fromText(R"({"name": "first", "id": 1, "n\u0061me": "second", "id": 2, "inner": {"count": 4},
                                    "inner": {"count": 5}})",
                               o)
                    .ok());
    EXPECT_EQ(o.id, 1);
    EXPECT_EQ(o.name, "first");
    EXPECT_EQ(o.inner.count, 4);
    ASSERT_TRUE(json::fromText(R"({"n\u0061me": "escaped"})", o).ok());  // keys compare unescaped
    EXPECT_EQ(o.name, "escaped");

    // Two wrong fields: the one listed first in the record is named, whatever the text's order.
    auto err = json::fromText(R"({"name": 5, "id": "x"})", o);
    ASSERT_FALSE(err.ok());
    EXPECT_EQ(err.error().field, "id");

    // A list that fails keeps the whole elements read before the fault, and only those.
    Outer partial;
    // Elements 0 and 1 are whole, element 2 fails and element 3 is never added, so the list ends
    // with two entries holding 1 and 2.
    err = json::fromText(R"({"stats": [{"bs": 1}, {"bs": 2}, {"bs": "x"}, {"bs": 4}]})", partial);
    ASSERT_FALSE(err.ok());
    EXPECT_EQ(err.error().field, "stats[2].bs");
    ASSERT_EQ(partial.stats.size(), 2u);
    EXPECT_EQ(partial.stats[1].bs, 2);
}

// The check the loader makes before it leaves a list of text records to be mapped later:
// true exactly when mapping it onto records of those text fields cannot fail.
TEST(JsonDocument, AListOfTextRecordsIsTold) {
    // The keys are the fields that must be text or null. A number under "other" passes because it
    // is not among them, while the same number under "e" does not. Null and {} count as records
    // with nothing set.
    const std::string_view keys[] = {"v", "e"};
    const struct {
        const char* text;
        bool textRecords;
    } cases[] = {
        {R"([])", true},
        {R"([{"v": "Red", "e": "A seed."}, null, {}, {"e": null}])", true},
        {R"([{"v": "Red", "other": 5, "e": "x"}])", true},  // other members are not mapped
        {R"([{"e": "a\nb\u00e9"}])", true},
        {R"([{"v": "Red", "e": 5}])", false},
        {R"([{"v": ["Red"]}])", false},
        {R"([{"v": "Red"}, 3])", false},
        {R"([[]])", false},
        {R"({"v": "Red"})", false},
        {R"("text")", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        json::Document doc;
        ASSERT_TRUE(json::parse(std::string(c.text), doc).ok());
        EXPECT_EQ(json::isListOfTextRecords(doc.root(), keys), c.textRecords);
    }
    // A default Value belongs to no document; it must answer false like anything else that is not
    // a list.
    EXPECT_FALSE(json::isListOfTextRecords(json::Value(), keys));
}

// A string with room in its buffer is parsed in place: what lies in the room after its end
// (left there by earlier contents) never counts.
TEST(JsonParse, AStringEndsAtItsSizeWhateverItsBufferHoldsAfterIt) {
    struct Case {
        std::string text;
        std::string after;
        bool ok;
        std::size_t offset;  // of the fault
    };
    // The offsets follow from the visible text alone: {"a": 12 is 8 bytes long and fails at its
    // end, 8, while the cut-off word tr is reported at its first byte, 6.
    const Case cases[] = {
        {R"({"a": 12)", R"(34})", false, 8},
        {R"([1, 2])", R"(, 3])", true, 0},
        {R"("open)", R"(")", false, 5},
        {R"({"a": tr)", R"(ue})", false, 6},
    };
    for (const auto& c : cases) {
        // Building the long string and then shrinking it keeps the capacity, so the 200 spaces
        // leave more than the padding in-place parsing needs. The assertion below guards that
        // condition; without it the test could pass without trying the in-place path.
        std::string text = c.text + c.after + std::string(200, ' ');
        text.resize(c.text.size());  // the rest stays in the buffer
        ASSERT_GE(text.capacity() - text.size(), json::kParsePadding);
        json::Document doc;
        auto err = json::parse(text, doc);
        EXPECT_EQ(err.ok(), c.ok) << c.text;
        if (c.ok) {
            // Two elements, not three: the ", 3]" left behind must not be read.
            EXPECT_EQ(doc.root().size(), 2u) << c.text;
        }
        if (!err.ok()) {
            EXPECT_EQ(err.error().offset, c.offset) << c.text;
        }
    }
}

// simdjson's own message, placed where it stopped: the token at which the structure breaks,
// the start of a value that does not decode, the end of a text that ends too early, the
// first byte that is not UTF-8, the control character inside a string.
TEST(JsonParse, MalformedTextGivesTheBytePositionOfTheFault) {
    // The text is a std::string because one case contains a NUL byte, which a plain C string would
    // cut short. That case gives its length, 7, explicitly.
    struct Case {
        std::string text;
        std::size_t offset;
    };
    // Offsets count bytes from zero. In {"a": 1,} the closing brace at 8 is the token that breaks
    // the structure, while in {"a": tru} the bad value starts at 6. 18446744073709551616 is one
    // more than an unsigned 64-bit integer holds. The 2000 nested arrays stop at 1024, the
    // position of the 1025th bracket.
    const Case cases[] = {
        {"", 0},
        {"   ", 3},
        {"{\"a\": 1,}", 8},
        {"{\"a\" 1}", 5},
        {"{1: 2}", 1},
        {"[, 1]", 1},
        {"[1 2]", 3},
        {"{\"a\": 1}}", 8},
        {"[1] [2]", 4},
        {"{\"a\": 1} x", 9},
        {"{\"a\": 1}]", 8},
        {"5 5", 2},
        {"  ]", 2},
        {std::string("{\"a\":\0}", 7), 5},
        {"[1, 2", 5},
        {"{\"a\": [1, {\"b\": 2", 17},
        {"{\"a\": tru}", 6},
        {"{\"a\": [1, {\"b\": nul}]}", 16},
        {"{\"a\": \"bad \\q\"}", 6},
        {"[\"\\ud800\"]", 1},
        {"[01]", 1},
        {"[1.]", 1},
        {"[18446744073709551616]", 1},
        {"{\"n\": 1e400}", 6},
        {"{\"a\": \"unterminated", 19},
        {"{\"a\": \"tab\there\"}", 10},
        {"{\"a\": \"\xC3\"}", 7},
        {"{\"a\": \"\xED\xA0\x80\"}", 7},
        {std::string(2000, '[') + std::string(2000, ']'), 1024},
    };
    for (const auto& c : cases) {
        json::Document doc;
        auto err = json::parse(c.text, doc);
        ASSERT_FALSE(err.ok()) << c.text;
        EXPECT_EQ(err.error().offset, c.offset) << c.text << ": " << err.message();
        EXPECT_FALSE(err.message().empty());
        // A failed parse must leave no half-built tree to read.
        EXPECT_FALSE(doc.root().valid());
    }
    Outer o;
    // The position also comes through fromText. The newline counts as one byte, so the brace
    // standing where a value should be is byte 19.
    auto err = json::fromText("{\"id\": 1,\n \"name\": }", o);
    ASSERT_FALSE(err.ok());
    EXPECT_EQ(err.error().offset, 19u);
}

// Parsers pass from documents that go to documents that come: a living document's tree
// never changes because another is made, parsed, moved or dropped.
TEST(JsonDocument, EachLivingDocumentKeepsItsOwnTree) {
    // The padding grows with n, from 50 bytes for 1 to 4950 for 99, so a parser passed from one
    // document to another meets texts of quite different sizes.
    auto text = [](int n) { return "{\"n\": " + std::to_string(n) + ", \"pad\": \"" + std::string(n * 50, 'x') + "\"}"; };
    // The fallback of -1 is none of the numbers used, so a lost tree shows up as a wrong number
    // rather than a crash.
    auto number = [](const json::Document& d) { return d.root()["n"].asInt(-1); };
    json::Document kept;
    ASSERT_TRUE(json::parse(text(1), kept).ok());
    // The documents made in a round are dropped at its end, so later rounds can work with parsers
    // given up by earlier ones while kept lives through them all.
    for (int round = 0; round < 3; ++round) {
        std::vector<json::Document> many(6);  // more than are kept for reuse
        for (int i = 0; i < 6; ++i) ASSERT_TRUE(json::parse(text(10 + i), many[i]).ok());
        for (int i = 0; i < 6; ++i) EXPECT_EQ(number(many[i]), 10 + i);
        many[1] = std::move(many[4]);  // many[1]'s parser is given up, many[4]'s tree moves
        json::Document fresh;
        ASSERT_TRUE(json::parse(text(99), fresh).ok());
        EXPECT_EQ(number(many[1]), 14);
        EXPECT_EQ(number(fresh), 99);
        // Parsing into the moved-from document must not disturb many[1], which now owns the tree
        // with 14 (10 + 4) in it.
        ASSERT_TRUE(json::parse(text(7), many[4]).ok());  // a document moved from parses again
        EXPECT_EQ(number(many[4]), 7);
        EXPECT_EQ(number(many[1]), 14);
        EXPECT_EQ(number(kept), 1);
    }
    json::Document later;
    EXPECT_FALSE(later.root().valid());  // a reused parser brings no old tree along
}

TEST(JsonDocument, NavigatesTheTree) {
    json::Document doc;
    ASSERT_TRUE(json::parse(R"({"pokemon": {"1": {"N": "bulbasaur"}, "10001": {"N": "deoxys-attack"}},
                                 "list": [10, -2, 3.5, "s", true, null], "u": 18446744073709551615})",
                            doc)
                    .ok());
    json::Value root = doc.root();
    ASSERT_TRUE(root.isObject());
    EXPECT_EQ(root["pokemon"]["10001"]["N"].asString(), "deoxys-attack");
    // Lookups can be chained without checks between them: a missing key gives an invalid Value,
    // and a lookup on that gives another.
    EXPECT_FALSE(root["pokemon"]["2"].valid());
    EXPECT_FALSE(root["list"]["x"].valid());  // a key on an array
    EXPECT_FALSE(root["missing"]["deeper"].valid());

    std::vector<std::string> keys;
    for (const json::Member& m : root["pokemon"].members()) keys.emplace_back(m.key);
    // Members come in the order of the text.
    EXPECT_EQ(keys, (std::vector<std::string>{"1", "10001"}));
    EXPECT_EQ(root["pokemon"].size(), 2u);

    json::Value list = root["list"];
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list.at(0).asInt(), 10);
    EXPECT_EQ(list.at(1).asInt(), -2);
    EXPECT_EQ(list.at(2).asInt(99), 99);  // not integral
    EXPECT_DOUBLE_EQ(list.at(2).asDouble(), 3.5);
    EXPECT_EQ(list.at(3).asString(), "s");
    EXPECT_EQ(list.at(3).asInt(7), 7);
    EXPECT_TRUE(list.at(4).asBool());
    EXPECT_TRUE(list.at(5).isNull());
    EXPECT_FALSE(list.at(6).valid());
    // 18446744073709551615 is the largest unsigned 64-bit integer, too large for asInt and asInt64
    // alike. Both give the fallback, though the value still counts as a number.
    EXPECT_EQ(root["u"].asInt(-1), -1);  // out of int range
    EXPECT_EQ(root["u"].asInt64(-1), -1);
    EXPECT_TRUE(root["u"].isNumber());
    int n = 0;
    // A bool adds 0 or 1, so this counts the numbers 10, -2 and 3.5; the string, true and null add
    // nothing.
    for (json::Value v : list.items()) n += v.isNumber();
    EXPECT_EQ(n, 3);
    // The body runs only if an object wrongly yields an item, so reaching it is itself the
    // failure.
    for (json::Value v : root["pokemon"].items()) ADD_FAILURE() << "an object has no items: " << v.size();

    json::Value none;
    EXPECT_FALSE(none.isObject());
    EXPECT_EQ(none.size(), 0u);
    EXPECT_EQ(none.asString("def"), "def");
    EXPECT_EQ(none["x"].at(3).asInt(5), 5);

    // Parsing again into the same document replaces the tree.
    ASSERT_TRUE(json::parse("[1]", doc).ok());
    EXPECT_TRUE(doc.root().isArray());
}

TEST(JsonWriter, EscapesStringsAndKeepsUtf8) {
    using namespace std::literals;
    // The sv suffix takes the length from the literal, so the NUL and the " end" after it stay
    // part of the text. Through a const char* the view would stop at the NUL.
    const std::string_view raw = "quote \" backslash \\ slash / nl \n cr \r tab \t ff \f bell \x07 nul \0 end"sv;
    json::Writer w;
    w.beginArray();
    w.value(raw);
    w.value("Pok\xC3\xA9mon \xE2\x80\x99 \xF0\x9F\x90\x89");
    // Neither FF nor a C3 with no byte after it is valid UTF-8. The output must have U+FFFD, the
    // bytes EF BF BD, in place of each, or the text could not be parsed again.
    w.value("bad \xFF byte \xC3");
    w.endArray();
    EXPECT_EQ(w.text(),
              "[\"quote \\\" backslash \\\\ slash / nl \\n cr \\r tab \\t ff \\f bell \\u0007 nul \\u0000 end\","
              "\"Pok\xC3\xA9mon \xE2\x80\x99 \xF0\x9F\x90\x89\","
              "\"bad \xEF\xBF\xBD byte \xEF\xBF\xBD\"]");
    json::Document doc;
    ASSERT_TRUE(json::parse(w.text(), doc).ok());
    // Reading back undoes the escapes, and the comparison covers the whole length, including what
    // follows the NUL.
    EXPECT_EQ(doc.root().at(0).asString(), raw);
}

TEST(JsonWriter, CompactAndPrettyShapes) {
    sample::Inner inner{"a", 2};
    EXPECT_EQ(json::toText(inner), R"({"text":"a","count":2})");
    EXPECT_EQ(json::toText(inner, true), "{\n  \"text\": \"a\",\n  \"count\": 2\n}");

    json::Writer w(true);
    w.beginObject();
    w.key("empty");
    // An empty array or object stays on one line even in pretty output; line breaks begin with the
    // first element.
    w.beginArray();
    w.endArray();
    w.key("list");
    w.beginArray();
    w.value(1);
    w.value(0.1);
    // JSON has no way to write NaN, so null stands in for it.
    w.value(std::nan(""));
    w.endArray();
    w.key("obj");
    w.beginObject();
    w.endObject();
    w.endObject();
    EXPECT_EQ(w.text(), "{\n  \"empty\": [],\n  \"list\": [\n    1,\n    0.1,\n    null\n  ],\n  \"obj\": {}\n}");
}

TEST(JsonWriter, RoundTripsRecords) {
    Outer o;
    // The smallest int is written as a subtraction because 2147483648 does not fit an int before
    // the minus sign is applied. The 64-bit value below needs the same form.
    o.id = -2147483647 - 1;
    o.big = -9223372036854775807LL - 1;
    o.flag = true;
    // Neither 0.1f nor 1.0 / 3.0 is exact in binary. They are compared with EXPECT_EQ below, so
    // the writer must give enough digits to restore the same value.
    o.ratio = 0.1f;
    o.precise = 1.0 / 3.0;
    o.name = "Sirfetch'd \"quoted\"\n\f\xC3\xA9";
    o.stats = {{45}, {49}};
    o.words = {"", "x"};
    o.inner = {"in", 1};
    o.maybe = sample::Inner{"m", 2};
    o.colour = sample::Colour::green;
    o.colours = {sample::Colour::red};
    for (bool pretty : {false, true}) {
        Outer back;
        // These two start filled while o has them empty, so the round trip must clear them and not
        // merely leave defaults alone.
        back.numbers = {9};
        back.maybeInt = 3;
        std::string text = json::toText(o, pretty);
        ASSERT_TRUE(json::fromText(text, back).ok()) << text;
        EXPECT_EQ(back.id, o.id);
        EXPECT_EQ(back.big, o.big);
        EXPECT_EQ(back.flag, o.flag);
        EXPECT_EQ(back.ratio, o.ratio);
        EXPECT_EQ(back.precise, o.precise);
        EXPECT_EQ(back.name, o.name);
        ASSERT_EQ(back.stats.size(), 2u);
        EXPECT_EQ(back.stats[1].bs, 49);
        EXPECT_EQ(back.words, o.words);
        EXPECT_TRUE(back.numbers.empty());
        EXPECT_EQ(back.inner.text, "in");
        ASSERT_TRUE(back.maybe);
        EXPECT_EQ(back.maybe->count, 2);
        EXPECT_FALSE(back.maybeInt);  // written as null, read as empty
        EXPECT_EQ(back.colour, o.colour);
        EXPECT_EQ(back.colours, o.colours);
        // Writing the copy again must give the same text, which also covers the members not
        // compared one by one.
        EXPECT_EQ(json::toText(back, pretty), text);
    }
}
