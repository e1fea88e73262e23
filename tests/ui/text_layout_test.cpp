// Text layout on fonts of fixed advance, so every break and size is known in advance.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/description.h"
#include "engine/render/draw_list.h"
#include "engine/render/font_metrics.h"
#include "engine/ui/canvas.h"
#include "engine/ui/draw.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_internal.h"
#include "tests/ui/ui_fixture.h"

namespace uitest {
namespace {

// Every code point is px / 2 pixels wide, a line is px tall; counts the measuring it does.
class FixedMetrics : public FontMetrics {
public:
    // The division is in whole numbers: at size 15 a character is 7 wide, not 7.5, and the
    // shrinking cases rely on that.
    int width(std::string_view line, int px, bool) override {
        ++calls;
        measuredBytes += line.size();
        return codePoints(line) * (px / 2);
    }
    // Returns the number of bytes that fit, not of characters. w is the width with the next
    // character included: at size 20 and a maxWidth of 35 it passes 10, 20 and 30 and stops at 40,
    // so three characters fit. The result is 0 if not even one does.
    std::size_t fit(std::string_view line, int px, bool, int maxWidth) override {
        ++calls;
        // Counts all of the line handed in, even where the loop stops early, so a caller that
        // passes a huge text shows up in the total.
        measuredBytes += line.size();
        std::size_t i = 0;
        for (int w = px / 2; i < line.size() && w <= maxWidth; w += px / 2) {
            // Past the first byte, the continuation bytes of the same code point (top bits 10) are
            // skipped too, so the result never falls inside a character.
            ++i;
            while (i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) ++i;
        }
        return i;
    }
    int lineSkip(int px, bool) override { return px; }
    // Continuation bytes add 0 and other bytes 1, so a kana of three bytes counts once.
    static int codePoints(std::string_view s) {
        int n = 0;
        for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return n;
    }
    // The counters only grow: a test compares them before and after, or starts with a fresh
    // object.
    long long calls = 0;
    long long measuredBytes = 0;
};

// 10 pixels a character at size 20: a box 100 wide holds 10 characters a line.
TextBox box(int w, int h, bool wrap = true, int px = 20, int minPx = 20) {
    // With the default sizes the smallest allowed size equals the wanted one, so the text cannot
    // shrink and has to wrap, be cut or overflow.
    TextBox b;
    b.width = w;
    b.height = h;
    b.pixelSize = px;
    b.minPixelSize = minPx;
    b.wrap = wrap;
    return b;
}

// A constant joined on at run time, because inside a longer literal the hex escape would swallow a
// following hex digit, such as the "a" of "ant".
const std::string kSoftHyphen = "\xC2\xAD";
// Three bytes but one code point: it takes the width of one character and adds 3 to the size of a
// string.
const std::string kEllipsis = "\xE2\x80\xA6";

TEST(TextLayoutTest, WrapsAtBlanksHyphensAndSoftHyphensOnly) {
    FixedMetrics m;
    struct Case {
        const char* what;
        std::string text;
        int width;
        std::string shown;
    };
    // "pleas" with its hyphen showing is 6 characters, just the 60 allowed; "ant day" would need
    // 70, so it breaks again at the blank.
    const Case cases[] = {
        {"blanks", "the quick brown fox", 100, "the quick\nbrown fox"},
        {"blank runs vanish at breaks", "aaaa    bbbb", 60, "aaaa\nbbbb"},
        {"after a hyphen", "zygarde-complete", 100, "zygarde-\ncomplete"},
        {"a soft hyphen at the break shows", "pleas" + kSoftHyphen + "ant day", 60, "pleas-\nant\nday"},
        {"a soft hyphen elsewhere is nothing", "be" + kSoftHyphen + "comes", 100, "becomes"},
        {"the blanks of a printed line break after one join the word", "whis" + kSoftHyphen + " \n kers", 100,
         "whiskers"},
        {"and it breaks there still", "sun" + kSoftHyphen + " light", 50, "sun-\nlight"},
        {"a word longer than the line is cut", "abcdefghijklmnop", 50, "abcde\nfghij\nklmno\np"},
        {"line breaks stay, control characters are blanks", "one\ntwo\fthree", 100, "one\ntwo three"},
        {"an empty line between paragraphs stays", "one\n\ntwo", 100, "one\n\ntwo"},
        {"trailing blanks and breaks draw nothing", "end   \n\n", 100, "end"},
    };
    for (const Case& c : cases) {
        // A height of 1000 holds 50 lines of 20, so the height forces no cut and the width alone
        // decides the breaks.
        const TextLayout l = layoutText(c.text, box(c.width, 1000), m);
        EXPECT_EQ(l.shown, c.shown) << c.what;
        EXPECT_FALSE(l.overflow) << c.what;
        EXPECT_FALSE(l.ellipsis) << c.what;
    }
}

// Chinese, Japanese and Korean break between their characters, but never before closing
// punctuation nor after opening punctuation; Latin words among them stay whole. Every
// character is 10 pixels wide here, so a box 100 wide holds 10.
TEST(TextLayoutTest, CjkBreaksBetweenCharactersButNeverBeforeClosingPunctuation) {
    FixedMetrics m;
    struct Case {
        const char* what;
        std::string text;
        int width;
        std::string shown;
    };
    // Ten kana would fill a line of 100, but the full stop would then begin the next one, so the
    // tenth moves down with it and nine stay. In the Latin case seven kana and seven letters need
    // 140, so the whole word moves down.
    const Case cases[] = {
        {"between kana", "ふしぎなたねがうまれたときからせなかに", 100, "ふしぎなたねがうまれ\nたときからせなかに"},
        {"not before a full stop", "あいうえおかきくけこ。さしす", 100, "あいうえおかきくけ\nこ。さしす"},
        {"not before a comma", "あいうえおかきくけこ、さしす", 100, "あいうえおかきくけ\nこ、さしす"},
        {"not before a closing bracket", "あいうえおかきくけ「こ」さし", 100, "あいうえおかきくけ\n「こ」さし"},
        {"not after an opening bracket", "あいうえおかきくけ「こさし", 100, "あいうえおかきくけ\n「こさし"},
        {"between ideographs", "妙蛙种子的背上有颗奇怪的种子", 50, "妙蛙种子的\n背上有颗奇\n怪的种子"},
        {"a Latin word stays whole", "あいうえおかきPikachu", 100, "あいうえおかき\nPikachu"},
        {"hangul at its blanks or between syllables", "이상해씨는 풀 타입이다", 50, "이상해씨는\n풀 타입이\n다"},
        {"Latin text alone as before", "the quick brown fox", 100, "the quick\nbrown fox"},
    };
    for (const Case& c : cases) {
        const TextLayout l = layoutText(c.text, box(c.width, 1000), m);
        EXPECT_EQ(l.shown, c.shown) << c.what;
        EXPECT_FALSE(l.overflow) << c.what;
        EXPECT_FALSE(l.ellipsis) << c.what;
    }
}

TEST(TextLayoutTest, TooLongShrinksToTheFloorThenEndsInAnEllipsis) {
    FixedMetrics m;
    // 26 characters: 260 pixels at size 20, 130 at size 10.
    const std::string name = "zygarde-10-power-construct";
    // At size 15 the name is 26 * 7 = 182 wide; at 16 it is 26 * 8 = 208, too wide for 200.
    TextLayout l = layoutText(name, box(200, 40, false, 20, 10), m);
    EXPECT_EQ(l.shown, name);
    EXPECT_EQ(l.pixelSize, 15) << "the largest size at which 26 characters of 7 pixels fit 200";
    EXPECT_FALSE(l.ellipsis);
    EXPECT_FALSE(l.overflow);

    l = layoutText(name, box(100, 40, false, 20, 10), m);
    EXPECT_EQ(l.pixelSize, 10);
    EXPECT_TRUE(l.ellipsis);
    EXPECT_FALSE(l.overflow);
    EXPECT_EQ(l.shown, "zygarde-10-power-co" + kEllipsis) << "19 characters and the ellipsis fill 100 pixels at 5 each";

    // Wrapped text keeps to the lines that fit and ends the last after a whole word.
    l = layoutText("one two three four five six seven", box(100, 40), m);
    // Two lines of 20 use up the height. "three four" would take all 10 places of the second and
    // leave none for the ellipsis, so the cut goes back to "three".
    EXPECT_EQ(l.shown, "one two\nthree" + kEllipsis);
    EXPECT_TRUE(l.ellipsis);
    EXPECT_EQ(l.lines, 2);
    EXPECT_LE(l.height, 40);

    // A field being typed into keeps the end of its text in view.
    TextBox field = box(100, 40, false);
    field.keepEnd = true;
    l = layoutText("searching for a long name", field, m);
    // The cut is at the front here: the ellipsis and "long name" make 10 characters, exactly 100
    // pixels.
    EXPECT_EQ(l.shown, kEllipsis + "long name");
}

TEST(TextLayoutTest, ABoxTooSmallForOneLineOverflows) {
    FixedMetrics m;
    const TextLayout low = layoutText("abc", box(100, 10), m);
    EXPECT_TRUE(low.overflow) << "a line is 20 pixels tall in a box of 10";
    const TextLayout narrow = layoutText("w", box(5, 100), m);
    EXPECT_TRUE(narrow.overflow) << "one character is wider than the box";
    // The box is exactly as large as the text, 3 * 10 by 20: touching the limits still counts as
    // fitting.
    const TextLayout fits = layoutText("abc", box(30, 20), m);
    EXPECT_FALSE(fits.overflow);
    EXPECT_EQ(fits.width, 30);
    EXPECT_EQ(fits.height, 20);
    EXPECT_FALSE(layoutText("", box(0, 0), m).overflow) << "nothing to draw fits anywhere";
}

TEST(TextLayoutTest, HugeTextsAreCappedAndLaidOutOnlyAsFarAsTheBoxHolds) {
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"10 MB of words", [] {
             // In the loop condition the shift binds tighter than the comparison, so the text
             // grows to at least 10 * 1024 * 1024 bytes.
             std::string s;
             while (s.size() < 10u << 20) s += "lorem ipsum ";
             return s;
         }()},
        {"10 MB without a break", std::string(10u << 20, 'x')},
        {"a 64 KB name", std::string(64u << 10, 'n')},
    };
    for (const Case& c : cases) {
        // A fresh counter for each layout gives each its own budget of two million bytes.
        // Measuring a whole ten-megabyte text just once would exceed it about five times over.
        FixedMetrics m;
        const TextLayout l = layoutText(c.text, box(200, 100, true, 30, 18), m);
        EXPECT_TRUE(l.capped) << c.what;
        EXPECT_TRUE(l.ellipsis) << c.what;
        EXPECT_FALSE(l.overflow) << c.what;
        EXPECT_LE(l.shown.size(), 200u) << c.what;
        // Thirteen sizes, each measuring a few lines of a few thousand bytes at most.
        EXPECT_LT(m.measuredBytes, 2'000'000) << c.what;

        FixedMetrics single;
        const TextLayout line = layoutText(c.text, box(200, 40, false, 30, 18), single);
        EXPECT_TRUE(line.ellipsis) << c.what;
        // At size 18 a character is 9 wide, so 200 pixels hold 22: 21 letters of one byte and the
        // ellipsis of three, 24 bytes in all.
        EXPECT_LE(line.shown.size(), 40u) << c.what;
        EXPECT_LT(single.measuredBytes, 2'000'000) << c.what;
    }
}

