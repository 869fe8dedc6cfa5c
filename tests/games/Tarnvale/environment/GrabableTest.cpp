// The Grabable's side of the grab protocol: its holders, the "grabbed" tags
// on its connected bodies, "onAttach" and "onDetach", the speed cap and the
// semipermeability at a release, the joint node, the timeout override,
// handing over through forceRelease and "die", and entries nobody answers for.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/GameUtils.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/environment/LevelTransitionPusher.h"
#include "components/box2d/SoftCollision.h"

#include <memory>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// A body with a hinged child ("lid") and a body jointed to it from another root.
const char* const hingedBoxXml = R"(<node name="box" position="0 0"><Box2dBody gravityScale="0"/>
    <Grabable %s/>
    <node name="lid" position="0 1"><Box2dBody gravityScale="0"/><Box2dRevoluteJoint/></node></node>)";

// Puts the attributes into the template's only conversion; with none given the Grabable keeps its
// defaults. The whole text has to fit into 512 bytes with its terminator, as snprintf cuts off
// anything longer and the XML would end in the middle of a tag.
std::string grabableBox(const char* grabableAttributes = "")
{
    char xml[512];
    std::snprintf(xml, sizeof xml, hingedBoxXml, grabableAttributes);
    return xml;
}

// Gravity is off for the holder as it is for the box, so it adds nothing to the speeds the tests
// set and compare.
std::string holderXml(const char* name)
{
    return std::string(R"(<node name=")") + name + R"("><Box2dBody gravityScale="0"/><Grabber/></node>)";
}

} // namespace

// The tests put a node on the object's list in two ways. grabWith goes through the holder's
// Grabber, so both sides agree on the grab. A direct call of onGrab only adds an entry, and no
// Grabber knows of it, which is how the tests build stale entries. That is why they look at two
// things: grabbers is the raw list, while isGrabbed(), holders() and firstHolder() count only the
// nodes whose Grabber really has this object.
class GrabableTest : public EnvironmentTest {
protected:
    // The holder's Grabber takes the object as in a real grab (no ropes here).
    static void grabWith(KRN::Node* holder, Grabable* grabable)
    {
        holder->getComponent<Grabber>()->grabTarget(grabable, KRN::V2f(0.0f, 0.0f), true);
    }
    // Lets go from the Grabber's side, which in turn brings the object its onDetach. The node must
    // have a Grabber, as the component is used without a check.
    static void letGo(KRN::Node* holder) { holder->getComponent<Grabber>()->releaseTarget(true); }
};

TEST_F(GrabableTest, TwoHoldersAttachTwiceAndTheTagsStayUntilTheLastDetaches)
{
    KRN::Node* box = load(grabableBox());
    KRN::Node* lid = box->getChildByPath("lid");
    // Its joint names the box as bodyA, but the node is a root of its own. It is connected to the
    // box without being its child, which is the case that must not be tagged.
    KRN::Node* stranger = load(R"(<node name="stranger"><Box2dBody/><Box2dRevoluteJoint bodyA="box"/></node>)");
    KRN::Node* first = load(holderXml("first"));
    KRN::Node* second = load(holderXml("second"));
    auto* grabable = box->getComponent<Grabable>();
    EnvironmentEars ears;
    ears.listen(box, {"onAttach", "onDetach"});

    grabWith(first, grabable);
    grabWith(second, grabable);
    EXPECT_EQ(ears.names, (std::vector<std::string>{"onAttach", "onAttach"}));
    // The payload of both events is the holder's node, so the order of the payloads is the order
    // of the grabs.
    EXPECT_EQ(ears.payloads, (std::vector<void*>{first, second}));
    EXPECT_TRUE(box->hasAnyTags(GameTags::grabbed));
    EXPECT_TRUE(lid->hasAnyTags(GameTags::grabbed)) << "jointed to it as its child";
    EXPECT_FALSE(stranger->hasAnyTags(GameTags::grabbed)) << "jointed, but not parent and child";
    bool grabbed = false;
    EXPECT_TRUE(box->getPropertyValue("Grabable", "isGrabbed", &grabbed));
    EXPECT_TRUE(grabbed);

    // Drops the two attaches, so that the comparisons below see detaches only.
    ears.clear();
    // The stranger was never listed, so this must neither send an event nor disturb the two real
    // entries.
    grabable->onDetach(stranger);
    EXPECT_TRUE(ears.names.empty()) << "not a holder: nothing happens";
    letGo(first);
    EXPECT_TRUE(lid->hasAnyTags(GameTags::grabbed)) << "still held by the second";
    letGo(second);
    EXPECT_FALSE(box->hasAnyTags(GameTags::grabbed));
    EXPECT_FALSE(lid->hasAnyTags(GameTags::grabbed));
    EXPECT_EQ(ears.names, (std::vector<std::string>{"onDetach", "onDetach"}));
    EXPECT_EQ(ears.payloads, (std::vector<void*>{first, second}));
    EXPECT_FALSE(grabable->isGrabbed());
}

