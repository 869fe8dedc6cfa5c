// Shapes, material, filter, contact events and node filters of the fixture
// component, end to end through the world and its listener.
#include "components/box2d/PhysicsFixture.h"

#include "common/NoticeRecorder.h"
#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dUserData.h"
#include "components/geometry/Path.h"
#include "components/logic/NodeFilter.h"
#include "core/PropertyManager.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace KRN::Test {

// Refuses the nodes whose name is listed in "refuse".
class RefuseNamed : public NodeFilter {
    KRN_COMPONENT(RefuseNamed, NodeFilter, 0)
public:
    // Def holds what the XML attribute gives; the property below ties it to the live field, so
    // refuse="ghost" in a test's node ends up in RefuseNamed::refuse.
    struct Def : NodeFilter::Def {
        Symbol refuse;
    };
    static void declareProperties(ComponentProperties<RefuseNamed>& p)
    {
        p.field("refuse", &RefuseNamed::refuse, &Def::refuse);
    }
    // True lets the contact be solved, false rejects it. A null node is rejected too, before its
    // name is read.
    bool filter(Node* node) const override { return node && node->name() != refuse; }
    Symbol refuse;
};

KRN_REGISTER_COMPONENT(RefuseNamed)

} // namespace KRN::Test

using namespace KRN;
using namespace KRN::Test;

namespace {

// The node sits at y = -1 and its path reaches from -1 to 1, so the floor fills y = -2 .. 0 and
// its top is at y = 0; the heights in the tests below are measured from there. Box2D needs each
// side's mask to hold the other's category, so the mask here must name "dynamic" for the crates to
// land.
constexpr const char* kFloor = R"(<node name="floor" position="0 -1">
    <Box2dBody bodyType="static"/>
    <Path points="-20 -1, 20 -1, 20 1, -20 1"/>
    <Box2dFixture collisionCategory="environment" collisionMask="player,dynamic,creature"/>
</node>)";

// A dynamic box of 1 x 1 world units. At the default height of 1.2 its lower edge starts at 0.7,
// so it falls a little before it meets the floor, which leaves time to connect listeners after
// loading. The attributes go into the fixture tag as they are; an empty string leaves every
// setting at its default.
std::string crate(const std::string& fixtureAttributes, const std::string& name = "crate",
                  const std::string& position = "0 1.2")
{
    return "<node name=\"" + name + "\" position=\"" + position +
           "\"><Box2dBody bodyType=\"dynamic\"/><Path points=\"-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5\"/>"
           "<Box2dFixture " +
           fixtureAttributes + "/></node>";
}

// The vertices of a fixture's polygon in the body's frame, world units.
std::vector<V2f> polygonVertices(const b2Fixture* f)
{
    // The cast is unchecked: the caller must know that the fixture holds a polygon and not a
    // circle.
    const auto* shape = static_cast<const b2PolygonShape*>(f->GetShape());
    std::vector<V2f> out;
    // Box2D keeps the vertices in physics units; the inverse scale brings them back to the units
    // the paths are written in.
    for (int i = 0; i < shape->m_count; ++i)
        out.emplace_back(shape->m_vertices[i].x * Box2dManager::INV_PHYSICS_SCALE,
                         shape->m_vertices[i].y * Box2dManager::INV_PHYSICS_SCALE);
    return out;
}

// The same vertices in any order.
::testing::AssertionResult sameVertices(const std::vector<V2f>& a, const std::vector<V2f>& b)
{
    // Marks the vertices of b already paired, so that two equal vertices in a cannot both match a
    // single one in b.
    std::vector<bool> used(b.size(), false);
    bool same = a.size() == b.size();
    // Each vertex of a must find its own unused partner within 1e-4; the first one without a
    // partner ends the search with same still false. Two empty lists count as equal.
    for (std::size_t i = 0; same && i < a.size(); ++i) {
        same = false;
        for (std::size_t j = 0; !same && j < b.size(); ++j)
            if (!used[j] && glm::distance(a[i], b[j]) <= 1e-4f)
                used[j] = same = true;
    }
    if (same)
        return ::testing::AssertionSuccess();
    // Both lists are spelled out just for the failure message, as the order Box2D gives the
    // vertices is not known in advance.
    auto text = [](const std::vector<V2f>& v) {
        std::string out;
        for (V2f p : v)
            out += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") ";
        return out;
    };
    return ::testing::AssertionFailure() << text(a) << "is not " << text(b);
}

// Loads small nodes from XML, steps the world through the base class and then compares three views
// of one fixture: the component, the b2Fixture behind it and what was reported through events and
// notices.
class Box2dFixtureTest : public PhysicsTest {
protected:
    // Without a name the lookup gets an empty Symbol, which also finds a fixture that has a name,
    // as the tests with "ground" and "shell" rely on. A node with several fixtures needs the name.
    static Box2dFixture* fixtureOf(const Node* node, const char* name = nullptr)
    {
        return node->getComponent<Box2dFixture>(name ? Symbolize(name) : Symbol());
    }
    // Hides the base class's load so that literals and strings put together at run time can both
    // be passed.
    static Node* load(const std::string& xml) { return PhysicsTest::load(xml.c_str()); }
    const std::vector<NoticeRecorder::Notice>& notifications() const { return notices.notices(); }
    // Taken before a load and compared after it, this tells how many notices the load itself
    // produced, whatever came earlier.
    size_t noticeMark() const { return notices.mark(); }
    std::vector<NoticeRecorder::Notice> noticesSince(size_t mark) const { return notices.since(mark); }

    // Alive until the components are gone: destroying a touching fixture
    // ends its contacts, which still reach them.
    EventRecorder began, ended, updated;

    KRN::Test::NoticeRecorder notices;
};