TEST(TextLayoutTest, PlacesTheBlockByItsAlignment) {
    const Rect r{10, 20, 100, 50};
    EXPECT_EQ(placeText(r, 40, 10, TextAlign::TopLeft), (Rect{10, 20, 40, 10}));
    // The free space is halved on both axes: 10 + (100 - 40) / 2 and 20 + (50 - 10) / 2 both give
    // 40.
    EXPECT_EQ(placeText(r, 40, 10, TextAlign::Center), (Rect{40, 40, 40, 10}));
    EXPECT_EQ(placeText(r, 40, 10, TextAlign::BottomRight), (Rect{70, 60, 40, 10}));
    // The block keeps its start at 10 and passes the right edge at 110; Left still centres it in
    // height.
    EXPECT_EQ(placeText(r, 140, 10, TextAlign::Left), (Rect{10, 40, 140, 10})) << "an overflowing block runs on";
}

// Installs FixedMetrics for the Text components of a scene, so that their sizes follow the same
// simple arithmetic as the direct layout tests.
class TextComponentTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        setFontMetrics(&metrics_);
    }
    void TearDown() override {
        // The metrics were handed over by address and are a member of the fixture, so the pointer
        // is taken back before the fixture is destroyed.
        setFontMetrics(nullptr);
        UiTest::TearDown();
    }
    FixedMetrics metrics_;
};

