// The player's data to and from files: JSON and CSV round trips, imports that merge or
// replace and say what they change, and malformed files refused with the line or key.
#include <gtest/gtest.h>

#include <string>

#include "app/collection/transfer.h"

namespace {

using namespace app::collection;

// The records the tests know: 1 to 898 and two forms.
bool known(int id) { return (id >= 1 && id <= 898) || id == 10161 || id == 10162; }
// Fills the CSV's name column: 25 and 122 have names of their own, and any other id gets a made
// one, so 890 becomes "mon890".
std::string nameOf(int id) { return id == 25 ? "pikachu" : id == 122 ? "mr-mime" : "mon" + std::to_string(id); }

// Data picked to strain both formats: a note with quotes and a comma, one with a line break and a
// letter outside ASCII, a collection name with a comma, and a form that is a favourite but not
// caught. The current collection is the second, so a reader that fell back to the first would
// show. The replace test counts on its two collections and four marks.
UserData sample() {
    UserData d;
    Collection mine{1, "My dex", {}};
    mine.marks[25] = {.caught = true,
                      .shiny = true,
                      .favourite = true,
                      .note = "first \"partner\", with a comma",
                      .updated = 1700000000};
    mine.marks[122] = {.caught = true, .updated = 5};
    mine.marks[10161] = {.favourite = true, .note = "línea\nnueva"};
    Collection run{77, "Shield, second run", {}};
    run.marks[890] = {.caught = true, .note = "Eternatus"};
    d.collections = {mine, run};
    d.current = 77;
    return d;
}

TEST(CollectionExport, JsonReadsBackAsItWasWritten) {
    const UserData d = sample();
    const std::string text = exportJson(d, 1767225600);
    EXPECT_NE(text.find("\"format\":\"galardex\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"version\":1"), std::string::npos);
    UserData back;
    // readImport returns an error or nothing, and fills its last argument when the text is good.
    // That is why the error is asserted absent before the data is looked at.
    const auto error = readImport(text, known, back);
    ASSERT_FALSE(error) << error->text();
    EXPECT_EQ(back, d);
    // The time of a mark has to survive the round trip, since a merge uses it to decide which side
    // wins.
    EXPECT_EQ(back.find(1)->marks.at(25).updated, 1700000000);
}

TEST(CollectionExport, CsvHoldsTheCaughtMarksOneALine) {
    const std::string csv = exportCsv(sample(), nameOf);
    // The exact text fixes the order of lines and the quoting: only the collection name with a
    // comma is put in quotes. The last two columns are caught and shiny, so 25 ends in 1,1 and 122
    // in 1,0.
    EXPECT_EQ(csv,
              "collection,number,name,caught,shiny\n"
              "My dex,25,pikachu,1,1\n"
              "My dex,122,mr-mime,1,0\n"
              "\"Shield, second run\",890,mon890,1,0\n");
    // The CSV has no columns for ids, notes, favourites or times, so what comes back cannot equal
    // the sample and is checked piece by piece.
    UserData back;
    const auto error = readImport(csv, known, back);
    ASSERT_FALSE(error) << error->text();
    ASSERT_EQ(back.collections.size(), 2u);
    EXPECT_EQ(back.collections[0].name, "My dex");
    EXPECT_EQ(back.collections[1].name, "Shield, second run");
    EXPECT_TRUE(back.collections[0].marks.at(25).shiny);
    EXPECT_FALSE(back.collections[0].marks.at(122).shiny);
    EXPECT_EQ(back.collections[0].marks.count(10161), 0u) << "a favourite alone is not in the CSV";
    EXPECT_TRUE(back.collections[1].marks.at(890).caught);
}

TEST(CollectionImport, MalformedFilesAreRefusedNamingTheLineOrKey) {
    // The openings of a valid file, which a case completes with its faulty part. After head and
    // mine, the tail "]}]}" closes the marks, the collection, the list of collections and the
    // file, in that order.
    const std::string head = R"({"format":"galardex","version":1,"collections":[)";
    const std::string mine = R"({"id":1,"name":"My dex","marks":[)";
    // The place must match exactly, while the message need only contain the given part. The place
    // is a line counted from 1 for CSV, broken JSON or bad bytes, a key path with indexes from 0
    // for JSON that parses but holds a wrong value, and empty when the fault is the whole
    // document.
    struct Case {
        const char* what;
        std::string text;
        std::string where;
        std::string says;  // a part of the message
    };
    // Lengths sit one past their limits: 61 for a name, 501 for a note. In the "unknown monster"
    // case 25 passes and 899 fails, so the path ends in marks[1]. In the UTF-8 cases, C3 needs a
    // continuation byte that 28 is not, C1 89 is a two-byte form of the one-byte 'I', and ED A0 80
    // encodes the surrogate D800. The literal is split before "dex" because d and e are hex digits
    // and would be read as part of the escape.
    const std::vector<Case> cases = {
        {"empty", "", "line 1", "empty"},
        {"blanks", " \n\n ", "line 1", "empty"},
        {"neither", "\nhello", "line 2", "neither"},
        {"cut short", R"({"format":"galardex","version":1,"collections":[{"id":1,)", "line 1", "not JSON"},
        {"broken on line 3", "{\n\"format\": \"galardex\",\n\"version\": 1,,\n}", "line 3", "not JSON"},
        {"not an object", "[1,2]", "", "not an object"},
        {"another format", R"({"format":"pokedex","version":1,"collections":[]})", "format", "galardex"},
        {"no version", R"({"format":"galardex","collections":[]})", "version", "whole number"},
        {"newer version", R"({"format":"galardex","version":2,"collections":[]})", "version", "newer"},
        {"unknown key", R"({"format":"galardex","version":1,"collections":[],"teams":[]})", "teams", "not a key"},
        {"collections not a list", R"({"format":"galardex","version":1,"collections":{}})", "collections", "list"},
        {"collection not an object", head + "3]}", "collections[0]", "object"},
        {"collection without id", head + R"({"name":"x","marks":[]}]})", "collections[0].id", "whole number"},
        {"collection id zero", head + R"({"id":0,"name":"x","marks":[]}]})", "collections[0].id", "whole number"},
        {"collection without name", head + R"({"id":1,"marks":[]}]})", "collections[0].name", "text"},
        {"collection name too long", head + R"({"id":1,"name":")" + std::string(61, 'x') + R"(","marks":[]}]})",
         "collections[0].name", "longer than 60"},
        {"two collections of one id", head + R"({"id":1,"name":"a","marks":[]},{"id":1,"name":"b","marks":[]}]})",
         "collections[1].id", "earlier"},
        {"two collections of one name", head + R"({"id":1,"name":"a","marks":[]},{"id":2,"name":"a","marks":[]}]})",
         "collections[1].name", "earlier"},
        {"marks not a list", head + R"({"id":1,"name":"a","marks":5}]})", "collections[0].marks", "list"},
        {"unknown monster", head + mine + R"({"id":25},{"id":899,"caught":true}]}]})", "collections[0].marks[1].id",
         "no monster or form has the number 899"},
        {"id as text", head + mine + R"({"id":"25"}]}]})", "collections[0].marks[0].id", "number"},
        {"id with a fraction", head + mine + R"({"id":25.5}]}]})", "collections[0].marks[0].id", "number"},
        {"flag as text", head + mine + R"({"id":25,"caught":"yes"}]}]})", "collections[0].marks[0].caught",
         "true or false"},
        {"note as number", head + mine + R"({"id":25,"note":7}]}]})", "collections[0].marks[0].note", "text"},
        {"note too long", head + mine + R"({"id":25,"note":")" + std::string(501, 'n') + R"("}]}]})",
         "collections[0].marks[0].note", "longer than 500"},
        {"mark twice", head + mine + R"({"id":25},{"id":25}]}]})", "collections[0].marks[1].id", "second time"},
        {"unknown mark key", head + mine + R"({"id":25,"level":50}]}]})", "collections[0].marks[0].level", "not a key"},
        {"current names nothing", R"({"format":"galardex","version":1,"current":9,"collections":[]})", "current",
         "one of the collections"},
        {"not utf-8", "{\"format\":\"galardex\",\n\"x\":\"\xC3\x28\"}", "line 2", "UTF-8"},
        {"overlong utf-8", "collection,number,name,caught,shiny\nMy \xC1\x89" "dex,25,p,1,0\n", "line 2", "UTF-8"},
        {"utf-16 surrogate", "collection,number,name,caught,shiny\nA,25,p,1,0\n\xED\xA0\x80,26,p,1,0\n", "line 3", "UTF-8"},
        {"csv wrong header", "collection,number\nMy dex,25\n", "line 1", "header"},
        {"csv too few fields", "collection,number,name,caught,shiny\nMy dex,25,pikachu,1\n", "line 2", "4 fields"},
        {"csv too many fields", "collection,number,name,caught,shiny\nMy dex,25,pikachu,1,0,9\n", "line 2",
         "more than 5"},
        {"csv number not a number", "collection,number,name,caught,shiny\nMy dex,25,p,1,0\nMy dex,abc,p,1,0\n",
         "line 3", "\"abc\""},
        {"csv unknown monster", "collection,number,name,caught,shiny\r\nMy dex,1000,x,1,0\r\n", "line 2", "1000"},
        {"csv bad flag", "collection,number,name,caught,shiny\nMy dex,25,p,maybe,0\n", "line 2", "\"maybe\""},
        {"csv open quote", "collection,number,name,caught,shiny\n\"My dex,25,p,1,0\n", "line 2", "quote"},
        {"csv empty name", "collection,number,name,caught,shiny\n,25,p,1,0\n", "line 2", "name"},
        {"csv twice", "collection,number,name,caught,shiny\nA,25,p,1,0\nA,25,p,0,1\n", "line 3", "second time"},
    };
    // The trace names the case in any failure. A missing error ends the test, as the next lines
    // dereference it; a wrong place or message is only noted, and the remaining cases still run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserData out;
        const auto error = readImport(c.text, known, out);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->where, c.where) << error->text();
        EXPECT_NE(error->message.find(c.says), std::string::npos) << error->text();
    }
}

