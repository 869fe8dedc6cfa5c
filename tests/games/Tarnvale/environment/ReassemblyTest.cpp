// Putting things back together: statue parts that snap onto their
// neighbours, the base that reports the statue whole, and the check that
// watches a broken object's pieces until they lie in place again. Real
// bodies without gravity; a test moves, wakes and lays pieces to sleep by hand.
#include "EnvironmentFixture.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/environment/CheckReassembly.h"
#include "Tarnvale/environment/ReassembleBase.h"
#include "Tarnvale/environment/ReassemblePart.h"
#include "components/box2d/BreakOnCollision.h"
#include "components/flow/Spawner.h"
#include "core/EditMode.h"
#include "core/TemplateManager.h"
#include "math/Math.h"

#include <box2d/box2d.h>
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

using KRN::V2f;

const char* const ReassemblySquare = R"(<Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/>
    <Box2dFixture density="1" collisionCategory="dynamic" collisionMask="environment"/>)";

bool statuePlayMode() { return false; }

class ReassemblyTest : public EnvironmentTest {
protected:
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        // Set after the base class's SetUp so that this value is the one that holds. Without
        // gravity a body stays where place puts it and keeps the velocity it was given.
        KRN::Box2dManager::setGravity(V2f(0.0f, 0.0f));
        TiXmlDocument document;
        document.Parse((R"(<root>
            <node templateName="statuePart"><UniqueObject/><Box2dBody/>)" + std::string(ReassemblySquare) + R"(
                <ReassemblePart lowerNeighbour="statue.base" toNeighbour="0 -4"/></node>
            <node templateName="reward" name="reward"/>
        </root>)").c_str());
        the<KRN::TemplateManager>()->parseScene(document.RootElement()->FirstChildElement(),
                                                KRN::FixedSymbolize("level"));
    }
    void TearDown() override
    {
        // The query is global, so a test that switched to play mode must not leave that to the
        // next one. The value put back was read when the fixture was constructed, before a test
        // body could change it.
        KRN::EditMode::setQuery(m_installedQuery);
        EnvironmentTest::TearDown();
        the<KRN::TemplateManager>()->clear();
    }

    // Runs the FrameDraw updates, where parts test for their snap and the broken jar checks its
    // pieces. The base counts in TickLogic instead, so a test needs frame for a snap and then
    // logicTicks for the base to notice it.
    static void frame() { KRN::ComponentManager::updateComponents(KRN::UpdateStage::FrameDraw); }
    static void logicTicks(int n)
    {
        for (int i = 0; i < n; ++i)
            KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickLogic);
    }

    // The statue: its base at the origin, part A solved 4 above it, part B
    // 3 above A, both parts where `a` and `b` put them. Names through
    // `parts` and an extra element for A (a template reference) as given.
    KRN::Node* statue(V2f a, V2f b, const std::string& parts = "statue.A,statue.B", const std::string& aNode = "",
                      const std::string& baseExtra = "")
    {
        auto at = [](V2f p) { return std::to_string(p.x) + " " + std::to_string(p.y); };
        // An aNode given by the test replaces the whole element, position included, so the
        // argument a is then ignored.
        const std::string partA =
            aNode.empty() ? R"(<node name="A" position=")" + at(a) + R"("><UniqueObject/><Box2dBody/>)" +
                                ReassemblySquare +
                                R"(<ReassemblePart lowerNeighbour="statue.base" toNeighbour="0 -4"/></node>)"
                          : aNode;
        // toNeighbour is the neighbour's position minus the part's own in the solved statue. For A
        // that is (0, 0) - (0, 4) = (0, -4), for B (0, 4) - (0, 7) = (0, -3).
        KRN::Node* root = load(R"(<node name="statue"><node name="base"><UniqueObject/>
            <Box2dBody bodyType="static"/>)" + std::string(ReassemblySquare) +
                               R"(<ReassembleBase parts=")" + parts + "\" " + baseExtra + R"(/></node>)" + partA +
                               R"(<node name="B" position=")" + at(b) + R"("><UniqueObject/><Box2dBody/>)" +
                               ReassemblySquare +
                               R"(<ReassemblePart lowerNeighbour="statue.A" toNeighbour="0 -3"/></node></node>)");
        m_a = root->getChild(KRN::Symbolize("A"), false);
        m_b = root->getChild(KRN::Symbolize("B"), false);
        m_base = root->getChild(KRN::Symbolize("base"), false);
        return root;
    }
    // A part's body at a place, angle and velocity, awake or asleep, its
    // node following.
    static void place(KRN::Node* node, V2f position, float angle = 0.0f, V2f velocity = V2f(0.0f), bool awake = true)
    {
        KRN::Box2dBody* body = bodyOf(node);
        body->setPosition(position);
        body->setAngle(angle);
        body->updateNodeTransformation();
        // Wakefulness comes before the velocity, and a sleeping body gets no velocity: Box2D
        // clears the velocity of a body put to sleep, and setting a non-zero one wakes it again.
        body->setAwake(awake);
        if (awake)
            body->setVelocity(velocity);
    }
    static ReassemblePart* part(KRN::Node* node) { return node->getComponent<ReassemblePart>(); }
    ReassembleBase* base() const { return m_base->getComponent<ReassembleBase>(); }
    // Adds up each note's count and not the entries, so a text reported twice but kept as one
    // entry still counts as two.
    static size_t notesContaining(const std::string& text)
    {
        size_t n = 0;
        for (const KRN::GUIManager::Notification& note : notifications())
            n += (note.text.find(text) != std::string::npos) ? note.count : 0;
        return n;
    }

    KRN::Node* m_a = nullptr;
    KRN::Node* m_b = nullptr;
    KRN::Node* m_base = nullptr;
    // The save games' answer, which later cases rely on.
    const KRN::EditMode::Query m_installedQuery = KRN::EditMode::query();
};

} // namespace