TEST_F(TextComponentTest, TheDumpTellsOverflowAndDrawingOutsideTheCanvas) {
    Text* fits = nullptr;
    Text* tooSmall = nullptr;
    Text* offCanvas = nullptr;
    Text* scrolled = nullptr;
    makeScene([&](Scene& s) {
        Object* canvas = createCanvas(s, "Canvas");
        // Makes a single unwrapped line whose smallest size equals its size, so a box that is too
        // small shows as overflow and not as smaller text.
        const auto text = [&](const char* name, Rect r, const std::string& t, float size) {
            Object* o = s.createObject(name, canvas);
            ui::detail::placeTopLeft(*o, r.x, r.y, r.w, r.h);
            auto* c = o->addComponent<Text>();
            c->text = t;
            c->fontSize = size;
            c->minFontSize = size;
            c->wrap = false;
            c->alignment = TextAlign::Left;
            return c;
        };
        fits = text("Fits", {0, 0, 200, 40}, "short", 20);
        tooSmall = text("TooSmall", {0, 50, 200, 10}, "short", 20);
        offCanvas = text("OffCanvas", {-50, 100, 200, 40}, "short", 20);
        Object* view = s.createObject("View", canvas);
        ui::detail::placeTopLeft(*view, 0, 1200, 720, 80);
        Object* content = s.createObject("Content", view);
        ui::detail::placeTopLeft(*content, 0, 0, 720, 400);
        view->addComponent<ScrollRect>()->content = content;
        Object* row = s.createObject("Row", content);
        // The row starts at 1200 + 300 = 1500, below the view's lower edge at 1280, so it shows
        // only after scrolling.
        ui::detail::placeTopLeft(*row, 0, 300, 720, 40);
        scrolled = row->addComponent<Text>();
        scrolled->text = "below the fold";
        scrolled->fontSize = 20;
        scrolled->alignment = TextAlign::Left;
    });
    Description d;
    tooSmall->describe(d);
    // The whole string is compared, so the order of the keys counts, and so does the absence of
    // shownSize while the text keeps its own size.
    EXPECT_EQ(d.toJson(), R"({"text":"short","overflow":true,"outsideCanvas":false})");
    EXPECT_FALSE(fits->layout().overflow);
    EXPECT_FALSE(fits->outsideCanvas());
    EXPECT_TRUE(offCanvas->outsideCanvas());
    EXPECT_FALSE(scrolled->outsideCanvas()) << "scrolling brings content below the view into it";
    scrolled->object().transform().localPosition.x -= 100;
    EXPECT_TRUE(scrolled->outsideCanvas()) << "but nothing brings in what sticks out sideways";

    fits->text = "a much longer text than fits";
    // Now it may shrink: 28 characters take 196 pixels at size 15 but 224 at 16. The description
    // must reflect the new text although no frame runs in between.
    fits->minFontSize = 10;
    Description shrunk;
    fits->describe(shrunk);
    EXPECT_EQ(shrunk.toJson(),
              R"({"text":"a much longer text than fits","overflow":false,"outsideCanvas":false,"shownSize":15})");
}

