// Copying object trees and placing objects.
#include <optional>

#include "core_fixture.h"
#include "tests/support/log_lines.h"

using namespace engine;
using coretest::CoreTest;
using testsupport::logHas;
using coretest::Recorder;
using Journal = std::vector<std::string>;

namespace {

// Checks how object trees are copied, searched, placed, reordered and described. The small
// components here are mostly cases for the fields list: ref marks references, fresh marks values a
// copy resets, and show and state supply the description. instantiate copies the components with
// their plain values, points listed references at the matching parts of the new tree, and then
// wakes what is active. Label lists nothing and still keeps its text in a copy, because plain
// values need no entry. The remaining tests compare rectangles with worked numbers and child lists
// with plain vectors edited the same way.
class Label : public ComponentOf<Label> {
public:
    std::string text;
    int number = 0;
    const char* typeName() const override { return "Label"; }
    template <class F>
    void fields(F&) {}
};

// A card-like component that points at parts of its own tree and at something outside.
class Card : public ComponentOf<Card> {
public:
    Label* name = nullptr;         // inside the tree
    Object* picture = nullptr;     // inside the tree
    Handle<Object> badge;          // inside the tree, through a handle
    Object* store = nullptr;       // outside the tree: stays
    std::vector<Object*> parts;    // inside the tree, and one outside
    std::vector<int> stats;
    int awakes = 0;
    int taps = 0;   // a copy starts with none
    int page = -1;  // a copy starts on page 1
    void awake() override { ++awakes; }
    const char* typeName() const override { return "Card"; }
    template <class F>
    void fields(F& f) {
        f.show("stats", stats);
        f.ref("name", name);
        f.ref("picture", picture);
        f.ref("badge", badge);
        // Listed like the others although it points outside: ref changes only pointers into the
        // copied tree and leaves the rest as they are.
        f.ref("store", store);
        // A vector is remapped entry by entry, so one list can mix targets inside and outside the
        // tree.
        f.ref("parts", parts);
        f.fresh(taps);
        // The second argument is the copy's starting value, which need not be the member's initial
        // one: page begins at -1 in a new Card and at 1 in a copy. Without it, as for taps, the
        // copy gets 0.
        f.fresh(page, 1);
    }
};

// Points into its tree without saying so in its list.
class Leaky : public ComponentOf<Leaky> {
public:
    Object* inside = nullptr;
    const char* typeName() const override { return "Leaky"; }
    template <class F>
    void fields(F&) {}
};

// Extends a component without a ComponentOf of its own: a copy would lose what it adds.
class Extended : public Leaky {
public:
    int more = 0;
    const char* typeName() const override { return "Extended"; }
};

// One of a kind: it cannot be copied.
class Unique : public ComponentOf<Unique> {
public:
    Unique() = default;
    // The class still compiles and can be added as a component. The refusal comes when a tree that
    // holds one is copied, as a log line and a left-out component.
    Unique(const Unique&) = delete;
    const char* typeName() const override { return "Unique"; }
    template <class F>
    void fields(F&) {}
};

// Shows fields and computed state in its list's order.
class Gauge : public ComponentOf<Gauge> {
public:
    float level = 0.5f;
    std::string unit = "kg";
    std::vector<std::pair<std::string, int>> marks{{"low", 1}, {"high", 9}};
    bool hasPeak = false;
    Object* needle = nullptr;
    const char* typeName() const override { return "Gauge"; }
    template <class F>
    void fields(F& f) {
        f.show("level", level);
        // Worked out at each describe call, so it follows level: 0.5 gives 50 and 0.25 gives 25.
        f.state("percent", [this] { return static_cast<int>(level * 100); });
        // A reference is listed for copying only and adds nothing to the description.
        f.ref("needle", needle);
        // This form may add any number of entries, each under its own name; an empty marks adds
        // none.
        f.state([this](Description& d) {
            for (const auto& [mark, at] : marks) d.add(mark, at);
        });
        // An empty optional leaves the entry out altogether, so "peak" appears only while hasPeak
        // is set.
        f.state("peak", [this] { return hasPeak ? std::optional(9) : std::nullopt; });
        f.show("unit", unit);
    }
};

// Kinds for look-ups: a base with a subclass, and an interface beside the component base.
struct Clickable {
    virtual ~Clickable() = default;
};
class Shape : public ComponentOf<Shape> {
public:
    const char* typeName() const override { return "Shape"; }
    template <class F>
    void fields(F&) {}
};
// Naming Shape as the second argument makes Round a Shape and still gives it a ComponentOf of its
// own, which Extended above lacks.
class Round : public ComponentOf<Round, Shape>, public Clickable {
public:
    const char* typeName() const override { return "Round"; }
    template <class F>
    void fields(F& f) {
        // This list hides the one in Shape, so the base's entries are included only because they
        // are called for here.
        Shape::fields(f);
    }
};

}  // namespace