// ---- Parts

TEST_F(ReassemblyTest, APartSnapsWithinItsTolerancesAtRestAndAwakeAndOnlyThen)
{
    struct Case {
        const char* what;
        V2f offset;
        float angle;
        V2f velocity;
        bool awake;
        bool snaps;
    };
    // Each row strays in one respect and is perfect in the others. The limits the part starts with
    // show in the pairs: 3 on each axis, 0.2 for the angle either way round, with 0.2 itself still
    // accepted, and a speed below 2, where 2 itself is refused.
    const Case cases[] = {
        {"2.9 off on x", V2f(2.9f, 0.0f), 0.0f, V2f(0.0f), true, true},
        {"3.1 off on x", V2f(3.1f, 0.0f), 0.0f, V2f(0.0f), true, false},
        {"3.1 off on y", V2f(0.0f, -3.1f), 0.0f, V2f(0.0f), true, false},
        {"turned 0.2", V2f(0.0f), 0.2f, V2f(0.0f), true, true},
        {"turned 0.21", V2f(0.0f), 0.21f, V2f(0.0f), true, false},
        {"turned -0.21", V2f(0.0f), -0.21f, V2f(0.0f), true, false},
        {"moving 1.99", V2f(0.0f), 0.0f, V2f(1.99f, 0.0f), true, true},
        {"moving 2", V2f(0.0f), 0.0f, V2f(2.0f, 0.0f), true, false},
        {"asleep", V2f(0.0f), 0.0f, V2f(0.0f), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRN::Node* root = statue(V2f(8.0f, 0.0f), V2f(-8.0f, 0.0f));
        EnvironmentEars ears;
        ears.listen(m_a, {"partAssembled"});
        EXPECT_TRUE(m_a->hasAllTags(GameTags::statue));
        EXPECT_TRUE(m_base->hasAllTags(GameTags::statue));
        place(m_a, V2f(0.0f, 4.0f) + c.offset, c.angle, c.velocity, c.awake);
        frame();
        EXPECT_EQ(part(m_a)->assembled, c.snaps);
        if (c.snaps) {
            ASSERT_EQ(ears.names, std::vector<std::string>{"partAssembled"});
            EXPECT_EQ(ears.payloads[0], part(m_a));
            EXPECT_NEAR(bodyOf(m_a)->position().x, 0.0f, 1e-5f);
            EXPECT_NEAR(bodyOf(m_a)->position().y, 4.0f, 1e-5f);
            EXPECT_NEAR(bodyOf(m_a)->angle(), 0.0f, 1e-6f);
            EXPECT_EQ(bodyOf(m_a)->bodyType(), b2_staticBody);
            frame();
            EXPECT_EQ(ears.names.size(), 1u) << "never tests again";
        } else {
            EXPECT_TRUE(ears.names.empty());
            EXPECT_EQ(bodyOf(m_a)->bodyType(), b2_dynamicBody);
        }
        KRN::NodeManager::destroy(root, true);
    }
}

TEST_F(ReassemblyTest, APartExactlyAtItsPositionToleranceSnaps)
{
    statue(V2f(8.0f, 0.0f), V2f(-8.0f, 0.0f));
    // 3 off on both axes: (0, 0) - (3, 7) - (0, -4) = (-3, -3). Floats may not give back exactly
    // 3, so the tolerance is taken from the same subtraction, and the case tests that a deviation
    // equal to it still snaps.
    place(m_a, V2f(3.0f, 7.0f));
    // The tolerance as the bodies' positions give the deviation back.
    const V2f d = bodyOf(m_base)->position() - bodyOf(m_a)->position() - part(m_a)->toNeighbour();
    part(m_a)->setPositionTolerance(V2f(std::fabs(d.x), std::fabs(d.y)));
    frame();
    EXPECT_TRUE(part(m_a)->assembled);
}

TEST_F(ReassemblyTest, ASleepingPartSnapsOnceWoken)
{
    statue(V2f(8.0f, 0.0f), V2f(-8.0f, 0.0f));
    // Only 0.5 off, well inside the tolerance, so sleep is the one thing that holds the snap back.
    place(m_a, V2f(0.5f, 4.0f), 0.0f, V2f(0.0f), false);
    frame();
    frame();
    EXPECT_FALSE(part(m_a)->assembled);
    bodyOf(m_a)->setAwake(true);
    frame();
    EXPECT_TRUE(part(m_a)->assembled);
}

TEST_F(ReassemblyTest, APartWaitsForTheNeighbourBelowAndSnapsTheFrameAfterIt)
{
    statue(V2f(8.0f, 0.0f), V2f(0.0f, 7.0f));
    place(m_b, V2f(0.0f, 7.0f));
    frame();
    EXPECT_FALSE(part(m_b)->assembled) << "A is still loose";
    // A is put 0.3 and 0.2 off, and its snap moves it to (0, 4). B is then set from that place, so
    // it ends at (0, 7) and not at (0.3, 7.2).
    place(m_a, V2f(0.3f, 4.2f));
    frame();
    EXPECT_TRUE(part(m_a)->assembled);
    if (!part(m_b)->assembled)
        frame(); // B may come before A within a frame
    EXPECT_TRUE(part(m_b)->assembled);
    EXPECT_NEAR(bodyOf(m_b)->position().x, 0.0f, 1e-5f) << "on A's snapped place";
    EXPECT_NEAR(bodyOf(m_b)->position().y, 7.0f, 1e-5f);
}

TEST_F(ReassemblyTest, RotationsAreComparedTheShortWayRound)
{
    const float turn = KRN::Math<float>::TWO_PI;
    struct Case {
        float stored;
        float angle;
    };
    // In the first two pairs the angles differ by one full turn, which counts as no difference. In
    // the third the plain difference is 6.2, but the short way round is 6.283 - 6.2 = 0.083,
    // inside the tolerance of 0.2.
    for (const Case c : {Case{0.1f, 0.1f + turn}, Case{0.1f + turn, 0.1f}, Case{-3.1f, 3.1f}}) {
        SCOPED_TRACE(std::to_string(c.stored) + " " + std::to_string(c.angle));
        KRN::Node* root = statue(V2f(8.0f, 0.0f), V2f(-8.0f, 0.0f));
        part(m_a)->setStoredRotation(c.stored);
        place(m_a, V2f(0.0f, 4.0f), c.angle);
        frame();
        EXPECT_TRUE(part(m_a)->assembled);
        // The stored value is taken as it stands, full turn included: in the second case the body
        // ends at 0.1 plus a turn and not at 0.1.
        EXPECT_NEAR(bodyOf(m_a)->angle(), c.stored, 1e-5f) << "the snap sets the stored rotation";
        KRN::NodeManager::destroy(root, true);
    }
}

// ---- The base

TEST_F(ReassemblyTest, TheBaseSendsAssembledOnceWhenEveryNamedPartIsIn)
{
    statue(V2f(8.0f, 0.0f), V2f(-8.0f, 0.0f));
    EnvironmentEars ears;
    ears.listen(m_base, {"assembled"});
    ASSERT_TRUE(base()->partsResolved());
    // Set twice: each part once.
    base()->setParts(base()->parts());
    ASSERT_EQ(base()->partComponents().size(), 2u);
    place(m_a, V2f(0.0f, 4.0f));
    frame();
    logicTicks(12);
    EXPECT_EQ(base()->assembledCount(), 1u);
    EXPECT_TRUE(ears.names.empty());
    place(m_b, V2f(0.0f, 7.0f));
    frame();
    ASSERT_TRUE(part(m_b)->assembled);
    // Spread over the ticks: within 6 ticks, about 0.03 s.
    logicTicks(6);
    ASSERT_EQ(ears.names, std::vector<std::string>{"assembled"});
    EXPECT_EQ(ears.payloads[0], base());
    EXPECT_TRUE(base()->reassembled);
    logicTicks(30);
    EXPECT_EQ(ears.names.size(), 1u);
}

TEST_F(ReassemblyTest, ABaseLoadedReassembledOrWithAnUnknownNameSendsNothing)
{
    struct Case {
        const char* parts;
        const char* extra;
        bool resolved;
    };
    // Two ways to stay silent with every existing part in: the first base is loaded as already
    // reassembled, the second names a part C that the statue does not have, so its list can never
    // be complete.
    for (const Case c : {Case{"statue.A,statue.B", R"(reassembled="true")", true},
                         Case{"statue.A,statue.B,statue.C", "", false}}) {
        SCOPED_TRACE(c.parts);
        KRN::Node* root = statue(V2f(0.0f, 4.0f), V2f(0.0f, 7.0f), c.parts, "", c.extra);
        EnvironmentEars ears;
        ears.listen(m_base, {"assembled"});
        EXPECT_EQ(base()->partsResolved(), c.resolved);
        // The flags are set directly and frame is not called, so the test depends on the base's
        // counting alone and not on the parts' snapping.
        part(m_a)->assembled = part(m_b)->assembled = true;
        logicTicks(30);
        EXPECT_TRUE(ears.names.empty());
        KRN::NodeManager::destroy(root, true);
    }
}

TEST_F(ReassemblyTest, StoreInEditModeKeepsTheArrangementInTheSavedLevelOfATemplateInstance)
{
    // The first argument has no effect here, since A comes as a template reference with its own
    // position. What the store changes must then be written as overrides of the template.
    statue(V2f(0.0f), V2f(-1.0f, 6.0f), "statue.A,statue.B", R"(<node name="A" ref="statuePart" position="1 4.5"/>)");
    ASSERT_NE(part(m_a), nullptr);
    ASSERT_EQ(base()->partComponents().size(), 2u);
    place(m_a, V2f(1.0f, 4.5f), 0.3f);
    place(m_b, V2f(-1.0f, 6.0f), -0.2f);
    // Fires the store callback by its property name. It reads the arrangement from where the
    // bodies are now and marks the parts as assembled.
    m_base->triggerPropertyCallback("ReassembleBase", "store");
    EXPECT_TRUE(part(m_a)->assembled);
    EXPECT_TRUE(part(m_b)->assembled);
    // Base minus A: (0, 0) - (1, 4.5) = (-1, -4.5).
    EXPECT_NEAR(part(m_a)->toNeighbour().x, -1.0f, 1e-5f);
    EXPECT_NEAR(part(m_a)->toNeighbour().y, -4.5f, 1e-5f);
    EXPECT_NEAR(part(m_a)->storedRotation(), 0.3f, 1e-5f);
    // A minus B: (1, 4.5) - (-1, 6) = (2, -1.5). B is measured from where A is now, not from A's
    // former solved place.
    EXPECT_NEAR(part(m_b)->toNeighbour().x, 2.0f, 1e-5f);
    EXPECT_NEAR(part(m_b)->toNeighbour().y, -1.5f, 1e-5f);

    // The level writes both values of the template's part.
    TiXmlElement level("root");
    ASSERT_TRUE(m_a->saveToXml(&level, false, false));
    const TiXmlElement* written = level.FirstChildElement("node");
    ASSERT_NE(written, nullptr);
    written = written->FirstChildElement("ReassemblePart");
    ASSERT_NE(written, nullptr) << "the part's overrides are written";
    float x = 0.0f, y = 0.0f, rotation = 0.0f;
    ASSERT_NE(written->Attribute("toNeighbour"), nullptr);
    ASSERT_EQ(std::sscanf(written->Attribute("toNeighbour"), "%f %f", &x, &y), 2);
    EXPECT_NEAR(x, -1.0f, 1e-4f);
    EXPECT_NEAR(y, -4.5f, 1e-4f);
    ASSERT_NE(written->Attribute("storedRotation"), nullptr);
    ASSERT_EQ(std::sscanf(written->Attribute("storedRotation"), "%f", &rotation), 1);
    EXPECT_NEAR(rotation, 0.3f, 1e-4f);
}

TEST_F(ReassemblyTest, StoreInPlayModeLeavesTheSavedDefAlone)
{
    KRN::EditMode::setQuery(&statuePlayMode);
    statue(V2f(0.0f), V2f(-1.0f, 6.0f));
    place(m_a, V2f(1.0f, 4.5f), 0.3f);
    m_base->triggerPropertyCallback("ReassembleBase", "store");
    EXPECT_TRUE(part(m_a)->assembled);
    EXPECT_NEAR(part(m_a)->toNeighbour().y, -4.5f, 1e-5f) << "the live value moves";
    // The def holds the values the level is saved from. In play mode it keeps what the XML gave,
    // (0, -4) and no rotation, while the part itself already works with the new values.
    const auto* saved = static_cast<const ReassemblePart::Def*>(part(m_a)->def());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->toNeighbour, V2f(0.0f, -4.0f));
    EXPECT_EQ(saved->storedRotation, 0.0f);
}