TEST_F(GrabableTest, ADetachTakesTheLastEntryOfItsHolderAndKeepsTheOrder)
{
    KRN::Node* box = load(grabableBox());
    KRN::Node* a = load(holderXml("a"));
    KRN::Node* b = load(holderXml("b"));
    auto* grabable = box->getComponent<Grabable>();
    grabWith(a, grabable);
    grabWith(b, grabable);
    grabable->onGrab(a); // no test for a duplicate
    grabable->onGrab(b);
    // The list is a, b, a, b here. Taking the last entry of a, the third, leaves a, b, b; taking
    // its first would leave b, a, b.
    grabable->onDetach(a); // a still holds: its earlier entry stays
    // The list stores pool handles and not node pointers, so an entry can outlive its node.
    EXPECT_EQ(grabable->grabbers, (std::vector<KRN::PoolHandle>{a->handle, b->handle, b->handle}));
}

// The speed at each detach, on a real body moving at (300, 400).
TEST_F(GrabableTest, EveryDetachLimitsTheSpeed)
{
    struct Row {
        const char* attributes;
        KRN::V2f velocity;
        KRN::V2f expected;
    };
    // (300, 400) has length 500, so the default cap of 200 scales it by 0.4 to (120, 160) and the
    // direction stays. The second row is exactly at the cap and must not change. In the third a
    // cap of 0 stops the body; it does not mean "no cap".
    for (const Row row : {Row{"", {300.0f, 400.0f}, {120.0f, 160.0f}},
                          Row{"", {120.0f, 160.0f}, {120.0f, 160.0f}},
                          Row{"maxSpeedOnRelease=\"0\"", {300.0f, 400.0f}, {0.0f, 0.0f}}}) {
        SCOPED_TRACE(row.attributes);
        KRN::Node* box = load(grabableBox(row.attributes));
        KRN::Node* holder = load(holderXml("holder"));
        grabWith(holder, box->getComponent<Grabable>());
        // Set after the grab and right before the release, so the detach meets exactly this speed.
        bodyOf(box)->setVelocity(row.velocity);
        letGo(holder);
        EXPECT_NEAR(bodyOf(box)->velocity().x, row.expected.x, 1e-3f);
        EXPECT_NEAR(bodyOf(box)->velocity().y, row.expected.y, 1e-3f);
        KRN::NodeManager::destroy(box, false);
        KRN::NodeManager::destroy(holder, false);
    }

    KRN::Node* box = load(grabableBox());
    KRN::Node* a = load(holderXml("a"));
    KRN::Node* b = load(holderXml("b"));
    grabWith(a, box->getComponent<Grabable>());
    grabWith(b, box->getComponent<Grabable>());
    for (KRN::Node* holder : {a, b}) {
        // Set anew for each holder: the first release has already brought the speed down to 200,
        // and the second would otherwise have nothing left to limit.
        bodyOf(box)->setVelocity(KRN::V2f(300.0f, 400.0f));
        letGo(holder);
        EXPECT_NEAR(bodyOf(box)->velocity().x, 120.0f, 1e-3f) << "also while the other holds";
        EXPECT_NEAR(bodyOf(box)->velocity().y, 160.0f, 1e-3f);
    }
}