TEST_F(CoreTest, ComponentsAreFoundByWhatTheyAreThroughBasesAndInterfaces) {
    scenes::registerScene("Empty", [](Scene&) {});
    Scene* s = scenes::load("Empty");
    Object* o = s->createObject("O");
    Object* p = s->createObject("P");
    auto* label = o->addComponent<Label>();
    auto* round = o->addComponent<Round>();
    // Added after round on purpose: a search for Shape has to return the earlier component even
    // though this one matches the type exactly.
    auto* shape = o->addComponent<Shape>();
    auto* plain = p->addComponent<Shape>();
    // Asked twice, in both orders of objects: what one answer learnt must not leak into another.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(o->getComponent<Shape>(), round);  // the first that is one, subclasses included
        EXPECT_EQ(o->getComponent<Round>(), round);
        // Clickable is a second base with its own place inside Round, so the look-up has to return
        // an adjusted pointer, not the component's own address.
        EXPECT_EQ(o->getComponent<Clickable>(), static_cast<Clickable*>(round));
        EXPECT_EQ(o->getComponents<Shape>(), (std::vector<Shape*>{round, shape}));
        EXPECT_EQ(o->getComponent<Label>(), label);
        EXPECT_EQ(p->getComponent<Round>(), nullptr);
        EXPECT_EQ(p->getComponent<Clickable>(), nullptr);
        EXPECT_EQ(p->getComponent<Shape>(), plain);
        EXPECT_EQ(p->getComponent<Label>(), nullptr);
    }
    o->destroyComponent(round);
    // The earlier answers for this object were round, so a remembered result has to give way as
    // soon as that component is destroyed.
    EXPECT_EQ(o->getComponent<Shape>(), shape);
    EXPECT_EQ(o->getComponent<Clickable>(), nullptr);
}