// ---- Content errors and things that go

TEST_F(ReassemblyTest, BodilessPartsAndNeighboursAndPartlessNamesAreReportedOnceAndNeverCount)
{
    // One error on each node but A: the base has no body, C has no body, and plain has no
    // ReassemblePart. A has both but takes the base as its neighbour.
    KRN::Node* root = load(R"(<node name="statue">
        <node name="base"><UniqueObject/><ReassembleBase parts="statue.A,statue.plain"/></node>
        <node name="A" position="0 4"><UniqueObject/><Box2dBody/>)" + std::string(ReassemblySquare) +
                           R"(<ReassemblePart lowerNeighbour="statue.base" toNeighbour="0 -4"/></node>
        <node name="C" position="0 7"><UniqueObject/><ReassemblePart lowerNeighbour="statue.A"/></node>
        <node name="plain"><UniqueObject/></node></node>)");
    m_base = root->getChild(KRN::Symbolize("base"), false);
    m_a = root->getChild(KRN::Symbolize("A"), false);
    EnvironmentEars ears;
    ears.listen(m_base, {"assembled"});
    ears.listen(m_a, {"partAssembled"});
    EXPECT_EQ(notesContaining("neighbour has no Box2dBody"), 1u);
    // A's note about its neighbour also ends in this text, so the one note matches both searches:
    // once above, and here together with C's own.
    EXPECT_EQ(notesContaining("has no Box2dBody; the part never snaps"), 2u) << "C's own, and A's neighbour";
    EXPECT_EQ(notesContaining("statue.plain has no ReassemblePart"), 1u);
    place(m_a, V2f(0.0f, 4.0f));
    frame();
    logicTicks(30);
    EXPECT_FALSE(part(m_a)->assembled);
    EXPECT_TRUE(ears.names.empty());
}