TEST_F(Box2dFixtureTest, RegistersItsPropertiesAndTheShapeTypeEnum)
{
    const FixedSymbol cls = FixedSymbolize("Box2dFixture");
    // These belong to the Def, so they can be set in XML and are saved.
    for (const char* name : {"density", "friction", "restitution", "sensor", "collisionCategory", "collisionMask",
                             "excludeMask", "pathNode", "shapeType", "useBeginContactEvent", "useEndContactEvent"})
        EXPECT_NE(ComponentManager::getComponentDefProperty(cls, name), nullptr) << name;
    // These act on a live component and are looked up there instead of in the Def. They must not
    // be saved: a stored reset or mask change would be applied again on loading.
    for (const char* name : {"overrideFriction", "resetFriction", "resetFixtures", "addCollisionMask",
                             "removeExcludeMask", "resetCollisionMask", "resetExcludeMask"}) {
        PropertyBase* p = ComponentManager::getComponentProperty(cls, name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_FALSE(p->saved()) << name;
    }
    Enum* shapeType = Enum::getAsserted(56);
    // The numbers are those of b2Shape::Type, where a circle is 0 and a polygon 2.
    EXPECT_EQ(shapeType->getValue(FixedSymbolize("polygon")), 2u);
    EXPECT_EQ(shapeType->getValue(FixedSymbolize("circle")), 0u);
    EXPECT_TRUE(ComponentManager::getComponentDefProperty(cls, "shapeType")->typeId() == 56);
}

// With category and mask both zero, Box2D's filter test fails in both directions, so no contact is
// made with any fixture, whatever the other one accepts.
TEST_F(Box2dFixtureTest, ADefaultFixtureTouchesNothing)
{
    load(kFloor);
    Node* node = load(crate(""));
    Box2dFixture* f = fixtureOf(node);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->fixtures().size(), 1u);
    EXPECT_EQ(f->collisionCategoryBits(), 0u);
    EXPECT_EQ(f->collisionMaskBits(), 0u);
    EXPECT_TRUE(f->collisionCategory().empty());
    // Read from the Box2D fixture itself, to show that the component's bits arrived there and are
    // not just stored.
    const b2Filter& filter = f->fixtures()[0]->GetFilterData();
    EXPECT_EQ(filter.categoryBits, 0u);
    EXPECT_EQ(filter.maskBits, 0u);
    EXPECT_EQ(fixtureComponent(f->fixtures()[0]), f);
    EXPECT_TRUE(sameVertices(polygonVertices(f->fixtures()[0]), {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}}));

    // It falls through the floor, while a crate of the category "dynamic" stays on it.
    Node* resting = load(crate("collisionCategory=\"dynamic\" collisionMask=\"environment\"", "resting", "3 1.2"));
    // Long enough for the first crate to drop well below the floor's top and for the second to
    // come to rest.
    ticks(180);
    EXPECT_LT(node->position().y, -1.0f);
    // The centre rests at 0.5 above the floor, plus the thin skin Box2D keeps around each of the
    // two polygons.
    EXPECT_NEAR(resting->position().y, 0.57f, 0.02f) << "half its height and both polygon skins";
}

TEST_F(Box2dFixtureTest, MaterialReachesEveryFixtureAndTheMass)
{
    Node* node = load(crate("density=\"1\" friction=\"0.4\" restitution=\"0.3\""));
    Box2dFixture* f = fixtureOf(node);
    Box2dBody* body = bodyOf(node);
    const float s = Box2dManager::PHYSICS_SCALE;
    // The crate covers 1 x 1 world units, which is s x s in physics units; times the density of 1
    // that gives s * s.
    EXPECT_NEAR(body->mass(), s * s, 1e-5f);
    b2Fixture* shape = f->fixtures()[0];
    EXPECT_FLOAT_EQ(shape->GetFriction(), 0.4f);
    EXPECT_FLOAT_EQ(shape->GetRestitution(), 0.3f);

    // An override goes to the Box2D shape alone; friction() keeps reporting the saved 0.4, and
    // that is the value resetFriction has to return to.
    f->overrideFriction(0.9f);
    EXPECT_FLOAT_EQ(shape->GetFriction(), 0.9f);
    EXPECT_FLOAT_EQ(f->friction(), 0.4f) << "the saved value stays";
    f->resetFriction();
    EXPECT_FLOAT_EQ(shape->GetFriction(), 0.4f);

    f->setDensity(2.0f);
    // Changing the density must also make the body add up its mass again, since Box2D does not do
    // so when a fixture's density is set.
    EXPECT_NEAR(body->mass(), 2.0f * s * s, 1e-5f);

    // A sensor weighs nothing and keeps weighing nothing when switched off.
    f->setSensor(true);
    EXPECT_TRUE(shape->IsSensor());
    EXPECT_EQ(f->density(), 0.0f);
    EXPECT_EQ(shape->GetDensity(), 0.0f);
    // Just the change is checked: what mass a dynamic body gets when its sole shape weighs nothing
    // is up to Box2D.
    EXPECT_NE(body->mass(), 2.0f * s * s) << "the mass follows";
    f->setSensor(false);
    EXPECT_FALSE(shape->IsSensor());
    // The 2.0 from before is not remembered. Whoever switches a sensor back to a solid shape has
    // to set the density again.
    EXPECT_EQ(f->density(), 0.0f);
}