TEST(CollectionImport, AFileOverSixteenMegabytesIsRefusedBeforeItIsRead) {
    std::string huge = R"({"format":"galardex","version":1,"collections":[]})";
    // Pads the text to 16 * 1024 * 1024 + 1 = 16,777,217 bytes, one over the limit, and the
    // pop_back below brings it to the limit exactly. Trailing spaces keep the JSON valid, so size
    // alone decides between the two results.
    huge.append((std::size_t(16) << 20) - huge.size() + 1, ' ');
    UserData out;
    const auto error = readImport(huge, known, out);
    ASSERT_TRUE(error);
    EXPECT_NE(error->message.find("16 MB"), std::string::npos);
    huge.pop_back();
    EXPECT_FALSE(readImport(huge, known, out)) << "16 MB itself is taken";
}

TEST(CollectionImport, MergeJoinsByNameAndTheLaterChangeOfAMarkWins) {
    UserData now;
    Collection mine{1, "My dex", {}};
    // The times settle each mark that both sides have: 4 stays as it is because 300 is later than
    // 200, and 7 is taken from the file because 200 is later than 100. Mark 1 exists only here and
    // 25 only in the file, so neither has a rival.
    mine.marks[1] = {.caught = true, .updated = 100};
    mine.marks[4] = {.caught = true, .note = "mine, later", .updated = 300};
    mine.marks[7] = {.favourite = true, .updated = 100};
    now.collections = {mine};
    UserData file;
    // The ids are crossed on purpose: "My dex" is 1 here and 5 in the file, where 1 is "Tundra".
    // Joining by id instead of by name would put mark 890 into the wrong collection.
    Collection theirs{5, "My dex", {}};
    theirs.marks[4] = {.caught = false, .note = "theirs, earlier", .updated = 200};
    theirs.marks[7] = {.caught = true, .favourite = true, .updated = 200};
    theirs.marks[25] = {.shiny = true, .updated = 50};
    Collection other{1, "Tundra", {}};
    other.marks[890] = {.caught = true};
    file.collections = {other, theirs};

    const ImportPlan plan = planImport(now, file, ImportMode::Merge);
    EXPECT_EQ(plan.collectionsAdded, 1);
    EXPECT_EQ(plan.collectionsRemoved, 0);
    EXPECT_EQ(plan.marksAdded, 2);    // 25 in My dex, 890 in the new Tundra
    EXPECT_EQ(plan.marksChanged, 1);  // 7
    EXPECT_EQ(plan.marksRemoved, 0);
    // The summary leaves out counts of zero, such as the removals, and uses the singular for one.
    EXPECT_EQ(plan.summary(), "1 collection added, 2 marks added, 1 mark changed");

    // The plan's counts and its changes are checked apart: applying the changes in order to a copy
    // must give the merged data that the counts describe.
    UserData after = now;
    for (const Change& c : plan.changes) apply(after, c);
    const Collection& merged = *after.find(1);
    EXPECT_EQ(merged.name, "My dex");
    EXPECT_EQ(merged.marks.at(4).note, "mine, later");
    EXPECT_TRUE(merged.marks.at(4).caught);
    EXPECT_TRUE(merged.marks.at(7).caught);
    EXPECT_TRUE(merged.marks.at(25).shiny);
    EXPECT_TRUE(merged.marks.at(1).caught) << "a mark the file does not name stays";
    ASSERT_EQ(after.collections.size(), 2u);
    EXPECT_EQ(after.collections[1].name, "Tundra");
    EXPECT_NE(after.collections[1].id, 1) << "the file's id was taken: it gets another";
}