TEST_F(ReassemblyTest, AGoneNeighbourLeavesItsPartLooseAndAGonePartNeverCounts)
{
    statue(V2f(8.0f, 0.0f), V2f(-8.0f, 0.0f));
    EnvironmentEars ears;
    ears.listen(m_base, {"assembled"});
    place(m_a, V2f(0.0f, 4.0f));
    frame();
    ASSERT_TRUE(part(m_a)->assembled);
    // A had already snapped and is then destroyed. B has no neighbour left to measure from, so it
    // stays loose on the very place where it would otherwise snap.
    KRN::NodeManager::destroy(m_a, false);
    place(m_b, V2f(0.0f, 7.0f));
    frame();
    logicTicks(30);
    EXPECT_FALSE(part(m_b)->assembled);
    EXPECT_EQ(base()->partComponents(), std::vector<ReassemblePart*>{part(m_b)}) << "A no longer counts";
    EXPECT_TRUE(ears.names.empty());
}

// ---- The broken object's check

namespace {

class CheckReassemblyTest : public ReassemblyTest {
protected:
    // A jar of three stacked squares, mass centres 0, 2 and 4 up (its
    // fixtures in the order middle, top, bottom), broken at once.
    void breakJar(const char* spawner = R"(<Spawner name="assembledSliverSpawner" templateName="reward" amount="2" active="false"/>)",
                  const char* fixtures = nullptr)
    {
        auto square = [](const char* name, float y) {
            return std::string("<node name=\"") + name + "\" position=\"0 " + std::to_string(y) +
                   R"("><Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/></node>)";
        };
        // Null gives the three fixtures; a test passes its own text for fewer, or a blank for
        // none. The default order, middle, top, bottom, differs from the heights, so a record that
        // merely kept the order of breaking would be noticed.
        const std::string fixtureXml =
            fixtures ? fixtures
                     : R"(<Box2dFixture pathNode="middle" density="1"/><Box2dFixture pathNode="top" density="1"/>
                          <Box2dFixture pathNode="bottom" density="1"/>)";
        m_jar = load(std::string(R"(<node name="jar"><Box2dBody/>)") + fixtureXml +
                     R"(<CollisionEvent/><BreakOnCollision/><CheckReassembly/>)" + spawner + square("bottom", 0.0f) +
                     square("middle", 2.0f) + square("top", 4.0f) + "</node>");
        m_ears.listen(m_jar, {"assemblePart", "assembled"});
        send(m_jar, "collision", nullptr);
        // Pieces that do not exist are skipped, so m_pieces may hold fewer than three. Entries are
        // appended, which is why a test that breaks a jar twice through this helper clears the
        // list between.
        for (const char* name : {"jar_part_1", "jar_part_2", "jar_part_3"})
            if (KRN::Node* piece = KRN::Node::find(KRN::FindSymbol(name)))
                m_pieces.push_back(piece);
        // All three at rest where they broke.
        for (KRN::Node* piece : m_pieces)
            bodyOf(piece)->setAwake(false);
    }
    CheckReassembly* check() const { return m_jar->getComponent<CheckReassembly>(); }
    // The piece of the jar whose mass centre was at that height.
    KRN::Node* at(float height) const
    {
        // Heights are read from the bodies as they are now. This finds the right piece because the
        // tests shift pieces sideways and leave their height alone.
        for (KRN::Node* piece : m_pieces)
            if (std::fabs(bodyOf(piece)->massCenter().y - height) < 0.01f)
                return piece;
        return nullptr;
    }
    // Moved by `by` from where it broke, awake or laid to sleep.
    static void shift(KRN::Node* piece, V2f by, bool awake)
    {
        // A piece's body has its origin at the jar's, at (0, 0), with its square lying off from
        // it. Setting the position to by therefore moves the piece by that much from where it
        // broke.
        bodyOf(piece)->setPosition(by);
        bodyOf(piece)->setAwake(awake);
    }
    // Pulls a piece 3.4 aside, just over the threshold of 3.3, and leaves it there awake. A failed
    // assert ends this helper but not the test that called it.
    void separate(KRN::Node* piece)
    {
        shift(piece, V2f(3.4f, 0.0f), true);
        frame();
        ASSERT_TRUE(check()->separated());
    }

    KRN::Node* m_jar = nullptr;
    std::vector<KRN::Node*> m_pieces;
    EnvironmentEars m_ears;
};

} // namespace