// Each of the three filters, category, mask and exclude mask, has a saved and a current value.
// Overrides touch the current one, resets copy the saved one back, and plain setters write both.
TEST_F(Box2dFixtureTest, OverridesChangeTheCurrentFilterAndResetsBringBackTheSavedOne)
{
    Node* node = load(crate("collisionCategory=\"dynamic\" collisionMask=\"environment\""));
    Box2dFixture* f = fixtureOf(node);
    b2Fixture* shape = f->fixtures()[0];
    // The bits behind the category names, one per name, so that sums can be read off: environment
    // with grabber and creature is 2 + 4 + 8 = 14.
    const u16 grabber = 4, creature = 8, player = 1, environment = 2, dynamic = 32;

    f->overrideCollisionMask(grabber, Override::Add);
    f->overrideCollisionMask(creature, Override::Add);
    EXPECT_EQ(shape->GetFilterData().maskBits, environment | grabber | creature);
    // Overrides do not stack: two were added above, and one reset takes both away.
    f->resetCollisionMask();
    EXPECT_EQ(shape->GetFilterData().maskBits, environment) << "one reset, back to the saved mask";

    f->overrideCollisionCategory(player, Override::Replace);
    EXPECT_EQ(shape->GetFilterData().categoryBits, player);
    // Removing the one bit that Replace had left gives no category at all, not the saved one; that
    // takes the reset below.
    f->overrideCollisionCategory(player, Override::Remove);
    EXPECT_EQ(f->collisionCategoryBits(), 0u);
    f->resetCollisionCategory();
    EXPECT_EQ(shape->GetFilterData().categoryBits, dynamic);

    f->overrideExcludeMask(player, Override::Replace);
    // The exclude mask is stored as what to refuse and read as what remains: excluding player (1)
    // leaves 0xfffe. The cast to u16 is needed because ~ works on int, where ~1 is -2 and would
    // not compare equal.
    EXPECT_EQ(f->allowedCategories(), u16(~player));
    // The listener finds the same answer starting from the bare b2Fixture, which is all that Box2D
    // hands it.
    EXPECT_EQ(Box2dListener::allowedCategories(shape), u16(~player));
    EXPECT_EQ(f->excludeMask(), std::vector<FixedSymbol>{FixedSymbolize("player")});
    f->overrideExcludeMask(creature, Override::Add);
    // Bits 1 and 8 are refused now, which leaves 0xfff6; after the removal of player below it is
    // 0xfff7.
    EXPECT_EQ(f->allowedCategories(), u16(~(player | creature)));
    f->overrideExcludeMask(player, Override::Remove);
    EXPECT_EQ(f->allowedCategories(), u16(~creature));
    f->resetExcludeMask();
    EXPECT_EQ(Box2dListener::allowedCategories(shape), 0xffffu);

    // The write-only name lists work the same way, from text.
    f->getProperty("addCollisionMask")->setString(f, "creature,grabber");
    EXPECT_EQ(f->collisionMaskBits(), environment | grabber | creature);
    // From 14 the environment bit goes, leaving 4 + 8 = 12; the replacement that follows drops
    // those as well and leaves 1.
    f->getProperty("removeCollisionMask")->setString(f, "environment");
    EXPECT_EQ(f->collisionMaskBits(), grabber | creature);
    f->getProperty("replaceCollisionMask")->setString(f, "player");
    EXPECT_EQ(f->collisionMaskBits(), player);
    f->getProperty("addExcludeMask")->setString(f, "creature");
    EXPECT_EQ(f->allowedCategories(), u16(~creature));
    // A reset takes no value, so the property is called instead of being set from text.
    f->getProperty("resetCollisionMask")->call(f);
    f->getProperty("resetExcludeMask")->call(f);
    EXPECT_EQ(f->collisionMaskBits(), environment);
    EXPECT_EQ(f->allowedCategories(), 0xffffu);

    // Setting writes current and saved: a reset keeps it.
    f->setCollisionMask(u16(environment | dynamic));
    // The saved mask has become 2 + 32 = 34, so the reset has nothing to undo.
    f->resetCollisionMask();
    EXPECT_EQ(shape->GetFilterData().maskBits, environment | dynamic);
    f->setExcludeMask(player);
    f->resetExcludeMask();
    EXPECT_EQ(f->allowedCategories(), u16(~player));
}

// Box2D does not end a contact at the moment a filter changes. It marks the contact to be checked
// again, and the next step removes it and reports the end, so the event comes one tick after
// setActive(false).
TEST_F(Box2dFixtureTest, DeactivationEndsTheContactsAtTheNextStep)
{
    load(kFloor);
    Node* node = load(crate("collisionCategory=\"dynamic\" collisionMask=\"environment\" useBeginContactEvent=\"true\" "
                            "useEndContactEvent=\"true\""));
    // Both recorders have to be connected before the first tick, or the landing would go unseen.
    began.listen(node, "onBeginContact");
    ended.listen(node, "onEndContact");
    ticks(60);
    // A contact belongs to a pair of fixtures, so the crate resting on a whole edge still begins
    // just once.
    ASSERT_EQ(began.calls, 1);
    ASSERT_EQ(ended.calls, 0);

    Box2dFixture* f = fixtureOf(node);
    f->setActive(false);
    EXPECT_EQ(f->fixtures()[0]->GetFilterData().maskBits, 0u);
    // The component keeps the mask of 2 (environment) while the shape carries 0; this is where
    // setActive(true) gets the value from.
    EXPECT_EQ(f->collisionFilter().mask, 2u) << "the mask as set";
    EXPECT_EQ(ended.calls, 0);
    ticks(1);
    EXPECT_EQ(ended.calls, 1);

    f->setActive(true);
    EXPECT_EQ(f->fixtures()[0]->GetFilterData().maskBits, 2u);
}

// The centre follows the size of the node's scale but not its sign: (3, 1) under a scale of (2,
// -2) becomes (6, 2) and not (6, -2).
TEST_F(Box2dFixtureTest, ACircleTakesTheWorldScaleUnmirrored)
{
    std::string points;
    // Sixteen points on a circle of radius 10 about (3, 1), so that centre and radius are known
    // exactly before the scale is applied.
    for (int i = 0; i < 16; ++i) {
        const float a = 2.0f * b2_pi * static_cast<float>(i) / 16.0f;
        points += (i ? ", " : "") + std::to_string(3.0f + 10.0f * std::cos(a)) + " " +
                  std::to_string(1.0f + 10.0f * std::sin(a));
    }
    Node* node = load("<node name=\"ball\" position=\"1 1\" scale=\"2 -2\"><Box2dBody/><Path points=\"" + points +
                      "\"/><Box2dFixture shapeType=\"circle\"/></node>");
    Box2dFixture* f = fixtureOf(node);
    ASSERT_EQ(f->fixtures().size(), 1u);
    ASSERT_EQ(f->fixtures()[0]->GetType(), b2Shape::e_circle);
    const auto* circle = static_cast<const b2CircleShape*>(f->fixtures()[0]->GetShape());
    const float s = Box2dManager::PHYSICS_SCALE;
    // 10 times the scale of 2 is 20 world units. The node's own position of (1, 1) does not show
    // up in the shape, since that is given in the body's frame.
    EXPECT_NEAR(circle->m_radius, 20.0f * s, 1e-4f);
    EXPECT_NEAR(circle->m_p.x, 6.0f * s, 1e-4f);
    EXPECT_NEAR(circle->m_p.y, 2.0f * s, 1e-4f);
}