TEST(CollectionImport, ReplaceMakesTheDataTheFilesAndCountsWhatGoes) {
    const UserData now = sample();
    UserData file;
    // Neither the name nor the id occurs in the sample, so nothing is shared: both old collections
    // go, with marks 25, 122 and 10161 from one and 890 from the other, which makes the four
    // removed.
    Collection only{3, "Fresh", {}};
    only.marks[1] = {.caught = true};
    file.collections = {only};
    file.current = 3;
    const ImportPlan plan = planImport(now, file, ImportMode::Replace);
    EXPECT_EQ(plan.collectionsAdded, 1);
    EXPECT_EQ(plan.collectionsRemoved, 2);
    EXPECT_EQ(plan.marksAdded, 1);
    EXPECT_EQ(plan.marksRemoved, 4);
    UserData after = now;
    for (const Change& c : plan.changes) apply(after, c);
    // Equality with the whole file covers ids and the current collection too, so a replace keeps
    // the file's id 3, unlike the merge above, which had to give "Tundra" another.
    EXPECT_EQ(after, file);
    // Merging data into itself meets the same names, marks and times throughout, so a mark with an
    // equal time and equal content must not count as changed.
    EXPECT_TRUE(planImport(file, file, ImportMode::Merge).changesNothing());
    EXPECT_EQ(planImport(file, file, ImportMode::Merge).summary(), "Nothing changes");
}

}  // namespace