TEST_F(GrabableTest, ABodilessObjectIsHeldAndLetGoWithoutACap)
{
    // Without a Box2dBody there is no velocity to limit and no joint to follow, yet the tag and
    // both events must still come.
    KRN::Node* stone = load(R"(<node name="stone"><Grabable/></node>)");
    KRN::Node* holder = load(holderXml("holder"));
    auto* grabable = stone->getComponent<Grabable>();
    EnvironmentEars ears;
    ears.listen(stone, {"onAttach", "onDetach"});
    grabWith(holder, grabable);
    EXPECT_TRUE(stone->hasAnyTags(GameTags::grabbed));
    letGo(holder);
    EXPECT_FALSE(stone->hasAnyTags(GameTags::grabbed));
    EXPECT_EQ(ears.names, (std::vector<std::string>{"onAttach", "onDetach"}));
}

// A tree: the root and the grabbed child carry "useSemipermeability" (or
// not, as the row says), a second child never does.
TEST_F(GrabableTest, SemipermeabilityLeavesTheTreeWhileHeldAndComesBackWhenTheGrabFoundIt)
{
    constexpr auto semi = KRN::SoftCollision::TagUseSemipermeability;
    struct Row {
        const char* name;
        bool tagged;
        int holders;
        bool back; // all three carry it after the last detach
    };
    // In the row with two holders the second grab finds the tree already without the tag. The tag
    // can come back only if the finding of the first grab is kept and not overwritten. The last
    // row is the opposite case: a tag that was missing at the grab must not appear at the release.
    for (const Row row : {Row{"one holder", true, 1, true}, Row{"two holders", true, 2, true},
                          Row{"gone before the grab", false, 1, false}}) {
        SCOPED_TRACE(row.name);
        KRN::Node* tree = load(R"(<node name="tree"><node name="held"><Box2dBody gravityScale="0"/><Grabable/></node>
            <node name="bare"/></node>)");
        KRN::Node* held = tree->getChildByPath("held");
        // Starts without the tag in every row but is expected to have it wherever it comes back,
        // because the release tags the whole tree and not just the nodes that had it.
        KRN::Node* bare = tree->getChildByPath("bare");
        if (row.tagged) {
            tree->addTags(semi, false);
            held->addTags(semi, false);
        }
        auto* grabable = held->getComponent<Grabable>();
        KRN::Node* a = load(holderXml("a"));
        KRN::Node* b = load(holderXml("b"));
        grabWith(a, grabable);
        if (row.holders == 2)
            grabWith(b, grabable);
        for (KRN::Node* n : {tree, held, bare})
            EXPECT_FALSE(n->hasAnyTags(semi)) << n->name().c_str() << " while held";
        // With two holders the tag may return only after b has let go as well, so it is checked
        // after both releases.
        letGo(a);
        if (row.holders == 2)
            letGo(b);
        for (KRN::Node* n : {tree, held, bare})
            EXPECT_EQ(n->hasAnyTags(semi), row.back) << n->name().c_str() << " after the release";
        // The next row loads nodes of the same names, so this row's nodes are removed first.
        for (KRN::Node* n : {tree, a, b})
            KRN::NodeManager::destroy(n, false);
    }
}