TEST_F(CoreTest, CopyingATreeCopiesFieldsAndRemapsReferencesInsideIt) {
    scenes::registerScene("Dex", [](Scene& s) {
        Object* store = s.createObject("Store");
        Object* list = s.createObject("List");
        Object* templ = s.createObject("CardTemplate");
        templ->setTag("Card");
        templ->transform().localPosition = {10, 20, 0};
        Object* nameObj = s.createObject("Name", templ);
        Object* pic = s.createObject("Picture", templ);
        Object* badge = s.createObject("Badge", pic);
        badge->setActive(false);
        auto* label = nameObj->addComponent<Label>();
        label->text = "Bulbasaur";
        label->number = 1;
        auto* card = templ->addComponent<Card>();
        card->name = label;
        card->picture = pic;
        card->badge = badge->handle();
        card->store = store;
        card->stats = {45, 49, 49};
        // A disabled component still wakes, which the awakes count of 1 after loading confirms,
        // and the copy has to come out disabled too.
        card->setEnabled(false);
        (void)list;
    });
    scenes::load("Dex");
    Object* templ = findObject("CardTemplate");
    Object* list = findObject("List");
    Object* store = findObject("Store");
    ASSERT_EQ(templ->getComponent<Card>()->awakes, 1);

    auto* original = templ->getComponent<Card>();
    original->taps = 3;
    original->page = 4;
    // One entry deep in the tree, one outside it and the root itself, so the copy's list should
    // read: its own badge, the same store, the copy.
    original->parts = {templ->child(1)->child(0), store, templ};
    // The setting is shared by the whole program, so the old value is kept and put back. No
    // assertion stands between the two calls that could leave the test early and skip the restore.
    const bool checking = detail::checkingCopies();
    checkCopies(true);  // every word of each copy is held to its list
    Object* copy = instantiate(*templ, list);
    checkCopies(checking);
    ASSERT_NE(copy, templ);
    EXPECT_EQ(copy->parent(), list);
    EXPECT_EQ(list->child(0), copy);
    EXPECT_EQ(copy->name(), "CardTemplate");
    EXPECT_EQ(copy->tag(), "Card");
    EXPECT_EQ(copy->transform().localPosition, (Vec3{10, 20, 0}));
    ASSERT_EQ(copy->childCount(), 2);
    Object* copyPic = copy->child(1);
    ASSERT_EQ(copyPic->childCount(), 1);
    EXPECT_FALSE(copyPic->child(0)->activeSelf());  // active flags copied

    auto* card = copy->getComponent<Card>();
    ASSERT_NE(card, nullptr);
    EXPECT_NE(card, original);
    EXPECT_FALSE(card->enabled());
    EXPECT_EQ(card->stats, (std::vector<int>{45, 49, 49}));
    EXPECT_EQ(card->awakes, 2);  // copied as 1, then its own awake (a disabled component awakes too)
    // The pointer has to lead to the Label on the copy's own first child, not to the original's.
    EXPECT_EQ(card->name, copy->child(0)->getComponent<Label>());
    EXPECT_EQ(card->name->text, "Bulbasaur");
    EXPECT_EQ(card->picture, copyPic);
    EXPECT_EQ(card->badge.get(), copyPic->child(0));
    EXPECT_EQ(card->store, store);  // outside the tree: kept
    EXPECT_EQ(card->parts, (std::vector<Object*>{copyPic->child(0), store, copy}));
    EXPECT_EQ(card->taps, 0);
    EXPECT_EQ(card->page, 1);
    EXPECT_EQ(original->taps, 3);

    // The original is untouched, and the copy lives on its own.
    EXPECT_EQ(original->name, templ->child(0)->getComponent<Label>());
    card->name->text = "Ivysaur";
    EXPECT_EQ(original->name->text, "Bulbasaur");
    // Destroying the original and ending a frame frees its memory, so the copy's text can be read
    // afterwards only if nothing it uses still lies there.
    destroy(templ);
    World::frame(0.01f);
    EXPECT_EQ(card->name->text, "Ivysaur");
}

TEST_F(CoreTest, CopiesAwakeAfterTheirReferencesAreRemappedAndOnlyWhenActive) {
    scenes::registerScene("Empty", [](Scene&) {});
    Scene* s = scenes::load("Empty");
    Object* templ = s->createObject("Template");
    templ->addComponent<Recorder>(&j, "root");
    Object* hidden = s->createObject("Hidden", templ);
    hidden->setActive(false);
    hidden->addComponent<Recorder>(&j, "hidden");
    s->createObject("Shown", templ)->addComponent<Recorder>(&j, "shown");
    // Drops the calls the originals made when they were added, so that what follows belongs to the
    // copy alone.
    j.clear();

    Object* copy = instantiate(*templ, Vec3{100, 200, 0});
    // The hidden part is copied but not woken. Its calls come when it is first shown, as for an
    // object that was never copied.
    EXPECT_EQ(j, (Journal{"root.awake", "root.enable", "shown.awake", "shown.enable"}));
    EXPECT_EQ(copy->parent(), nullptr);
    EXPECT_EQ(copy->position(), (Vec3{100, 200, 0}));
    j.clear();
    copy->child(0)->setActive(true);
    EXPECT_EQ(j, (Journal{"hidden.awake", "hidden.enable"}));

    // Copying inside a scene set-up waits for the set-up to return, like everything else.
    j.clear();
    scenes::registerScene("Copies", [&](Scene& scene) {
        Object* t = scene.createObject("T");
        t->addComponent<Recorder>(&j, "t");
        instantiate(*t);
        j.push_back("set-up returns");
    });
    scenes::load("Copies", LoadMode::Additive);
    // The template has not woken yet when it is copied during the set-up. Both wake after the
    // set-up returns, and the label was copied along, so the two pairs read the same.
    EXPECT_EQ(j, (Journal{"set-up returns", "t.awake", "t.enable", "t.awake", "t.enable"}));
}