TEST_F(CheckReassemblyTest, ABreakRecordsThePiecesFromTheLowestUpWithTheirOffsets)
{
    breakJar();
    ASSERT_EQ(m_pieces.size(), 3u);
    ASSERT_TRUE(check()->broken());
    EXPECT_TRUE(check()->active());
    const auto& pieces = check()->pieces();
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].body, bodyOf(at(0.0f))->handle);
    EXPECT_EQ(pieces[1].body, bodyOf(at(2.0f))->handle);
    EXPECT_EQ(pieces[2].body, bodyOf(at(4.0f))->handle);
    // The lowest piece is the anchor the others build on: it counts as in place from the start and
    // has no offset.
    EXPECT_TRUE(pieces[0].anchor);
    EXPECT_TRUE(pieces[0].inPlace);
    EXPECT_EQ(pieces[0].offset, V2f(0.0f));
    // Each offset runs to the next piece below and not to the anchor: 0 - 2 = -2 for the middle, 2
    // - 4 = -2 for the top.
    for (int i : {1, 2}) {
        EXPECT_FALSE(pieces[i].anchor);
        EXPECT_FALSE(pieces[i].inPlace);
        EXPECT_NEAR(pieces[i].offset.x, 0.0f, 1e-5f);
        EXPECT_NEAR(pieces[i].offset.y, -2.0f, 1e-5f);
    }
    EXPECT_NEAR(check()->separationThreshold().x, 3.3f, 1e-5f);
}