TEST_F(Box2dFixtureTest, TheShapeMayComeFromAChildPath)
{
    // Follow the corner (2, 1) of the hull: a quarter turn makes it (-1, 2), the child's position
    // moves it to (2, 2) and the parent's scale takes it to (4, 4). Applying the steps in another
    // order would give other corners.
    Node* node = load(R"(<node name="cart" scale="2 2"><Box2dBody/><Box2dFixture pathNode="hull"/>
        <node name="hull" position="3 0" rotation="1.5707964"><Path points="0 0, 2 0, 2 1, 0 1"/></node>
    </node>)");
    Box2dFixture* f = fixtureOf(node);
    ASSERT_EQ(f->fixtures().size(), 1u);
    // Turned a quarter, moved by 3 and scaled by 2 with the parent.
    EXPECT_TRUE(sameVertices(polygonVertices(f->fixtures()[0]), {{4, 0}, {4, 4}, {6, 0}, {6, 4}}));
}

TEST_F(Box2dFixtureTest, FlippingTwiceGivesBackTheShapes)
{
    // The L-shaped outline is concave and Box2D polygons must be convex, so it is split into two
    // pieces. The head takes its circle from a child path about (3, 1).
    Node* node = load(R"(<node name="rig">
        <Box2dBody/>
        <Path points="0 0, 2 0, 2 1, 1 1, 1 2, 0 2"/>
        <Box2dFixture name="body"/>
        <Box2dFixture name="head" shapeType="circle" pathNode="head"/>
        <node name="head" position="3 1"><Path points="-1 0, 0 -1, 1 0, 0 1"/></node>
    </node>)");
    Box2dFixture* body = fixtureOf(node, "body");
    Box2dFixture* head = fixtureOf(node, "head");
    ASSERT_EQ(body->fixtures().size(), 2u);
    ASSERT_EQ(head->fixtures().size(), 1u);
    // Copies of the vertices and not pointers to the shapes, because the flips below change what
    // the fixtures hold.
    std::vector<std::vector<V2f>> before;
    for (b2Fixture* f : body->fixtures())
        before.push_back(polygonVertices(f));

    body->flip(true);
    head->flip(true);
    // Comparing by index also pins that a flip keeps the pieces in their order.
    for (std::size_t i = 0; i < before.size(); ++i) {
        std::vector<V2f> mirrored;
        for (V2f v : before[i])
            mirrored.emplace_back(-v.x, v.y);
        EXPECT_TRUE(sameVertices(polygonVertices(body->fixtures()[i]), mirrored)) << i;
        // Any real number passes this; NaN fails every comparison, so the line catches a centroid
        // that was not computed properly after mirroring.
        EXPECT_GT(static_cast<const b2PolygonShape*>(body->fixtures()[i]->GetShape())->m_centroid.x, -1e9f);
        // The way back from the Box2D fixture to its component has to survive the flip, as
        // contacts depend on it.
        EXPECT_EQ(fixtureComponent(body->fixtures()[i]), body);
    }
    const auto* circle = static_cast<const b2CircleShape*>(head->fixtures()[0]->GetShape());
    EXPECT_NEAR(circle->m_p.x, -3.0f * Box2dManager::PHYSICS_SCALE, 1e-5f);

    body->flip(true);
    head->flip(true);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(sameVertices(polygonVertices(body->fixtures()[i]), before[i])) << i;
    EXPECT_NEAR(circle->m_p.x, 3.0f * Box2dManager::PHYSICS_SCALE, 1e-5f) << "a new circle in the old one's place";
    circle = static_cast<const b2CircleShape*>(head->fixtures()[0]->GetShape());
    EXPECT_NEAR(circle->m_p.x, 3.0f * Box2dManager::PHYSICS_SCALE, 1e-5f);

    // Vertically, about the x axis.
    head->flip(false);
    circle = static_cast<const b2CircleShape*>(head->fixtures()[0]->GetShape());
    // flip(false) negates y: the centre goes from (3, 1) to y = -1.
    EXPECT_NEAR(circle->m_p.y, -1.0f * Box2dManager::PHYSICS_SCALE, 1e-5f);
}

// A named component puts its name and an underscore in front of the event's name, so several
// fixtures on one node can be told apart. The plain name is then not sent.
TEST_F(Box2dFixtureTest, ContactEventsAreNamedAfterANamedComponent)
{
    load(kFloor);
    Node* node = load(R"(<node name="crate" position="0 1.2"><Box2dBody bodyType="dynamic"/>
        <Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/>
        <Box2dFixture name="environment" collisionCategory="dynamic" collisionMask="environment" useBeginContactEvent="true"/>
    </node>)");
    // The recorders of the test class are borrowed under fitting names, because they outlive the
    // components, which a local recorder would not.
    EventRecorder& named = began;
    EventRecorder& plain = ended;
    named.listen(node, "environment_onBeginContact");
    plain.listen(node, "onBeginContact");
    Box2dFixture* f = fixtureOf(node);
    EXPECT_TRUE(f->useBeginContactEvent());
    EXPECT_FALSE(f->useEndContactEvent());
    ticks(60);
    ASSERT_EQ(named.calls, 1);
    EXPECT_EQ(plain.calls, 0);

    f->setUseBeginContactEvent(false);
    // Switching the flag off also lets go of the event, so a caller of beginContactEvent() has to
    // expect null.
    EXPECT_EQ(f->beginContactEvent(), nullptr);
}

TEST_F(Box2dFixtureTest, ContactRecordsCarryBothFixtureComponents)
{
    Node* floor = load(kFloor);
    Node* node = load(crate("collisionCategory=\"dynamic\" collisionMask=\"environment\" useBeginContactEvent=\"true\""));
    struct Check {
        Box2dFixture* own = nullptr;
        Box2dFixture* other = nullptr;
        Box2dBody* otherBody = nullptr;
        // The payload arrives untyped; for a contact event it is a Box2dContact. The pointers are
        // copied out here so that the test does not need the record after the call.
        void on(void* payload)
        {
            auto* record = static_cast<Box2dContact*>(payload);
            own = record->ownFixture;
            other = record->otherFixture;
            otherBody = record->otherBody;
        }
    } check;
    // Connected on the crate's node, so "own" must be the crate and "other" the floor, whichever
    // of the two Box2D lists first.
    Singleton<EventManager>::instance()->getEvent(node, "onBeginContact")->connectMethod<Check, &Check::on>(&check);
    ticks(60);
    EXPECT_EQ(check.own, fixtureOf(node));
    EXPECT_EQ(check.other, fixtureOf(floor));
    EXPECT_EQ(check.otherBody, bodyOf(floor));
}