// A grab after an entry nobody answers for (its node gone, or its Grabber
// holding something else) is the first grab: it finds the tree's
// "useSemipermeability" as the level has it now, and gives it back at its
// release, though the stale entry's grab had found none.
TEST_F(GrabableTest, AGrabAfterAStaleEntryIsTheFirstAndGivesTheTagBack)
{
    constexpr auto semi = KRN::SoftCollision::TagUseSemipermeability;
    for (const bool destroyed : {true, false}) {
        SCOPED_TRACE(destroyed ? "the stale entry's node destroyed" : "its Grabber holding another");
        KRN::Node* tree =
            load(R"(<node name="tree"><node name="held"><Box2dBody gravityScale="0"/><Grabable/></node></node>)");
        KRN::Node* held = tree->getChildByPath("held");
        KRN::Node* other = load(R"(<node name="other"><Box2dBody gravityScale="0"/><Grabable/></node>)");
        auto* grabable = held->getComponent<Grabable>();
        KRN::Node* stale = load(holderXml("stale"));
        // Called directly, so the entry is made while the tree has no tag and the Grabable notes
        // that it found none.
        grabable->onGrab(stale);
        ASSERT_FALSE(grabable->rootHadSemipermeability());
        // Both branches leave the entry on the list without a holder behind it: either its handle
        // leads to no node, or its Grabber now has another target.
        if (destroyed)
            KRN::NodeManager::destroy(stale, false);
        else
            grabWith(stale, other->getComponent<Grabable>());
        ASSERT_EQ(grabable->grabbers.size(), 1u) << "listed, though no holder";
        ASSERT_FALSE(grabable->isGrabbed());
        // The tag arrives only after the stale grab. The note made then is out of date, and a grab
        // that trusted it would take the tag and never give it back.
        tree->addTags(semi, false);

        KRN::Node* next = load(holderXml("next"));
        grabWith(next, grabable);
        EXPECT_TRUE(grabable->rootHadSemipermeability());
        EXPECT_FALSE(tree->hasAnyTags(semi)) << "while held";
        EXPECT_EQ(grabable->holders(), std::vector<KRN::Node*>{next});
        letGo(next);
        EXPECT_TRUE(tree->hasAnyTags(semi)) << "given back at the release";
        // The detach of the real holder has cleared away the stale entry too.
        EXPECT_TRUE(grabable->grabbers.empty());
        for (KRN::Node* n : {tree, other, next})
            KRN::NodeManager::destroy(n, false);
        // In the other case the node was destroyed above, and its pointer must not be used again.
        if (!destroyed)
            KRN::NodeManager::destroy(stale, false);
    }
}

// A stale entry whose grab took the tree's "useSemipermeability": the
// next grab, the first again, finds the tag back and gives it back at its
// release.
TEST_F(GrabableTest, AGrabAfterAStaleEntryThatTookTheTagGivesItBackAtItsRelease)
{
    constexpr auto semi = KRN::SoftCollision::TagUseSemipermeability;
    KRN::Node* tree =
        load(R"(<node name="tree"><node name="held"><Box2dBody gravityScale="0"/><Grabable/></node></node>)");
    tree->addTags(semi, false);
    auto* grabable = tree->getChildByPath("held")->getComponent<Grabable>();
    KRN::Node* stale = load(holderXml("stale"));
    // This grab finds the tag and takes it off the tree. No detach will follow for it, so the tag
    // is still owed to the tree when the next grab comes.
    grabable->onGrab(stale);
    ASSERT_TRUE(grabable->rootHadSemipermeability());
    ASSERT_FALSE(tree->hasAnyTags(semi));
    KRN::NodeManager::destroy(stale, false);

    KRN::Node* next = load(holderXml("next"));
    grabWith(next, grabable);
    // The tree was without the tag when last checked. A grab that only looked at its tags in that
    // state would note false, and the release would give nothing back, so what the stale grab took
    // has to count here.
    EXPECT_TRUE(grabable->rootHadSemipermeability());
    EXPECT_FALSE(tree->hasAnyTags(semi)) << "while held";
    letGo(next);
    EXPECT_TRUE(tree->hasAnyTags(semi)) << "given back at the release";
    for (KRN::Node* n : {tree, next})
        KRN::NodeManager::destroy(n, false);
}