TEST_F(CheckReassemblyTest, NothingCountsUntilThePiecesWerePulledApartByMoreThanTheThreshold)
{
    breakJar();
    frame();
    frame();
    EXPECT_FALSE(check()->separated());
    EXPECT_TRUE(m_ears.names.empty()) << "in place right after the break";
    shift(at(2.0f), V2f(3.2f, 0.0f), true);
    frame();
    EXPECT_FALSE(check()->separated());
    shift(at(2.0f), V2f(3.2f, 0.0f), false);
    // The top is now 9 - 3.2 = 5.8 from its place above the middle, well over 3.3, but both lie
    // asleep.
    shift(at(4.0f), V2f(9.0f, 0.0f), false);
    frame();
    EXPECT_FALSE(check()->separated()) << "asleep pieces are not measured";
    shift(at(4.0f), V2f(0.0f), false);
    shift(at(2.0f), V2f(3.4f, 0.0f), true);
    frame();
    EXPECT_TRUE(check()->separated());
    EXPECT_TRUE(m_ears.names.empty());
}

TEST_F(CheckReassemblyTest, PutBackAndAsleepEachPieceCountsThenTheRewardAndAssembledOnce)
{
    breakJar();
    separate(at(2.0f));
    // Back in place but still held: not counted.
    shift(at(2.0f), V2f(0.0f), true);
    // The top counts although the middle below it is still awake: what matters is the top's own
    // sleep and its place relative to the middle.
    frame();
    EXPECT_EQ(m_ears.names, std::vector<std::string>{"assemblePart"}) << "the top alone, asleep";
    EXPECT_EQ(check()->assembledCount(), 2u) << "the anchor and the top";
    m_ears.clear();

    bodyOf(at(2.0f))->setAwake(false);
    frame();
    EXPECT_EQ(m_ears.names, (std::vector<std::string>{"assemblePart", "assembled"}));
    EXPECT_EQ(m_ears.payloads.back(), check());
    KRN::Spawner* spawner = m_jar->getComponent<KRN::Spawner>(KRN::Symbolize("assembledSliverSpawner"));
    ASSERT_NE(spawner, nullptr);
    EXPECT_FALSE(spawner->active()) << "off again";
    std::vector<KRN::Node*> rewards;
    for (KRN::Node* node : {KRN::Node::find(KRN::FindSymbol("reward")), KRN::Node::find(KRN::FindSymbol("reward_001"))})
        if (node)
            rewards.push_back(node);
    ASSERT_EQ(rewards.size(), 2u) << "the spawner's amount";
    for (KRN::Node* reward : rewards) {
        // The reward appears at the mass centre of the highest piece, the last in the record,
        // though the middle was the last to be put back.
        EXPECT_NEAR(reward->position().x, bodyOf(at(4.0f))->massCenter().x, 1e-4f);
        EXPECT_NEAR(reward->position().y, 4.0f, 1e-4f);
    }
    frame();
    EXPECT_EQ(m_ears.names.size(), 2u) << "done";
}