TEST_F(Box2dFixtureTest, AMissingPathIsNotifiedAndTheBodyStaysActive)
{
    // Two ways to have no path: none on the node, and a pathNode that names no child. Both must
    // give the same single error.
    for (const char* xml : {R"(<node name="ghost"><Box2dBody/><Box2dFixture name="shell"/></node>)",
                            R"(<node name="ghost"><Box2dBody/><Box2dFixture name="shell" pathNode="nowhere"/></node>)"}) {
        const std::size_t before = noticeMark();
        Node* node = load(xml);
        Box2dFixture* f = fixtureOf(node);
        EXPECT_TRUE(f->fixtures().empty());
        // An ASSERT, since the lines below read the last notice and would otherwise look at the
        // wrong one, or at none.
        ASSERT_EQ(noticeMark(), before + 1);
        EXPECT_EQ(notifications().back().text, "Box2dFixture: ghost(shell) has no Path!");
        EXPECT_EQ(notifications().back().level, WarnLevel::Error);
        EXPECT_TRUE(bodyOf(node)->body()->IsEnabled());
        // Clears this round away, so that the next one starts without the first ghost.
        releaseComponents();
    }
}

TEST_F(Box2dFixtureTest, DegenerateOutlinesNeverReachBox2dsPolygonSetUp)
{
    // Box2D's set-up aborts on fewer than three vertices after welding and on
    // pieces without area; every such piece is left out.
    struct Case {
        const char* name;
        const char* points;
        int fixtures; // -1: at least one
    };
    // The square's extra points lie on its edges and must not cost it its polygon. Twelve vertices
    // are more than the eight a Box2D polygon may have, so that outline has to be split, into a
    // number of pieces left open here. The last two cases differ in where the bad part lies: the
    // spike is dropped and the rest stays, whereas an unusable first piece leaves nothing.
    const std::vector<Case> cases = {
        {"zero area", "0 0, 1 0, 2 0", 0},
        {"collinear", "0 0, 1 0, 2 0, 3 0, 4 0", 0},
        {"square with collinear points", "0 0, 0.5 0, 1 0, 1 0.5, 1 1, 0 1", 1},
        {"twelve vertices", "0 0, 3 0, 3 3, 2.5 1, 2 3, 1.5 1, 1 3, 0.5 1, 0 3, -0.5 1, -1 3, -1 0", -1},
        {"a spike narrower than the weld distance", "0 0, 1 0, 1 1, 0.5010 1, 0.5 1.004, 0.4990 1, 0 1", 1},
        {"an unusable first piece: no polygon at all", "0 0, 1 0, 1 1, 0.002 1, 0 1.0001, 0 0.9999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = load(std::string("<node name=\"n\"><Box2dBody/><Path points=\"") + c.points +
                          "\"/><Box2dFixture/></node>");
        Box2dFixture* f = fixtureOf(node);
        if (c.fixtures >= 0) {
            EXPECT_EQ(f->fixtures().size(), static_cast<std::size_t>(c.fixtures));
        } else {
            EXPECT_GE(f->fixtures().size(), 1u);
        }
        for (b2Fixture* shape : f->fixtures()) {
            const auto* polygon = static_cast<const b2PolygonShape*>(shape->GetShape());
            // Three to eight vertices is the range Box2D accepts for one polygon; Validate then
            // checks that it is convex.
            EXPECT_GE(polygon->m_count, 3);
            EXPECT_LE(polygon->m_count, 8);
            EXPECT_TRUE(polygon->Validate());
        }
        releaseComponents();
    }
}