TEST_F(GrabableTest, DieMakesEveryHolderLetGoTheLastFirst)
{
    KRN::Node* box = load(grabableBox());
    KRN::Node* a = load(holderXml("a"));
    KRN::Node* b = load(holderXml("b"));
    grabWith(a, box->getComponent<Grabable>());
    grabWith(b, box->getComponent<Grabable>());
    EnvironmentEars ears;
    ears.listen(box, {"onDetach"});
    send(box, "die", nullptr);
    // b grabbed last and is let go first, the reverse of the order in which they were listed.
    EXPECT_EQ(ears.payloads, (std::vector<void*>{b, a}));
    // The Grabbers must be idle too: clearing only the object's list would leave them holding
    // something that no longer knows them.
    EXPECT_EQ(a->getComponent<Grabber>()->grabState(), Grabber::Idle);
    EXPECT_EQ(b->getComponent<Grabber>()->grabState(), Grabber::Idle);
    EXPECT_FALSE(box->hasAnyTags(GameTags::grabbed));
}

TEST_F(GrabableTest, ForceReleaseLetsTheLastHolderGoFirstAndSilently)
{
    KRN::Node* box = load(grabableBox("polygamous=\"true\""));
    box->addTags(GameTags::creature, false);
    KRN::Node* a = load(holderXml("a"));
    KRN::Node* b = load(holderXml("b"));
    auto* grabable = box->getComponent<Grabable>();
    grabWith(a, grabable);
    grabWith(b, grabable);
    EXPECT_TRUE(grabable->isPulled());
    the<KRN::GameClock>()->setCurrentTime(5.0);
    EnvironmentEars ears;
    // "damage" is listened to as well, so that a stun at the release would show up in the names.
    ears.listen(box, {"onDetach", "damage"});
    // Goes through the property callback instead of the method, so the wiring of the
    // "forceRelease" property is tested along with the release.
    box->triggerPropertyCallback("Grabable", "forceRelease");
    EXPECT_EQ(ears.names, (std::vector<std::string>{"onDetach", "onDetach"})) << "no stun: silent";
    EXPECT_EQ(ears.payloads, (std::vector<void*>{b, a}));
    EXPECT_EQ(a->getComponent<Grabber>()->grabState(), Grabber::Idle);
    EXPECT_EQ(b->getComponent<Grabber>()->grabState(), Grabber::Idle);
    EXPECT_TRUE(grabable->grabbers.empty());
    EXPECT_FALSE(grabable->isPulled());
}

// Entries no Grabber answers for: its node gone, a node without a Grabber,
// a Grabber holding something else.
TEST_F(GrabableTest, EntriesNobodyAnswersForGoWhenTheListIsWalked)
{
    // The three ways an entry can have no holder: its node is destroyed, its node has no Grabber
    // at all, or its Grabber has another target.
    enum Kind { Gone, NoGrabber, HoldingElse };
    for (const Kind kind : {Gone, NoGrabber, HoldingElse}) {
        SCOPED_TRACE(int(kind));
        for (const bool forced : {false, true}) {
            KRN::Node* box = load(grabableBox());
            KRN::Node* other = load(R"(<node name="other"><Box2dBody gravityScale="0"/><Grabable/></node>)");
            KRN::Node* dead = load(kind == NoGrabber ? std::string(R"(<node name="dead"/>)") : holderXml("dead"));
            auto* grabable = box->getComponent<Grabable>();
            // onGrab takes the node as it is, even one without a Grabber, so all three kinds begin
            // as listed entries.
            grabable->onGrab(dead);
            if (kind == Gone)
                KRN::NodeManager::destroy(dead, false);
            if (kind == HoldingElse)
                grabWith(dead, other->getComponent<Grabable>());
            EnvironmentEars ears;
            ears.listen(box, {"onDetach"});
            KRN::Node* live = load(holderXml("live"));
            if (forced) {
                // The live node has not grabbed anything in this case, so the stale entry is the
                // only one. It must go without an onDetach, hence the expected count of 0.
                grabable->forceRelease();
            } else {
                grabWith(live, grabable);
                // An ordinary detach clears the list as well: the live holder's own entry goes
                // with one event, the stale one with none.
                letGo(live);
            }
            EXPECT_TRUE(grabable->grabbers.empty()) << forced;
            EXPECT_FALSE(box->hasAnyTags(GameTags::grabbed)) << forced;
            EXPECT_EQ(ears.names.size(), forced ? 0u : 1u) << "only the live holder's detach is heard";
            for (KRN::Node* n : {box, other, live})
                KRN::NodeManager::destroy(n, false);
            if (kind != Gone)
                KRN::NodeManager::destroy(dead, false);
        }
    }
}