TEST_F(CheckReassemblyTest, APieceExactlyAtTheToleranceCountsAndWithoutASpawnerItIsStillAssembled)
{
    breakJar("");
    separate(at(2.0f));
    shift(at(2.0f), V2f(0.0f), false);
    shift(at(4.0f), V2f(2.0f, 0.0f), false);
    // The tolerance as the mass centres give the top's deviation back.
    const V2f d = bodyOf(at(2.0f))->massCenter() - bodyOf(at(4.0f))->massCenter() - check()->pieces()[2].offset;
    // The top deviates by (0, 2) - (2, 4) - (0, -2) = (-2, 0), so the tolerance on x becomes that
    // same 2 and the comparison is on its edge.
    check()->setTolerance(V2f(std::fabs(d.x), 3.0f));
    frame();
    EXPECT_EQ(m_ears.names, (std::vector<std::string>{"assemblePart", "assemblePart", "assembled"}));
    m_ears.clear();

    // Once complete, nothing more is watched.
    shift(at(4.0f), V2f(9.0f, 0.0f), true);
    frame();
    shift(at(4.0f), V2f(0.0f), false);
    frame();
    EXPECT_TRUE(m_ears.names.empty());
}

TEST_F(CheckReassemblyTest, APieceThatLeavesAndComesBackBeforeCompletionIsAnnouncedAgain)
{
    breakJar("");
    separate(at(4.0f));
    shift(at(4.0f), V2f(0.0f), false);
    shift(at(2.0f), V2f(0.0f), true); // the middle still held
    frame();
    EXPECT_EQ(m_ears.names, std::vector<std::string>{"assemblePart"}) << "the top";
    // 5 off and asleep: the check still looks at a piece that already counted and takes it back
    // out.
    shift(at(4.0f), V2f(5.0f, 0.0f), false);
    frame();
    EXPECT_FALSE(check()->pieces()[2].inPlace);
    shift(at(4.0f), V2f(0.0f), false);
    bodyOf(at(2.0f))->setAwake(false);
    frame();
    // Three announcements for two pieces: the top before it left, then the top again and the
    // middle in the last frame.
    EXPECT_EQ(m_ears.names, (std::vector<std::string>{"assemblePart", "assemblePart", "assemblePart", "assembled"}));
}