// Shapes Box2D cannot take (it would stop the game on an assertion, or give
// the body a pose that is not a number) are left out with a notice, and the
// level goes on; shapes it can take stay, also far out on a static body.
TEST_F(Box2dFixtureTest, ShapesBox2dCannotTakeAreLeftOutWithANotice)
{
    // Box2D finds a body's inertia about its centre of mass by subtracting mass times squared
    // distance from the inertia about the origin. For the unit box centred at (1666.67, 1666.67)
    // that squared distance is about 5.6 million against the box's own 1/6, a ratio of some 33
    // million. A float resolves about 16.8 million, so nothing usable is left.
    const std::string tooSmall = "a shape is left out: too small for its distance from the node to centre the mass";
    struct Case {
        const char* name;
        const char* bodyType;
        const char* points;
        const char* shapeType;
        std::size_t fixtures;
        std::string notice; // empty: none
    };
    // The same box at 1666 appears twice: refused on a dynamic body, kept on a static one, which
    // needs no centre of mass. The 10 x 10 box at 100 shows that distance counts in relation to
    // size. The reach limit is in physics units and holds for static bodies too. A polygon with an
    // infinite corner yields no piece to begin with, hence neither fixture nor notice.
    const std::vector<Case> cases = {
        {"a box at 1666", "dynamic", "1666.17 1666.17, 1667.17 1666.17, 1667.17 1667.17, 1666.17 1667.17", "polygon", 0,
         tooSmall},
        {"a box at 2000", "dynamic", "2000 2000, 2001 2000, 2001 2001, 2000 2001", "polygon", 0, tooSmall},
        {"a box at 3333", "dynamic", "3333 3333, 3334 3333, 3334 3334, 3333 3334", "polygon", 0, tooSmall},
        {"a circle reaching 1e30", "dynamic", "-1 0, 1 0, 0 1e30", "circle", 0,
         "a shape is left out: its numbers are not all finite"},
        {"a circle reaching 1e6", "dynamic", "-1 0, 1 0, 0 2e6", "circle", 0,
         "a shape is left out: it lies beyond 1e5 physics units from the node"},
        {"a circle with an infinite point", "dynamic", "inf 0, 1 0, 0 1", "circle", 0,
         "a shape is left out: its numbers are not all finite"},
        {"a polygon with an infinite corner: no usable piece", "dynamic", "inf 0, 1 0, 0 1", "polygon", 0, ""},
        {"a polygon beyond reach", "static", "1e6 0, 1.1e6 0, 1.1e6 1e5, 1e6 1e5", "polygon", 0,
         "a shape is left out: it lies beyond 1e5 physics units from the node"},
        {"a box at 1666 on a static body", "static", "1666.17 1666.17, 1667.17 1666.17, 1667.17 1667.17, 1666.17 1667.17",
         "polygon", 1, ""},
        {"a 10 x 10 box at 100", "dynamic", "100 100, 110 100, 110 110, 100 110", "polygon", 1, ""},
        {"a circle of radius 1 at 100", "dynamic", "99 100, 101 100, 100 101, 100 99", "circle", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the load, because the notice is given while the fixture is being built.
        const std::size_t before = noticeMark();
        Node* node = load(std::string("<node name=\"far\"><Box2dBody bodyType=\"") + c.bodyType +
                          "\"/><Path points=\"" + c.points + "\"/><Box2dFixture density=\"1\" shapeType=\"" +
                          c.shapeType + "\"/></node>");
        EXPECT_EQ(fixtureOf(node)->fixtures().size(), c.fixtures);
        if (c.notice.empty()) {
            EXPECT_EQ(noticeMark(), before);
        } else {
            ASSERT_EQ(noticeMark(), before + 1);
            // The parentheses hold the component's name and stay empty for an unnamed one.
            EXPECT_EQ(notifications().back().text, "Box2dFixture: far(): " + c.notice);
            EXPECT_EQ(notifications().back().level, WarnLevel::Warning);
        }
        // A bad mass would show up in the pose once the body moves, so the world is stepped before
        // the position is looked at.
        ticks(10);
        EXPECT_TRUE(std::isfinite(node->position().x) && std::isfinite(node->position().y));
        releaseComponents();
    }
}

// A static body that becomes dynamic leaves out the shapes whose mass it
// could not centre first.
TEST_F(Box2dFixtureTest, ABodyTurnedDynamicLeavesOutShapesItCannotCentre)
{
    // The unit box at 2000 is accepted at first, since a static body has no mass to centre.
    Node* node = load(R"(<node name="far"><Box2dBody bodyType="static"/>
        <Path points="2000 2000, 2001 2000, 2001 2001, 2000 2001"/><Box2dFixture density="1"/></node>)");
    ASSERT_EQ(fixtureOf(node)->fixtures().size(), 1u);
    const std::size_t before = noticeMark();
    // The shapes have to be gone before Box2D computes the mass for the new type, as it does so
    // within the change of type itself.
    bodyOf(node)->setBodyType(b2_dynamicBody);
    EXPECT_EQ(bodyOf(node)->bodyType(), b2_dynamicBody);
    EXPECT_TRUE(fixtureOf(node)->fixtures().empty());
    // Checked on Box2D's side as well, so that the component cannot merely have forgotten a shape
    // that is still attached.
    EXPECT_EQ(bodyOf(node)->body()->GetFixtureList(), nullptr);
    ASSERT_EQ(noticeMark(), before + 1);
    EXPECT_EQ(notifications().back().text,
              "Box2dFixture: far(): a shape is left out: too small for its distance from the node to centre the mass");
    ticks(10);
    EXPECT_TRUE(std::isfinite(node->position().y));
}

// Negative densities (and those past the limit, or no number) are refused
// with a notice; the density before stays.
TEST_F(Box2dFixtureTest, ADensityOutsideItsRangeIsRefused)
{
    // One value below the range, one above its upper end of 1e9 and one that is no number, which a
    // plain "less than" or "greater than" test would let through.
    for (const char* density : {"-1", "2e9", "nan"}) {
        SCOPED_TRACE(density);
        const std::size_t before = noticeMark();
        Node* node = load(crate(std::string("density=\"") + density + "\""));
        Box2dFixture* f = fixtureOf(node);
        EXPECT_FLOAT_EQ(f->density(), 0.1f) << "the default stands";
        ASSERT_EQ(noticeMark(), before + 1);
        // rfind with position 0 asks whether the text starts with the prefix. The refused number
        // follows it and is left out of the check, as its spelling may vary.
        EXPECT_EQ(notifications().back().text.rfind("Box2dFixture: crate(): density ", 0), 0u)
            << notifications().back().text;
        EXPECT_NE(notifications().back().text.find("refused: it must lie within 0 .. 1e+09"), std::string::npos);
        f->setDensity(2.0f);
        f->setDensity(-0.5f);
        // At run time the refusal keeps the last accepted value of 2.0 and does not fall back to
        // the default.
        EXPECT_FLOAT_EQ(f->density(), 2.0f);
        EXPECT_FLOAT_EQ(f->fixtures().front()->GetDensity(), 2.0f);
        releaseComponents();
    }
}

TEST_F(Box2dFixtureTest, ARejectingNodeFilterDisablesTheContactButNotItsEvents)
{
    // The filter belongs to the fixture because both are named "ground". It refuses the node
    // called ghost and lets the others through.
    Node* floor = load(R"(<node name="floor" position="0 -1"><Box2dBody bodyType="static"/>
        <Path points="-20 -1, 20 -1, 20 1, -20 1"/>
        <Box2dFixture name="ground" collisionCategory="environment" collisionMask="dynamic" useBeginContactEvent="true" useEndContactEvent="true"/>
        <RefuseNamed name="ground" refuse="ghost"/>
    </node>)");
    Node* ghost = load(crate("collisionCategory=\"dynamic\" collisionMask=\"environment\"", "ghost", "0 1.2"));
    Node* solid = load(crate("collisionCategory=\"dynamic\" collisionMask=\"environment\"", "solid", "5 1.2"));
    Box2dFixture* ground = fixtureOf(floor);
    ASSERT_NE(ground->nodeFilter(), nullptr);
    // Having a filter switches the body's pre-solve event on. Box2D enables a touching contact
    // anew in every step, so a refusal has to be repeated each time before solving.
    EXPECT_TRUE(bodyOf(floor)->usePreSolveEvent());
    began.listen(floor, "ground_onBeginContact");
    ended.listen(floor, "ground_onEndContact");

    ticks(90);
    EXPECT_NEAR(solid->position().y, 0.57f, 0.02f) << "solved against the floor";
    // A resting crate would sit at 0.57; below 0.3 it is already inside the floor.
    EXPECT_LT(ghost->position().y, 0.3f) << "sinks into it";
    // One for each crate. A refused contact is still a contact to Box2D, in contrast to one that
    // the category and mask bits rule out, which never begins.
    EXPECT_EQ(began.calls, 2) << "the rejected contact still begins";
    ticks(180);
    EXPECT_LT(ghost->position().y, -2.0f);
    // The one that ended is the ghost's, out below the floor's underside at y = -2; the solid
    // crate still rests on top.
    EXPECT_EQ(ended.calls, 1) << "and ends once it fell through";
}

TEST_F(Box2dFixtureTest, AnUnnamedFixtureOrAFilterOfAnotherNameFiltersNothing)
{
    // Two empty names do not count as a match: a fixture has to be named to get a filter.
    Node* a = load(R"(<node name="a"><Box2dBody/><Path/><Box2dFixture/><RefuseNamed refuse="x"/></node>)");
    EXPECT_EQ(fixtureOf(a)->nodeFilter(), nullptr);
    Node* b = load(R"(<node name="b"><Box2dBody/><Path/><Box2dFixture name="one"/><RefuseNamed name="two"/></node>)");
    EXPECT_EQ(fixtureOf(b)->nodeFilter(), nullptr);
    // Without a matching filter the body is spared the pre-solve event.
    EXPECT_FALSE(bodyOf(b)->usePreSolveEvent());
}

TEST_F(Box2dFixtureTest, ARemovedNodeFilterIsForgotten)
{
    Node* floor = load(R"(<node name="floor" position="0 -1"><Box2dBody bodyType="static"/>
        <Path points="-20 -1, 20 -1, 20 1, -20 1"/>
        <Box2dFixture name="ground" collisionCategory="environment" collisionMask="dynamic"/>
        <RefuseNamed name="ground" refuse="ghost"/>
    </node>)");
    Box2dFixture* ground = fixtureOf(floor);
    ASSERT_NE(ground->nodeFilter(), nullptr);
    floor->removeComponent(floor->getComponent<RefuseNamed>(Symbolize("ground")), true);
    // The fixture must drop its pointer as the filter goes, or the next contact would ask an
    // object that no longer exists.
    EXPECT_EQ(ground->nodeFilter(), nullptr);

    // The same ghost that was refused before must now land like any other crate.
    Node* ghost = load(crate("collisionCategory=\"dynamic\" collisionMask=\"environment\"", "ghost", "0 1.2"));
    ticks(90);
    EXPECT_NEAR(ghost->position().y, 0.57f, 0.02f) << "solved against the floor again";
}

namespace {

// Tries to change the fixture's shapes from inside a contact event, while
// Box2D steps and its world is locked.
struct EditDuringStep {
    Box2dFixture* fixture = nullptr;
    int calls = 0;
    // Copies of the fixture list around the edits. Comparing the pointers shows whether a shape
    // was destroyed, made anew or added.
    std::vector<b2Fixture*> before, after;
    b2Fixture* added = nullptr;
    void on(void*)
    {
        ++calls;
        before = fixture->fixtures();
        // Three different kinds of edit in a row: a rebuild, a mirroring and a new shape. Box2D
        // forbids creating and destroying fixtures while its world is locked, so each has to be
        // turned down by the component first.
        fixture->resetFixtures(true);
        fixture->flip(true);
        b2CircleShape circle;
        circle.m_radius = 0.1f;
        added = fixture->addShape(circle);
        after = fixture->fixtures();
    }
};

} // namespace

TEST_F(Box2dFixtureTest, ShapeEditsDuringAStepAreRefusedAndLogged)
{
    load(kFloor);
    Node* node = load(crate("collisionCategory=\"dynamic\" collisionMask=\"environment\" useBeginContactEvent=\"true\""));
    EditDuringStep edit;
    edit.fixture = fixtureOf(node);
    Singleton<EventManager>::instance()->getEvent(node, "onBeginContact")->connectMethod<EditDuringStep, &EditDuringStep::on>(&edit);
    // Kept from before the step: a mirroring done in place would leave the pointers equal, and
    // comparing the vertices rules that out.
    const std::vector<V2f> shape = polygonVertices(edit.fixture->fixtures()[0]);
    ticks(60);
    // Without this the next checks would prove nothing, since added starts out null and both lists
    // start out empty.
    ASSERT_EQ(edit.calls, 1);
    EXPECT_EQ(edit.added, nullptr);
    EXPECT_EQ(edit.after, edit.before);
    ASSERT_EQ(edit.fixture->fixtures().size(), 1u);
    EXPECT_TRUE(sameVertices(polygonVertices(edit.fixture->fixtures()[0]), shape));
    EXPECT_NEAR(node->position().y, 0.57f, 0.02f) << "still resting on the floor";
    EXPECT_NE(logged().find("refused during a physics step"), std::string::npos);

    // Once the step is over the same edits go through.
    edit.fixture->flip(true);
    b2CircleShape circle;
    circle.m_radius = 0.1f;
    // Outside the step addShape returns the new fixture and puts it next to the existing one,
    // which makes two.
    EXPECT_NE(edit.fixture->addShape(circle), nullptr);
    EXPECT_EQ(edit.fixture->fixtures().size(), 2u);
}

TEST_F(Box2dFixtureTest, EditsRebuildTheShapesAndTellTheNode)
{
    Node* node = load(crate("density=\"1\""));
    Box2dFixture* f = fixtureOf(node);
    updated.listen(node, "fixtureUpdated");
    Path* path = node->getComponent<Path>();
    // Writing the points does not reach the fixture by itself; it rebuilds when the node's
    // pathChanged event is sent below.
    path->points = {V2f(-1, -1), V2f(1, -1), V2f(1, 1), V2f(-1, 1)};
    path->resize();
    Singleton<EventManager>::instance()->getEvent(node, "pathChanged")->emit(path);
    // One rebuild, one fixtureUpdated, with the component itself as the payload.
    ASSERT_EQ(updated.calls, 1);
    EXPECT_EQ(updated.last, f);
    ASSERT_EQ(f->fixtures().size(), 1u);
    EXPECT_TRUE(sameVertices(polygonVertices(f->fixtures()[0]), {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}}));
    const float s = Box2dManager::PHYSICS_SCALE;
    // The box is now 2 x 2 world units, which makes 4 * s * s at a density of 1.
    EXPECT_NEAR(bodyOf(node)->mass(), 4.0f * s * s, 1e-5f) << "the mass follows the new shape";

    node->setScale(V2f(2, 2));
    Singleton<EventManager>::instance()->getEvent(node, "onScaleEdited")->emit(nullptr);
    // The new scale and its event together bring exactly one further update, and the corners go
    // from 1 to 2.
    EXPECT_EQ(updated.calls, 2);
    EXPECT_TRUE(sameVertices(polygonVertices(f->fixtures()[0]), {{-2, -2}, {-2, 2}, {2, -2}, {2, 2}}));
}