// Before any detach walks the list, an entry no Grabber answers for is no
// holder: the object counts as grabbed only by a Grabber that holds it.
TEST_F(GrabableTest, OnlyAnAnsweringGrabberMakesItGrabbed)
{
    enum Kind { Gone, NoGrabber, HoldingElse, Holding };
    for (const Kind kind : {Gone, NoGrabber, HoldingElse, Holding}) {
        SCOPED_TRACE(int(kind));
        KRN::Node* box = load(grabableBox());
        KRN::Node* other = load(R"(<node name="other"><Box2dBody gravityScale="0"/><Grabable/></node>)");
        KRN::Node* entry = load(kind == NoGrabber ? std::string(R"(<node name="entry"/>)") : holderXml("entry"));
        auto* grabable = box->getComponent<Grabable>();
        if (kind == Holding)
            grabWith(entry, grabable);
        else
            grabable->onGrab(entry);
        if (kind == Gone)
            KRN::NodeManager::destroy(entry, false);
        if (kind == HoldingElse)
            grabWith(entry, other->getComponent<Grabable>());
        EXPECT_EQ(grabable->isGrabbed(), kind == Holding);
        // Starts as the opposite of the expected value, so a property read that wrote nothing
        // would fail.
        bool grabbed = !(kind == Holding);
        EXPECT_TRUE(box->getPropertyValue("Grabable", "isGrabbed", &grabbed));
        EXPECT_EQ(grabbed, kind == Holding);
        for (KRN::Node* n : {box, other})
            KRN::NodeManager::destroy(n, false);
        if (kind != Gone)
            KRN::NodeManager::destroy(entry, false);
    }
}