TEST_F(CheckReassemblyTest, OnePieceOrNoneLeavesTheCheckIdle)
{
    for (const char* fixtures : {R"(<Box2dFixture pathNode="middle" density="1"/>)", " "}) {
        SCOPED_TRACE(fixtures);
        breakJar("", fixtures);
        EXPECT_FALSE(check()->broken());
        EXPECT_TRUE(check()->pieces().empty());
        frame();
        EXPECT_TRUE(m_ears.names.empty());
        // The pieces are nodes of their own and outlive the jar. Left over, they would be found
        // again under the same names in the next round.
        for (KRN::Node* piece : m_pieces)
            KRN::NodeManager::destroy(piece, true);
        m_pieces.clear();
        KRN::NodeManager::destroy(m_jar, true);
    }
}

// A piece node that lost its body is left out of the record; the rest
// still make a puzzle.
TEST_F(CheckReassemblyTest, APieceWithoutABodyIsSkipped)
{
    KRN::Node* jar = load(R"(<node name="jar"><Box2dBody/><Box2dFixture pathNode="bottom" density="1"/>
        <Box2dFixture pathNode="middle" density="1"/><Box2dFixture pathNode="top" density="1"/>
        <CollisionEvent/><BreakOnCollision/>
        <node name="bottom"><Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/></node>
        <node name="middle" position="0 2"><Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/></node>
        <node name="top" position="0 4"><Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/></node></node>)");
    // The check sits on a node of its own and the jar has none, so the break message can be sent
    // by hand after a piece has lost its body.
    KRN::Node* watcher = load(R"(<node name="watcher"><CheckReassembly/></node>)");
    send(jar, "collision", nullptr);
    auto* breaker = jar->getComponent<KRN::BreakOnCollision>();
    ASSERT_EQ(breaker->pieces().size(), 3u);
    KRN::Node* middle = KRN::NodeManager::getNode(breaker->pieces()[1]);
    middle->removeComponent(bodyOf(middle), true);
    send(watcher, "break", breaker);
    auto* check = watcher->getComponent<CheckReassembly>();
    ASSERT_TRUE(check->broken());
    ASSERT_EQ(check->pieces().size(), 2u);
    // With the middle skipped the top is measured from the bottom: 0 - 4 = -4 instead of -2.
    EXPECT_NEAR(check->pieces()[1].offset.y, -4.0f, 1e-5f) << "the top on the bottom";
}

TEST_F(CheckReassemblyTest, ASecondBreakLeavesTheFirstRecord)
{
    breakJar("");
    ASSERT_TRUE(check()->broken());
    // A copy and not a reference, since it has to hold the first record while the jar breaks
    // again.
    const std::vector<CheckReassembly::RelativeNode> first = check()->pieces();
    auto* breaker = m_jar->getComponent<KRN::BreakOnCollision>();
    m_jar->setActive(true);
    send(m_jar, "collision", nullptr);
    ASSERT_EQ(breaker->pieces().size(), 3u);
    EXPECT_NE(breaker->pieces()[0], m_pieces[0]->handle) << "new pieces";
    ASSERT_EQ(check()->pieces().size(), first.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(check()->pieces()[i].body, first[i].body);
}

TEST_F(CheckReassemblyTest, APieceThatIsGoneNeverCompletesTheObject)
{
    breakJar();
    separate(at(2.0f));
    KRN::Node* middle = at(2.0f);
    KRN::Node* top = at(4.0f);
    m_pieces.erase(std::find(m_pieces.begin(), m_pieces.end(), top));
    KRN::NodeManager::destroy(top, true);
    shift(middle, V2f(0.0f), false);
    frame();
    frame();
    EXPECT_EQ(m_ears.names, std::vector<std::string>{"assemblePart"}) << "the middle only";
    // The anchor and the middle. The object was recorded with three pieces, so with the top gone
    // the count cannot reach the full number.
    EXPECT_EQ(check()->assembledCount(), 2u);
}

} // namespace KorrinGames::Test