TEST_F(Box2dFixtureTest, TheFixtureForgetsShapesItsBodyTookAlong)
{
    Node* node = load(crate(""));
    Box2dFixture* f = fixtureOf(node);
    ASSERT_EQ(f->fixtures().size(), 1u);
    // Destroying a Box2D body destroys its fixtures too, so the component has to empty its list at
    // that moment or be left with dangling pointers.
    node->removeComponent(bodyOf(node), true);
    EXPECT_TRUE(f->fixtures().empty());
    EXPECT_EQ(f->body(), nullptr);
    f->resetFixtures(true); // nothing to build on: nothing happens
    EXPECT_TRUE(f->fixtures().empty());
    // The point lies in the middle of where the crate was; without a body the answer is false.
    EXPECT_FALSE(f->isInside(V2f(0, 1.2f)));
}

TEST_F(Box2dFixtureTest, IsInsideTestsTheWorldPoint)
{
    // The node is at (4, 4), so the tested point (4.2, 3.8) lies at (0.2, -0.2) in its frame,
    // within the half size of 0.5, while (4.7, 4) is 0.7 to the side and outside.
    Node* node = load(crate("", "crate", "4 4"));
    Box2dFixture* f = fixtureOf(node);
    EXPECT_TRUE(f->isInside(V2f(4.2f, 3.8f)));
    EXPECT_TRUE(f->testPoint(V2f(4.2f, 3.8f)));
    EXPECT_FALSE(f->isInside(V2f(4.7f, 4.0f)));
}