// Every reader of the holders sees only holders: a listed node counts while
// its Grabber pulls or holds this object, in whatever state the entry is.
TEST_F(GrabableTest, EveryReaderCountsOnlyTheListedNodesWhoseGrabberHoldsTheObject)
{
    // LetGo differs from the stale kinds above: the Grabber has already released the object, but
    // the object has not been told and still lists it.
    enum Kind { Holding, Pulling, LetGo, HoldingElse, NoGrabber, Gone };
    const struct Row {
        const char* what;
        Kind kind;
        bool holds;
    } rows[] = {
        {"holding", Holding, true},         {"pulling", Pulling, true},
        {"let go, still listed", LetGo, false}, {"holding something else", HoldingElse, false},
        {"no Grabber", NoGrabber, false},   {"its node gone", Gone, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The object is a child, so that a pusher looks at its whole tree.
        KRN::Node* crate = load(R"(<node name="crate"><node name="lid"><Box2dBody gravityScale="0"/><Grabable/>
            </node></node>)");
        KRN::Node* other = load(R"(<node name="other"><Box2dBody gravityScale="0"/><Grabable/></node>)");
        KRN::Node* entry = load(row.kind == NoGrabber ? std::string(R"(<node name="entry"/>)") : holderXml("entry"));
        auto* grabable = crate->getChildByPath("lid")->getComponent<Grabable>();
        if (row.kind == Holding || row.kind == Pulling || row.kind == LetGo)
            holdBy(entry, grabable);
        else
            grabable->onGrab(entry);
        // Only the Grabber's state changes; the entry on the object stays as it was.
        if (row.kind == Pulling)
            entry->getComponent<Grabber>()->setGrabState(Grabber::Pulling);
        if (row.kind == LetGo)
            letGoUnheard(entry);
        if (row.kind == HoldingElse)
            grabWith(entry, other->getComponent<Grabable>());
        if (row.kind == Gone) {
            KRN::NodeManager::destroy(entry, false);
            // Cleared because the checks and the cleanup below skip a null entry.
            entry = nullptr;
        }
        // Shows that the rows differ only in what the Grabber answers, so a reader that merely
        // tested for an empty list would fail in four of the six.
        ASSERT_EQ(grabable->grabbers.size(), 1u) << "listed in every row";

        EXPECT_EQ(grabable->isGrabbed(), row.holds);
        // Narrower than isGrabbed(): a Grabber that holds without pulling makes the object grabbed
        // but not pulled.
        EXPECT_EQ(grabable->isPulled(), row.kind == Pulling);
        EXPECT_EQ(grabable->holders(), row.holds ? std::vector<KRN::Node*>{entry} : std::vector<KRN::Node*>{});
        EXPECT_EQ(grabable->firstHolder(), row.holds ? entry : nullptr);
        // Asked of the parent, which has no Grabable itself, so the answer has to come from the
        // child.
        EXPECT_EQ(LevelTransitionPusher::hierarchyHeld(crate), row.holds);
        if (entry) {
            EXPECT_EQ(grabable->isGrabbedBy(entry), row.holds);
            EXPECT_EQ(GameUtils::isGrabbedBy(grabable->owner(), entry), row.holds);
        }
        for (KRN::Node* n : {crate, other, entry})
            if (n)
                KRN::NodeManager::destroy(n, false);
    }
}

TEST_F(GrabableTest, AGripLockedHolderSurvivesForceRelease)
{
    KRN::Node* box = load(grabableBox());
    KRN::Node* locked = load(holderXml("locked"));
    KRN::Node* free = load(holderXml("free"));
    auto* grabable = box->getComponent<Grabable>();
    grabWith(locked, grabable);
    grabWith(free, grabable);
    // Locked only after both grabs, so the two entries were made in the same way and the lock
    // alone decides who stays.
    locked->getComponent<Grabber>()->setGripLocked(true);
    // One entry refuses to go, so the walk has to finish with the list not empty, and the refusing
    // holder must not keep the other from being released.
    grabable->forceRelease();
    EXPECT_EQ(grabable->grabbers, std::vector<KRN::PoolHandle>{locked->handle});
    EXPECT_TRUE(locked->getComponent<Grabber>()->hasTarget());
    EXPECT_EQ(free->getComponent<Grabber>()->grabState(), Grabber::Idle);
    // The tag follows the holder that is left, just as after an ordinary release by one of two.
    EXPECT_TRUE(box->hasAnyTags(GameTags::grabbed));
}

TEST_F(GrabableTest, AnOverriddenTimeoutIsSavedAndTheNextGrabPutsTheConfiguredOneBack)
{
    KRN::Node* box = load(grabableBox("timeout=\"0.3\""));
    KRN::Node* holder = load(holderXml("holder"));
    auto* grabable = box->getComponent<Grabable>();
    EXPECT_FLOAT_EQ(grabable->timeout(), 0.3f);
    grabable->setTimeout(1.0f);
    // The flag marks the 1.0 as temporary: the next grab puts back the configured 0.3 and clears
    // the flag.
    grabable->restoreTimeoutOnGrab = true;
    std::unique_ptr<KRN::Component::Def> saved(grabable->createDef());
    // The saved definition carries the value in force, 1.0, and not the configured 0.3.
    EXPECT_FLOAT_EQ(static_cast<Grabable::Def*>(saved.get())->timeout, 1.0f);
    EnvironmentEars ears;
    float heardTimeout = 0.0f;
    // Reads the timeout from inside the event, since reading it after onGrab could not tell
    // whether the restore came before or after onAttach.
    ears.onHear = [&](const std::string&, void*) { heardTimeout = grabable->timeout(); };
    ears.listen(box, {"onAttach"});
    grabable->onGrab(holder);
    EXPECT_FLOAT_EQ(heardTimeout, 0.3f) << "restored before onAttach";
    EXPECT_FALSE(grabable->restoreTimeoutOnGrab);
    grabable->setTimeout(2.0f);
    // The same node is listed a second time, which onGrab allows. The first grab has used up the
    // flag, so the 2.0 stays.
    grabable->onGrab(holder);
    EXPECT_FLOAT_EQ(grabable->timeout(), 2.0f) << "no restore without the flag";
}

TEST_F(GrabableTest, TheJointNodeIsTheNamedOneElseTheOwnNode)
{
    struct Row {
        const char* attribute;
        const char* expected; // child path, or "" for the own node
    };
    // The three rows are a path that resolves, a path that leads nowhere and no path at all. The
    // last two fall back to the own node, so jointNode() gives a usable node even when the level
    // names a wrong one.
    for (Row row : {Row{"jointNode=\"owner.lid\"", "lid"}, Row{"jointNode=\"owner.nosuch\"", ""}, Row{"", ""}}) {
        KRN::Node* box = load(grabableBox(row.attribute));
        auto* grabable = box->getComponent<Grabable>();
        // getChildByPath starts at the box itself, so the expected path lacks the "owner." of the
        // attribute.
        KRN::Node* expected = row.expected[0] ? box->getChildByPath(row.expected) : box;
        EXPECT_EQ(grabable->jointNode(), expected) << row.attribute;
        KRN::NodeManager::destroy(box, false);
    }
    KRN::Node* box = load(grabableBox());
    auto* grabable = box->getComponent<Grabable>();
    const KRN::Symbol lid = KRN::Symbolize("owner.lid");
    // The property is set through a pointer to a Symbol holding the same kind of path as the
    // attribute in the XML.
    ASSERT_TRUE(box->setPropertyValue("Grabable", "jointNode", &lid));
    EXPECT_EQ(grabable->jointNode(), box->getChildByPath("lid")) << "resolved at once";
    // The box resolved this child a moment ago. After the destroy it must answer with its own node
    // and not with the one that is gone.
    KRN::NodeManager::destroy(box->getChildByPath("lid"), false);
    EXPECT_EQ(grabable->jointNode(), box) << "a gone joint node leaves the own node";
}

TEST_F(GrabableTest, PropertiesInOrder)
{
    // The comparison covers names and order, so adding, renaming or moving a property of Grabable
    // means changing this list too.
    EXPECT_EQ(classPropertyNames("Grabable"),
              (std::vector<std::string>{"jointNode", "timeout", "polygamous", "removeSemipermeabilityOnGrabbed",
                                        "detachCollisionForce", "maxSpeedOnRelease", "isGrabbed", "forceRelease"}));
    // A definition made without any attributes shows the bare defaults. The test owns it and frees
    // it through the unique_ptr.
    std::unique_ptr<KRN::Component::Def> def(KRN::ComponentManager::createDef("Grabable", nullptr));
    const auto* defaults = static_cast<const Grabable::Def*>(def.get());
    EXPECT_TRUE(defaults->removeSemipermeabilityOnGrabbed);
    EXPECT_FLOAT_EQ(defaults->detachCollisionForce, 5.0f);
    // The speed test counts on this default: its expected (120, 160) is (300, 400) brought down to
    // length 200.
    EXPECT_FLOAT_EQ(defaults->maxSpeedOnRelease, 200.0f);
}

} // namespace KorrinGames::Test