TEST_F(TextComponentTest, AFittingTextTakesTheHeightOfItsLinesInsideAGroup) {
    Text* a = nullptr;
    Object* content = nullptr;
    Object* after = nullptr;
    makeScene([&](Scene& s) {
        Object* canvas = createCanvas(s, "Canvas");
        content = s.createObject("Content", canvas);
        ui::detail::placeTopLeft(*content, 0, 0, 200, 10);
        // With the pivot on the top edge the fitter grows the box downwards and its top stays at
        // 0, which the position checked for After depends on. The box is then placed again with
        // the new pivot.
        content->transform().pivot = {0.5f, 0};
        ui::detail::placeTopLeft(*content, 0, 0, 200, 10);
        auto* group = content->addComponent<VerticalLayoutGroup>();
        group->childControlWidth = true;
        content->addComponent<ContentSizeFitter>();
        Object* o = s.createObject("A", content);
        ui::detail::placeTopLeft(*o, 0, 0, 200, 10);
        a = o->addComponent<Text>();
        a->fontSize = 20;
        a->fitHeight = true;
        a->text = "one two three four";  // two lines of 10 characters at most
        after = s.createObject("After", content);
        ui::detail::placeTopLeft(*after, 0, 0, 200, 30);
    });
    frame();
    EXPECT_FLOAT_EQ(a->object().rectSize().y, 20) << "one line of 18 characters fits 200 pixels";
    a->text += " five six seven eight nine ten eleven";  // 55 characters: three lines
    frame();
    // A line holds 20 characters: "one two three four", then "five six seven eight" with exactly
    // 20, then the rest. The group and the fitter must take up the new height in the same frame
    // for After to start at 60 and the content to reach 60 + 30.
    EXPECT_FLOAT_EQ(a->object().rectSize().y, 60);
    EXPECT_FLOAT_EQ(after->worldRect().y, 60);
    EXPECT_FLOAT_EQ(content->rectSize().y, 90);
    // An emptied text gives up its whole height; no blank line remains.
    a->text.clear();
    frame();
    EXPECT_FLOAT_EQ(a->object().rectSize().y, 0);
}