// A body below another one takes over its group unless ignoreModelCollision is false, which leaves
// it at 0. In Box2D a shared group other than 0 decides before category and mask do.
TEST_F(Box2dFixtureTest, TheBodysModelGroupReachesItsFixtures)
{
    Node* rig = load(R"(<node name="rig"><Box2dBody/><Path/><Box2dFixture/>
        <node name="arm"><Box2dBody/><Path/><Box2dFixture/></node>
        <node name="stiff"><Box2dBody ignoreModelCollision="false"/><Path/><Box2dFixture/></node>
    </node>)");
    const i16 group = fixtureOf(rig)->collisionGroup();
    EXPECT_NE(group, 0);
    EXPECT_EQ(fixtureOf(rig)->fixtures()[0]->GetFilterData().groupIndex, group);
    Node* arm = rig->getChild(Symbolize("arm"), false);
    EXPECT_EQ(fixtureOf(arm)->collisionGroup(), group);
    EXPECT_EQ(fixtureOf(arm)->fixtures()[0]->GetFilterData().groupIndex, group);
    EXPECT_EQ(fixtureOf(rig->getChild(Symbolize("stiff"), false))->collisionGroup(), 0);
    // An override keeps the group.
    fixtureOf(arm)->overrideCollisionMask(1, Override::Add);
    // Box2D takes the filter as a whole, so changing the mask means writing the group again with
    // it; a filter built from the mask alone would set it to 0.
    EXPECT_EQ(fixtureOf(arm)->fixtures()[0]->GetFilterData().groupIndex, group);
}

TEST_F(Box2dFixtureTest, SavesItsSettingsAndReadsThemBack)
{
    Node* node = load(R"(<node name="crate"><Box2dBody/><Path/>
        <Box2dFixture name="hull" density="2" friction="0.5" restitution="0.25" sensor="true"
            collisionCategory="dynamic,creature" collisionMask="environment" excludeMask="player"
            pathNode="" shapeType="circle" useEndContactEvent="true"/></node>)");
    Box2dFixture* f = fixtureOf(node);
    // createDef hands over a new object that the caller owns, hence the unique_ptr.
    std::unique_ptr<Component::Def> def(f->createDef());
    const auto& d = static_cast<const Box2dFixture::Def&>(*def);
    // The XML asked for 2, but sensor="true" sets the density to 0, and that is what gets saved.
    EXPECT_EQ(d.density, 0.0f) << "a sensor weighs nothing";
    EXPECT_EQ(d.friction, 0.5f);
    EXPECT_EQ(d.restitution, 0.25f);
    EXPECT_TRUE(d.sensor);
    // Just the number of names is checked, so their order is left open.
    EXPECT_EQ(d.collisionCategory.size(), 2u);
    EXPECT_EQ(d.collisionMask, std::vector<FixedSymbol>{FixedSymbolize("environment")});
    EXPECT_EQ(d.excludeMask, std::vector<FixedSymbol>{FixedSymbolize("player")});
    EXPECT_EQ(d.shapeType, static_cast<u32>(Box2dFixture::Circle));
    EXPECT_FALSE(d.useBeginContactEvent);
    EXPECT_TRUE(d.useEndContactEvent);

    // An active override is what the live state writes.
    f->overrideCollisionMask(1, Override::Add);
    std::unique_ptr<Component::Def> overridden(f->createDef());
    // The override adds player (1) to environment (2), so two names are written. Saving while an
    // override is active therefore stores it as the new mask.
    EXPECT_EQ(static_cast<const Box2dFixture::Def&>(*overridden).collisionMask.size(), 2u);
}

} // namespace