TEST_F(CoreTest, WorldRectanglesFollowAnchorsPivotSizePositionAndScale) {
    scenes::registerScene("Empty", [](Scene&) {});
    Scene* s = scenes::load("Empty");
    Object* canvas = s->createObject("Canvas");
    Transform& ct = canvas->transform();
    ct.anchorMin = {0, 0};
    ct.anchorMax = {1, 1};
    ct.sizeDelta = {0, 0};
    // Anchors from 0 to 1 with no extra size fill the whole area, which fixes it at 720 by 1280
    // for the cases below.
    EXPECT_EQ(canvas->worldRect(), (Rect{0, 0, 720, 1280}));

    struct Case {
        const char* what;
        Transform t;
        Rect expected;
    };
    // Size is the anchor span times the parent's size plus sizeDelta. The pivot sits at the anchor
    // point plus localPosition, and the rectangle extends around it by the scaled size.
    auto make = [](Vec2 aMin, Vec2 aMax, Vec2 pivot, Vec2 size, Vec3 pos, Vec3 scale = {1, 1, 1}) {
        Transform t;
        t.anchorMin = aMin;
        t.anchorMax = aMax;
        t.pivot = pivot;
        t.sizeDelta = size;
        t.localPosition = pos;
        t.localScale = scale;
        return t;
    };
    // Centred: the anchor point is (360, 640), and half of 100 by 50 taken off gives (310, 615).
    // With margins: 720 - 40 and 1280 - 80 give 680 by 1200, starting at (20, 40). Mirrored: a
    // scale of -1 runs 100 to the left of 360, and the rectangle is given with a positive width
    // from 260.
    const Case cases[] = {
        {"centred", make({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0, 0}), {310, 615, 100, 50}},
        {"top-left anchor and pivot", make({0, 0}, {0, 0}, {0, 0}, {100, 50}, {10, 20, 0}), {10, 20, 100, 50}},
        {"bottom-right", make({1, 1}, {1, 1}, {1, 1}, {100, 50}, {0, 0, 0}), {620, 1230, 100, 50}},
        {"stretched with margins", make({0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -80}, {0, 0, 0}), {20, 40, 680, 1200}},
        {"stretched across the top", make({0, 0}, {1, 0}, {0.5f, 0}, {0, 100}, {0, 10, 0}), {0, 10, 720, 100}},
        {"scaled about its pivot", make({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {0, 0, 0}, {2, 0.5f, 1}),
         {360, 640, 200, 25}},
        {"mirrored", make({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {0, 0, 0}, {-1, 1, 1}), {260, 640, 100, 50}},
    };
    Object* o = s->createObject("Item", canvas);
    for (const Case& c : cases) {
        o->transform() = c.t;
        EXPECT_EQ(o->worldRect(), c.expected) << c.what;
    }

    // The chain: a scaled, moved parent carries its child's offset and size.
    Object* panel = s->createObject("Panel", canvas);
    panel->transform() = make({0, 0}, {0, 0}, {0, 0}, {200, 100}, {100, 100, 0}, {2, 2, 1});
    Object* child = s->createObject("Child", panel);
    // In the panel's units the pivot is at (200 - 10, 100 - 10) = (190, 90). Taking off the size
    // of 50 by 20 gives (140, 70), and doubling and adding the panel's 100 gives (380, 240).
    child->transform() = make({1, 1}, {1, 1}, {1, 1}, {50, 20}, {-10, -10, 0});
    EXPECT_EQ(panel->worldRect(), (Rect{100, 100, 400, 200}));
    EXPECT_EQ(child->worldRect(), (Rect{100 + 2 * (200 - 10 - 50), 100 + 2 * (100 - 10 - 20), 100, 40}));
    // rectSize stays in the object's own units, while the world rectangle above shows the doubled
    // 100 by 40.
    EXPECT_EQ(child->rectSize(), (Vec2{50, 20}));
    EXPECT_EQ(child->lossyScale(), (Vec3{2, 2, 1}));

    // setPosition places the pivot in canvas units whatever the chain.
    child->setPosition({300, 300, 0});
    EXPECT_EQ(child->position(), (Vec3{300, 300, 0}));
    // The pivot is the bottom-right corner, so the rectangle runs back from 300 by the scaled
    // size: 300 - 100 and 300 - 40.
    EXPECT_EQ(child->worldRect(), (Rect{200, 260, 100, 40}));
    // keepWorld keeps that place across a change of parent.
    child->setParent(canvas, true);
    EXPECT_EQ(child->position(), (Vec3{300, 300, 0}));
}

TEST_F(CoreTest, HierarchyEditsKeepOrderAndRefuseCycles) {
    scenes::registerScene("Empty", [](Scene&) {});
    Scene* s = scenes::load("Empty");
    Object* list = s->createObject("List");
    Object* pool = s->createObject("Pool");
    Object* a = s->createObject("A", list);
    Object* b = s->createObject("B", list);
    Object* c = s->createObject("C", list);
    c->setSiblingIndex(0);
    // Moving C to the front shifts the other two without changing their order, which leaves B at
    // index 2.
    EXPECT_EQ(list->children(), (std::vector<Object*>{c, a, b}));
    EXPECT_EQ(b->siblingIndex(), 2);
    a->setParent(pool);
    EXPECT_EQ(list->children(), (std::vector<Object*>{c, b}));
    EXPECT_EQ(pool->child(0), a);
    // An index past the end gives null.
    EXPECT_EQ(pool->child(5), nullptr);
    list->setParent(a);  // list -> under a, which is under pool
    pool->setParent(a);  // would put pool under its own child
    // The refused move changes nothing: pool stays a root with a below it and list below a.
    EXPECT_EQ(pool->parent(), nullptr);
    EXPECT_TRUE(logHas("cannot go under its own child"));
    EXPECT_EQ(s->roots(), (std::vector<Object*>{pool}));
    destroy(a);
    EXPECT_EQ(pool->childCount(), 0);
    // B was under list, which had moved under a, so destroying a took it along.
    EXPECT_EQ(findObject("B"), nullptr);
}

// Children are taken from the front, the back and the middle, moved by index and destroyed;
// after every step both lists read exactly as plain lists edited the same way would.
TEST_F(CoreTest, ChildOrderFollowsEveryEditWhereverTheChildSits) {
    scenes::registerScene("Empty", [](Scene&) {});
    Scene* s = scenes::load("Empty");
    Object* list = s->createObject("List");
    Object* pool = s->createObject("Pool");
    // Plain vectors that receive the same edits as the two objects and say what their child lists
    // must be.
    std::vector<Object*> inList, inPool;
    for (int i = 0; i < 40; ++i) inList.push_back(s->createObject("C" + std::to_string(i), list));
    auto moveTo = [](Object* o, Object* parent, std::vector<Object*>& from, std::vector<Object*>& to) {
        std::erase(from, o);
        to.push_back(o);
        o->setParent(parent);
    };
    unsigned seed = 12345;
    auto next = [&seed](std::size_t n) {
        // A fixed seed and wrapping unsigned arithmetic repeat the same edits in each run, so a
        // failing step can be reached again. The low eight bits are dropped because in a generator
        // of this kind they repeat after a short cycle.
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::size_t>((seed >> 8) % n);
    };
    for (int step = 0; step < 600; ++step) {
        // Runs of moves from the front (the card pool's way), then mixed edits.
        const int kind = step % 100 < 50 ? 0 : static_cast<int>(next(5));
        // The direction turns every 25 steps, so a run of front moves goes out of list for 25
        // steps and back for the next 25.
        const bool fromList = (step / 25) % 2 == 0;
        auto& from = fromList ? inList : inPool;
        auto& to = fromList ? inPool : inList;
        Object* fromParent = fromList ? list : pool;
        Object* toParent = fromList ? pool : list;
        // Also keeps next from being asked for a remainder by zero below.
        if (from.empty()) continue;
        switch (kind) {
            case 0: moveTo(fromParent->child(0), toParent, from, to); break;
            case 1: moveTo(from.back(), toParent, from, to); break;
            case 2: moveTo(from[next(from.size())], toParent, from, to); break;
            case 3: {
                Object* o = from[next(from.size())];
                // Drawn before the erase, so the largest index equals the shortened list's size
                // and means the end. The index counts places after removal: in [a, b, c], moving a
                // to 2 gives [b, c, a].
                const std::size_t index = next(from.size());
                std::erase(from, o);
                from.insert(from.begin() + static_cast<long>(index), o);
                o->setSiblingIndex(static_cast<int>(index));
                EXPECT_EQ(o->siblingIndex(), static_cast<int>(index));
                break;
            }
            default: {
                // A short list is left as it is for this step. Otherwise one child is destroyed
                // and one added at the end, so the two lists together keep forty.
                if (from.size() < 10) break;
                Object* o = from[next(from.size())];
                std::erase(from, o);
                // The child has to leave its parent's list at once, because no frame runs before
                // the lists are compared.
                destroy(o);
                from.push_back(s->createObject("N" + std::to_string(step), fromParent));
            }
        }
        // ASSERT ends the test at the first step that differs; later steps would only repeat the
        // same difference.
        ASSERT_EQ(list->children(), inList) << "step " << step;
        ASSERT_EQ(pool->children(), inPool) << "step " << step;
        ASSERT_EQ(list->childCount(), static_cast<int>(inList.size()));
        for (std::size_t i = 0; i < inPool.size(); ++i) ASSERT_EQ(pool->child(static_cast<int>(i)), inPool[i]);
    }
    // Read backwards as events do for hits.
    std::vector<Object*> backwards(list->children().rbegin(), list->children().rend());
    EXPECT_TRUE(std::equal(backwards.begin(), backwards.end(), inList.rbegin(), inList.rend()));
}

TEST_F(CoreTest, ACopyThatStillPointsIntoTheOriginalTreeStopsTheProgram) {
    scenes::registerScene("Empty", [](Scene&) {});
    Scene* s = scenes::load("Empty");
    Object* templ = s->createObject("Template");
    Object* part = s->createObject("Part", templ);
    templ->addComponent<Leaky>()->inside = part;
    s->createObject("Elsewhere")->addComponent<Leaky>()->inside = part;  // not copied: not checked
    const bool checking = detail::checkingCopies();
    checkCopies(true);
    // The death test runs the copy in a child process, so the stop does not end this program and
    // templ can be used again below.
    EXPECT_DEATH(instantiate(*templ),
                 "The copy of Leaky on object \"Template\" still points into the tree it was copied from");
    // Pointing outside the copied tree is no fault.
    templ->getComponent<Leaky>()->inside = findObject("Elsewhere");
    // The check is still on here, so this shows that it passes a pointer leading outside the
    // copied tree.
    EXPECT_NE(instantiate(*templ), nullptr);
    checkCopies(checking);
}

TEST_F(CoreTest, ACopyLeavesOutWhatCannotBeCopiedAndSaysWhy) {
    scenes::registerScene("Empty", [](Scene&) {});
    Scene* s = scenes::load("Empty");
    Object* templ = s->createObject("Template");
    templ->addComponent<Extended>()->more = 7;
    templ->addComponent<Label>()->text = "kept";
    s->createObject("Part", templ)->addComponent<Unique>();
    Object* copy = instantiate(*templ);
    ASSERT_NE(copy, nullptr);
    // Asking for the base would also find an Extended, so null shows that neither it nor a
    // cut-down Leaky was put on the copy.
    EXPECT_EQ(copy->getComponent<Leaky>(), nullptr);
    ASSERT_NE(copy->getComponent<Label>(), nullptr);
    EXPECT_EQ(copy->getComponent<Label>()->text, "kept");
    ASSERT_EQ(copy->childCount(), 1);
    // The object itself is copied even though its only component could not be.
    EXPECT_TRUE(copy->child(0)->components().empty());
    EXPECT_TRUE(
        logHas("Cannot copy Extended on object \"Template\": it extends a component without a ComponentOf of its own"));
    EXPECT_TRUE(
        logHas("Cannot copy Unique on object \"Template/Part\": it is one of a kind (it has no copy constructor)"));
}

TEST_F(CoreTest, AComponentDescribesItselfFromItsListInItsOrder) {
    scenes::registerScene("Empty", [](Scene&) {});
    Scene* s = scenes::load("Empty");
    auto* gauge = s->createObject("G")->addComponent<Gauge>();
    gauge->needle = s->createObject("Needle");
    {
        Description d;
        gauge->describe(d);
        // Entries follow the order of the list: level, percent, the two marks, unit. needle is set
        // but not shown, and peak is absent while hasPeak is false.
        EXPECT_EQ(d.toJson(), R"({"level":0.5,"percent":50,"low":1,"high":9,"unit":"kg"})");
    }
    gauge->hasPeak = true;
    gauge->level = 0.25f;
    gauge->marks.clear();
    Description d;
    gauge->describe(d);
    // With no marks left and hasPeak set, peak takes its listed place between percent and unit.
    EXPECT_EQ(d.toJson(), R"({"level":0.25,"percent":25,"peak":9,"unit":"kg"})");
}