// A window of another size draws the lines the layout pass made, at its own pixel size: a
// text that fits in canvas units is never cut or broken anew at a window's pixels (there,
// rounded sizes and glyph widths differ by a few percent).
TEST_F(TextComponentTest, AWindowDrawsTheLinesLaidOutInCanvasUnitsAtItsOwnPixelSize) {
    Text* t = nullptr;
    makeScene([&](Scene& s) {
        Object* o = s.createObject("T", createCanvas(s, "Canvas"));
        ui::detail::placeTopLeft(*o, 0, 0, 200, 100);
        t = o->addComponent<Text>();
        t->text = "one two three four five";
        t->fontSize = 20;
    });
    EXPECT_EQ(t->layout().pixelSize, 20);
    EXPECT_EQ(t->layout().shown, "one two three four\nfive");
    // Read after the layout checks above, so that their measuring is not held against the drawing.
    const long long measured = metrics_.calls;
    render::DrawList list;
    for (float scale : {0.5f, 0.75f, 1.33f, 1.0f}) {
        buildDrawList(list, scale);
        ASSERT_EQ(list.commands.size(), 1u);
        EXPECT_EQ(list.commands[0].text, "one two three four\nfive") << scale;
        // Sizes are rounded to whole pixels: 0.75 gives 15, and 1.33 gives 26.6 and so 27. The
        // text width stays in canvas units, 18 characters of 10, whatever the scale.
        EXPECT_EQ(list.commands[0].pixelSize, static_cast<int>(std::lround(20 * scale))) << scale;
        EXPECT_FLOAT_EQ(list.commands[0].textWidth, 180) << "drawn no wider than laid out, at " << scale;
    }
    EXPECT_EQ(metrics_.calls, measured) << "nothing laid out again";
    // Changed only after the count was compared, since a new text has to be measured. It must be
    // drawn without a frame in between.
    t->text = "one";
    buildDrawList(list, 0.5f);
    EXPECT_EQ(list.commands[0].text, "one");
}

}  // namespace
}  // namespace uitest
